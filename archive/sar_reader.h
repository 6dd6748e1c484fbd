// Resources from SAR archives (opened in order; earlier ones win), after loose files.
#pragma once

#include <memory>
#include <vector>

#include "archive/archive_index.h"
#include "archive/plain_reader.h"

class SarReader : public PlainReader {
public:
    SarReader(const char* root, const uint8_t* table);
    ~SarReader() override;

    // Opens resource_root + name as a further SAR archive (kind is not used).
    int openArchive(const char* name, int kind) override;
    int closeArchives() override;
    const char* getReaderKind() override;
    int getEntryCount() override;
    ArchiveEntry getFileByIndex(uint32_t index) override;
    uint32_t getResourceLength(const char* name) override;
    uint32_t readResource(const char* name, unsigned char* buffer, int* location) override;
    // getResourceLength without the loose file: the length the archives give
    // for the name (0: none holds it).
    uint32_t archivedLength(const char* name);

    // Takes an already open archive file (the packing tool opens host paths) and
    // reads its index with the given layout and skipped bytes; the reader owns
    // the file from here on. The archive is searched after those opened before.
    ArchiveFile& attachArchive(FILE* file, const char* name, IndexLayout layout, uint32_t header_skip);
    // Decoded length of one entry, found from its data when not yet known.
    uint32_t entryLength(ArchiveFile& archive, ArchiveEntry& entry);
    // Decoded bytes of one entry, at most capacity of them.
    uint32_t readEntry(ArchiveFile& archive, ArchiveEntry& entry, unsigned char* buffer, uint32_t capacity);

protected:
    // Opens resource_root + name and reads its index; false when it cannot be opened.
    bool openIndexed(ArchiveFile& archive, const char* name, IndexLayout layout, uint32_t header_skip);
    // First entry of that name in the archive, or null.
    ArchiveEntry* findEntry(ArchiveFile& archive, const std::string& normalized_name);
    // Searches the archives in order; the first that holds the name answers when
    // stop_at_first, otherwise the first whose entry has a nonzero length.
    // Returns the length found (0: none) and the archive and entry that gave it.
    uint32_t lengthIn(const std::vector<ArchiveFile*>& archives, const char* name, bool stop_at_first);
    // Reads the name from the archives in order until one gives bytes, never
    // storing more than capacity.
    uint32_t readIn(const std::vector<ArchiveFile*>& archives, const char* name, unsigned char* buffer,
                    uint32_t capacity);
    // Entry at a running index over the archives, or null; *remaining is what is
    // left of the index after the subtractions.
    ArchiveEntry* entryAt(const std::vector<ArchiveFile*>& archives, uint32_t index, uint32_t* remaining);

    std::vector<ArchiveFile*> sarArchives() const;

    // The NSA reader keeps its main archive here: the head of the list.
    ArchiveFile main_archive;

private:
    std::vector<std::unique_ptr<ArchiveFile>> archives;
};
