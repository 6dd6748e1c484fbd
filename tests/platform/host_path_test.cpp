#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/support/game_fixture.h"

using korvane_test::GameDir;
using korvane_test::sjis;

namespace {

std::string enginePath(const GameDir& game, const std::string& name) {
    return game.path() + "\\" + name;
}

std::string readVia(const std::string& engine_path) {
    FILE* f = platformOpen(engine_path.c_str(), "rb");
    if (!f) return "<missing>";
    std::string s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

}  // namespace

TEST(HostPath, BackslashesSeparateDirectories) {
    GameDir game;
    game.writeFile("wav/12.wav", "twelve");
    EXPECT_EQ(readVia(enginePath(game, "wav\\12.wav")), "twelve");
    EXPECT_EQ(readVia(enginePath(game, "wav/12.wav")), "twelve");
    EXPECT_EQ(readVia(game.path() + "\\\\wav\\\\12.wav"), "twelve");
}

TEST(HostPath, LetterCaseIsIgnoredForFilesAndDirectories) {
    GameDir game;
    game.writeFile("Arc.NSA", "archive");
    game.writeFile("BGM/Track03.Mp3", "music");
    EXPECT_EQ(readVia(enginePath(game, "arc.nsa")), "archive");
    EXPECT_EQ(readVia(enginePath(game, "ARC.nsa")), "archive");
    EXPECT_EQ(readVia(enginePath(game, "bgm\\TRACK03.mp3")), "music");
    EXPECT_EQ(readVia(enginePath(game, "bgm\\track04.mp3")), "<missing>");
    EXPECT_TRUE(platformFileExists(enginePath(game, "bgm\\track03.MP3").c_str()));
    EXPECT_FALSE(platformFileExists(enginePath(game, "bgm").c_str()));  // a directory
}

TEST(HostPath, ShiftJisNamesFindUtf8Files) {
    GameDir game;
    // Named in UTF-8 on disk; the script spells it in code page 932, where the
    // wave dash is the full-width tilde (the plain SHIFT_JIS table differs).
    game.writeFile("画像/背景～1.BMP", "picture");
    std::string name = sjis("画像") + "\\" + sjis("背景～1.bmp");
    EXPECT_EQ(readVia(enginePath(game, name)), "picture");
}

TEST(HostPath, ExactNameWinsOverOtherCases) {
    GameDir game;
    game.writeFile("a.txt", "lower");
    game.writeFile("A.txt", "upper");
    EXPECT_EQ(readVia(enginePath(game, "a.txt")), "lower");
    EXPECT_EQ(readVia(enginePath(game, "A.txt")), "upper");
}

TEST(HostPath, NewFilesLandInExistingDirectoriesOfOtherCase) {
    GameDir game;
    game.writeFile("SAV/keep", "");
    std::string host = platformHostPath(enginePath(game, "sav\\save1.dat").c_str());
    EXPECT_EQ(host, game.path() + "/SAV/save1.dat");
    // A name created after the listing was cached is still found.
    game.writeFile("SAV/Later.dat", "later");
    EXPECT_EQ(readVia(enginePath(game, "sav\\later.DAT")), "later");
}

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
    GameDir game;
    game.writeFile("gloval.sav", "old contents");
    std::string path = enginePath(game, "GLOVAL.SAV");
    ASSERT_TRUE(platformWriteFileAtomic(path.c_str(), "new", 3));
    EXPECT_EQ(game.readFile("gloval.sav"), "new");
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(game.path())) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST(AtomicWrite, FailureKeepsTheOldFile) {
    GameDir game;
    game.writeFile("d/envdata", "old");
    chmod(game.file("d").c_str(), 0555);
    std::string path = enginePath(game, "d\\envdata");
    bool wrote = platformWriteFileAtomic(path.c_str(), "new", 3);
    chmod(game.file("d").c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_FALSE(wrote);  // root may write anywhere
    }
    if (!wrote) {
        EXPECT_EQ(game.readFile("d/envdata"), "old");
    }
    std::string missing_dir = enginePath(game, "nodir\\file");
    EXPECT_FALSE(platformWriteFileAtomic(missing_dir.c_str(), "x", 1));
}

TEST(FileTime, LocalTimeOfLastWrite) {
    GameDir game;
    game.writeFile("save1.dat", "x");
    struct timespec times[2];
    struct tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 14;
    t.tm_hour = 9;
    t.tm_min = 41;
    t.tm_isdst = -1;
    times[0].tv_sec = times[1].tv_sec = mktime(&t);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, game.file("save1.dat").c_str(), times, 0), 0);
    PlatformFileTime ft;
    ASSERT_TRUE(platformFileTime(enginePath(game, "SAVE1.DAT").c_str(), &ft));
    EXPECT_EQ(ft.month, 3);
    EXPECT_EQ(ft.day, 14);
    EXPECT_EQ(ft.hour, 9);
    EXPECT_EQ(ft.minute, 41);
    EXPECT_FALSE(platformFileTime(enginePath(game, "save2.dat").c_str(), &ft));
}

TEST(HostPath, ShiftJisSecondByteBackslashIsNotASeparator) {
    GameDir game;
    // 表 and ソ end in the byte 5C in Shift_JIS; the directory ﾃ is C3 alone.
    game.writeFile("表/ソ.txt", "inside");
    std::string name = sjis("表") + "\\" + sjis("ソ.txt");
    ASSERT_EQ(name[1], '\\');
    EXPECT_EQ(readVia(enginePath(game, name)), "inside");
    // A UTF-8 directory name (the game's own path) ending in a byte that is a
    // Shift_JIS first byte still ends at its backslash.
    game.writeFile("Á/x.txt", "utf8 dir");
    EXPECT_EQ(readVia(game.path() + "/Á\\x.txt"), "utf8 dir");
}
