/*
 * Exercises NsaReader against archives written into a temporary game directory. Each test builds
 * its family of files with nsa() or archiveBytes, opens the reader on the game root and reads
 * entries back with fetch, which allocates exactly the reported length. Together they pin down
 * which archives are opened, in which order they are searched and how an entry's code, name and
 * lengths decide what the caller gets. Files must be written before openArchive, because that call
 * decides which archives take part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/encoders.h"
#include "archive/nsa_reader.h"
#include "tests/archive/archive_test_util.h"
#include "tests/archive/readers_test_util.h"

using archive_test::archiveBytes;
using archive_test::entry;
using archive_test::fetch;
using archive_test::Game;

namespace {

// skip and inverse have to match what the reader is constructed with: the same skip, and the table
// that inverse undoes.
std::string nsa(const std::vector<PackedEntry>& entries, uint32_t skip = 0, const uint8_t* inverse = nullptr) {
    return archiveBytes(entries, INDEX_NSA, skip, inverse);
}

// Once arc.sar is found the NSA files are left out altogether. An entry that exists only in
// arc.nsa is missing and the count is 1, although getReaderKind still answers "nsa".
TEST(NsaReader, ArcSarTakesPrecedenceOverTheNsaFamily) {
    Game game;
    game.writeFile("arc.sar", archiveBytes({entry("a.txt", "from sar")}, INDEX_SAR));
    game.writeFile("arc.nsa", nsa({entry("a.txt", "from nsa"), entry("b.txt", "only nsa")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_TRUE(reader.sarMode());
    EXPECT_STREQ(reader.getReaderKind(), "nsa");
    int location = -1;
    EXPECT_EQ(fetch(reader, "a.txt", &location), "from sar");
    EXPECT_EQ(location, SOURCE_SAR);
    EXPECT_EQ(fetch(reader, "b.txt"), "<missing>");
    EXPECT_EQ(reader.getEntryCount(), 1);
}

// arc2.nsa is absent, so the search for further archives stops there and arc3.nsa is not opened.
// The count of 2 is one entry from arc.nsa and one from arc1.nsa.
TEST(NsaReader, TheFamilyEndsAtTheFirstMissingNumber) {
    Game game;
    game.writeFile("arc.nsa", nsa({entry("main.txt", "m")}));
    game.writeFile("arc1.nsa", nsa({entry("one.txt", "1")}));
    game.writeFile("arc3.nsa", nsa({entry("three.txt", "3")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_FALSE(reader.sarMode());
    EXPECT_EQ(reader.extraCount(), 1);
    EXPECT_EQ(reader.getEntryCount(), 2);
    int location = -1;
    EXPECT_EQ(fetch(reader, "one.txt", &location), "1");
    EXPECT_EQ(location, SOURCE_NSA);
    EXPECT_EQ(fetch(reader, "three.txt"), "<missing>");
}

TEST(NsaReader, AKeyTableSelectsTheUnderscoreFamilyAndUnscramblesIt) {
    Game game;
    auto table = archive_test::scrambleTable();
    uint8_t inverse[256];
    // Turns the table around: if table[3] were 200, inverse[200] would be 3. A byte sent through
    // one and then the other comes back unchanged, so data written with inverse is readable with
    // table.
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
    std::string text = "keyed text";
    // The entry data is scrambled by the test itself, and the inverse table goes to archiveBytes
    // separately.
    game.writeFile("arc.___", nsa({entry("t.txt", archive_test::scrambled(text, table))}, 0, inverse));
    game.writeFile("arc1.___", nsa({entry("u.txt", archive_test::scrambled("second", table))}, 0, inverse));
    // The same entry name exists in both families, so the text that comes back tells which one a
    // reader opened.
    game.writeFile("arc.nsa", nsa({entry("t.txt", "plain family")}));
    NsaReader keyed(0, game.root().c_str(), table.data());
    ASSERT_EQ(keyed.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(keyed, "t.txt"), text);
    EXPECT_EQ(fetch(keyed, "u.txt"), "second");
    NsaReader plain(0, game.root().c_str(), nullptr);
    ASSERT_EQ(plain.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(plain, "t.txt"), "plain family");
}

TEST(NsaReader, WithoutAMainArchiveItSaysSoAndStillServesLooseFiles) {
    Game game;
    game.writeFile("arc1.nsa", nsa({entry("one.txt", "1")}));
    game.writeFile("loose.txt", "loose");
    NsaReader reader(0, game.root().c_str(), nullptr);
    testing::internal::CaptureStderr();
    // The prefix is joined to the file name as it stands, backslash included, as the message
    // shows. It does not apply to loose files: loose.txt is found in the root despite "sub\".
    EXPECT_EQ(reader.openArchive("sub\\", SOURCE_NSA), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open file sub\\arc.nsa\n");
    EXPECT_EQ(fetch(reader, "loose.txt"), "loose");
    EXPECT_EQ(fetch(reader, "one.txt"), "<missing>");
}

TEST(NsaReader, TheDirectoryPrefixAppliesToEveryArchiveOfTheFamily) {
    Game game;
    game.writeFile("data/arc.nsa", nsa({entry("a.txt", "a")}));
    game.writeFile("data/arc1.nsa", nsa({entry("b.txt", "b")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    // The prefix must bring its own trailing separator, since it is put straight in front of each
    // archive name.
    ASSERT_EQ(reader.openArchive("data\\", SOURCE_NSA), 0);
    EXPECT_EQ(fetch(reader, "a.txt"), "a");
    EXPECT_EQ(fetch(reader, "b.txt"), "b");
}

TEST(NsaReader, HeaderSkipBytesPrecedeTheIndexAndCountTowardsTheDataBase) {
    for (int skip : {1, 2}) {
        Game game;
        game.writeFile("arc.nsa", nsa({entry("a.txt", "first"), entry("b.txt", "second")}, skip));
        NsaReader reader(skip, game.root().c_str(), nullptr);
        ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
        EXPECT_EQ(fetch(reader, "b.txt"), "second") << skip;
        // Opening with the wrong skip still returns 0. The index is then read from the wrong
        // place, so the mistake shows up as a missing entry and not as an error.
        NsaReader unskipped(0, game.root().c_str(), nullptr);
        ASSERT_EQ(unskipped.openArchive(nullptr, SOURCE_NSA), 0);
        EXPECT_EQ(fetch(unskipped, "b.txt"), "<missing>") << skip;
    }
}

TEST(NsaReader, EntryCodesSelectTheDecoder) {
    Game game;
    std::string bmp = archive_test::bitmap(6, 4, [](uint32_t x, uint32_t y) { return x * 0x111111u ^ y; });
    // The run of 500 equal bytes gives LZSS something to match, and the noise after it forces
    // literals.
    std::string text = "lzss " + std::string(500, 'z') + archive_test::noise(300, 6);
    std::string wav = "RIFF" + archive_test::noise(2000, 7);
    std::string nbz_data;
    ASSERT_TRUE(nbzEncode(wav, nullptr, &nbz_data));
    std::string spb_data = spbEncode(bmp, nullptr);
    // The SPB and NBZ entries carry false lengths, 1 and 7, and still decode in full, so their
    // size comes from the data. The LZSS entry is given its true length. odd.spb shows that an
    // unknown code does not fall back on the extension, while code 0 does.
    game.writeFile("arc.nsa",
                   nsa({entry("p.bmp", spb_data, COMPRESSION_SPB, 1),  // SPB: the index's length is ignored
                        entry("t.txt", lzssEncode(text, nullptr), COMPRESSION_LZSS, uint32_t(text.size())),
                        entry("s.wav", nbz_data, COMPRESSION_NBZ, 7),
                        entry("odd.spb", "raw bytes", CompressionKind(3)),  // unknown codes are plain
                        entry("named.spb", spb_data)}));                    // code 0 takes the extension's kind
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(reader, "p.bmp"), bmp);
    EXPECT_EQ(fetch(reader, "t.txt"), text);
    EXPECT_EQ(fetch(reader, "s.wav"), wav);
    EXPECT_EQ(fetch(reader, "odd.spb"), "raw bytes");
    EXPECT_EQ(fetch(reader, "named.spb"), bmp);
    // Indexes follow the order in the archive: 3 is odd.spb and 4 is named.spb. The entry reports
    // the kind the reader settled on, not the code that was stored.
    EXPECT_EQ(reader.getFileByIndex(3).compression, COMPRESSION_NONE);
    EXPECT_EQ(reader.getFileByIndex(4).compression, COMPRESSION_SPB);
}

TEST(NsaReader, ExtensionsRegisteredBeforeOpeningTypePlainEntries) {
    Game game;
    std::string wav = "RIFF" + archive_test::noise(1000, 8);
    std::string coded;
    ASSERT_TRUE(nbzEncode(wav, nullptr, &coded));
    game.writeFile("arc.nsa", nsa({entry("voice.nbz", coded)}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    // Must come before openArchive for the plain entry to take its kind from the extension.
    reader.registerExtension("nbz", COMPRESSION_NBZ);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(reader, "voice.nbz"), wav);
}

TEST(NsaReader, AnEntryOfLengthZeroMovesTheSearchOn) {
    Game game;
    game.writeFile("arc.nsa", nsa({entry("same.txt", "main wins"), entry("empty.txt", "")}));
    // Holds neither of the names searched for. It keeps the numbering unbroken so that arc2.nsa is
    // reached.
    game.writeFile("arc1.nsa", nsa({entry("other.txt", "x")}));
    game.writeFile("arc2.nsa", nsa({entry("same.txt", "arc2 loses"), entry("empty.txt", "from arc2")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(reader.extraCount(), 2);
    // A non-empty entry in the main archive ends the search, whereas the empty one there lets
    // arc2.nsa supply the data.
    EXPECT_EQ(fetch(reader, "same.txt"), "main wins");
    EXPECT_EQ(fetch(reader, "empty.txt"), "from arc2");
}

TEST(NsaReader, PlainEntriesNeverGiveMoreThanTheyReport) {
    Game game;
    // The last argument is the length written to the index. short.txt claims 4 of its 10 bytes and
    // is cut to 4; long.txt claims 1000 but holds 4, so the read returns 4.
    game.writeFile("arc.nsa", nsa({entry("short.txt", "0123456789", COMPRESSION_NONE, 4),
                                   entry("long.txt", "0123", COMPRESSION_NONE, 1000),
                                   entry("huge.txt", "abc", COMPRESSION_LZSS, 0xF0000000u)}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(reader, "short.txt"), "0123");
    EXPECT_EQ(fetch(reader, "long.txt"), "0123");
    // Asks for the length alone, since fetch would allocate whatever size is reported.
    EXPECT_EQ(reader.getResourceLength("huge.txt"), 0u);  // far beyond what 3 bytes could hold
}

TEST(NsaReader, AShortNamedLooseFileDoesNotOverrunTheArchivedEntrysBuffer) {
    Game game;
    game.writeFile("ab", std::string(1000, 'L'));  // never a resource: its name is under 3 bytes
    // The length and the bytes must come from the same source. With 8 from the archive and 1000
    // from the loose file, the read would run past the buffer that fetch sized from the length.
    game.writeFile("arc.nsa", nsa({entry("ab", "archived")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    int location = -1;
    EXPECT_EQ(fetch(reader, "ab", &location), "archived");
    EXPECT_EQ(location, SOURCE_NSA);
}

TEST(NsaReader, IndexesBeyondTheLastEntryGiveTheMainArchivesFirstEntry) {
    Game game;
    game.writeFile("arc.nsa", nsa({entry("a", "1"), entry("b", "2")}));
    game.writeFile("arc1.nsa", nsa({entry("c", "3")}));
    NsaReader reader(0, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(reader.getEntryCount(), 3);
    // Indexes run on from one archive into the next, so 2 is the first entry of arc1.nsa. Names
    // come back in upper case.
    EXPECT_STREQ(reader.getFileByIndex(2).name, "C");
    testing::internal::CaptureStderr();
    // The three entries take up indexes 0 to 2. The message prints 2, which is 5 less those three,
    // and the caller still gets a usable entry.
    ArchiveEntry e = reader.getFileByIndex(5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NsaReader::getFileByIndex  Index 2 is out of range\n");
    EXPECT_STREQ(e.name, "A");
}

}  // namespace
