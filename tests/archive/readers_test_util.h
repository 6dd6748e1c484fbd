// Game directories with archives for the reader tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "tests/support/game_fixture.h"

namespace archive_test {

inline PackedEntry entry(const std::string& name, const std::string& data,
                         CompressionKind code = COMPRESSION_NONE, uint32_t decoded = UINT32_MAX) {
    PackedEntry e;
    e.name = name;
    e.compression = code;
    e.data = data;
    e.decoded_length = decoded == UINT32_MAX ? static_cast<uint32_t>(data.size()) : decoded;
    return e;
}

inline std::string archiveBytes(const std::vector<PackedEntry>& entries, IndexLayout layout,
                                uint32_t header_skip = 0, const uint8_t* inverse_key = nullptr) {
    std::string out, error;
    EXPECT_TRUE(buildArchive(entries, layout, header_skip, inverse_key, &out, &error)) << error;
    return out;
}

class Game : public korvane_test::GameDir {
public:
    // The resource root as the engine passes it: the directory with a trailing '\'.
    std::string root() const { return path() + "\\"; }
};

// A client's read: the length, a buffer of exactly that size, the bytes.
// Returns "<missing>" when the length is 0; a reader that writes beyond the
// length trips the address sanitizer.
inline std::string fetch(ArchiveReader& reader, const char* name, int* location = nullptr) {
    uint32_t length = reader.getResourceLength(name);
    std::vector<unsigned char> buffer(length);
    uint32_t n = reader.readResource(name, buffer.data(), location);
    EXPECT_LE(n, length) << name;
    if (length == 0) return n == 0 ? "<missing>" : "<read without a length>";
    return std::string(reinterpret_cast<const char*>(buffer.data()), n);
}

}  // namespace archive_test
