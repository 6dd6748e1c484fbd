// The event loop's costs.
//
// IdleWait / IdleClickWait: a `wait 5000`, and a `click` that a key pushed
// from an SDL timer ends after 5 s, on the real clock with the dummy video
// driver. The counter cpu_percent is the process's CPU time (user + system,
// every thread, the dummy audio driver's included) over the wall time of the
// wait; main_thread_cpu_percent the waiting thread's alone.
//
// EventHandling: input events taken from the queue and handled in a click
// wait (the virtual clock's queue, so only the loop is measured): a key
// release that no step uses, a pointer motion and a right-button release
// that the wait does not accept, in turn. EventHandlingSdlQueue: the same
// through SDL's queue on the real clock. Instructions per event: run under
// callgrind with collection limited to the loop, e.g.
//   valgrind --tool=callgrind --toggle-collect='KorvaneLabel::runEventLoop()'
//            bench_input --benchmark_filter=EventHandling
// (one command line) and divide the total by the events counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"

namespace {

constexpr int EVENTS_PER_ROUND = 300000;
constexpr int SDL_QUEUE_ROUND = 120;  // SDL 1.2 queues at most 128 events

class GameDir {
public:
    explicit GameDir(const char* script) {
        path = (std::filesystem::temp_directory_path() / ("korvane-bench-input-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(path);
        FILE* f = fopen((path + "/0.txt").c_str(), "wb");
        fputs(script, f);
        fclose(f);
    }
    ~GameDir() { std::filesystem::remove_all(path); }
    std::string path;
};

const char* fontPath() {
    const char* font = getenv("KORVANE_BENCH_FONT");
    return font ? font : "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf";
}

bool startEngine(KorvaneLabel& engine, const GameDir& dir, benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine.setResourceRoot(dir.path);
    engine.font_path = fontPath();
    int started = -1;
    runUntilStop(engine, [&] { started = engine.initEngine(); });
    if (started != 0) state.SkipWithError("the engine did not start (KORVANE_BENCH_FONT names the font)");
    return started == 0;
}

double cpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Uint32 pushReturn(Uint32, void*) {
    SDL_Event e = makeKeyEvent(false, SDLK_RETURN);
    SDL_PushEvent(&e);
    return 0;
}

void idleWait(benchmark::State& state, const char* script, bool key_after_5s) {
    GameDir dir(script);
    for (auto _ : state) {
        KorvaneLabel engine;
        if (!startEngine(engine, dir, state)) break;
        if (key_after_5s) SDL_AddTimer(5000, pushReturn, nullptr);
        const double cpu_before = cpuSeconds();
        const double main_before = cpuSeconds(RUSAGE_THREAD);
        const auto wall_before = std::chrono::steady_clock::now();
        runUntilStop(engine, [&] { engine.executeLabel(); });
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
        const double cpu = cpuSeconds() - cpu_before;
        const double main_thread = cpuSeconds(RUSAGE_THREAD) - main_before;
        state.counters["main_thread_cpu_percent"] = 100.0 * main_thread / wall;
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
    }
}

void IdleWait(benchmark::State& state) { idleWait(state, "*define\ngame\n*start\nwait 5000\nend\n", false); }
void IdleClickWait(benchmark::State& state) { idleWait(state, "*define\ngame\n*start\nclick\nend\n", true); }

void eventHandling(benchmark::State& state, bool virtual_clock, int per_round) {
    GameDir dir("*define\ngame\n*start\nend\n");
    KorvaneLabel engine;
    if (virtual_clock) engine.useVirtualClock();
    if (!startEngine(engine, dir, state)) return;
    runUntilStop(engine, [&] { engine.executeLabel(); });
    EngineClock& clock = engine.engineClock();
    int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < per_round; i++) {
            switch (i % 3) {
                case 0: clock.inject(makeKeyEvent(false, SDLK_x)); break;
                case 1: clock.inject(makeMotionEvent(i % 400, i % 300)); break;
                default: clock.inject(makeMouseButtonEvent(false, SDL_BUTTON_RIGHT, 3, 4)); break;
            }
        }
        // A left click ends it (Return would latch: the next round's Return would not).
        clock.inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 1, 1));
        engine.setEventMode(ANIMATE | CLICK_ENDS);
        state.ResumeTiming();
        if (runUntilStop(engine, [&] { engine.waitOnce(-1); })) {
            state.SkipWithError("the wait did not end on its click");
            break;
        }
        events += per_round + 1;
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate |
                                                                                    benchmark::Counter::kInvert);
}

void EventHandling(benchmark::State& state) { eventHandling(state, true, EVENTS_PER_ROUND); }
// The same on SDL's own queue (which holds fewer events at a time).
void EventHandlingSdlQueue(benchmark::State& state) { eventHandling(state, false, SDL_QUEUE_ROUND); }

}  // namespace

BENCHMARK(IdleWait)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(IdleClickWait)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(EventHandling)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EventHandlingSdlQueue)->Unit(benchmark::kMillisecond)->Iterations(2000);
