/*
 * Drives one engine at a time through start-up and the script loop, keeping the exit status
 * between the steps. start must come before loop or engine(), and each start destroys the previous
 * engine. Both steps go through runUntilStop, which gives a status when the game ended.
 */
#include "tests/support/engine_session.h"
#include "startup/run_until_stop.h"

#include <cstdlib>

namespace korvane_test {

void useClickingVirtualClock(KorvaneLabel& engine) {
    engine.useVirtualClock();
    EngineClock& clock = engine.engineClock();
    clock.setStarvedHook([&clock] {
        // A press and its release are queued together, so a wait for either one can finish.
        clock.inject(makeMouseButtonEvent(true, SDL_BUTTON_LEFT, 0, 0));
        clock.inject(makeMouseButtonEvent(false, SDL_BUTTON_LEFT, 0, 0));
        return true;
    });
}

EngineSession::EngineSession() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int EngineSession::start() {
    engine_ = std::make_unique<KorvaneLabel>();
    engine_->setResourceRoot(game.path());
    engine_->font_path = testFontPath();
    exit_status_ = -1000;
    if (clicking_virtual_clock) useClickingVirtualClock(*engine_);
    // Runs after the virtual clock is installed, so a test can override it, and before initEngine
    // reads the settings.
    if (configure) configure(*engine_);
    int result = -1;
    std::optional<int> status = runUntilStop(*engine_, [&] { result = engine_->initEngine(); });
    if (status) exit_status_ = *status;
    return result;
}

bool EngineSession::run() {
    if (start() != 0) return false;
    loop();
    return true;
}

void EngineSession::loop() {
    std::optional<int> status = runUntilStop(*engine_, [&] { engine_->executeLabel(); });
    if (status) exit_status_ = *status;
}

}  // namespace korvane_test
