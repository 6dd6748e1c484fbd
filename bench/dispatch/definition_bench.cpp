// A definition section as large games write it: thousands of number and text
// aliases, each one changing how later text reads, so each one makes the
// script core forget the readings it kept. What one alias line costs:
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::executeLabel()'
//            bench_dispatch --benchmark_filter=ManyAliases
// (one command line) and divide the total by the aliases counter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"

namespace {

constexpr int NUMBER_ALIASES = 6000;
constexpr int TEXT_ALIASES = 2000;

std::string aliasScript() {
    std::string text = "*define\n";
    for (int k = 0; k < NUMBER_ALIASES; ++k) text += "numalias name" + std::to_string(k) + ", " + std::to_string(k) + "\n";
    for (int k = 0; k < TEXT_ALIASES; ++k)
        text += "stralias pic" + std::to_string(k) + ", \"pictures\\p" + std::to_string(k) + ".png\"\n";
    text += "game\n*start\nmov %1, name" + std::to_string(NUMBER_ALIASES - 1) + "\nend\n";
    return text;
}

void ManyAliases(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / ("korvane-alias-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string script = aliasScript();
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
        const bool ended = runUntilStop(engine, [&] { engine.executeLabel(); }).has_value();
        if (!ended || engine.scriptSource().variableAt(1).number != NUMBER_ALIASES - 1) {
            state.SkipWithError("the script did not run to its end");
            break;
        }
    }
    state.counters["aliases"] = NUMBER_ALIASES + TEXT_ALIASES;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(ManyAliases)->Unit(benchmark::kMillisecond)->Iterations(1);
