// Commands that run once, as most of a novel's do: a game of 20,000 distinct
// groups of lines, each line executed exactly once, so no argument, token or
// dispatch is ever read at a place read before. Each group holds the compute
// commands of the loop benchmark without the loop:
//   mov %1, k / add %2, %1 / inc %3 / if %1 > 0 mov %4, %1 / itoa $0, %1 / sub %2, 1
// that is 7 commands per group, 140,000 in all.
//
// Instructions per command: run under callgrind with collection limited to the
// loop, e.g.
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::executeLabel()'
//            bench_dispatch --benchmark_filter=OnceRun
// (one command line) and divide the total by 140,000.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"

namespace {

constexpr int GROUPS = 20000;
constexpr int COMMANDS_PER_GROUP = 7;

std::string onceRunScript() {
    std::string text = "*define\ngame\n*start\n";
    for (int k = 0; k < GROUPS; ++k) {
        const std::string n = std::to_string(k % 997 + 1);
        text += "mov %1, " + n + "\n";
        text += "add %2, %1\n";
        text += "inc %3\n";
        text += "if %1 > 0 mov %4, %1\n";
        text += "itoa $0, %1\n";
        text += "sub %2, 1\n";
    }
    text += "end\n";
    return text;
}

void OnceRun(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / ("korvane-once-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string script = onceRunScript();
    FILE* f = fopen((dir + "/0.txt").c_str(), "wb");
    fwrite(script.data(), 1, script.size(), f);
    fclose(f);

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* font = getenv("KORVANE_BENCH_FONT");
    if (!font) font = "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf";

    for (auto _ : state) {
        KorvaneLabel engine;
        engine.setResourceRoot(dir);
        engine.font_path = font;
        int started = -1;
        runUntilStop(engine, [&] { started = engine.initEngine(); });
        if (started != 0) {
            state.SkipWithError("the engine did not start (KORVANE_BENCH_FONT names the font)");
            break;
        }
        // `end` stops the run through the engine's one exit path, which comes back here.
        const bool ended = runUntilStop(engine, [&] { engine.executeLabel(); }).has_value();
        if (!ended || engine.scriptSource().variableAt(3).number != GROUPS) {
            state.SkipWithError("the script did not run to its end");
            break;
        }
    }
    state.counters["commands"] = benchmark::Counter(static_cast<double>(GROUPS * COMMANDS_PER_GROUP) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(OnceRun)->Unit(benchmark::kMillisecond)->Iterations(1);
