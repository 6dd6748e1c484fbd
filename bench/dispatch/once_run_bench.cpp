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

#include <string>

#include "bench/dispatch/bench_game.h"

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
    const BenchGame game("korvane-once", onceRunScript());
    game.play(state, 3, GROUPS);
    state.counters["commands"] = benchmark::Counter(static_cast<double>(GROUPS * COMMANDS_PER_GROUP) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(OnceRun)->Unit(benchmark::kMillisecond)->Iterations(1);
