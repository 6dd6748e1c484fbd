// The whole engine inside the test process on SDL's dummy drivers: a game
// directory with a script, start-up, the execution loop until the game ends.
// Lets a test look at the engine's state after the script ran.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "startup/korvane_label.h"
#include "tests/support/game_fixture.h"

namespace korvane_test {

// The virtual clock, with a left click whenever a wait could never end: a game
// runs through its waits at once, as a player clicking through would.
void useClickingVirtualClock(KorvaneLabel& engine);

// Each fresh engine runs on the clicking virtual clock unless configure says otherwise.
class EngineSession {
public:
    EngineSession();
    // Writes the script (UTF-8, stored as Shift_JIS) into the game directory.
    void writeScript(const std::string& utf8_script) { game.writeScript(utf8_script); }
    // A fresh engine on the game directory with the test font; initEngine's result.
    int start();
    // start(), then the loop until the game ends; false when start-up failed.
    bool run();
    // The loop of an engine already started, until the game ends.
    void loop();
    KorvaneLabel& engine() { return *engine_; }
    int exitStatus() const { return exit_status_; }

    GameDir game;
    // Applied to each fresh engine before initEngine (start-up settings).
    std::function<void(KorvaneLabel&)> configure;
    // Off: the engine keeps the real clock and SDL's own event queue.
    bool clicking_virtual_clock = true;

private:
    std::unique_ptr<KorvaneLabel> engine_;
    int exit_status_ = -1000;  // -1000: the game did not end
};

}  // namespace korvane_test
