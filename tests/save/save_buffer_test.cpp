/*
 * Checks that values written to a save buffer come back unchanged and that short data is harmless
 * to read. Writing takes two passes over the same calls: the sizing pass only moves the position,
 * and the writing pass stores the bytes. Reading starts from load, which replaces the buffer's
 * contents. Integers are four bytes, low byte first, and strings end in a zero byte.
 */
#include "save/save_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same fields in both passes, as every serialiser of the engine writes them.
void writeSample(SaveBuffer& b) {
    b.writeInt(-2);
    b.writeChar(0xAB);
    b.writeString("abc");
    // A null string is written like an empty one, as a single zero byte.
    b.writeString(nullptr);
    b.writeInt(0x01020304);
}

std::string bytesOf(const SaveBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.length());
}

TEST(SaveBuffer, SizingPassMeasuresWhatTheWritingPassWrites) {
    SaveBuffer b;
    b.beginSizing();
    writeSample(b);
    EXPECT_EQ(b.length(), 0u);  // sizing stores nothing
    size_t measured = b.position();
    b.beginWriting();
    writeSample(b);
    EXPECT_EQ(measured, 4u + 1u + 4u + 1u + 4u);
    EXPECT_EQ(b.length(), measured);
    // The literal is split after \xAB because the letters abc would otherwise be read as more hex
    // digits. The length 14 is given because the bytes contain zeros.
    EXPECT_EQ(bytesOf(b), std::string("\xFE\xFF\xFF\xFF\xAB" "abc\0\0" "\x04\x03\x02\x01", 14));
}

TEST(SaveBuffer, WritingGrowsPastTheMeasuredSize) {
    SaveBuffer b;
    b.beginWriting();
    // No sizing pass came before, so the buffer has to grow by itself to 1000 * 4 bytes.
    for (int i = 0; i < 1000; i++) b.writeInt(i);
    ASSERT_EQ(b.length(), 4000u);
    SaveBuffer r;
    r.load(b.data(), b.length());
    for (int i = 0; i < 1000; i++) ASSERT_EQ(r.readInt(), i);
}

TEST(SaveBuffer, ReadsBackEveryPrimitive) {
    SaveBuffer b;
    b.load(std::string("\xFE\xFF\xFF\xFF\xAB" "abc\0\0" "\x04\x03\x02\x01", 14));
    EXPECT_EQ(b.readInt(), -2);
    EXPECT_EQ(b.readChar(), 0xAB);
    EXPECT_EQ(b.readString(), "abc");
    EXPECT_EQ(b.readString(), "");
    EXPECT_EQ(b.readInt(), 0x01020304);
    EXPECT_EQ(b.position(), b.length());
}

TEST(SaveBuffer, ShortDataReadsAsZeroWithoutMoving) {
    SaveBuffer b;
    b.load(std::string("\x05\x00\x00", 3));
    EXPECT_EQ(b.readInt(), 0);
    EXPECT_EQ(b.position(), 0u);  // the three bytes are still there for a char
    EXPECT_EQ(b.readChar(), 5);
    EXPECT_EQ(b.readChar(), 0);
    EXPECT_EQ(b.readChar(), 0);
    EXPECT_EQ(b.readChar(), 0);  // past the end
    EXPECT_EQ(b.position(), 3u);
}

TEST(SaveBuffer, StringWithoutTerminatorStopsAtTheEnd) {
    SaveBuffer b;
    b.load(std::string("xy", 2));
    EXPECT_EQ(b.readString(), "xy");
    // The position stops at the end, not one past it for the terminator that is not there.
    EXPECT_EQ(b.position(), 2u);
    EXPECT_EQ(b.readString(), "");
    EXPECT_EQ(b.readInt(), 0);
}

TEST(SaveBuffer, LoadReplacesWhatWasWritten) {
    SaveBuffer b;
    b.beginWriting();
    b.writeString("long text here");
    b.load(std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(b.length(), 4u);
    EXPECT_EQ(b.readInt(), 1);
    EXPECT_EQ(b.readString(), "");
}

}  // namespace
