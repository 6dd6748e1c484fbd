/*
 * Checks the bit reader and the SPB, LZSS and NBZ decoders on small streams written by hand, on
 * data compressed with libbz2 and on pseudo-random bytes. The decode helpers put the data behind
 * three junk bytes, run the decoder at that position and hand back what it produced, so a test
 * compares plain strings. For LZSS and SPB a second pair of decoders, written bit by bit, serves
 * as the yardstick on arbitrary input. Truncated, damaged and oversized input is covered too,
 * since each format has its own rule for what then comes out.
 */
#include <bzlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/decoders.h"
#include "archive/key_table.h"
#include "tests/archive/archive_test_util.h"

using archive_test::Bits;
using archive_test::bmpHeader;
using archive_test::MemoryFile;

namespace {

// The table has static storage, so the pointer stays valid after the call and can serve as a
// default argument. It is filled afresh on each call.
const uint8_t* identity() {
    static uint8_t table[256];
    identityKeyTable(table);
    return table;
}

// Three junk bytes before the data, so that every decoder must honour its position.
const uint32_t AT = 3;
std::string atThree(const std::string& data) { return "xyz" + data; }

// Lays out an SPB entry: width and height as 16-bit numbers, high byte first, then the packed bits
// of the blue, green and red planes in that order.
std::string spb(uint16_t w, uint16_t h, const Bits& planes) {
    std::string s;
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(w);
    s += static_cast<char>(h >> 8);
    s += static_cast<char>(h);
    return s + planes.bytes();
}

// Sizes the buffer from the header alone, then expects spbDecode to fill all of it, even when the
// plane data is too short.
std::string decodeSpb(const std::string& data, const uint8_t* key = identity()) {
    MemoryFile f(atThree(data));
    uint32_t length = spbDecodedLength(f.get(), AT, key);
    std::string out(length, '\x7F');  // padding must not keep what the buffer held
    DecodeState state;
    uint32_t n = spbDecode(f.get(), AT, key, state, reinterpret_cast<uint8_t*>(&out[0]), length);
    EXPECT_EQ(n, length);
    return out;
}

// Builds the string from numbers because a plain literal would end at its first zero byte.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// 0xA5 is 1 010 0101 in binary, hence 1, 2 and 5 for widths 1, 3 and 4. A request for no bits
// gives 0 even at the end of the data, so only a request of at least one bit can report -1.
TEST(BitReader, TakesBitsMostSignificantFirstThroughTheKeyTable) {
    auto table = archive_test::scrambleTable();
    MemoryFile f(archive_test::scrambled(bytes({0xA5, 0x0F}), table));
    BitReader reader;
    reader.reset(f.get(), table.data());
    BitCursor bits(reader);
    EXPECT_EQ(bits.request(1), 1);
    EXPECT_EQ(bits.request(3), 2);
    EXPECT_EQ(bits.request(0), 0);
    EXPECT_EQ(bits.request(4), 5);
    EXPECT_EQ(bits.request(8), 0x0F);
    EXPECT_EQ(bits.request(1), -1);
    EXPECT_EQ(bits.request(0), 0);
}

// After the first request four bits are left. The request for eight fails and uses those four up,
// so even a single bit can't be had afterwards.
TEST(BitReader, ARequestThatRunsOutLosesItsBitsAndEveryLaterOne) {
    MemoryFile f(bytes({0xFF}));
    BitReader reader;
    reader.reset(f.get(), identity());
    BitCursor bits(reader);
    EXPECT_EQ(bits.request(4), 15);
    EXPECT_EQ(bits.request(8), -1);
    EXPECT_EQ(bits.request(1), -1);
}

// Three full blocks and five bytes make the reader refill several times and finish on a partly
// filled block.
TEST(BitReader, ReadsAcrossBlockBoundaries) {
    std::string data = archive_test::noise(3 * BitReader::BLOCK_SIZE + 5, 7);
    MemoryFile f(data);
    BitReader reader;
    reader.reset(f.get(), identity());
    BitCursor bits(reader);
    // Alternate widths so that requests straddle bytes and blocks.
    size_t bit = 0, total = data.size() * 8;
    // Widths run 1 to 8 and start over. The loop ends once fewer than 8 bits remain, so the widest
    // request still has its data and -1 never counts as a right answer.
    for (int n = 1; bit + 8 <= total; n = n % 8 + 1) {
        int expect = 0;
        for (int i = 0; i < n; ++i, ++bit)
            expect = (expect << 1) | ((static_cast<uint8_t>(data[bit / 8]) >> (7 - bit % 8)) & 1);
        ASSERT_EQ(bits.request(n), expect) << "at bit " << bit;
    }
}

// One pixel is covered by each plane's opening literal, so no code follows. The row takes 1 * 3 +
// (1 & 3) = 4 bytes, which gives 54 + 4 = 58 in the header.
TEST(SpbDecoder, OnePixelIsAHeaderThreeBytesAndOnePadding) {
    std::string out = decodeSpb(spb(1, 1, Bits().put(0x10, 8).put(0x20, 8).put(0x30, 8)));
    EXPECT_EQ(out, bmpHeader(1, 1, 58) + bytes({0x10, 0x20, 0x30, 0}));
}

TEST(SpbDecoder, RowsRunFromTheTopAlternatingDirection) {
    Bits planes;
    // Code 6 means that four 8-bit literals follow. With the opening 5 the plane holds five values
    // for four pixels, so 9 has no place.
    planes.put(5, 8).put(6, 3).put(6, 8).put(7, 8).put(8, 8).put(9, 8);  // literals; the 4th is dropped
    // Code 0 repeats the previous value four times, so the green plane is 0xA0 throughout; the red
    // plane is made the same way.
    planes.put(0xA0, 8).put(0, 3);
    planes.put(0xB0, 8).put(0, 3);
    std::string out = decodeSpb(spb(2, 2, planes));
    // Picture: top row 5 6, bottom row 8 7 (right to left); the bitmap stores the bottom row first.
    std::string pixels = bytes({8, 0xA0, 0xB0, 7, 0xA0, 0xB0, 0, 0, 5, 0xA0, 0xB0, 6, 0xA0, 0xB0, 0, 0});
    // A row takes 2 * 3 + 2 = 8 bytes, so the two rows and the header make 70.
    EXPECT_EQ(out, bmpHeader(2, 2, 70) + pixels);
}

TEST(SpbDecoder, ThreePixelWideRowsArePaddedToTwelveBytes) {
    Bits planes;
    // Each plane carries 1 + 4 values for three pixels; the two zeros at the end only complete the
    // group of four. The row is 9 bytes of colour and 3 & 3 = 3 of padding.
    for (int p = 0; p < 3; ++p) planes.put(1 + p, 8).put(6, 3).put(10 + p, 8).put(20 + p, 8).put(0, 8).put(0, 8);
    std::string out = decodeSpb(spb(3, 1, planes));
    ASSERT_EQ(out.size(), 54u + 12);
    EXPECT_EQ(out.substr(54), bytes({1, 2, 3, 10, 11, 12, 20, 21, 22, 0, 0, 0}));
}

// An m-bit value k adds (k >> 1) + 1 when odd and subtracts k >> 1 when even. In the first plane 5
// adds 3, so 254 becomes 257 and is stored as 1; 4 takes 2 off and gives 255; 0 changes nothing; 7
// adds 4 and gives 3.
TEST(SpbDecoder, DifferenceCodesAddForOddAndSubtractForEvenValues) {
    Bits planes;
    // m = 3 (code 1): +3, -2, 0, +4, wrapping through 255.
    planes.put(254, 8).put(1, 3).put(5, 3).put(4, 3).put(0, 3).put(7, 3);
    // Code 7 then 1: m = 2: +2, -1, +1, 0.
    planes.put(10, 8).put(7, 3).put(1, 1).put(3, 2).put(2, 2).put(1, 2).put(0, 2);
    // Code 7 then 0: m = 1: +1, 0, +1, +1.
    planes.put(200, 8).put(7, 3).put(0, 1).put(1, 1).put(0, 1).put(1, 1).put(1, 1);
    std::string out = decodeSpb(spb(5, 1, planes));
    std::vector<int> b = {254, 1, 255, 255, 3}, g = {10, 12, 11, 12, 12}, r = {200, 201, 201, 202, 203};
    std::string expect;
    for (int x = 0; x < 5; ++x) expect += bytes({b[x], g[x], r[x]});
    // Five pixels take 15 bytes, and 5 & 3 = 1 byte of padding follows.
    expect += bytes({0});
    EXPECT_EQ(out.substr(54), expect);
}

TEST(SpbDecoder, AllZeroCodesRepeatTheFirstLiteral) {
    Bits planes;
    for (int p = 0; p < 3; ++p) {
        planes.put(0x11 * (p + 1), 8);
        for (int g = 0; g < 4; ++g) planes.put(0, 3);  // 16 pixels: 1 + 4 groups of 4, 1 extra dropped
    }
    std::string out = decodeSpb(spb(4, 4, planes));
    // Rows four pixels wide have no padding (4 & 3 = 0), so the pixels lie back to back and one
    // running index reaches them all.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(out.substr(54 + 3 * i, 3), bytes({0x11, 0x22, 0x33})) << i;
}

TEST(SpbDecoder, DataEndingEarlyStillFillsTheWholeBitmap) {
    // Only plane 0's first literal is there: the rest of plane 0 repeats it, and
    // the literals of planes 1 and 2 come out as 255.
    std::string out = decodeSpb(spb(4, 1, Bits().put(0x40, 8)));
    EXPECT_EQ(out.substr(54), bytes({0x40, 255, 255, 0x40, 255, 255, 0x40, 255, 255, 0x40, 255, 255}));
}

// A width of 65535 gives rows of 196608 bytes. With 65535 rows the size no longer fits in 32 bits;
// with 20000 it is 3932160000, which does fit, so a check for overflow alone would let it through.
TEST(SpbDecoder, HeadersWhoseSizeIsHugeAreRejected) {
    for (uint16_t h : {uint16_t(65535), uint16_t(20000)}) {
        MemoryFile f(atThree(spb(65535, h, Bits().put(1, 8))));
        EXPECT_EQ(spbDecodedLength(f.get(), AT, identity()), 0u) << h;
        DecodeState state;
        std::string out(1 << 16, '\0');
        // The capacity passed is 2^31 although the buffer holds 65536 bytes: a decoder that went
        // ahead instead of returning 0 would write past its end.
        EXPECT_EQ(spbDecode(f.get(), AT, identity(), state, reinterpret_cast<uint8_t*>(&out[0]), 1u << 31), 0u);
    }
    // The header takes four bytes and only three are there.
    MemoryFile short_header(atThree(bytes({0, 1, 0})));
    EXPECT_EQ(spbDecodedLength(short_header.get(), AT, identity()), 0u);
}

// The header is stored scrambled, so width 3 and height 2 appear only after the table is applied:
// two rows of 12 bytes and the 54-byte header.
TEST(SpbDecoder, DecodedLengthFollowsTheHeaderThroughTheKeyTable) {
    auto table = archive_test::scrambleTable();
    MemoryFile f(atThree(archive_test::scrambled(bytes({0, 3, 0, 2}), table)));
    EXPECT_EQ(spbDecodedLength(f.get(), AT, table.data()), 2u * 12 + 54);
}

// LZSS data doesn't state its decoded length, so the caller gives it. The result is cut to the
// count returned, which makes an early end visible as a shorter string.
std::string decodeLzss(const std::string& data, uint32_t length, const uint8_t* key = identity()) {
    MemoryFile f(atThree(data));
    DecodeState state;
    std::string out(length, '\0');
    uint32_t n = lzssDecode(f.get(), AT, length, key, state, reinterpret_cast<uint8_t*>(&out[0]));
    return out.substr(0, n);
}

// Flag 1 is followed by an 8-bit literal, flag 0 by an 8-bit ring position and a 4-bit count that
// stands for two bytes more. 'A' and 'B' land at 239 and 240; the copy takes 2 + 2 = 4 bytes from
// 239 and so reads the 'A' and 'B' it has just written itself.
Bits abThenCopy() { return Bits().put(1, 1).put('A', 8).put(1, 1).put('B', 8).put(0, 1).put(239, 8).put(2, 4); }

TEST(LzssDecoder, LiteralsFillTheRingFrom239AndCopiesMayOverlapTheirOutput) {
    EXPECT_EQ(decodeLzss(abThenCopy().bytes(), 6), "ABABAB");
}

// The ring starts out as zeros, so a copy of 1 + 2 = 3 bytes before any literal is valid and
// yields three zero bytes.
TEST(LzssDecoder, ACopyAtTheStartReadsZeros) {
    std::string data = Bits().put(0, 1).put(0, 8).put(1, 4).put(1, 1).put('Z', 8).bytes();
    EXPECT_EQ(decodeLzss(data, 4), std::string("\0\0\0Z", 4));
}

// The copy stands for four bytes but only three fit after "AB"; the length wins.
TEST(LzssDecoder, ACopyStopsAtTheDecodedLength) { EXPECT_EQ(decodeLzss(abThenCopy().bytes(), 5), "ABABA"); }

TEST(LzssDecoder, DataEndingEarlyGivesTheBytesSoFar) {
    // Nine bits are used and seven zero bits fill up the second byte. They read as a copy flag and
    // six bits of a position, so the unfinished copy must add nothing.
    EXPECT_EQ(decodeLzss(Bits().put(1, 1).put('Q', 8).bytes(), 100), "Q");
    EXPECT_EQ(decodeLzss(std::string(), 100), "");
}

TEST(LzssDecoder, TheRingWrapsAfter256Bytes) {
    // 256 literals 0..255, then a copy of ring positions 239.. (the first three
    // literals sit at 239, 240, 241).
    Bits b;
    // The 256th literal brings the write position back to 239, where literal 0 still stands: the
    // copy reaches the oldest bytes in the ring.
    for (int i = 0; i < 256; ++i) b.put(1, 1).put(i, 8);
    b.put(0, 1).put(239, 8).put(1, 4);
    std::string out = decodeLzss(b.bytes(), 259);
    ASSERT_EQ(out.size(), 259u);
    EXPECT_EQ(out.substr(256), bytes({0, 1, 2}));
}

TEST(LzssDecoder, BitsPassThroughTheKeyTable) {
    auto table = archive_test::scrambleTable();
    EXPECT_EQ(decodeLzss(archive_test::scrambled(abThenCopy().bytes(), table), 6, table.data()), "ABABAB");
}

// Puts a 4-byte length, high byte first, before a bzip2 stream. The prefix is a separate argument
// so that tests can make it disagree with the content. The output buffer leaves ample room, since
// noise grows a little when compressed.
std::string nbz(uint32_t prefix, const std::string& content) {
    unsigned int size = static_cast<unsigned int>(content.size() * 2 + 600);
    std::string stream(size, '\0');
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(&stream[0], &size, const_cast<char*>(content.data()),
                                       static_cast<unsigned int>(content.size()), 9, 0, 0),
              BZ_OK);
    stream.resize(size);
    return bytes({int(prefix >> 24), int(prefix >> 16 & 0xFF), int(prefix >> 8 & 0xFF), int(prefix & 0xFF)}) + stream;
}

