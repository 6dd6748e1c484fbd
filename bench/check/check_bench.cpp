// korvane-check on a 16 MB script beside the engine's own loading of it:
// the check (loading included) must stay under twice the load time. Measured
// in this process (the walk, the whole check) and as fresh processes (the
// program that only loads against korvane-check's whole run), on one thread
// (the figure that counts: few cores) and on as many as the checker takes.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check/game_check.h"
#include "check/resource_finder.h"
#include "check/script_check.h"
#include "script/script_source.h"

namespace {

constexpr size_t SCRIPT_SIZE = 16u << 20;

// A script shaped like a game's: labels and jumps between them, pictures,
// sprites, sounds and selections, Shift_JIS text with click waits, comments,
// CR LF line ends. It names a few dozen resources, all present. Its command
// lines repeat, as a game's do (the checker walks each distinct line once);
// with distinct set, every command line ends in a comment of its own, so
// that each is walked.
std::string generateScript(bool distinct) {
    std::string text = ";mode800,value500\r\n*define\r\nnumalias top,3\r\nstralias room,\"bg\\bg1.bmp\"\r\n"
                       "effect 2,10,500\r\ngame\r\n*start\r\ngoto *label0\r\n";
    size_t n = 0;
    for (; text.size() < SCRIPT_SIZE; ++n) {
        const std::string k = std::to_string(n % 23);
        const std::string next = "*label" + std::to_string(n / 40 + 1);
        if (n % 40 == 0) text += "*label" + std::to_string(n / 40) + "\r\n";
        switch (n % 12) {
            case 0: text += "bg \"bg\\bg" + k + ".bmp\",2\r\n"; break;
            case 1: text += "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x90\xa2\x8a\x45\x81\x42@\r\n"; break;
            case 2: text += "mov %0,1:add %1,%0*2\r\n"; break;
            case 3: text += "ld c,\":a;ch\\c" + k + ".png\",1\r\n"; break;
            case 4: text += "; a comment line\r\n"; break;
            case 5: text += "\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93\x56\x8b\x43\x82\xbe\x81\x42\\\r\n"; break;
            case 6: text += "lsp top,\":a/2,0,3;sp\\s" + k + ".png\",100,200:wait 300\r\n"; break;
            case 7: text += "if %0 == 1 goto " + next + "\r\n"; break;
            case 8: text += "dwave 1,\"voice\\v" + k + ".wav\"\r\n"; break;
            case 9: text += "select \"\x82\xcd\x82\xa2\"," + next + ",\r\n       \"\x82\xa2\x82\xa2\x82\xa6\"," + next + "\r\n"; break;
            case 10: text += "bg room,1:print 2\r\n"; break;
            case 11: text += "gosub *sub:\x82\xa0@\r\n"; break;
        }
        if (distinct && n % 12 != 1 && n % 12 != 4 && n % 12 != 5) {  // a command line
            text.insert(text.size() - 2, " ;" + std::to_string(n));
        }
    }
    text += "\r\n*label" + std::to_string(n / 40 + 1) + "\r\nend\r\n*sub\r\nreturn\r\n";
    return text;
}

// The games: 0 the script above in one file, 1 its command lines all
// distinct, 2 the script of 0 in ten parts, 0.txt to 9.txt, cut at labels.
enum Variant { ONE_FILE, DISTINCT_LINES, TEN_PARTS };
std::string dirs[3];

void writeFile(const std::string& path, const char* bytes, size_t length) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, length, f);
    std::fclose(f);
}

const std::string& gameDirectory(Variant variant = ONE_FILE) {
    std::string& dir = dirs[variant];
    if (dir.empty()) {
        char pattern[] = "/tmp/korvane-check-bench-XXXXXX";
        dir = mkdtemp(pattern);
        const std::string text = generateScript(variant == DISTINCT_LINES);
        if (variant != TEN_PARTS) {
            writeFile(dir + "/0.txt", text.data(), text.size());
        } else {
            size_t from = 0;
            for (int part = 0; part < 10; ++part) {
                size_t to = part == 9 ? text.size() : text.find("\r\n*label", text.size() * (part + 1) / 10);
                if (to != text.size()) to += 2;
                writeFile(dir + "/" + std::to_string(part) + ".txt", text.data() + from, to - from);
                from = to;
            }
        }
        std::system(("mkdir -p '" + dir + "/bg' '" + dir + "/ch' '" + dir + "/sp' '" + dir + "/voice'").c_str());
        for (int k = 0; k < 23; ++k) {
            const std::string n = std::to_string(k);
            for (const std::string& name : {"bg/bg" + n + ".bmp", "ch/c" + n + ".png", "sp/s" + n + ".png",
                                            "voice/v" + n + ".wav"}) {
                FILE* r = std::fopen((dir + "/" + name).c_str(), "wb");
                std::fputs("data", r);
                std::fclose(r);
            }
        }
        FILE* font = std::fopen((dir + "/default.ttf").c_str(), "wb");
        std::fclose(font);
        static bool cleanup = false;
        if (!cleanup) {
            cleanup = true;
            std::atexit([] {
                for (const std::string& d : dirs)
                    if (!d.empty()) std::system(("rm -rf '" + d + "'").c_str());
            });
        }
    }
    return dir;
}

