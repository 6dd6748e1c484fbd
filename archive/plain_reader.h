// Resources as loose files under the game directory; the base of the archive
// readers, which look for a loose file first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/decoders.h"

class PlainReader : public ArchiveReader {
public:
    // resource_root: directory prefix with its trailing '\' (null: none);
    // key_table: 256 bytes applied to archive bytes, or null for the identity.
    PlainReader(const char* resource_root, const uint8_t* key_table);
    ~PlainReader() override;

    int openArchive(const char* name, int kind) override;
    int closeArchives() override;
    const char* getReaderKind() override;
    int getEntryCount() override;
    void registerExtension(const char* ext, CompressionKind compression) override;
    ArchiveEntry getFileByIndex(uint32_t index) override;
    uint32_t getResourceLength(const char* name) override;
    uint32_t readResource(const char* name, unsigned char* buffer, int* location) override;

    // The registered kind for the name's extension (COMPRESSION_NONE when none).
    CompressionKind getRegisteredCompressionType(const char* name);

    // The loose-file name for a resource name: at most 256 bytes, both separators
    // as '\', the second byte of a two-byte character left alone.
    static std::string looseFileName(const char* name);

protected:
    // readResource of a loose file; *reported_length (when not null) becomes the
    // length getResourceLength gives for the name, so that callers that go on
    // to archives know how large the client's buffer is.
    uint32_t readLooseFile(const char* name, unsigned char* buffer, int* location, uint32_t* reported_length);

    // Decoded length of data stored with the given kind at position; for plain
    // data, stored_length itself.
    uint32_t decodedLengthAt(FILE* file, uint32_t position, CompressionKind kind, uint32_t stored_length);
    // Decodes SPB or NBZ data at position into buffer (at most capacity bytes).
    uint32_t decodeAt(FILE* file, uint32_t position, CompressionKind kind, unsigned char* buffer,
                      uint32_t capacity);
    uint32_t decodeLzss(FILE* file, uint32_t position, uint32_t decoded_length, unsigned char* buffer);

    const uint8_t* keyTable() const { return key_table; }
    bool keyTablePresent() const { return key_table_present; }
    const std::string& resourceRoot() const { return resource_root; }

private:
    // Opens the loose file for name; *kind and *length as getResourceLength
    // reports them (length 0 for names shorter than 3 bytes). Null when absent.
    FILE* openLooseFile(const char* name, CompressionKind* kind, uint32_t* length);

    std::string resource_root;
    uint8_t key_table[256];
    bool key_table_present = false;
    std::vector<std::pair<std::string, CompressionKind>> registered_extensions;
    std::string path_buffer;
    DecodeState decode_state;
};

// Size of an open file in bytes (0 when unknown); keeps the file position.
uint64_t fileSizeOf(FILE* file);