// Bytes of a following entry are placed after the stream, so the decoder has to stop at the
// stream's own end and not at the end of the file.
std::string decodeNbz(const std::string& data, const uint8_t* key = identity(), bool warn = false) {
    MemoryFile f(atThree(data) + "trailing entry bytes");
    uint32_t length = nbzDecodedLength(f.get(), AT, key);
    std::string out(length, '\0');
    uint32_t n = nbzDecode(f.get(), AT, key, warn, reinterpret_cast<uint8_t*>(&out[0]), length);
    return out.substr(0, n);
}

// The prefix decides how much comes out: all of it, a cut after 1234 bytes, or nothing, though the
// stream is the same each time.
TEST(NbzDecoder, DecodesUpToTheLengthItsPrefixGives) {
    std::string content = archive_test::noise(20000, 3) + std::string(30000, 'a');
    EXPECT_EQ(decodeNbz(nbz(50000, content)), content);
    EXPECT_EQ(decodeNbz(nbz(1234, content)), content.substr(0, 1234));
    EXPECT_EQ(decodeNbz(nbz(0, content)), "");
}

TEST(NbzDecoder, AShortOrDamagedStreamGivesWhatDecoded) {
    std::string content = archive_test::noise(5000, 4);
    EXPECT_EQ(decodeNbz(nbz(9000, content)), content);  // the stream ends first
    std::string damaged = nbz(5000, content);
    damaged.resize(damaged.size() / 2);
    EXPECT_LT(decodeNbz(damaged).size(), content.size());
    // The prefix promises 256 bytes, yet the stream is invalid from its start; the result is empty
    // and not 256 zeros.
    EXPECT_EQ(decodeNbz(bytes({0, 0, 1, 0}) + "not bzip2 at all"), "");
}

