// The Shift_JIS to UTF-16 table against the system's iconv, and its fixed rules.
#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

#include "text/sjis_table.h"

namespace {

const SjisTable& table() {
    static SjisTable* t = [] {
        auto* made = new SjisTable;
        made->fill();
        return made;
    }();
    return *t;
}

// The code points iconv's SHIFT_JISX0213 gives for a two-byte code; empty when it cannot convert it.
std::vector<uint32_t> iconvPoints(int code) {
    iconv_t cd = iconv_open("UCS-4BE", "SHIFT_JISX0213");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char out[16];
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r != static_cast<size_t>(-1)) iconv(cd, nullptr, nullptr, &op, &ol);
    iconv_close(cd);
    std::vector<uint32_t> points;
    if (r == static_cast<size_t>(-1)) return points;
    for (size_t i = 0; i + 4 <= sizeof out - ol; i += 4)
        points.push_back(uint32_t(out[i]) << 24 | uint32_t(out[i + 1]) << 16 | uint32_t(out[i + 2]) << 8 | out[i + 3]);
    return points;
}

}  // namespace

TEST(SjisTable, TheListCoversEveryTwoByteCodeOnceAndTheDoubledOnesTwice) {
    EXPECT_EQ(SJIS_TABLE_SIZE, 32448);
    EXPECT_EQ(sjisListLength(), 11375 + 1) << "11,375 pairs and the end mark";
}

TEST(SjisTable, AgreesWithIconvOverPlainCharacters) {
    // Kana, kanji of both levels, symbols, the second plane: one value each,
    // as iconv has it, wherever iconv gives one BMP character of Unicode 3.1.
    const int samples[] = {0x8140, 0x8141, 0x8142, 0x8148, 0x8181, 0x824F, 0x8260, 0x8281, 0x829F, 0x82A0,
                           0x82F1, 0x8340, 0x8396, 0x839F, 0x8440, 0x889F, 0x88A0, 0x8A9F, 0x93FA, 0x9872,
                           0x989F, 0x9FFC, 0xE040, 0xE8A0, 0xEAA4, 0xF140, 0xFC40};
    for (int code : samples) {
        std::vector<uint32_t> points = iconvPoints(code);
        ASSERT_EQ(points.size(), 1u) << std::hex << code;
        EXPECT_EQ(table().sjisToUtf16(code), points[0]) << std::hex << code;
    }
    EXPECT_EQ(table().sjisToUtf16(0x82A0), 0x3042);  // あ
}

TEST(SjisTable, FixedValuesOfTheSixCodes) {
    const struct {
        int code;
        uint16_t value;
    } fixed[] = {{0x8150, 0x203E}, {0x815C, 0x2500}, {0x815F, 0xFF3C},
                 {0x8160, 0xFF5E}, {0x817C, 0xFF0D}, {0x81B0, 0xFF5E}};
    for (const auto& f : fixed) EXPECT_EQ(table().sjisToUtf16(f.code), f.value) << std::hex << f.code;
}

TEST(SjisTable, CharactersWithoutAOneUnitValueAreZero) {
    // Named zeros; a character outside the BMP (0xFCF4, 0x879F's neighbours on
    // plane 2); a pair of code points (か゚ 0x82F5).
    for (int code : {0x81B4, 0x81B5, 0x81B6, 0x81B7, 0x81D4, 0x81D5, 0x824D, 0x824E, 0xFCF4, 0x82F5})
        EXPECT_EQ(table().sjisToUtf16(code), 0) << std::hex << code;
    std::vector<uint32_t> outside = iconvPoints(0xFCF4);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_GT(outside[0], 0xFFFFu);
    EXPECT_EQ(iconvPoints(0x82F5).size(), 2u);
}

TEST(SjisTable, UnassignedCodesAreFFFF) {
    for (int code : {0x82FA, 0x82FB, 0x82FC, 0xEFF8, 0xEFFC, 0xFCF5, 0xFCFC, 0x84DD})
        EXPECT_EQ(table().sjisToUtf16(code), 0xFFFF) << std::hex << code;
}

TEST(SjisTable, CodesOutsideTheListStayZero) {
    // A trail byte below 0x40 or 0x7F, a one-byte range as lead, past 0xFC.
    for (int code : {0x8100, 0x813F, 0x817F, 0x81FD, 0x81FF, 0xA0A0, 0xDF40, 0xFD40, 0xFFFF, 0x8000, 0x0041})
        EXPECT_EQ(table().sjisToUtf16(code), 0) << std::hex << code;
}

TEST(SjisTable, OneByteCharactersAreConvertedByRule) {
    EXPECT_EQ(oneByteToUtf16(0x41), 0x41);
    EXPECT_EQ(oneByteToUtf16(0xA1), 0xFF61);
    EXPECT_EQ(oneByteToUtf16(0xB1), 0xFF71);
    EXPECT_EQ(oneByteToUtf16(0xDF), 0xFF9F);
    EXPECT_TRUE(isSjisLeadByte(0x80));
    EXPECT_TRUE(isSjisLeadByte(0x9F));
    EXPECT_FALSE(isSjisLeadByte(0xA0));
    EXPECT_FALSE(isSjisLeadByte(0xDF));
    EXPECT_TRUE(isSjisLeadByte(0xE0));
    EXPECT_TRUE(isSjisLeadByte(0xFF));
}
