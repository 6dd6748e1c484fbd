/*
 * Builds small SAR archives in a game directory of the test's own, opens them through SarReader
 * and checks what lookups by index and by name give back. The first test lays its bytes out by
 * hand, later ones pack entries with archiveBytes, and the damage test alters bytes packed that
 * way. Lookups by name go through fetch, which asks for the length, reads the data and turns a
 * miss into "<missing>". Together the tests fix the order of search: a loose file, then the
 * archives as they were opened, then the entries as an index lists them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/encoders.h"
#include "archive/sar_reader.h"
#include "tests/archive/archive_test_util.h"
#include "tests/archive/readers_test_util.h"

using archive_test::archiveBytes;
using archive_test::entry;
using archive_test::fetch;
using archive_test::Game;

namespace {

// Takes ints so that values above 127, such as 0xEE, can stand in the braces without a narrowing
// error. Zeros are pushed like other bytes, so the string may hold NULs and its size counts them.
std::string raw(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(SarReader, ReadsTheIndexAndDataThroughTheKeyTable) {
    // count 2, base 36; "bg/a.Bmp" at 0 length 3, "x" at 3 length 2; then filler and data.
    std::string plain = raw({0, 2, 0, 0, 0, 36}) + std::string("bg/a.Bmp\0", 9) + raw({0, 0, 0, 0, 0, 0, 0, 3}) +
                        std::string("x\0", 2) + raw({0, 0, 0, 3, 0, 0, 0, 2}) + raw({0xEE, 0xEE, 0xEE}) + "abcde";
    // Header 6, first record 9 + 8, second record 2 + 8 make 33; three filler bytes bring the data
    // to 36, and its five bytes end at 41. The filler shows that the data is found from the base
    // in the header and not from the end of the index.
    ASSERT_EQ(plain.size(), 41u);
    Game game;
    auto table = archive_test::scrambleTable();
    game.writeFile("pack.sar", archive_test::scrambled(plain, table));
    // The reader gets the table the whole file was scrambled with, so header, names and data must
    // all pass through it before they make sense.
    SarReader reader(game.root().c_str(), table.data());
    ASSERT_EQ(reader.openArchive("pack.sar", 0), 0);
    EXPECT_STREQ(reader.getReaderKind(), "sar");
    ASSERT_EQ(reader.getEntryCount(), 2);
    ArchiveEntry first = reader.getFileByIndex(0);
    EXPECT_STREQ(first.name, "BG/A.BMP");  // upper-cased; '/' kept as stored
    // Offsets come back counted from the start of the file: base 36 plus the stored 0 here, 36 + 3
    // = 39 for "x", whose two bytes are therefore "de".
    EXPECT_EQ(first.offset, 36u);
    EXPECT_EQ(first.stored_length, 3u);
    EXPECT_EQ(first.decoded_length, 3u);
    EXPECT_EQ(first.compression, COMPRESSION_NONE);
    EXPECT_EQ(reader.getFileByIndex(1).offset, 39u);
    int location = -1;
    EXPECT_EQ(fetch(reader, "x", &location), "de");
    EXPECT_EQ(location, SOURCE_SAR);
    // A stored '/' can never be asked for: requests turn '/' into '\'.
    EXPECT_EQ(fetch(reader, "bg/a.bmp"), "<missing>");
}

TEST(SarReader, NamesMatchWithoutCaseAndWithEitherSeparator) {
    Game game;
    // 0x61 is the second byte of a two-byte character, but also the code of 'a', so upper-casing
    // byte by byte stores it as 0x41.
    game.writeFile("a.sar", archiveBytes({entry("BG\\A.BMP", "picture"), entry("\x82\x61.txt", "sjis")}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("a.sar", 0), 0);
    for (const char* name : {"bg/a.bmp", "Bg\\A.bmp", "BG/A.BMP"}) EXPECT_EQ(fetch(reader, name), "picture") << name;
    // Second bytes are upper-cased too, as the index names were.
    EXPECT_EQ(fetch(reader, "\x82\x41.TXT"), "sjis");
    // Found as well because the request goes through the same upper-casing as the index; changing
    // only one of the two sides would lose such names.
    EXPECT_EQ(fetch(reader, "\x82\x61.txt"), "sjis");
}

TEST(SarReader, OfEqualNamesInOneArchiveTheFirstInTheIndexWins) {
    Game game;
    std::vector<PackedEntry> entries;
    // Fifty other names go in front, so the three equal ones are told apart in an index of 53
    // entries and not just in a tiny one, where a sort that reorders equals could pass by luck.
    for (int i = 0; i < 50; ++i) entries.push_back(entry("n" + std::to_string(i), std::to_string(i)));
    entries.push_back(entry("Twin.txt", "first"));
    entries.push_back(entry("twin.TXT", "second"));
    entries.push_back(entry("TWIN.TXT", "third"));
    game.writeFile("a.sar", archiveBytes(entries, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("a.sar", 0), 0);
    EXPECT_EQ(fetch(reader, "twin.txt"), "first");
    EXPECT_EQ(fetch(reader, "n49"), "49");
}

TEST(SarReader, DirectoriesAreNotLooseFiles) {
    Game game;
    game.writeFile("image/x.bmp", "x");
    // The entry bears the name of a directory on disk. If the lookup took whatever exists under
    // that name for a loose file, the directory would hide the entry.
    game.writeFile("a.sar", archiveBytes({entry("image", "the entry")}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("a.sar", 0), 0);
    EXPECT_EQ(fetch(reader, "image"), "the entry");
}

TEST(SarReader, LooseFilesComeFirstThenArchivesInOpeningOrder) {
    Game game;
    game.writeFile("one.sar", archiveBytes({entry("same.txt", "from one"), entry("only1.txt", "1")}, INDEX_SAR));
    game.writeFile("two.sar", archiveBytes({entry("same.txt", "from two"), entry("only2.txt", "2")}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("one.sar", 0), 0);
    ASSERT_EQ(reader.openArchive("two.sar", 0), 0);
    // A failed open gives -1 and leaves the earlier archives as they were: the count stays 2 + 2 =
    // 4 and their entries can still be fetched.
    EXPECT_EQ(reader.openArchive("missing.sar", 0), -1);
    EXPECT_EQ(reader.getEntryCount(), 4);
    EXPECT_EQ(fetch(reader, "same.txt"), "from one");
    EXPECT_EQ(fetch(reader, "only2.txt"), "2");
    // Written after both archives were opened and after the same name was already served from one
    // of them, so the disk has to be looked at on each request and not once at opening.
    game.writeFile("same.txt", "loose");
    int location = -1;
    EXPECT_EQ(fetch(reader, "same.txt", &location), "loose");
    EXPECT_EQ(location, SOURCE_DIRECTORY);
    EXPECT_EQ(reader.closeArchives(), 0);
    EXPECT_EQ(reader.getEntryCount(), 0);
    EXPECT_EQ(fetch(reader, "only1.txt"), "<missing>");
}

TEST(SarReader, IndexesBeyondTheLastEntryPrintTheRemainderAndGiveAnEmptyEntry) {
    Game game;
    game.writeFile("one.sar", archiveBytes({entry("a", "1"), entry("b", "2")}, INDEX_SAR));
    game.writeFile("two.sar", archiveBytes({entry("c", "3")}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("one.sar", 0), 0);
    ASSERT_EQ(reader.openArchive("two.sar", 0), 0);
    // Indexes run on across archives: 2 passes the two entries of one.sar and lands on entry 0 of
    // two.sar.
    EXPECT_STREQ(reader.getFileByIndex(2).name, "C");
    for (uint32_t index : {3u, 8u}) {
        testing::internal::CaptureStderr();
        ArchiveEntry e = reader.getFileByIndex(index);
        std::string err = testing::internal::GetCapturedStderr();
        // The number printed is what is left after the three entries are taken off, so index 3
        // prints 0 and index 8 prints 5, not the index asked for.
        EXPECT_EQ(err, "SarReader::getFileByIndex  Index " + std::to_string(index - 3) + " is out of range\n");
        EXPECT_EQ(e.name, nullptr);
        EXPECT_EQ(e.offset + e.stored_length + e.decoded_length, 0u);
    }
}

TEST(SarReader, SpbNamedEntriesAreDecodedAndTheirLengthIsFoundOnFirstDemand) {
    Game game;
    // With x up to 6 and y up to 4 the products stay within a byte (240 and 200), so no channel
    // spills into the next and each pixel has its own colour.
    std::string bmp = archive_test::bitmap(7, 5, [](uint32_t x, uint32_t y) { return (x * 40) << 8 | y * 50; });
    std::string coded = spbEncode(bmp, nullptr);
    // The plain bitmap goes in under .bmp beside the coded one, to show that the name decides
    // whether an entry is decoded.
    game.writeFile("a.sar", archiveBytes({entry("pic.spb", coded), entry("pic.bmp", bmp)}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("a.sar", 0), 0);
    EXPECT_EQ(reader.getFileByIndex(0).compression, COMPRESSION_SPB);
    // The index holds no decoded length for SPB data, so it reads 0 until getResourceLength works
    // it out; after that the entry itself carries the value.
    EXPECT_EQ(reader.getFileByIndex(0).decoded_length, 0u);
    EXPECT_EQ(reader.getResourceLength("PIC.SPB"), bmp.size());
    EXPECT_EQ(reader.getFileByIndex(0).decoded_length, bmp.size());
    EXPECT_EQ(fetch(reader, "pic.spb"), bmp);
    EXPECT_EQ(fetch(reader, "pic.bmp"), bmp);
}

TEST(SarReader, AnEmptyEntryIsMissingAndHidesLaterOnesWithoutOverrunning) {
    Game game;
    game.writeFile("one.sar", archiveBytes({entry("e.dat", "")}, INDEX_SAR));
    game.writeFile("two.sar", archiveBytes({entry("e.dat", "a longer entry further on")}, INDEX_SAR));
    SarReader reader(game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive("one.sar", 0), 0);
    ASSERT_EQ(reader.openArchive("two.sar", 0), 0);
    // The first archive answers the length (0); the read must not then fill a
    // 0-byte buffer from the second.
    EXPECT_EQ(fetch(reader, "e.dat"), "<missing>");
}

TEST(SarReader, DamagedIndexesKeepTheirWholeRecordsAndNeverReachPastTheFile) {
    std::string good = archiveBytes({entry("a.txt", "alpha"), entry("b.txt", "beta")}, INDEX_SAR);
    // good: header 6, "a.txt\0"+8 = 14, "b.txt\0"+8 = 14 -> base 34, data "alphabeta"
    std::string count_too_big = good;
    // Byte 1 is the low byte of the count, which now claims 127 records where two are followed by
    // data.
    count_too_big[1] = '\x7F';
    std::string offset_beyond = good;
    // Base 34 plus 0x40 gives 98, well past the end of the 43-byte file, so a.txt has nothing to
    // read while b.txt is untouched.
    offset_beyond[6 + 6 + 3] = '\x40';  // a.txt's offset gets 0x40 in its low byte
    std::string length_beyond = good;
    // The length becomes 4 + 4096; the read is cut to the four bytes left in the file, so "beta"
    // still comes back whole.
    length_beyond[6 + 14 + 6 + 4 + 2] = '\x10';  // b.txt's length grows by 0x1000
    // One record with a 300-byte name. The nine zeros are its terminator and both number fields,
    // so the length of the name is what makes it unfit.
    std::string long_name = std::string("\0\1\0\0\1\x20", 6) + std::string(300, 'n') + std::string(9, '\0');
    // The cuts follow from the layout: 25 bytes end inside the second name, leaving one whole
    // record; 36 bytes leave two bytes of data, "al", and b.txt would start at 39; 9 bytes leave
    // just "a.t" of the first name.
    const struct {
        const char* what;
        std::string bytes;
        int entries;
        const char* a;
        const char* b;
    } cases[] = {
        {"intact", good, 2, "alpha", "beta"},
        {"empty file", "", 0, "<missing>", "<missing>"},
        {"header cut", good.substr(0, 4), 0, "<missing>", "<missing>"},
        {"cut in the second record", good.substr(0, 25), 1, "<missing>", "<missing>"},  // data is gone too
        {"cut in the data", good.substr(0, 36), 2, "al", "<missing>"},
        {"count larger than the file", count_too_big, 2, "alpha", "beta"},
        {"offset beyond the end", offset_beyond, 2, "<missing>", "beta"},
        {"length beyond the end", length_beyond, 2, "alpha", "beta"},
        {"name without terminator", good.substr(0, 9), 0, "<missing>", "<missing>"},
        {"name longer than 255 bytes", long_name, 0, "<missing>", "<missing>"},
    };
    for (const auto& c : cases) {
        Game game;
        game.writeFile("d.sar", c.bytes);
        SarReader reader(game.root().c_str(), nullptr);
        // Damage does not make the opening fail, even for an empty file; it shows in the entry
        // count and in what can be fetched.
        ASSERT_EQ(reader.openArchive("d.sar", 0), 0) << c.what;
        EXPECT_EQ(reader.getEntryCount(), c.entries) << c.what;
        EXPECT_EQ(fetch(reader, "a.txt"), c.a) << c.what;
        EXPECT_EQ(fetch(reader, "b.txt"), c.b) << c.what;
    }
}

}  // namespace