// The first four bytes are stored through the inverse table and the bzip2 stream is left as it is.
// Passing the stream through the table as well would spoil it. The warning is compared to the
// letter, newline included.
TEST(NbzDecoder, OnlyThePrefixPassesThroughTheKeyTableAndAWarningIsPrinted) {
    auto table = archive_test::scrambleTable();
    std::string plain = nbz(5, "hello");
    std::string stored = archive_test::scrambled(plain.substr(0, 4), table) + plain.substr(4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(decodeNbz(stored, table.data(), true), "hello");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "may not decode NBZ with key_table enabled.\n");
}

// The streaming form: pieces as they come, never the stated length at once.
struct Pieces {
    std::string bytes;
    size_t count = 0;
    size_t largest = 0;
    // The sink refuses on the call with this number; the default is never reached in practice.
    size_t stop_after = SIZE_MAX;
};

std::string streamNbz(const std::string& data, Pieces* pieces, uint32_t* stated) {
    MemoryFile f(atThree(data) + "trailing entry bytes");
    // The sink can't capture anything and still be handed over as a plain callback, so its state
    // travels through the context pointer. Each piece is appended to the string during the call.
    DecodeSink sink = [](void* context, const uint8_t* b, size_t n) {
        Pieces* p = static_cast<Pieces*>(context);
        p->bytes.append(reinterpret_cast<const char*>(b), n);
        p->largest = std::max(p->largest, n);
        // With stop_after 2 the first call returns true and the second false. The refused piece
        // has already been appended, and the decoder's total is expected to include it.
        return ++p->count < p->stop_after;
    };
    uint32_t n = nbzDecodeStream(f.get(), AT, identity(), false, sink, pieces, stated);
    EXPECT_EQ(n, pieces->bytes.size());
    return pieces->bytes;
}

