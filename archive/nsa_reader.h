// Resources from the NSA family: "arc.nsa" (or "arc.___" with a key table) and
// "arc1" to "arc9" of the same extension, after loose files; or from "arc.sar"
// alone when that exists.
#pragma once

#include "archive/sar_reader.h"

class NsaReader : public SarReader {
public:
    static constexpr int MAX_EXTRA_ARCHIVES = 9;

    // header_skip: bytes before the index in every NSA archive (1 for ns2, 2 for ns3).
    NsaReader(int header_skip, const char* root, const uint8_t* table);
    ~NsaReader() override;

    // nsa_directory: prefix of the archive names (null: none); kind: index layout.
    int openArchive(const char* nsa_directory, int kind) override;
    const char* getReaderKind() override;
    int getEntryCount() override;
    ArchiveEntry getFileByIndex(uint32_t index) override;
    uint32_t getResourceLength(const char* name) override;
    uint32_t readResource(const char* name, unsigned char* buffer, int* location) override;
    // getResourceLength without the loose file: the length the archives give
    // for the name (0: none holds it).
    uint32_t archivedLength(const char* name);

    bool sarMode() const { return sar_mode; }
    int extraCount() const { return extra_count; }

private:
    // The main archive, then the extra ones, in search order.
    std::vector<ArchiveFile*> nsaArchives();

    bool sar_mode = true;
    int header_skip;
    const char* archive_extension;
    ArchiveFile extra_archives[MAX_EXTRA_ARCHIVES];
    int extra_count = 0;
};
