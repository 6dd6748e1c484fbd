/*
 * Runs a whole game inside the test process and returns the engine for inspection. The drivers,
 * seed and clock are set before initEngine, and the script loop follows only when that returns 0.
 * runUntilStop wraps both steps, so a stop during either one yields an exit status.
 */
#include "tests/support/engine_run.h"
#include "tests/support/engine_session.h"
#include "startup/run_until_stop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane_test {

EngineRun runGameInProcess(const GameDir& dir, std::optional<uint32_t> seed) {
    EngineRun run;
    run.engine = std::make_unique<KorvaneLabel>();
    KorvaneLabel& engine = *run.engine;
    engine.setResourceRoot(dir.path());
    engine.font_path = testFontPath();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (seed) engine.seedRandom(*seed);
    useClickingVirtualClock(engine);
    bool started = false;
    std::optional<int> status = runUntilStop(engine, [&] {
        if (engine.initEngine() != 0) return;
        started = true;
        engine.executeLabel();
    });
    run.started = started;
    run.exit_status = status;
    // A start-up that stopped with a status is left for the caller to judge; only a failure
    // without one is reported here.
    if (!started && !status) ADD_FAILURE() << "the engine did not start on " << dir.path();
    return run;
}

EngineRun runScriptInProcess(const std::string& utf8_script, std::optional<uint32_t> seed) {
    GameDir dir;
    dir.writeScript(utf8_script);
    // The directory is deleted on return while the engine lives on, so callers can inspect only
    // what it holds in memory.
    return runGameInProcess(dir, seed);
}

}  // namespace korvane_test
