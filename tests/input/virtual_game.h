// A game run in the test process on the virtual clock, with input injected
// at virtual times: what the script stored and printed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "startup/run_until_stop.h"
#include "tests/support/engine_session.h"
#include "tests/support/game_fixture.h"

namespace korvane_test {

class VirtualGame {
public:
    VirtualGame() {
        session.configure = [this](KorvaneLabel& e) {
            e.useVirtualClock();
            e.engineClock().setStarvedHook(nullptr);  // a wait that can never end ends the game
            for (const auto& [time, event] : input) e.engineClock().injectAt(time, event);
            if (configure) configure(e);
        };
    }

    // Input at a virtual time in ms (0: ready from the start, in order).
    void at(uint32_t time, const SDL_Event& event) { input.emplace_back(time, event); }
    void keyAt(uint32_t time, SDLKey key) {
        at(time, makeKeyEvent(true, key));
        at(time, makeKeyEvent(false, key));
    }
    void clickAt(uint32_t time, int button = SDL_BUTTON_LEFT, int x = 0, int y = 0) {
        at(time, makeMouseButtonEvent(true, button, x, y));
        at(time, makeMouseButtonEvent(false, button, x, y));
    }

    // "*define\n" define "game\n*start\n" start "end\n", run to its end.
    void run(const std::string& define, const std::string& start) {
        session.writeScript("*define\n" + define + "game\n*start\n" + start + "end\n");
        testing::internal::CaptureStdout();
        const bool started = session.run();
        fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        // What start-up prints is not the game's.
        const size_t audio = out.find("Audio: ");
        if (audio != std::string::npos) out.erase(0, out.find('\n', audio) + 1);
        ASSERT_TRUE(started);
    }
    // Runs the script to its end, and leaves the engine for direct calls.
    void start(const std::string& define = "", const std::string& start = "") {
        session.writeScript("*define\n" + define + "game\n*start\n" + start + "end\n");
        ASSERT_EQ(session.start(), 0);
        session.loop();
        ASSERT_EQ(session.exitStatus(), 0);
    }
    // Runs body where the game may end (quit, `end`); the status, if it ended.
    std::optional<int> call(const std::function<void()>& body) { return runUntilStop(engine(), body); }

    int32_t number(int32_t n) { return engine().scriptSource().variableAt(n).number; }
    std::string text(int32_t n) { return engine().scriptSource().variableAt(n).text; }
    KorvaneLabel& engine() { return session.engine(); }
    int status() const { return session.exitStatus(); }

    EngineSession session;
    std::function<void(KorvaneLabel&)> configure;  // more start-up settings
    std::string out;
    std::vector<std::pair<uint32_t, SDL_Event>> input;
};

}  // namespace korvane_test