// The engine's load of the script: what start-up spends on it.
void BM_EngineLoad(benchmark::State& state) {
    const std::string root = gameDirectory() + "\\";
    for (auto _ : state) {
        auto source = std::make_unique<ScriptSource>();
        if (source->loadScript(root) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(source->scriptLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SCRIPT_SIZE));
}
BENCHMARK(BM_EngineLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk and the judging alone, on a script already loaded.
void BM_CheckWalk(benchmark::State& state) {
    const std::string root = gameDirectory() + "\\";
    ScriptSource source;
    source.loadScript(root);
    for (auto _ : state) {
        ScriptCheck check(source);
        check.walk(static_cast<int>(state.range(0)));
        ResourceFinder finder(root, nullptr);
        finder.applySteps(check.archiveSteps(), check.report());
        check.finish(finder);
        if (check.report().errorCount() != 0) {
            for (size_t i = 0; i < check.report().findings().size() && i < 5; ++i)
                std::fprintf(stderr, "%d: %s\n", check.report().findings()[i].line + 1,
                             check.report().findings()[i].message.c_str());
            state.SkipWithError("the generated game has faults");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SCRIPT_SIZE));
}
// Argument: threads (0: as the checker chooses).
BENCHMARK(BM_CheckWalk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole check as korvane-check runs it: loading, the part lines, the walk,
// the readers, the report. Arguments: threads (0: as the checker chooses),
// and the game (see Variant).
void BM_CheckGame(benchmark::State& state) {
    CheckOptions options;
    options.game = gameDirectory(static_cast<Variant>(state.range(1)));
    options.threads = static_cast<int>(state.range(0));
    FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        if (checkGame(options, null, null) != CHECK_CLEAN) state.SkipWithError("the generated game has faults");
    }
    std::fclose(null);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SCRIPT_SIZE));
}
BENCHMARK(BM_CheckGame)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A fresh process each time, as a user runs it: this program started again
// with "--child-load GAMEDIR" (the engine's load of the script and nothing
// else) or "--child-check THREADS GAMEDIR" (korvane-check's whole run). Both
// sides pay the same start-up, page faults and exit.
bool runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    static std::string self = [] {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    }();
    argv.push_back(&self[0]);
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramLoad(benchmark::State& state) {
    const std::string& dir = gameDirectory(static_cast<Variant>(state.range(0)));
    for (auto _ : state)
        if (!runChild({"--child-load", dir})) state.SkipWithError("the load failed");
}
// Argument: the game (see Variant).
BENCHMARK(BM_ProgramLoad)->Arg(ONE_FILE)->Arg(TEN_PARTS)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProgramCheck(benchmark::State& state) {
    const std::string& dir = gameDirectory(static_cast<Variant>(state.range(1)));
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state)
        if (!runChild({"--child-check", threads, dir})) state.SkipWithError("the check failed");
}
// Arguments: threads (0: as the checker chooses), and the game (see Variant).
BENCHMARK(BM_ProgramCheck)
    ->Args({1, ONE_FILE})
    ->Args({0, ONE_FILE})
    ->Args({1, TEN_PARTS})
    ->Args({0, TEN_PARTS})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child-load") == 0) {
        ScriptSource source;
        return source.loadScript(std::string(argv[2]) + "\\") == 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--child-check") == 0) {
        CheckOptions options;
        options.threads = std::atoi(argv[2]);
        options.game = argv[3];
        FILE* null = std::fopen("/dev/null", "w");
        return checkGame(options, null, null);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
