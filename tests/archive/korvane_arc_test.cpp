/*
 * Drives the built korvane-arc program as a child process and judges it by its exit status, what
 * it prints and the files it leaves. A typical test fills a Game directory with sources or with an
 * archive made by archiveBytes, runs create, list or extract through arc(), and compares the
 * result byte for byte. One test hands a created archive to NsaReader instead, so the tool and the
 * engine's reader are held to the same format. Later tests check where output lands on disk, which
 * exit status a failure gives, and how much memory the child processes take.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/encoders.h"
#include "archive/key_table.h"
#include "archive/nsa_reader.h"
#include "tests/archive/archive_test_util.h"
#include "tests/archive/readers_test_util.h"

using archive_test::archiveBytes;
using archive_test::entry;
using archive_test::fetch;
using archive_test::Game;
using korvane_test::builtProgram;
using korvane_test::RunResult;
using korvane_test::runProgram;

namespace {

// Relative paths in args resolve against cwd. Tests that create from the src directory therefore
// name the archive "../...", while those run from the game root use bare names.
RunResult arc(const std::vector<std::string>& args, const std::string& cwd) {
    return runProgram(builtProgram("korvane-arc"), args, 60000, cwd);
}

// The files a game might pack: pictures that SPB can take and one it cannot,
// text, noise, an empty file, nested and Japanese names.
std::map<std::string, std::string> sources() {
    std::map<std::string, std::string> files;
    // y stays below 17, so x * 977 + y is different for every pixel. The noise byte adds 0 to 8 to
    // a smooth gradient, which keeps neighbouring pixels close but not predictable.
    files["bg/photo.bmp"] = archive_test::bitmap(33, 17, [](uint32_t x, uint32_t y) {
        std::string n = archive_test::noise(1, x * 977 + y);
        return (x * 7 + y * 3) * 0x010203u + uint8_t(n[0]) % 9;
    });
    // Two solid halves compress very well; AutoStoresEachFileInItsSmallestForm relies on this
    // picture shrinking to less than a quarter.
    files["bg/flat.bmp"] = archive_test::bitmap(64, 40, [](uint32_t x, uint32_t) { return x < 32 ? 0xFF0000u : 0x00FF00u; });
    // Offset 38 is the 14-byte BMP file header plus 24 bytes of the info header, where the
    // horizontal resolution starts. The pixels stay the same as in flat.bmp, so a codec that keeps
    // pixels alone would lose this byte.
    std::string odd = files["bg/flat.bmp"];
    odd[38] = 1;  // a resolution field: SPB would not rebuild it
    files["bg/odd.bmp"] = odd;
    // 400 lines drawn from 37 different ones give a dictionary coder long repeats to find.
    files["scenario.txt"] = [] {
        std::string s;
        for (int i = 0; i < 400; ++i) s += "line " + std::to_string(i % 37) + " of the story\n";
        return s;
    }();
    files["se/noise.wav"] = "RIFF" + archive_test::noise(7000, 5);
    files["empty.dat"] = "";
    // In Shift_JIS the second character of this path's file name is 0x95 0x5C, and 0x5C is also
    // the backslash. Code that splits names on that byte without tracking lead bytes would cut the
    // character in half.
    files["背景/表.txt"] = "a name whose second byte is a backslash";
    return files;
}

// The files go below src/ and create is run from there, so entry names match the map's keys
// without a "src/" in front.
void writeSources(const Game& game, const std::map<std::string, std::string>& files) {
    for (const auto& f : files) game.writeFile("src/" + f.first, f.second);
}

// Builds "create", the options, the archive and then the file names. The map hands out its keys
// sorted, so the entry order is the same on each run.
std::vector<std::string> createArgs(const std::vector<std::string>& options, const std::string& archive,
                                    const std::map<std::string, std::string>& files) {
    std::vector<std::string> args = options;
    args.insert(args.begin(), "create");
    args.push_back(archive);
    for (const auto& f : files) args.push_back(f.first);
    return args;
}

// Splits the output of list into lines and tab-separated fields. The tests read a line as name,
// compression kind, stored length and decoded length. getline yields no field after a trailing
// tab, so a line whose last column is empty comes back one field short and fails the check for
// four.
std::vector<std::vector<std::string>> listLines(const std::string& out) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        std::string field;
        while (std::getline(f, field, '\t')) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// Takes each option set through create, list and extract on the same sources. Each round has a
// fresh Game directory, so no file of an earlier variant can satisfy a later check.
TEST(KorvaneArc, ArchivesOfEveryKindReadBackByteForByte) {
    auto files = sources();
    const std::vector<std::vector<std::string>> variants = {
        {"--compress", "none"}, {"--compress", "lzss"}, {"--compress", "spb"},
        {"--compress", "nbz"},  {"--compress", "auto"}, {"--compress", "auto", "--header-skip", "2"},
        {"--sar"},              {"--compress", "auto", "--key-exe", "../key.exe"},
    };
    for (const auto& options : variants) {
        std::string what;
        for (const auto& o : options) what += o + " ";
        Game game;
        writeSources(game, files);
        std::string run;
        // 97 is odd, so i * 97 + 31 modulo 256 takes each byte value exactly once: 31, 128, 225,
        // 66 and so on. The result is a permutation of all 256 values, which is what a
        // substitution table has to be in order to be reversible.
        for (int i = 0; i < 256; ++i) run.push_back(static_cast<char>((i * 97 + 31) & 0xFF));
        game.writeFile("key.exe", "MZ\x90\x00\x03" + run + "tail");
        // The command runs in src, so "../pack.dat" and "../key.exe" both name files in the game
        // root.
        RunResult made = arc(createArgs(options, "../pack.dat", files), game.file("src"));
        ASSERT_EQ(made.exit_status, 0) << what << made.err;

        // list and extract get the same options as create except --compress. The header skip, the
        // layout and the key are passed again.
        std::vector<std::string> read_options = options;
        // After an erase the loop still advances, so the element that moved into slot i is not
        // examined. That does no harm because a variant holds at most one --compress:
        // {"--compress", "auto", "--header-skip", "2"} becomes {"--header-skip", "2"}.
        for (size_t i = 0; i < read_options.size(); ++i)
            if (read_options[i] == "--compress") read_options.erase(read_options.begin() + i, read_options.begin() + i + 2);
        // list and extract run from the game root, one level above src, so the key file loses its
        // "../".
        for (auto& o : read_options)
            if (o == "../key.exe") o = "key.exe";
        std::vector<std::string> list_args = read_options;
        list_args.insert(list_args.begin(), {"list", "pack.dat"});
        RunResult listed = arc(list_args, game.path());
        ASSERT_EQ(listed.exit_status, 0) << what << listed.err;
        auto lines = listLines(listed.out);
        ASSERT_EQ(lines.size(), files.size()) << what;
        for (const auto& fields : lines) {
            ASSERT_EQ(fields.size(), 4u) << what;
            // Listed names have backslashes where the map's keys have slashes. The names are
            // compared as UTF-8, where byte 0x5C cannot be part of a longer character, so swapping
            // byte by byte leaves the Japanese name whole.
            std::string name = fields[0];
            for (char& c : name)
                if (c == '\\') c = '/';
            ASSERT_TRUE(files.count(name)) << what << name;
            EXPECT_EQ(fields[3], std::to_string(files[name].size())) << what << name;
            // With --sar the kind column must read "none" for every entry, including the pictures
            // that other variants compress.
            if (options[0] == "--sar") {
                EXPECT_EQ(fields[1], "none");
            }
        }

        std::vector<std::string> extract_args = read_options;
        extract_args.insert(extract_args.begin(), {"extract", "pack.dat", "-C", "out"});
        RunResult extracted = arc(extract_args, game.path());
        ASSERT_EQ(extracted.exit_status, 0) << what << extracted.err;
        for (const auto& f : files) EXPECT_EQ(game.readFile("out/" + f.first), f.second) << what << f.first;
    }
}

TEST(KorvaneArc, CreatedArchivesAreWhatTheEngineReads) {
    auto files = sources();
    Game game;
    writeSources(game, files);
    ASSERT_EQ(arc(createArgs({"--compress", "auto", "--header-skip", "1"}, "../arc.nsa", files), game.file("src"))
                  .exit_status,
              0);
    // The first argument is the header skip and has to equal the --header-skip given to create.
    // The archive is called arc.nsa because that is the name the reader looks for.
    NsaReader reader(1, game.root().c_str(), nullptr);
    ASSERT_EQ(reader.openArchive(nullptr, SOURCE_NSA), 0);
    EXPECT_EQ(fetch(reader, "BG/PHOTO.BMP"), files["bg/photo.bmp"]);
    EXPECT_EQ(fetch(reader, "scenario.txt"), files["scenario.txt"]);
    // The reader is asked with a Shift_JIS name, although the file was given to create under its
    // UTF-8 name. A hit shows that the tool converted the name on the way in.
    EXPECT_EQ(fetch(reader, korvane_test::sjis("背景\\表.txt").c_str()), files["背景/表.txt"]);
}

TEST(KorvaneArc, AutoStoresEachFileInItsSmallestForm) {
    auto files = sources();
    Game game;
    writeSources(game, files);
    std::map<std::string, std::map<std::string, long>> stored;  // kind -> name -> stored length
    // Packs the same sources once per kind and records the stored length from the third column of
    // the listing.
    for (const char* kind : {"none", "lzss", "spb", "nbz", "auto"}) {
        std::string archive = std::string("../") + kind + ".nsa";
        ASSERT_EQ(arc(createArgs({"--compress", kind}, archive, files), game.file("src")).exit_status, 0) << kind;
        for (const auto& fields : listLines(arc({"list", archive}, game.file("src")).out))
            stored[kind][fields[0]] = std::stol(fields[2]);
    }
    for (const auto& f : stored["auto"]) {
        // operator[] gives 0 for a name missing from one of the listings. The minimum then drops
        // to 0 and the comparison fails for a non-empty entry, so a lost entry does not go
        // unnoticed.
        long best = stored["none"][f.first];
        for (const char* kind : {"lzss", "spb", "nbz"}) best = std::min(best, stored[kind][f.first]);
        EXPECT_EQ(f.second, best) << f.first;
    }
    EXPECT_LT(stored["auto"]["bg\\flat.bmp"], stored["none"]["bg\\flat.bmp"] / 4);
}

TEST(KorvaneArc, ExtractionNeverWritesOutsideTheDirectory) {
    Game game;
    // Taken literally from out, "..\evil.txt" and "a\..\..\evil2.txt" both end up in the game
    // root, which is where the checks below look for them.
    game.writeFile("pack.nsa", archiveBytes({entry("..\\evil.txt", "1"), entry("a\\..\\..\\evil2.txt", "2"),
                                             entry("\\abs.txt", "3"), entry("link\\x.txt", "4"),
                                             entry("ok\\fine.txt", "5")},
                                            INDEX_NSA));
    mkdir(game.file("out").c_str(), 0755);
    mkdir(game.file("elsewhere").c_str(), 0755);
    // The link has to exist before extraction: "link\x.txt" has no ".." in it and leaves the
    // directory purely by way of what is already on disk.
    ASSERT_EQ(symlink(game.file("elsewhere").c_str(), game.file("out/link").c_str()), 0);
    RunResult r = arc({"extract", "pack.nsa", "-C", "out"}, game.path());
    // Refused entries turn the exit status to 1 but do not stop the run; the last entry is still
    // written. The leading backslash of "\abs.txt" is dropped, which puts that file inside out.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(game.exists("evil.txt"));
    EXPECT_FALSE(game.exists("evil2.txt"));
    EXPECT_FALSE(game.exists("elsewhere/x.txt"));
    EXPECT_EQ(game.readFile("out/abs.txt"), "3");
    EXPECT_EQ(game.readFile("out/ok/fine.txt"), "5");
}

TEST(KorvaneArc, NamedEntriesAreFoundAsTheEngineFindsThem) {
    Game game;
    // The first two names differ only in case. A lookup that ignores case stops at the first, so
    // the second can't be reached by name.
    game.writeFile("pack.nsa", archiveBytes({entry("bg\\a.bmp", "A"), entry("BG\\A.BMP", "hidden"), entry("b.txt", "B")},
                                            INDEX_NSA));
    RunResult r = arc({"extract", "pack.nsa", "-C", "out", "BG/A.bmp"}, game.path());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The file takes its name from the archive entry and not from the spelling on the command
    // line.
    EXPECT_EQ(game.readFile("out/bg/a.bmp"), "A");
    EXPECT_FALSE(game.exists("out/b.txt"));
    EXPECT_EQ(arc({"extract", "pack.nsa", "-C", "out", "nothing.txt"}, game.path()).exit_status, 1);
    // Extracting everything writes what the engine can reach: the hidden twin is skipped.
    r = arc({"extract", "pack.nsa", "-C", "all"}, game.path());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(game.exists("all/BG/A.BMP"));
    EXPECT_EQ(game.readFile("all/b.txt"), "B");
}

TEST(KorvaneArc, DamagedArchivesListWhatIsReadableAndFail) {
    Game game;
    std::string good = archiveBytes({entry("a.txt", "alpha"), entry("b.txt", "beta")}, INDEX_SAR);
    // 25 bytes keep the first index record whole and end inside the second. No entry data is left
    // at all, so a.txt is listed with both lengths 0.
    game.writeFile("cut.sar", good.substr(0, 25));
    RunResult r = arc({"list", "cut.sar"}, game.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "a.txt\tnone\t0\t0\n");
    EXPECT_NE(r.err.find("damaged index: 1 of 2 entries"), std::string::npos) << r.err;
    // The last entry's data ends the archive, so dropping 2 bytes turns "beta" into "be" and
    // leaves the index untouched.
    game.writeFile("trunc.sar", good.substr(0, good.size() - 2));
    r = arc({"extract", "trunc.sar", "-C", "out"}, game.path());
    EXPECT_EQ(r.exit_status, 0);  // a plain entry cut short is what the engine reads too
    EXPECT_EQ(game.readFile("out/b.txt"), "be");
}

TEST(KorvaneArc, BadUsageExitsWithTwoAndFailuresWithOne) {
    Game game;
    game.writeFile("a.txt", "a");
    game.writeFile("A.TXT.bak", "b");
    // Opening a FIFO for reading normally blocks until a writer turns up, and none does here. The
    // tool has to look at the file type first or this case would hang.
    ASSERT_EQ(mkfifo(game.file("fifo.exe").c_str(), 0644), 0);
    // Status 2 stands for a command line that can't be accepted and 1 for a request that was
    // understood but failed. x.nsa doesn't exist, so the cases expecting 2 must be settled from
    // the arguments before the archive is opened.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"frobnicate", "x.nsa"}, 2},
        {{"list"}, 2},
        {{"list", "x.nsa", "extra"}, 2},
        {{"--bogus", "list", "x.nsa"}, 2},
        {{"create", "x.nsa"}, 2},
        {{"--header-skip", "-1", "list", "x.nsa"}, 2},
        {{"create", "--compress", "zip", "x.nsa", "a.txt"}, 2},
        {{"create", "--compress", "lzss", "x.sar", "a.txt"}, 2},
        {{"list", "missing.nsa"}, 1},
        {{"create", "x.nsa", "missing.txt"}, 1},
        {{"create", "x.nsa", game.file("a.txt")}, 1},        // absolute
        {{"create", "x.nsa", "../a.txt"}, 1},                // leaves the game
        {{"create", "x.nsa", "a.txt", "./A.TXT"}, 1},        // the engine cannot tell them apart
        {{"--key-exe", "a.txt", "list", "x.nsa"}, 1},        // holds no key table
        {{"--key-exe", "fifo.exe", "list", "x.nsa"}, 1},     // not a file: refused, not waited on
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        RunResult r = arc(c.args, game.path());
        std::string what;
        for (const auto& a : c.args) what += a + " ";
        EXPECT_EQ(r.exit_status, c.status) << what << r.err;
    }
    EXPECT_NE(arc({"--help"}, game.path()).out.find("Usage: korvane-arc"), std::string::npos);
    // Covers all the create cases above: a failed create must not leave even a partial archive.
    EXPECT_FALSE(game.exists("x.nsa"));
}

}  // namespace

namespace {

TEST(KorvaneArc, CreateNeverWritesThroughALinkBesideTheArchive) {
    // A symbolic link planted where a fixed temporary name would be, and one at
    // the usual pattern of temporary names: the archive gets a fresh name of its
    // own and the file outside stays as it was.
    Game game;
    game.writeFile("a.txt", "alpha");
    game.writeFile("victim", "precious");
    ASSERT_EQ(symlink(game.file("victim").c_str(), game.file("x.nsa.tmp-korvane-arc").c_str()), 0);
    ASSERT_EQ(symlink(game.file("victim").c_str(), game.file("x.nsa.tmp").c_str()), 0);
    RunResult r = arc({"create", "x.nsa", "a.txt"}, game.path());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(game.readFile("victim"), "precious");
    EXPECT_EQ(arc({"list", "x.nsa"}, game.path()).out, "a.txt\tnone\t5\t5\n");
    // ls -A shows hidden names too, so comparing the whole listing also catches a temporary file
    // left behind. Both links must still be there.
    std::string listing = runProgram("/bin/ls", {"-A", game.path()}).out;
    EXPECT_EQ(listing, "a.txt\nvictim\nx.nsa\nx.nsa.tmp\nx.nsa.tmp-korvane-arc\n");
}

TEST(KorvaneArc, ExtractReplacesFilesInsteadOfWritingIntoThem) {
    Game game;
    game.writeFile("pack.nsa", archiveBytes({entry("hard.txt", "new 1"), entry("soft.txt", "new 2"),
                                             entry("plain.txt", "new 3")},
                                            INDEX_NSA));
    game.writeFile("outside/victim", "precious");
    // Longer than "new 3", so writing over it without truncation would leave a visible tail.
    game.writeFile("out/plain.txt", "old contents, longer than the entry");
    // A hard link shares its contents with outside/victim, and a symbolic link leads to it.
    // Opening either name and writing would change the victim, so each name has to be replaced by
    // a new file.
    ASSERT_EQ(link(game.file("outside/victim").c_str(), game.file("out/hard.txt").c_str()), 0);
    ASSERT_EQ(symlink(game.file("outside/victim").c_str(), game.file("out/soft.txt").c_str()), 0);
    RunResult r = arc({"extract", "pack.nsa", "-C", "out"}, game.path());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(game.readFile("outside/victim"), "precious");
    EXPECT_EQ(game.readFile("out/hard.txt"), "new 1");
    EXPECT_EQ(game.readFile("out/soft.txt"), "new 2");
    EXPECT_EQ(game.readFile("out/plain.txt"), "new 3");
    struct stat st;
    // lstat looks at the name itself where stat would follow a link, so this proves that soft.txt
    // is now a regular file.
    ASSERT_EQ(lstat(game.file("out/soft.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The victim had two names after link(). A count of 1 shows that out/hard.txt was detached
    // from it and not rewritten in place.
    ASSERT_EQ(stat(game.file("outside/victim").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
}

// Largest resident size of the children this test process has waited for, in
// kilobytes (each test runs in a process of its own under ctest).
long childrenMaxResidentKb() {
    struct rusage usage;
    // For children, ru_maxrss is the peak of the largest single one and not a sum. It doesn't go
    // down again, so one call at the end of a test covers every extraction before it.
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST(KorvaneArc, NbzEntriesExtractToWhatTheirDataHoldsNotWhatTheyClaim) {
    Game game;
    // A sound stream of 5 bytes whose prefix claims 256 MB.
    std::string data;
    ASSERT_TRUE(nbzEncode("hello", nullptr, &data));
    const uint32_t claimed = 256u << 20;
    // Writes the claim over the 4-byte big-endian length in front of the stream. 256 << 20 is
    // 0x10000000, so the bytes become 10 00 00 00 while the coded data stays intact.
    for (int i = 0; i < 4; ++i) data[size_t(i)] = char(claimed >> (24 - 8 * i));
    std::vector<PackedEntry> entries;
    // The index repeats the false length, so neither the index nor the prefix gives away the real
    // 5 bytes.
    for (int i = 0; i < 20; ++i) entries.push_back(entry("claim" + std::to_string(i) + ".wav", data, COMPRESSION_NBZ, claimed));
    // The control entry comes last and states its true length, 13. It must come out whole after
    // twenty damaged ones.
    entries.push_back(entry("whole.wav", [] {
        std::string d;
        nbzEncode("a whole sound", nullptr, &d);
        return d;
    }(), COMPRESSION_NBZ, 13));
    game.writeFile("claims.nsa", archiveBytes(entries, INDEX_NSA));
    RunResult r = arc({"extract", "claims.nsa", "-C", "out"}, game.path());
    // A damaged entry is reported and makes the run fail, yet the bytes that did decode are still
    // written and the entries after it are processed.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("claim0.wav: damaged entry, 5 of 268435456 bytes decoded"), std::string::npos) << r.err;
    EXPECT_EQ(game.readFile("out/claim19.wav"), "hello");
    EXPECT_EQ(game.readFile("out/whole.wav"), "a whole sound");

    // The archive of 200 entries of that kind that once took a minute and 256 MB
    // per entry: each is written as the nothing its data decodes to.
    game.writeFile("repro.nsa", korvane_test::readWholeFile(std::string(KORVANE_SOURCE_DIR) +
                                                            "/tests/data/nbz-claims-256mb-x200.nsa"));
    r = arc({"extract", "repro.nsa", "-C", "repro"}, game.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(game.readFile("repro/00199.wav"), "");
    // Had a claimed length been allocated and zeroed, one child would have held
    // 256 MB at once.
    EXPECT_LT(childrenMaxResidentKb(), 128 * 1024);
}

}  // namespace
