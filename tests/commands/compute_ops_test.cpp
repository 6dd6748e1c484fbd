/*
 * Checks the integer, text, trigonometry, random and loop helpers and the name log by calling them
 * directly with fixed inputs, with no script or engine involved. The free functions get all they
 * need as arguments, and nextField leaves its position to the caller, who passes f.next back in.
 * RandomGenerator and NameLog keep state between calls, so the order of calls matters in their
 * tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "commands/compute_ops.h"
#include "commands/name_log.h"

TEST(Arithmetic, WrapsAndDividesTowardZeroWithZeroForDivisionByZero) {
    EXPECT_EQ(wrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(wrapSub(INT32_MIN, 1), INT32_MAX);
    // 65536 x 65536 is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(wrapMul(65536, 65536), 0);
    EXPECT_EQ(wrapDiv(-7, 2), -3);
    // The remainder takes the sign of the dividend: -7 = 3 x -2 - 1, while 7 = -3 x -2 + 1.
    EXPECT_EQ(wrapMod(-7, 3), -1);
    EXPECT_EQ(wrapMod(7, -3), 1);
    EXPECT_EQ(wrapDiv(5, 0), 0);
    EXPECT_EQ(wrapMod(5, 0), 0);
    EXPECT_EQ(wrapDiv(INT32_MIN, -1), INT32_MIN);  // wraps instead of trapping
    EXPECT_EQ(wrapMod(INT32_MIN, -1), 0);
}

TEST(DecimalPrefix, ReadsBlanksSignAndDigitsUpToTheFirstOther) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"123", 123},   {"  -42abc", -42}, {"\t+7", 7}, {"abc", 0}, {"", 0},
                 {"-", 0},       {"12 34", 12},     {"4294967297", 1}};
    // 4294967297 is 2^32 + 1, so its value wraps to 1 instead of being capped.
    for (const Case& c : cases) EXPECT_EQ(decimalPrefix(c.text), c.value) << c.text;
}

TEST(CompareBytes, OrdersTextsByteWise) {
    EXPECT_EQ(compareBytes("abc", "abd"), -1);
    EXPECT_EQ(compareBytes("abd", "abc"), 1);
    EXPECT_EQ(compareBytes("abc", "abc"), 0);
    EXPECT_EQ(compareBytes("ab", "abc"), -1);
    EXPECT_EQ(compareBytes("\x82\xa0", "z"), 1) << "bytes compare unsigned";
}

TEST(SubstringRange, CutsAtTheEndAndRefusesStartsBeyondIt) {
    struct Case {
        int32_t start, count;
        bool present;
        size_t begin, length;
    } cases[] = {
        {2, 3, true, 2, 3},   // abcdef -> cde
        {4, 10, true, 4, 2},  // -> ef
        {0, 0, true, 0, 0},   // an empty text, not none
        {6, 1, false, 0, 0},  // start at the length
        {-1, 3, false, 0, 0}, // negative start, taken as unsigned
        {1, -2, false, 0, 0}, // negative count
        {5, INT32_MAX, true, 5, 1},
    };
    for (const Case& c : cases) {
        ByteRange range;
        // The text length is 6, so {4, 10} keeps the 2 bytes left after 4 and {5, INT32_MAX} keeps
        // 1; start + count must not overflow on the way.
        bool present = substringRange(6, c.start, c.count, &range);
        EXPECT_EQ(present, c.present) << c.start << "," << c.count;
        if (present && c.present) {
            EXPECT_EQ(range.begin, c.begin);
            EXPECT_EQ(range.length, c.length);
        }
    }
}

TEST(NextField, StopsAtTheDelimiterButNotInsideTwoByteCharacters) {
    const std::string text = "a,b,,c";
    std::string fields;
    size_t pos = 0;
    // Four fields but five calls: the last starts at the end of the text and must give an empty
    // field there.
    for (int i = 0; i < 5; ++i) {
        Field f = nextField(text.data(), text.size(), pos, ',');
        fields += "[" + text.substr(f.begin, f.end - f.begin) + "]";
        pos = f.next;
    }
    EXPECT_EQ(fields, "[a][b][][c][]");

    // 0x83 0x41 is a two-byte character whose second byte is 'A'.
    const std::string sjis = "\x83" "AxA1";
    Field f = nextField(sjis.data(), sjis.size(), 0, 'A');
    EXPECT_EQ(sjis.substr(f.begin, f.end - f.begin), "\x83" "Ax");
    EXPECT_EQ(f.next, 4u);

    // A lead byte at the very end does not step past the text.
    const std::string cut = "ab\x83";
    f = nextField(cut.data(), cut.size(), 0, ',');
    EXPECT_EQ(f.end, 3u);
    EXPECT_EQ(f.next, 3u);
}

TEST(Trigonometry, ThousandthsAreTruncatedNotRounded) {
    // The double nearest to sin 30° lies just under 0.5, so cutting 499.99... gives 499; tan 45°
    // gives 999 in the same way.
    EXPECT_EQ(trigThousandths(Trig::Sin, 30), 499);
    EXPECT_EQ(trigThousandths(Trig::Cos, 60), 500);
    EXPECT_EQ(trigThousandths(Trig::Cos, 0), 1000);
    EXPECT_EQ(trigThousandths(Trig::Tan, 45), 999);
    EXPECT_EQ(trigThousandths(Trig::Cos, 90), 0);
    EXPECT_EQ(trigThousandths(Trig::Sin, -90), -1000);
    EXPECT_EQ(trigThousandths(Trig::Sin, -30), -499) << "toward zero for negatives";
}

TEST(Random, ScalesIntoTheRequestedRange) {
    EXPECT_EQ(scaleRandom(1, 32767), 0);
    EXPECT_EQ(scaleRandom(10, 0), 0);
    EXPECT_EQ(scaleRandom(10, 32767), 9);
    EXPECT_EQ(scaleRandomRange(5, 5, 32767), 5);
    EXPECT_EQ(scaleRandomRange(-3, 3, 0), -3);
    EXPECT_EQ(scaleRandomRange(-3, 3, 32767), 3);
    // The span is 2^32 values and the top draw is 32767/32768 of it, which falls 131072 short:
    // INT32_MIN + 2^32 - 131072 = INT32_MAX - 131071.
    EXPECT_EQ(scaleRandomRange(INT32_MIN, INT32_MAX, 32767), INT32_MAX - 131071);
}

TEST(Random, TheGeneratorReplaysTheHandheldSequence) {
    RandomGenerator g;
    g.seed(1);
    EXPECT_EQ(g.next(), 41);
    EXPECT_EQ(g.next(), 18467);
    EXPECT_EQ(g.next(), 6334);
    for (int i = 0; i < 1000; ++i) {
        int r = g.next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(CountedLoop, DecisionsFollowTheSignOfTheStep) {
    EXPECT_FALSE(loopStartsBroken(1, 3, 1));
    EXPECT_TRUE(loopStartsBroken(3, 1, 1));
    EXPECT_FALSE(loopStartsBroken(5, 1, -2));
    EXPECT_TRUE(loopStartsBroken(1, 5, -2));
    // A zero step does not stop a counter that is already above the limit, as a positive step
    // would; loopGoesOn(100, 1, 0) agrees.
    EXPECT_FALSE(loopStartsBroken(9, 1, 0));
    EXPECT_TRUE(loopGoesOn(3, 3, 1));
    EXPECT_FALSE(loopGoesOn(4, 3, 1));
    EXPECT_TRUE(loopGoesOn(1, 1, -2));
    EXPECT_FALSE(loopGoesOn(-1, 1, -2));
    EXPECT_TRUE(loopGoesOn(100, 1, 0));
}

TEST(NameLog, NamesAreKeptInCanonicalFormOnce) {
    NameLog log("NScrflog.dat");
    log.add("img/a.bmp");
    // Upper case and backslashes make this the same name as the one before, so no second entry
    // appears.
    log.add("IMG\\A.BMP");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0], "IMG\\A.BMP");
    EXPECT_TRUE(log.contains("Img/A.bmp"));
    EXPECT_FALSE(log.contains("img/b.bmp"));
    EXPECT_EQ(NameLog::canonical("a_1\x82\xa0"), "A_1\x82\xa0") << "two-byte characters stay";
}
