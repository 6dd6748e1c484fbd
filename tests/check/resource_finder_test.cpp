// The check finds a resource exactly when the engine's reader gives it a
// length, though it looks loose files up in directory listings and archived
// ones in the archives' indexes without opening the loose name first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/nsa_reader.h"
#include "archive/plain_reader.h"
#include "archive/sar_reader.h"
#include "check/resource_finder.h"
#include "tests/archive/readers_test_util.h"
#include "tests/support/game_fixture.h"

namespace {

using korvane_test::GameDir;
using korvane_test::sjis;

// Stored entries, each as long as its bytes.
std::string archive(IndexLayout layout, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<PackedEntry> entries;
    for (const auto& f : files) entries.push_back(archive_test::entry(f.first, f.second));
    return archive_test::archiveBytes(entries, layout);
}

}  // namespace

TEST(ResourceFinder, FindsWhatTheEnginesReaderFinds) {
    GameDir game;
    game.writeFile("bg/Room.bmp", "BM-room");
    game.writeFile("se/empty.wav", "");  // length 0: not found loose, looked for in the archives
    game.writeFile(sjis("画像") + "/" + sjis("背景.png"), "png");
    game.writeFile("ab", "two bytes");  // names under three bytes have no length
    game.writeFile("pic/tiny.spb", std::string("\x00\x02\x00\x02", 4));  // decoded length from its header
    game.writeFile("pic/dir.bmp/inside", "x");
    game.writeFile("snd/a.nbz", "xx");
    ASSERT_EQ(symlink("bg/Room.bmp", game.file("linked.bmp").c_str()), 0);
    game.writeFile("arc.sar", archive(INDEX_SAR, {{"SE\\EMPTY.WAV", "RIFF"}, {"SAR\\ONLY.PNG", "png"}}));
    game.writeFile("arc.nsa", archive(INDEX_NSA, {{"NSA\\ONLY.BMP", "BM"}, {"SE\\EMPTY.WAV", "RIFF"}}));
    const std::vector<std::string> names = {
        "bg\\room.bmp", "BG/ROOM.BMP", "bg\\hall.bmp", "se\\empty.wav", "SE\\EMPTY.WAV", "sar\\only.png",
        "nsa/only.bmp", sjis("画像") + "\\" + sjis("背景.png"), "ab", "pic\\tiny.spb", "pic\\TINY.SPB",
        "pic\\dir.bmp", "snd\\a.nbz", "linked.bmp", "missing\\deep\\x.bmp", std::string(300, 'x'),
    };
    const std::string root = game.path() + "\\";
    // The reader each replayed definition section leaves, and how to make it.
    struct Setup {
        const char* what;
        std::vector<ArchiveStep> steps;
        std::unique_ptr<ArchiveReader> (*make)(const std::string& root);
    };
    const Setup setups[] = {
        {"loose files", {}, [](const std::string& r) -> std::unique_ptr<ArchiveReader> {
             return std::make_unique<PlainReader>(r.c_str(), nullptr);
         }},
        {"a SAR archive", {ArchiveStep{ArchiveStep::Arc, "arc.sar", 0}},
         [](const std::string& r) -> std::unique_ptr<ArchiveReader> {
             auto reader = std::make_unique<SarReader>(r.c_str(), nullptr);
             reader->openArchive("arc.sar", 0);
             return reader;
         }},
        {"nsa with arc.sar present", {ArchiveStep{ArchiveStep::Nsa, "", 0}},
         [](const std::string& r) -> std::unique_ptr<ArchiveReader> {
             auto reader = std::make_unique<NsaReader>(0, r.c_str(), nullptr);
             reader->openArchive(nullptr, SOURCE_NSA);
             return reader;
         }},
        {"nbz registered", {ArchiveStep{ArchiveStep::Plugin, "nbzplgin.dll|nbz", 0}},
         [](const std::string& r) -> std::unique_ptr<ArchiveReader> {
             auto reader = std::make_unique<PlainReader>(r.c_str(), nullptr);
             reader->registerExtension("nbz", COMPRESSION_NBZ);
             return reader;
         }},
    };
    for (const Setup& setup : setups) {
        ResourceFinder finder(root, nullptr);
        Report report;
        finder.applySteps(setup.steps, report);
        std::unique_ptr<ArchiveReader> reader = setup.make(root);
        for (const std::string& name : names) {
            const std::string problem = finder.problem(name, ResourceKind::Picture);
            const bool found = reader->getResourceLength(name.c_str()) != 0;
            EXPECT_EQ(problem.empty(), found) << setup.what << ": " << name << ": " << problem;
            if (!found) {
                EXPECT_TRUE(problem == "is not found" || problem == "is not a regular file") << problem;
            }
        }
    }
    // The archive-only case that differs from the nsa reader above: with no
    // arc.sar, the NSA archive itself answers.
    ASSERT_EQ(unlink(game.file("arc.sar").c_str()), 0);
    ResourceFinder finder(root, nullptr);
    Report report;
    finder.applySteps({ArchiveStep{ArchiveStep::Nsa, "", 0}}, report);
    EXPECT_EQ(finder.problem("nsa\\only.bmp", ResourceKind::Picture), "");
    EXPECT_EQ(finder.problem("se\\empty.wav", ResourceKind::Sound), "");
    EXPECT_EQ(finder.problem("sar\\only.png", ResourceKind::Picture), "is not found");
    EXPECT_EQ(finder.problem("pic\\dir.bmp", ResourceKind::Picture), "is not a regular file");
}
