/*
 * Checks PlainReader, which serves loose files from a game directory without any archive. The
 * first tests cover its two name rules: how a requested name becomes a path, and how an extension
 * selects a decoder. The others write real files and read them back through fetch, raw or decoded
 * according to that choice. The key table takes part in decoding but leaves files without a
 * registered kind untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/encoders.h"
#include "archive/plain_reader.h"
#include "tests/archive/archive_test_util.h"
#include "tests/archive/readers_test_util.h"

using archive_test::fetch;
using archive_test::Game;

namespace {

TEST(PlainReader, LooseFileNamesTurnSeparatorsAndKeepSecondBytes) {
    // Only slashes change. The name ending in a lead byte checks that the scan does not step over
    // the terminator, and the 300-byte name is cut to 256.
    const struct {
        std::string name, path;
    } cases[] = {
        {"bg/a.bmp", "bg\\a.bmp"},
        {"bg\\a.bmp", "bg\\a.bmp"},
        {"Bg/A.Bmp", "Bg\\A.Bmp"},             // case is left alone
        {"\x95\x5C/x", "\x95\x5C\\x"},         // 0x5C after a lead byte is a second byte
        {"\x80/x", "\x80\\x"},                 // 0x80 does not start a two-byte character
        {"a\x95", "a\x95"},                    // a lead byte at the very end
        {std::string(300, 'n'), std::string(256, 'n')},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainReader::looseFileName(c.name.c_str()), c.path) << c.name;
}

TEST(PlainReader, ExtensionsAreLookedUpFirstRegistrationFirst) {
    PlainReader reader(nullptr, nullptr);
    reader.registerExtension("spb", COMPRESSION_NBZ);  // too late: SPB is registered at construction
    reader.registerExtension("wav", COMPRESSION_NBZ);
    // The extension is what follows the last '.', so "x.spb.bmp" counts as bmp. Without a '.' the
    // first byte is dropped: "aspb" leaves "spb" and matches, while "spb" leaves "pb" and does
    // not.
    const struct {
        const char* name;
        CompressionKind kind;
    } cases[] = {
        {"x.spb", COMPRESSION_SPB}, {"X.SpB", COMPRESSION_SPB}, {"a.b.spb", COMPRESSION_SPB},
        {".spb", COMPRESSION_SPB},  {"aspb", COMPRESSION_SPB},  // no '.': the name minus its first byte
        {"spb", COMPRESSION_NONE},  {"x.spb.bmp", COMPRESSION_NONE}, {"x.jpg", COMPRESSION_NONE},
        {"se/hit.Wav", COMPRESSION_NBZ}, {"", COMPRESSION_NONE},
    };
    for (const auto& c : cases) EXPECT_EQ(reader.getRegisteredCompressionType(c.name), c.kind) << c.name;
}

TEST(PlainReader, CopiesLooseFilesAsTheyAreWithoutTheKeyTable) {
    Game game;
    std::string bytes = archive_test::noise(10000, 1);
    game.writeFile("bg/photo.jpg", bytes);
    auto table = archive_test::scrambleTable();
    // A table is passed on purpose: the picture must come back unchanged in spite of it.
    PlainReader reader(game.root().c_str(), table.data());
    int location = -1;
    EXPECT_EQ(fetch(reader, "BG/PHOTO.JPG", &location), bytes);  // found without regard to case
    EXPECT_EQ(location, SOURCE_DIRECTORY);
    EXPECT_EQ(fetch(reader, "bg\\photo.jpg", nullptr), bytes);
    EXPECT_EQ(fetch(reader, "bg/none.jpg"), "<missing>");
    EXPECT_STREQ(reader.getReaderKind(), "direct");
    EXPECT_EQ(reader.getEntryCount(), 0);
    // With no archive there are no entries, so even index 0 gives an entry whose name is null.
    EXPECT_EQ(reader.getFileByIndex(0).name, nullptr);
}

TEST(PlainReader, NamesShorterThanThreeBytesAreNeverFound) {
    Game game;
    game.writeFile("ab", "data of a two-letter file");
    game.writeFile("abc", "abc data");
    PlainReader reader(game.root().c_str(), nullptr);
    EXPECT_EQ(reader.getResourceLength("ab"), 0u);
    unsigned char buffer[64];
    // Starts at a value that is no source, so the check below shows that a failed read leaves it
    // alone.
    int location = -1;
    EXPECT_EQ(reader.readResource("ab", buffer, &location), 0u);
    EXPECT_EQ(location, -1);
    EXPECT_EQ(fetch(reader, "abc"), "abc data");
}

TEST(PlainReader, SpbFilesInAnyLetterCaseAreDecodedThroughTheKeyTable) {
    Game game;
    std::string bmp = archive_test::bitmap(5, 3, [](uint32_t x, uint32_t y) { return x * 0x102030u + y; });
    auto table = archive_test::scrambleTable();
    uint8_t inverse[256];
    // The file is encoded with the inverse of the table the reader holds, so the two cancel out on
    // decoding.
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
    game.writeFile("pic.Spb", spbEncode(bmp, inverse));
    PlainReader reader(game.root().c_str(), table.data());
    EXPECT_EQ(fetch(reader, "pic.Spb"), bmp);
}

TEST(PlainReader, NbzRegisteredExtensionsAreDecoded) {
    Game game;
    std::string wav = "RIFF" + archive_test::noise(5000, 2);
    std::string coded;
    ASSERT_TRUE(nbzEncode(wav, nullptr, &coded));
    game.writeFile("se.wav", coded);
    PlainReader reader(game.root().c_str(), nullptr);
    EXPECT_EQ(fetch(reader, "se.wav"), coded);
    // The reader is already in use here. Loose files are typed at each lookup, so the new
    // extension takes effect at once and the same file is decoded on the next read. Its upper case
    // does not matter.
    reader.registerExtension("WAV", COMPRESSION_NBZ);
    EXPECT_EQ(fetch(reader, "se.wav"), wav);
}

TEST(PlainReader, NamesLongerThan256BytesAreLookedUpByTheirFirst256) {
    Game game;
    // "d/" and 254 letters make exactly 256 bytes, and the file name part stays within the usual
    // limit of 255. With "tail" added the request is 260 bytes and is cut back to the name on
    // disk.
    std::string name = "d/" + std::string(254, 'f');
    game.writeFile(name, "long");
    PlainReader reader(game.root().c_str(), nullptr);
    EXPECT_EQ(fetch(reader, (name + "tail").c_str()), "long");
}

}  // namespace
