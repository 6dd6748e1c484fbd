// One opened archive file and its index, shared by the SAR and NSA readers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive_reader.h"

class PlainReader;

// Index record layouts; the values are the SourceKind of the archive.
enum IndexLayout : int {
    INDEX_SAR = SOURCE_SAR,  // name, offset, length
    INDEX_NSA = SOURCE_NSA,  // name, compression code, offset, stored length, decoded length
};

// Longest entry name an index may hold (bytes before the terminator).
constexpr size_t MAX_ENTRY_NAME = 255;

struct ArchiveFile {
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Closes the file and forgets the index.
    void close();

    FILE* file = nullptr;
    std::string file_name;
    std::vector<ArchiveEntry> entries;  // file order; names point into name_block
    uint32_t base_offset = 0;
    uint64_t file_size = 0;
    std::string name_block;      // upper-cased names, each with its 0
    std::string raw_name_block;  // the same names as stored (only mapped), for the packing tool
    std::vector<uint32_t> raw_name_offsets;
    // What the index header declared, and whether every record was there and sound.
    uint32_t declared_count = 0;
    bool index_complete = false;
    // First entry of each name: lookups find exactly what a scan in file order would.
    std::unordered_map<std::string_view, uint32_t> lookup;

    const char* rawName(size_t i) const { return raw_name_block.data() + raw_name_offsets[i]; }
};

// Reads the index of archive.file (positioned anywhere) after header_skip bytes.
// Records that are truncated or damaged (no terminator within 255 bytes) end the
// index there; the records before them are kept. Offsets and lengths are
// clamped to the file, so an entry never reaches beyond its end. Entries stored
// plainly take the kind registered for their extension in `extensions`; SPB and
// NBZ lengths are left 0 (found on first demand); LZSS lengths beyond what the
// rest of the file could decode to, or beyond MAX_DECODED_LENGTH, become 0; a
// plain entry never reports more bytes than it holds.
void readArchiveIndex(ArchiveFile& archive, IndexLayout layout, uint32_t header_skip,
                      const uint8_t* key_table, PlainReader& extensions);

// The name as index names are compared: at most 256 bytes, a-z upper-cased and
// '/' turned into '\' on every byte.
std::string normalizedEntryName(const char* name);

// Index of the first entry with that (normalized) name, or -1.
long findArchiveEntry(const ArchiveFile& archive, const std::string& normalized_name);
