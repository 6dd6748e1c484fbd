// End-to-end games played by korvane-run. Each folder under games/ is a game:
// script.txt (UTF-8, stored for the engine as Shift_JIS 0.txt), any other
// files it needs, and runs NAME.input (an input file; a first line
// "#! OPTIONS" gives korvane-run's options for that run). What each run wrote
// (status and messages, transcript, sound requests, summary, screenshots) is
// compared byte for byte with expected/NAME/ beside it, and every run is made
// twice and must give the same bytes both times.
//
// When a change of the output is intended, write the expected files anew:
//   scripts/regen-e2e.sh
// (KORVANE_REGEN_E2E=1 in the environment of this test program).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/run_files.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

const std::string GAMES = std::string(KORVANE_SOURCE_DIR) + "/tests/e2e/games";

struct E2eRun {
    std::string game;
    std::string run;
};

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<E2eRun> findRuns() {
    std::vector<E2eRun> runs;
    for (const std::string& game : entries(GAMES)) {
        for (const std::string& f : entries(GAMES + "/" + game)) {
            const size_t n = f.size();
            if (n > 6 && f.compare(n - 6, 6, ".input") == 0) runs.push_back({game, f.substr(0, n - 6)});
        }
    }
    return runs;
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The files of one run's output, by name relative to the output folder
// (the game's own folder left out: it holds links and the engine's files).
void collect(const std::string& root, const std::string& rel, std::vector<std::string>* names) {
    for (const std::string& e : entries(root + "/" + rel)) {
        const std::string name = rel.empty() ? e : rel + "/" + e;
        if (name == "game") continue;
        if (isDirectory(root + "/" + name)) collect(root, name, names);
        else names->push_back(name);
    }
}

class E2e : public ::testing::TestWithParam<E2eRun> {};

// Plays the game once into out; the status file is made from the exit status and standard error.
void play(const E2eRun& r, const GameDir& game, const std::string& out) {
    // Run in the game's source folder, so that messages name the input file as "NAME.input".
    const std::string folder = GAMES + "/" + r.game;
    const std::string text = readWholeFile(folder + "/" + r.run + ".input");
    std::vector<std::string> args = {game.path(), "-o", out, "-i", r.run + ".input", "-f", testFontPath()};
    if (text.compare(0, 2, "#!") == 0) {
        const std::vector<std::string> more = splitWords(text.substr(2, text.find('\n') - 2));
        args.insert(args.end(), more.begin(), more.end());
    }
    const RunResult result = runProgram(builtProgram("korvane-run"), args, 60000, folder);
    ASSERT_FALSE(result.timed_out);
    writeWholeFile(out + "/status.txt", "status " + std::to_string(result.exit_status) + "\n" + result.err);
}

TEST_P(E2e, MatchesTheExpectedOutputs) {
    const E2eRun& r = GetParam();
    const std::string source = GAMES + "/" + r.game;
    GameDir game;
    game.writeScript(readWholeFile(source + "/script.txt"));
    for (const std::string& f : entries(source)) {
        if (f == "script.txt" || f == "expected" || f.find(".input") != std::string::npos) continue;
        if (isDirectory(source + "/" + f)) {
            for (const std::string& g : entries(source + "/" + f))
                game.writeFile(f + "/" + g, readWholeFile(source + "/" + f + "/" + g));
        } else {
            game.writeFile(f, readWholeFile(source + "/" + f));
        }
    }
    TempDir outputs;
    const std::string first = outputs.file("first"), second = outputs.file("second");
    play(r, game, first);
    play(r, game, second);

    std::vector<std::string> names, names2;
    collect(first, "", &names);
    collect(second, "", &names2);
    ASSERT_EQ(names, names2);
    for (const std::string& n : names)
        EXPECT_EQ(readWholeFile(first + "/" + n), readWholeFile(second + "/" + n)) << n << " differs between runs";

    const std::string expected = source + "/expected/" + r.run;
    names.erase(std::remove(names.begin(), names.end(), RUN_MARK_FILE), names.end());
    const char* regen = getenv("KORVANE_REGEN_E2E");
    if (regen && *regen == '1') {
        removeTree(expected);
        std::string error;
        ASSERT_TRUE(makeDirectories(expected, &error)) << error;
        for (const std::string& n : names) {
            if (n.find('/') != std::string::npos) {
                ASSERT_TRUE(makeDirectories(expected + "/" + n.substr(0, n.rfind('/')), &error));
            }
            writeWholeFile(expected + "/" + n, readWholeFile(first + "/" + n));
        }
        return;
    }
    std::vector<std::string> want;
    collect(expected, "", &want);
    EXPECT_EQ(names, want) << "the files written differ from expected/" << r.run;
    for (const std::string& n : want) {
        if (std::find(names.begin(), names.end(), n) == names.end()) continue;
        EXPECT_EQ(readWholeFile(first + "/" + n), readWholeFile(expected + "/" + n))
            << r.game << "/" << r.run << ": " << n << " differs from the expected one";
    }
}

std::string runName(const ::testing::TestParamInfo<E2eRun>& info) {
    std::string s = info.param.game + "_" + info.param.run;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Games, E2e, ::testing::ValuesIn(findRuns()), runName);

}  // namespace