TEST(NbzDecoder, StreamGivesWhatTheDataHoldsPieceByPiece) {
    std::string content = archive_test::noise(150000, 9) + std::string(150000, 'z');
    const struct {
        uint32_t prefix;
        size_t expected;
    } cases[] = {
        {300000, 300000},
        {1234, 1234},           // cut at the stated length
        {256u << 20, 300000},   // a claim far beyond the data: what the stream holds
        {0xFFFFFFF0u, 300000},  // beyond any real sound as well
    };
    for (const auto& c : cases) {
        Pieces pieces;
        uint32_t stated = 0;
        EXPECT_EQ(streamNbz(nbz(c.prefix, content), &pieces, &stated), content.substr(0, c.expected)) << c.prefix;
        EXPECT_EQ(stated, c.prefix);
        // A fixed bound on the piece size shows that memory use doesn't grow with the length the
        // prefix claims.
        EXPECT_LE(pieces.largest, 65536u);
        // The same bytes as the whole-buffer decoder, where that one accepts the length.
        if (c.prefix <= 300000) {
            EXPECT_EQ(decodeNbz(nbz(c.prefix, content)), pieces.bytes);
        }
    }
    Pieces stopped;
    stopped.stop_after = 2;
    uint32_t stated;
    size_t handed = streamNbz(nbz(300000, content), &stopped, &stated).size();
    EXPECT_EQ(stopped.count, 2u);  // the sink's refusal ends the decoding
    EXPECT_LE(handed, 2 * stopped.largest);
    Pieces none;
    // The prefix bytes 0, 0, 1, 0 mean 256. That number is reported even though the stream yields
    // nothing.
    EXPECT_EQ(streamNbz(bytes({0, 0, 1, 0}) + "not bzip2 at all", &none, &stated), "");
    EXPECT_EQ(stated, 256u);
}

