// A game played twice: the second run starts with the save file the first
// one wrote, so what it shows is the game after a load.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_session.h"

// Plays script in a first game, then in `second` with the first's save1.dat.
inline void playAgainWithItsSave(const std::string& script, korvane_test::EngineSession& second) {
    korvane_test::EngineSession first;
    first.writeScript(script);
    ASSERT_TRUE(first.run());
    second.writeScript(script);
    second.game.writeFile("save1.dat", first.game.readFile("save1.dat"));
    ASSERT_TRUE(second.run());
}
