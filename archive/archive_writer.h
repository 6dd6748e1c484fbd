// Building SAR and NSA archive files (the packing tool's half of the format).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_index.h"

struct PackedEntry {
    std::string name;  // as stored: Shift_JIS, '\' separated, at most 255 bytes, no 0 byte
    CompressionKind compression = COMPRESSION_NONE;  // the code written (NSA only)
    std::string data;           // the entry's bytes exactly as they lie in the file
    uint32_t decoded_length = 0;
};

// The whole archive: header_skip zero bytes, the index, then the entries' data
// in order. Index bytes are written through inverse_key (null: none); entry data
// is taken as it is. False (with *error set) when the entries do not fit the
// format: too many, a name too long or holding a 0 byte, or more than 4 GB.
bool buildArchive(const std::vector<PackedEntry>& entries, IndexLayout layout, uint32_t header_skip,
                  const uint8_t* inverse_key, std::string* out, std::string* error);
