#include "tests/support/engine_run.h"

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
    engine.setProcessExit([&run](int status) { run.exit_status = status; });
    if (seed) engine.seedRandom(*seed);
    if (engine.initEngine() != 0) {
        ADD_FAILURE() << "the engine did not start on " << dir.path();
        return run;
    }
    run.started = true;
    engine.executeLabel();
    EXPECT_TRUE(run.exit_status.has_value()) << "the loop returned without the game ending";
    // The hook captured &run; the caller gets a moved copy, so let it point nowhere.
    engine.setProcessExit([](int) {});
    return run;
}

EngineRun runScriptInProcess(const std::string& utf8_script, std::optional<uint32_t> seed) {
    GameDir dir;
    dir.writeScript(utf8_script);
    return runGameInProcess(dir, seed);
}

}  // namespace korvane_test