// The whole-buffer form would need room for the stated length in advance, so it answers 0 here,
// where the streaming form accepts the same prefix.
TEST(NbzDecoder, ALengthBeyondAnyRealSoundIsRejected) {
    MemoryFile f(atThree(nbz(0xFFFFFFF0u, "x")));
    EXPECT_EQ(nbzDecodedLength(f.get(), AT, identity()), 0u);
}

}  // namespace

namespace {

// The decoders written the slow, literal way: one bit at a time, a real ring.
// The production decoders take bits in bulk and copy LZSS matches from their
// output; on any input both must give the same bytes.
class ReferenceBits {
public:
    explicit ReferenceBits(const std::string& data) : data_(data) {}
    // Gives -1 as soon as a bit is missing, and the bits already taken are lost. From then on
    // mask_ stays 0 at the end of the data, so later requests of one bit or more fail too.
    int request(int n) {
        int result = 0;
        for (int i = 0; i < n; ++i) {
            if (mask_ == 0) {
                if (position_ == data_.size()) return -1;
                byte_ = static_cast<uint8_t>(data_[position_++]);
                mask_ = 0x80;
            }
            result = (result << 1) | ((byte_ & mask_) ? 1 : 0);
            mask_ >>= 1;
        }
        return result;
    }

private:
    // Held by reference, so the string must outlive the reader. That is why referenceSpb keeps the
    // substring in a variable of its own.
    const std::string& data_;
    size_t position_ = 0;
    uint8_t byte_ = 0;
    // 0 means that the current byte is used up; starting there makes the first request load a
    // byte.
    int mask_ = 0;
};

std::string referenceLzss(const std::string& data, uint32_t length) {
    ReferenceBits bits(data);
    uint8_t ring[256] = {};
    int r = 239;
    std::string out;
    while (out.size() < length) {
        // A flag that can't be read is -1 and counts as true. The literal branch then gets -1 as
        // well and ends the loop, so no separate check is needed.
        if (bits.request(1)) {
            int c = bits.request(8);
            if (c == -1) break;
            out.push_back(static_cast<char>(c));
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & 255;
        } else {
            int i = bits.request(8), j = bits.request(4);
            if (i == -1 || j == -1) break;
            // A count of j stands for j + 2 bytes, 2 to 17. Each byte goes into the ring before
            // the next is read, which lets a copy feed on its own output.
            for (int k = 0; k <= j + 1 && out.size() < length; ++k) {
                uint8_t c = ring[(i + k) & 255];
                out.push_back(static_cast<char>(c));
                ring[r] = c;
                r = (r + 1) & 255;
            }
        }
    }
    return out;
}

std::string referenceSpb(const std::string& data) {
    uint32_t w = uint8_t(data[0]) << 8 | uint8_t(data[1]), h = uint8_t(data[2]) << 8 | uint8_t(data[3]);
    std::string rest = data.substr(4);
    ReferenceBits bits(rest);
    uint32_t stride = w * 3 + (w & 3);
    std::string pixels(size_t(h) * stride, '\0');
    for (int p = 0; p < 3; ++p) {
        std::vector<int> v;
        int c = bits.request(8);
        v.push_back(c);
        // Values come in fours after the first, so up to three more than w * h may pile up; the
        // loop that places the pixels leaves them out.
        while (v.size() < size_t(w) * h) {
            int n = bits.request(3);
            if (n == 0) {
                for (int i = 0; i < 4; ++i) v.push_back(c);
                continue;
            }
            // Codes 1 to 5 give differences of 3 to 7 bits and code 6 gives 8-bit literals. Code 7
            // reads one more bit to choose between 1 and 2 bits.
            int m = n == 7 ? bits.request(1) + 1 : n + 2;
            for (int i = 0; i < 4; ++i) {
                if (m == 8) {
                    c = bits.request(8);
                } else {
                    // At the end of the data k is -1, which is odd: c + (-1 >> 1) + 1 is c again,
                    // so the last value repeats. A plane whose opening literal is missing starts
                    // from -1 and comes out as 255.
                    int k = bits.request(m);
                    c = (k & 1) ? c + (k >> 1) + 1 : c - (k >> 1);
                }
                v.push_back(c);
            }
        }
        size_t at = 0;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t i = 0; i < w; ++i) {
                uint32_t x = (y & 1) ? w - 1 - i : i;
                // c is never wrapped while differences add up; keeping the low eight bits here
                // gives the same bytes.
                pixels[size_t(h - 1 - y) * stride + x * 3 + p] = static_cast<char>(v[at++] & 0xFF);
            }
    }
    return bmpHeader(w, h, static_cast<uint32_t>(54 + pixels.size())) + pixels;
}

