/*
 * Encodes data with the LZSS, SPB and NBZ encoders and reads it back with the decoders, since what
 * counts is that the pair restores the input. The round trips run with a plain and with a
 * scrambled key table: the encoder gets the inverse and the decoder the table itself. Bounds on
 * the coded size make sure that the short codes are really used. Further tests compare whole
 * archives byte for byte, try the limits of the index format and search for a key table inside an
 * executable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/decoders.h"
#include "archive/encoders.h"
#include "archive/key_table.h"
#include "script/key_table.h"
#include "tests/archive/archive_test_util.h"

using archive_test::MemoryFile;

namespace {

// table turns stored bytes into plain ones for the decoders and inverse does the opposite for the
// encoders. Both come from the same table, so swapping them would break the scrambled round trips.
struct Keys {
    uint8_t table[256];
    uint8_t inverse[256];
    bool scrambled;
    explicit Keys(bool scramble) : scrambled(scramble) {
        auto t = archive_test::scrambleTable();
        if (scramble)
            std::copy(t.begin(), t.end(), table);
        else
            identityKeyTable(table);
        invertKeyTable(table, inverse);
    }
    // The plain case hands the encoders null and not an identity table, so their path without a
    // key is exercised as well.
    const uint8_t* inverseOrNull() const { return scrambled ? inverse : nullptr; }
};

// The coded data doesn't hold its length, so the input's size is passed on. A decode that ends
// early gives a shorter string and fails the comparison.
std::string lzssRoundTrip(const std::string& input, const Keys& keys) {
    std::string coded = lzssEncode(input, keys.inverseOrNull());
    MemoryFile f(coded);
    DecodeState state;
    std::string out(input.size(), '\0');
    uint32_t n = lzssDecode(f.get(), 0, static_cast<uint32_t>(input.size()), keys.table, state,
                            reinterpret_cast<uint8_t*>(&out[0]));
    return out.substr(0, n);
}

std::string repeated(const std::string& unit, size_t times) {
    std::string s;
    while (times--) s += unit;
    return s;
}

TEST(LzssEncoder, EveryKindOfInputReadsBackUnchanged) {
    const std::vector<std::pair<const char*, std::string>> inputs = {
        {"one byte", "x"},
        {"zeros (the ring's initial bytes)", std::string(5000, '\0')},
        {"noise", archive_test::noise(70000, 11)},
        {"short period", repeated("abc", 3000)},
        {"period near the window", repeated(archive_test::noise(255, 2), 20) + repeated(archive_test::noise(256, 3), 20)},
        {"period beyond the window", repeated(archive_test::noise(300, 4), 10)},
        {"mixed", archive_test::noise(1000, 5) + std::string(3000, 'q') + repeated("0123456789", 500)},
        {"longer than a megabyte", repeated(archive_test::noise(50, 6) + std::string(30, 'r'), 14000)},
    };
    for (bool scramble : {false, true}) {
        Keys keys(scramble);
        for (const auto& input : inputs)
            EXPECT_EQ(lzssRoundTrip(input.second, keys), input.second) << input.first << (scramble ? ", keyed" : "");
    }
}

TEST(LzssEncoder, RepetitiveDataShrinksToTheCopyLimit) {
    // Copies of 17 bytes cost 13 bits: about 0.1 of the input at best.
    std::string flat(170000, 'z');
    // 170000 bytes are 10000 copies of 17 bytes; at 1 + 8 + 4 = 13 bits each they take 16250
    // bytes, under the limit of 17100.
    EXPECT_LT(lzssEncode(flat, nullptr).size(), flat.size() / 10 + 100);
    std::string noise = archive_test::noise(10000, 9);
    // A literal costs 9 bits for 8, so even data without repeats may grow by no more than an
    // eighth, plus a byte to round up.
    EXPECT_LE(lzssEncode(noise, nullptr).size(), noise.size() * 9 / 8 + 1);
}

std::string spbRoundTrip(const std::string& bmp, const Keys& keys) {
    std::string coded = spbEncode(bmp, keys.inverseOrNull());
    MemoryFile f(coded);
    uint32_t length = spbDecodedLength(f.get(), 0, keys.table);
    std::string out(length, '\0');
    DecodeState state;
    uint32_t n = spbDecode(f.get(), 0, keys.table, state, reinterpret_cast<uint8_t*>(&out[0]), length);
    return out.substr(0, n);
}

// The small sizes go through all four row paddings and through pixel counts that do and don't fill
// the last group of four. Noise makes neighbouring values differ widely.
TEST(SpbEncoder, PicturesOfEverySmallShapeReadBackUnchanged) {
    for (bool scramble : {false, true}) {
        Keys keys(scramble);
        for (uint32_t w = 1; w <= 9; ++w)
            for (uint32_t h = 1; h <= 4; ++h) {
                std::string noise = archive_test::noise(w * h * 3, w * 31 + h);
                std::string bmp = archive_test::bitmap(w, h, [&](uint32_t x, uint32_t y) {
                    size_t i = (y * w + x) * 3;
                    return uint32_t(uint8_t(noise[i])) << 16 | uint32_t(uint8_t(noise[i + 1])) << 8 |
                           uint8_t(noise[i + 2]);
                });
                ASSERT_EQ(spbRoundTrip(bmp, keys), bmp) << w << "x" << h;
            }
    }
}

// The left half is flat and the right half mostly steps by one, which suits the repeat code and
// the narrow differences. The bound of a third would not hold if the values were written as 8-bit
// literals.
TEST(SpbEncoder, GradientsAndFlatAreasUseShortCodes) {
    std::string bmp = archive_test::bitmap(200, 100, [](uint32_t x, uint32_t y) {
        return x < 100 ? 0x336699u : ((x + y) & 0xFF) * 0x010101u;
    });
    std::string coded = spbEncode(bmp, nullptr);
    EXPECT_EQ(spbRoundTrip(bmp, Keys(false)), bmp);
    EXPECT_LT(coded.size(), bmp.size() / 3);
}

TEST(SpbEncoder, OnlyBitmapsTheDecoderWouldRebuildExactlyAreTaken) {
    std::string good = archive_test::bitmap(3, 2, [](uint32_t, uint32_t) { return 0x123456u; });
    uint32_t w, h;
    ASSERT_TRUE(isSpbCodableBitmap(good, &w, &h));
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    std::string padded = good;
    // Three pixels take 9 of the row's 12 bytes, so this is the first padding byte of the first
    // stored row. The decoder writes zeros there and could not restore a 1.
    padded[54 + 9] = 1;  // a padding byte that is not zero
    std::string top_down = good;
    // Sets the height field to 0xFFFFFFFE, low byte first, which is -2 and marks a bitmap stored
    // from the top.
    top_down[25] = '\xFF', top_down[24] = '\xFF', top_down[23] = '\xFF', top_down[22] = '\xFE';
    std::string resolution = good;
    // This byte belongs to the horizontal resolution, which is zero in the header that the decoder
    // writes.
    resolution[38] = 0x13;
    std::string trailing = good + "x";
    std::string bits32 = good;
    bits32[28] = 32;
    for (const std::string* bad : {&padded, &top_down, &resolution, &trailing, &bits32})
        EXPECT_FALSE(isSpbCodableBitmap(*bad, &w, &h));
    // Shorter than a header, so the fields must not be read at all.
    EXPECT_FALSE(isSpbCodableBitmap("BM", &w, &h));
}

TEST(NbzEncoder, ReadsBackUnchangedWithAndWithoutAKeyTable) {
    std::string content = archive_test::noise(3000, 8) + std::string(9000, 'k');
    for (bool scramble : {false, true}) {
        Keys keys(scramble);
        std::string coded;
        ASSERT_TRUE(nbzEncode(content, keys.inverseOrNull(), &coded));
        MemoryFile f(coded);
        uint32_t length = nbzDecodedLength(f.get(), 0, keys.table);
        ASSERT_EQ(length, content.size());
        std::string out(length, '\0');
        ASSERT_EQ(nbzDecode(f.get(), 0, keys.table, false, reinterpret_cast<uint8_t*>(&out[0]), length), length);
        EXPECT_EQ(out, content);
    }
}

std::string raw(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// An SAR entry is the name with its zero, then offset and stored size: 8 bytes. NSA adds a
// compression byte and the decoded length, which makes 13. Offsets count from the base, so the
// second entry is at 3, right after "xyz".
TEST(ArchiveWriter, WritesTheSarAndNsaLayoutsByteForByte) {
    std::vector<PackedEntry> entries(2);
    entries[0].name = "a\\b";
    entries[0].data = "xyz";
    entries[0].decoded_length = 3;
    entries[1].name = "c";
    entries[1].compression = COMPRESSION_LZSS;
    entries[1].data = "12";
    entries[1].decoded_length = 9;
    std::string out, error;
    ASSERT_TRUE(buildArchive(entries, INDEX_SAR, 0, nullptr, &out, &error));
    // count 2, base 6 + (4 + 8) + (2 + 8) = 28
    EXPECT_EQ(out, raw({0, 2, 0, 0, 0, 28}) + std::string("a\\b\0", 4) + raw({0, 0, 0, 0, 0, 0, 0, 3}) +
                       std::string("c\0", 2) + raw({0, 0, 0, 3, 0, 0, 0, 2}) + "xyz12");
    ASSERT_TRUE(buildArchive(entries, INDEX_NSA, 2, nullptr, &out, &error));
    // Two skipped bytes; base counted after them: 6 + (4 + 13) + (2 + 13) = 38
    EXPECT_EQ(out, raw({0, 0, 0, 2, 0, 0, 0, 38}) + std::string("a\\b\0", 4) +
                       raw({0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 3}) + std::string("c\0", 2) +
                       raw({2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 9}) + "xyz12");
}

// A name of 255 bytes is the longest accepted. The entry count has two bytes, so 65536 entries
// can't be written.
TEST(ArchiveWriter, RefusesWhatTheFormatCannotHold) {
    std::string out, error;
    std::vector<PackedEntry> long_name(1);
    long_name[0].name = std::string(256, 'n');
    EXPECT_FALSE(buildArchive(long_name, INDEX_NSA, 0, nullptr, &out, &error));
    long_name[0].name = std::string(255, 'n');
    EXPECT_TRUE(buildArchive(long_name, INDEX_NSA, 0, nullptr, &out, &error));
    std::vector<PackedEntry> too_many(65536);
    for (auto& e : too_many) e.name = "x";
    EXPECT_FALSE(buildArchive(too_many, INDEX_SAR, 0, nullptr, &out, &error));
}

TEST(KeyTable, MapsEachByteToItsPlaceInTheFirstRunOfDistinctBytes) {
    // Noise, then a run that repeats its first byte (so the window restarts),
    // then all 256 values in a shuffled order.
    std::string run;
    // 45 is odd, so the products modulo 256 are all different and the run holds each byte value
    // once.
    for (int i = 0; i < 256; ++i) run.push_back(static_cast<char>((i * 45 + 7) & 0xFF));
    std::string exe = "MZ\x90\x90" + run.substr(0, 100) + run.substr(0, 1) + run;
    MemoryFile f(exe);
    uint8_t table[256];
    ASSERT_TRUE(findKeyTable(f.get(), table));
    for (int k = 0; k < 256; ++k) ASSERT_EQ(table[static_cast<uint8_t>(run[k])], k) << k;
    // The run lacks its last value, 218, and the 'a' before it occurs in the run already, so no
    // window reaches 256 distinct bytes.
    MemoryFile none(std::string(10000, 'a') + run.substr(0, 255));
    EXPECT_FALSE(findKeyTable(none.get(), table));
    // The successful search left 101 here, as 101 * 45 + 7 is 200 modulo 256. Finding 200 shows
    // that a failed search resets the table to the identity.
    EXPECT_EQ(table[200], 200);
}

}  // namespace
