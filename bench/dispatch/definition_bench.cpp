// A definition section as large games write it: thousands of number and text
// aliases, each one changing how later text reads, so each one makes the
// script core forget the readings it kept. What one alias line costs:
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::executeLabel()'
//            bench_dispatch --benchmark_filter=ManyAliases
// (one command line) and divide the total by the aliases counter.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/dispatch/bench_game.h"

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
    const BenchGame game("korvane-alias", aliasScript());
    game.play(state, 1, NUMBER_ALIASES - 1);
    state.counters["aliases"] = NUMBER_ALIASES + TEXT_ALIASES;
}

}  // namespace

BENCHMARK(ManyAliases)->Unit(benchmark::kMillisecond)->Iterations(1);