TEST(LzssDecoder, AgreesWithALiteralRingDecoderOnArbitraryStreams) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // Bias towards copies so that overlaps and the ring's zero start are common.
        std::string data = archive_test::noise(1 + seed * 7 % 900, seed);
        // Clearing the top bit of byte 0 makes the first flag a copy, so every stream begins by
        // reading the ring's zeros.
        for (size_t i = 0; i < data.size(); i += 3) data[i] = static_cast<char>(data[i] & 0x7F);
        // The length is chosen independently of the data size, so some streams run dry and others
        // are cut short.
        uint32_t length = seed * 13 % 2500;
        ASSERT_EQ(decodeLzss(data, length), referenceLzss(data, length)) << "seed " << seed;
    }
}

TEST(SpbDecoder, AgreesWithABitByBitDecoderOnArbitraryData) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        // Widths 1 to 23 cover all four padding sizes, and heights of 2 or more bring in the rows
        // that run right to left.
        uint16_t w = static_cast<uint16_t>(1 + seed % 23), h = static_cast<uint16_t>(1 + seed / 7 % 11);
        std::string body = archive_test::noise(seed * 5 % 700, seed);  // often shorter than the picture needs
        std::string data = bytes({w >> 8, w & 0xFF, h >> 8, h & 0xFF}) + body;
        ASSERT_EQ(decodeSpb(data), referenceSpb(data)) << "seed " << seed;
    }
}

}  // namespace
