// A game of one script in a temporary directory, started and played to its
// end by the engine in this process: what the dispatch benchmarks run.
// Start-up opens a window, audio and a font: the dummy drivers and any
// TrueType font do (KORVANE_BENCH_FONT names one).
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"

class BenchGame {
public:
    BenchGame(const char* name, const std::string& script)
        : dir((std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string()) {
        std::filesystem::create_directories(dir);
        FILE* f = std::fopen((dir + "/0.txt").c_str(), "wb");
        std::fwrite(script.data(), 1, script.size(), f);
        std::fclose(f);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~BenchGame() { std::filesystem::remove_all(dir); }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    // Each iteration of state starts the engine and runs the game until its
    // `end`, which comes back here through the engine's one exit path; then
    // the number variable `variable` must hold `expected`.
    void play(benchmark::State& state, int variable, int32_t expected) const {
        const char* font = std::getenv("KORVANE_BENCH_FONT");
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
            if (!ended || engine.scriptSource().variableAt(variable).number != expected) {
                state.SkipWithError("the script did not run to its end");
                break;
            }
        }
    }

private:
    std::string dir;
};
