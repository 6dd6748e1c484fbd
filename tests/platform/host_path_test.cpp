/*
 * Checks the platform layer's path lookup, whole-file reads, atomic writes and file times against
 * real files on disk. Most tests create files under their host names through the fixture, then
 * pass the platform calls a path spelt as a script would, with backslashes, other letter case or
 * Shift_JIS bytes, and compare contents or result codes. The write tests also list the directory,
 * because a temporary left behind does not show in the target's contents. Several of them fork
 * writers, so their checks must hold for whichever process renames last.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/game_fixture.h"

using korvane_test::GameDir;
using korvane_test::TempDir;
using korvane_test::sjis;

namespace {

// Joins with a backslash, so even a plain file name goes through the separator handling. An empty
// name leaves a trailing separator and so means the game directory itself.
std::string enginePath(const GameDir& game, const std::string& name) {
    return game.path() + "\\" + name;
}

// A failed open gives "<missing>" while an empty file gives "", so a comparison can tell the two
// apart.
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
    // Doubled backslashes count as a single separator.
    EXPECT_EQ(readVia(game.path() + "\\\\wav\\\\12.wav"), "twelve");
}

TEST(HostPath, LetterCaseIsIgnoredForFilesAndDirectories) {
    GameDir game;
    game.writeFile("Arc.NSA", "archive");
    game.writeFile("BGM/Track03.Mp3", "music");
    EXPECT_EQ(readVia(enginePath(game, "arc.nsa")), "archive");
    EXPECT_EQ(readVia(enginePath(game, "ARC.nsa")), "archive");
    // The directory and the file both differ in case from the disk, so each part of the path has
    // to be matched on its own.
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
    // Only the names are converted to Shift_JIS; the game's own path in front keeps its host
    // bytes, so one path carries both encodings. The extension differs in case as well.
    std::string name = sjis("画像") + "\\" + sjis("背景～1.bmp");
    EXPECT_EQ(readVia(enginePath(game, name)), "picture");
}

// Needs a file system that tells case apart, or the second write would replace the first file.
// Ignoring case, either name would match both files, so the exact spelling has to be tried first.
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
    // No save1.dat exists yet: the directory part becomes SAV as on disk, and the last part stays
    // as the caller spelt it, ready to be created there.
    std::string host = platformHostPath(enginePath(game, "sav\\save1.dat").c_str());
    EXPECT_EQ(host, game.path() + "/SAV/save1.dat");
    // A name created after the listing was cached is still found.
    game.writeFile("SAV/Later.dat", "later");
    EXPECT_EQ(readVia(enginePath(game, "sav\\later.DAT")), "later");
}

TEST(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
    GameDir game;
    game.writeFile("gloval.sav", "old contents");
    // Spelt in the other case on purpose: the write must replace the existing gloval.sav, not put
    // a second file beside it.
    std::string path = enginePath(game, "GLOVAL.SAV");
    ASSERT_TRUE(platformWriteFileAtomic(path.c_str(), "new", 3));
    EXPECT_EQ(game.readFile("gloval.sav"), "new");
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(game.path())) {
        (void)e;
        ++count;
    }
    // A single entry rules out both a leftover temporary and a separate GLOVAL.SAV.
    EXPECT_EQ(count, 1);
}

TEST(AtomicWrite, FailureKeepsTheOldFile) {
    GameDir game;
    game.writeFile("d/envdata", "old");
    // Without write permission on the directory no entry can be created or renamed in it, so the
    // write has to fail before the old file is touched.
    chmod(game.file("d").c_str(), 0555);
    std::string path = enginePath(game, "d\\envdata");
    bool wrote = platformWriteFileAtomic(path.c_str(), "new", 3);
    // Restored before any check, so the directory can be written to and removed again whatever the
    // outcome.
    chmod(game.file("d").c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_FALSE(wrote);  // root may write anywhere
    }
    if (!wrote) {
        EXPECT_EQ(game.readFile("d/envdata"), "old");
    }
    // A directory that does not exist is not created for the caller; the write fails.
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
    // Lets mktime work out whether daylight saving time applies, so the hour stays 9 in the local
    // zone. tm_mon counts from 0 but the result's month from 1, which is why 2 comes back as 3.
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
    // Makes sure the case is the intended one: the byte at index 1 is the second half of 表, and
    // the real separator follows at index 2.
    ASSERT_EQ(name[1], '\\');
    EXPECT_EQ(readVia(enginePath(game, name)), "inside");
    // A UTF-8 directory name (the game's own path) ending in a byte that is a
    // Shift_JIS first byte still ends at its backslash.
    game.writeFile("Á/x.txt", "utf8 dir");
    // Á is C3 81 in UTF-8. Read as Shift_JIS, 81 would take the following 5C as its second byte,
    // and the separator would be lost.
    EXPECT_EQ(readVia(game.path() + "/Á\\x.txt"), "utf8 dir");
}

namespace {

// Sorted because directory_iterator gives no fixed order; tests can then compare the whole listing
// with an expected one.
std::vector<std::string> directoryNames(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFileRead, ReadsRegularFilesWholeAndRefusesEverythingElse) {
    GameDir game;
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal after 01.
    // With the 70000 that follow, the file has 70004 bytes, and a read that stopped at a zero byte
    // would show.
    game.writeFile("gloval.sav", std::string("\x01\x00\x00\x00", 4) + std::string(70000, 'x'));
    ASSERT_EQ(mkdir(game.file("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(game.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", game.file("zero").c_str()), 0);
    ASSERT_EQ(symlink("gloval.sav", game.file("link").c_str()), 0);
    struct Case {
        const char* name;
        PlatformRead result;
        size_t length;
    } cases[] = {
        {"gloval.sav", PlatformRead::Ok, 70004},
        {"link", PlatformRead::Ok, 70004},  // a link to a regular file is that file
        {"nothing", PlatformRead::Missing, 0},
        {"dir", PlatformRead::NotRegular, 0},
        {"fifo", PlatformRead::NotRegular, 0},  // no writer: a read would wait for ever
        {"zero", PlatformRead::NotRegular, 0},  // would never end
    };
    for (const Case& c : cases) {
        // Filled beforehand, so the expected length 0 shows that a refused read empties the
        // caller's string. The bound of 1 << 20 is far above 70004, so size is not the reason for
        // a refusal.
        std::string bytes = "stale";
        EXPECT_EQ(platformReadFile(enginePath(game, c.name).c_str(), 1 << 20, &bytes), c.result) << c.name;
        EXPECT_EQ(bytes.size(), c.length) << c.name;
    }
    std::string bytes;
    ASSERT_EQ(platformReadFile(enginePath(game, "GLOVAL.SAV").c_str(), 1 << 20, &bytes), PlatformRead::Ok);
    EXPECT_EQ(bytes, game.readFile("gloval.sav"));
}

TEST(WholeFileRead, SizeBoundRefusesOrKeepsThePrefix) {
    GameDir game;
    game.writeFile("kidoku.dat", "0123456789");
    std::string path = enginePath(game, "kidoku.dat");
    std::string bytes;
    // The bound is inclusive: 10 bytes are refused at 9 and read at 10. A refusal hands back
    // nothing, not the first 9 bytes.
    EXPECT_EQ(platformReadFile(path.c_str(), 9, &bytes), PlatformRead::TooLarge);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(platformReadFile(path.c_str(), 10, &bytes), PlatformRead::Ok);
    EXPECT_EQ(bytes, "0123456789");
    // KeepPrefix turns an excess into a cut: the result is Ok with the first 4 bytes, and a bound
    // of 0 is still Ok with none.
    EXPECT_EQ(platformReadFile(path.c_str(), 4, &bytes, PlatformOversize::KeepPrefix), PlatformRead::Ok);
    EXPECT_EQ(bytes, "0123");
    EXPECT_EQ(platformReadFile(path.c_str(), 0, &bytes, PlatformOversize::KeepPrefix), PlatformRead::Ok);
    EXPECT_EQ(bytes, "");
}

TEST(WholeFileRead, ReadErrorsAreReported) {
    // /proc/self/mem is a regular file to stat whose first page cannot be read
    // (nothing is mapped at address 0): the read fails part way, with EIO.
    std::string bytes = "stale";
    EXPECT_EQ(platformReadHostFile("/proc/self/mem", 1 << 20, &bytes), PlatformRead::ReadError);
    // The old contents must not survive an error, or a caller could take them for the file's.
    EXPECT_EQ(bytes, "");
}

TEST(AtomicWrite, OneTemporaryPerTargetIsTakenOverAfterAKill) {
    GameDir game;
    game.writeFile("save1.dat", "old");
    // What a write killed before its rename leaves: the target's temporary.
    game.writeFile(std::string("save1.dat") + PLATFORM_TEMPORARY_SUFFIX, std::string(100000, 'p'));
    std::string path = enginePath(game, "save1.dat");
    // The leftover holds 100000 bytes and the new contents 3, so a temporary reused without being
    // emptied would show in the target. Twenty writes in a row show that no further names pile up.
    for (int i = 0; i < 20; i++) ASSERT_TRUE(platformWriteFileAtomic(path.c_str(), "new", 3));
    EXPECT_EQ(game.readFile("save1.dat"), "new");
    EXPECT_EQ(directoryNames(game.path()), std::vector<std::string>{"save1.dat"});
}

TEST(AtomicWrite, WhatIsPlantedAtTheTemporaryNameIsNeverWrittenThrough) {
    GameDir game;
    TempDir outside;
    korvane_test::writeWholeFile(outside.file("victim"), "precious");
    std::string temp = std::string("envdata") + PLATFORM_TEMPORARY_SUFFIX;
    std::string path = enginePath(game, "envdata");
    const char* kinds[] = {"symlink", "dangling symlink", "hard link", "fifo"};
    for (const char* kind : kinds) {
        std::string planted = game.file(temp);
        std::string k = kind;
        // Opening the name and following the link would overwrite the file outside the game
        // directory.
        if (k == "symlink") {
            ASSERT_EQ(symlink(outside.file("victim").c_str(), planted.c_str()), 0);
        }
        // Here an open that creates files would make the absent target outside, hence the check
        // for it below.
        if (k == "dangling symlink") {
            ASSERT_EQ(symlink(outside.file("absent").c_str(), planted.c_str()), 0);
        }
        // Both names share one file, so truncating or writing the temporary in place would change
        // the victim without any link to follow.
        if (k == "hard link") {
            ASSERT_EQ(link(outside.file("victim").c_str(), planted.c_str()), 0);
        }
        // Opening a fifo for writing waits until there is a reader, and none comes.
        if (k == "fifo") {
            ASSERT_EQ(mkfifo(planted.c_str(), 0644), 0);
        }
        EXPECT_TRUE(platformWriteFileAtomic(path.c_str(), "new", 3)) << kind;
        EXPECT_EQ(game.readFile("envdata"), "new") << kind;
        EXPECT_EQ(korvane_test::readWholeFile(outside.file("victim")), "precious") << kind;
        EXPECT_FALSE(std::filesystem::exists(outside.file("absent"))) << kind;
        // Also what the next kind relies on: the planted entry has to be gone, or creating the
        // next one under the same name would fail.
        EXPECT_EQ(directoryNames(game.path()), std::vector<std::string>{"envdata"}) << kind;
    }
}

TEST(AtomicWrite, HostPathsGetAUniqueTemporary) {
    TempDir dir;
    std::string target = dir.file("arc.nsa");
    korvane_test::writeWholeFile(target, "old");
    // Fixed names next to the target are left alone, links or not.
    ASSERT_EQ(symlink("/nonexistent-target", (target + ".tmp").c_str()), 0);
    ASSERT_TRUE(platformWriteHostFileAtomic(target, "new", 3));
    EXPECT_EQ(korvane_test::readWholeFile(target), "new");
    // The remaining arc.nsa.tmp is the link made above; the temporary that the write itself used
    // is gone.
    EXPECT_EQ(directoryNames(dir.path()), (std::vector<std::string>{"arc.nsa", "arc.nsa.tmp"}));
}

}  // namespace

namespace {

// True only for the exact length and a single letter throughout, so a cut file fails as well as
// one mixed from two writers.
bool whole(const std::string& bytes, char fill, size_t length) {
    return bytes.size() == length && bytes.find_first_not_of(fill) == std::string::npos;
}

TEST(AtomicWrite, KillsDuringWritesLeaveTheOldOrNewFileAndOneTemporaryAtMost) {
    GameDir game;
    std::string path = enginePath(game, "save1.dat");
    std::string temp = game.file(std::string("save1.dat") + PLATFORM_TEMPORARY_SUFFIX);
    const size_t length = 1 << 20;
    // A complete file is there before the first child starts, so a kill that comes before any
    // rename must still leave all of these bytes.
    ASSERT_TRUE(platformWriteFileAtomic(path.c_str(), std::string(length, 'a').data(), length));
    for (int kill_round = 0; kill_round < 20; kill_round++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rounds alternate between b and c, so a temporary taken over from the round before
            // without being emptied could show as a mixture.
            std::string bytes(length, char('b' + kill_round % 2));
            for (;;) platformWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
        }
        // Killed once its temporary is there, that is in the middle of a write.
        struct stat st;
        while (stat(temp.c_str(), &st) != 0) {
        }
        kill(child, SIGKILL);
        // The child has to be gone before the file is read, or it might still rename over it.
        waitpid(child, nullptr, 0);
        std::string bytes = game.readFile("save1.dat");
        EXPECT_TRUE(whole(bytes, 'a', length) || whole(bytes, 'b', length) || whole(bytes, 'c', length)) << kill_round;
        EXPECT_LE(directoryNames(game.path()).size(), 2u);
    }
    // The last kill may have left a temporary; one ordinary write takes it over and brings the
    // directory back to a single file.
    ASSERT_TRUE(platformWriteFileAtomic(path.c_str(), "d", 1));
    EXPECT_EQ(directoryNames(game.path()), std::vector<std::string>{"save1.dat"});
}

TEST(AtomicWrite, TwoProcessesWritingOneTargetNeverMixTheirFiles) {
    GameDir game;
    std::string path = enginePath(game, "gloval.sav");
    // Each writer has its own letter and length, so a file with one writer's start and the other's
    // size is told apart from both whole ones.
    const size_t child_length = 300000, own_length = 200000;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: falling out of this block would run the rest of the test
    // a second time in the same directory.
    if (child == 0) {
        std::string bytes(child_length, 'c');
        for (int i = 0; i < 200; i++)
            if (!platformWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) _exit(1);
        _exit(0);
    }
    std::string own(own_length, 'p');
    int failures = 0, mixed = 0;
    for (int i = 0; i < 200; i++) {
        failures += !platformWriteFileAtomic(path.c_str(), own.data(), own.size());
        std::string bytes;
        // The result needs no check: a failed read leaves bytes that are whole for neither writer,
        // and the next line counts them as mixed.
        platformReadFile(path.c_str(), 1 << 20, &bytes);
        mixed += !whole(bytes, 'p', own_length) && !whole(bytes, 'c', child_length);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(directoryNames(game.path()), std::vector<std::string>{"gloval.sav"});
}

// Writers that lose a race for the temporary find it renamed away, or its
// file already replaced again after the rename (no name left at all): they
// take the next one, and no writer fails or removes another's temporary.
TEST(AtomicWrite, ManyProcessesWritingOneTargetAllSucceed) {
    GameDir game;
    std::string path = enginePath(game, "gloval.sav");
    const int writers = 8;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Lengths run from 64 to 71 and letters from a to h, one of each per writer.
            std::string bytes(64 + w, char('a' + w));
            for (int i = 0; i < 300; i++)
                if (!platformWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) _exit(1);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    const std::string bytes = game.readFile("gloval.sav");
    // Must come before bytes[0] is used below. Any of the eight may have been last, so the file's
    // own first letter says which letter the rest has to be.
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_TRUE(whole(bytes, bytes[0], bytes.size())) << bytes;
    EXPECT_EQ(directoryNames(game.path()), std::vector<std::string>{"gloval.sav"});
}

}  // namespace

TEST(HostPath, ListingsReadOnceResolveAsTheLiveLookup) {
    GameDir game;
    game.writeFile("a.txt", "lower");
    game.writeFile("A.txt", "upper");
    game.writeFile("Arc.NSA", "archive");
    game.writeFile("BGM/Track03.Mp3", "music");
    game.writeFile("画像/背景～1.BMP", "picture");
    game.writeFile("表/ソ.txt", "inside");
    game.writeFile("empty.wav", "");
    ASSERT_EQ(mkfifo(game.file("pipe.wav").c_str(), 0600), 0);
    ASSERT_EQ(symlink("BGM/Track03.Mp3", game.file("link.mp3").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", game.file("dangling.wav").c_str()), 0);
    // Links are followed, so a dangling one counts as nothing and LINK.mp3 as a regular file. A
    // path that goes on below a.txt is nothing too, since a file holds no entries.
    const struct {
        std::string name;
        int kind;  // 1 regular, 0 nothing, -1 something else
    } cases[] = {
        {"a.txt", 1}, {"A.txt", 1}, {"arc.nsa", 1}, {"ARC.nsa", 1}, {"bgm\\TRACK03.mp3", 1},
        {"bgm/track03.MP3", 1}, {"bgm\\track04.mp3", 0}, {"bgm", -1}, {"BGM\\", -1},
        {sjis("画像") + "\\" + sjis("背景～1.bmp"), 1}, {sjis("表") + "\\" + sjis("ソ.txt"), 1},
        {"empty.wav", 1}, {"pipe.wav", -1}, {"LINK.mp3", 1}, {"dangling.wav", 0},
        {"missing\\deeper\\x.bmp", 0}, {"a.txt\\under.bmp", 0}, {".\\a.txt", 1}, {"bgm\\..\\a.txt", 1},
        {"", -1},
    };
    // Made after all the files, because it keeps the listings it reads. One cache serves both
    // rounds, and its paths must equal those of the uncached lookup each time.
    PlatformPathCache paths;
    for (int round = 0; round < 2; ++round) {  // the second round answered from what the first kept
        for (const auto& c : cases) {
            const std::string path = enginePath(game, c.name);
            EXPECT_EQ(paths.hostPath(path.c_str()), platformHostPath(path.c_str())) << c.name;
            // Starting values that no regular file here should end with: empty.wav has to set the
            // size to 0, and each readable file has to set the flag.
            uint64_t size = 99;
            bool readable = false;
            EXPECT_EQ(paths.fileKind(path.c_str(), &size, &readable), c.kind) << c.name;
            if (c.kind == 1) {
                EXPECT_EQ(size, readVia(path).size()) << c.name;
                EXPECT_TRUE(readable) << c.name;
            }
        }
    }
}
