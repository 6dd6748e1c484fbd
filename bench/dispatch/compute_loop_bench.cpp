// A compute-only game: a for loop of 1,000,000 iterations whose body runs mov,
// add, inc, an if with a comparison, a gosub/return and an itoa, so 8 commands
// per iteration (mov add inc if gosub return itoa next) go through the tokenizer,
// both dispatch stages, the argument readers and the stores.
//
// Instructions per command: run under callgrind with collection limited to the
// loop, e.g.
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::executeLabel()'
//            bench_dispatch --benchmark_filter=ComputeLoop/iterations
// (one command line) and divide the total by 8,000,000.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/dispatch/bench_game.h"

namespace {

const char* const SCRIPT =
    "*define\n"
    "game\n"
    "*start\n"
    "for %0 = 1 to 1000000\n"
    "mov %1, %0\n"
    "add %2, 3\n"
    "inc %3\n"
    "if %1 > 0 gosub *sub\n"
    "itoa $0, %1\n"
    "next\n"
    "end\n"
    "*sub\n"
    "return\n";

// The same loop without the number-to-text step (7 commands per iteration),
// to set beside an interpreter of another language running the equivalent loop.
const char* const SCRIPT_WITHOUT_ITOA =
    "*define\n"
    "game\n"
    "*start\n"
    "for %0 = 1 to 1000000\n"
    "mov %1, %0\n"
    "add %2, 3\n"
    "inc %3\n"
    "if %1 > 0 gosub *sub\n"
    "next\n"
    "end\n"
    "*sub\n"
    "return\n";

constexpr int COMMANDS_PER_RUN = 8 * 1000000;

void runLoop(benchmark::State& state, const char* script, int commands_per_run) {
    const BenchGame game("korvane-bench", script);
    game.play(state, 3, 1000000);
    state.counters["commands"] = benchmark::Counter(static_cast<double>(commands_per_run) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void ComputeLoop(benchmark::State& state) { runLoop(state, SCRIPT, COMMANDS_PER_RUN); }
void ComputeLoopWithoutItoa(benchmark::State& state) { runLoop(state, SCRIPT_WITHOUT_ITOA, 7 * 1000000); }

}  // namespace

BENCHMARK(ComputeLoopWithoutItoa)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ComputeLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
