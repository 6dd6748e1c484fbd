// Runs a game in-process: the engine is built, started on a game directory and
// run until the game ends, then its state can be inspected. Fatal script errors
// still end the whole process, so scripts that must fail run through runKorvane.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "startup/korvane_label.h"
#include "tests/support/game_fixture.h"

namespace korvane_test {

struct EngineRun {
    std::unique_ptr<KorvaneLabel> engine;
    bool started = false;              // initEngine succeeded
    std::optional<int> exit_status;    // set once the game ended

    int32_t number(int32_t n) { return engine->scriptSource().variableAt(n).number; }
    std::string text(int32_t n) { return engine->scriptSource().variableAt(n).text; }
    bool hasText(int32_t n) { return engine->scriptSource().variableAt(n).has_text; }
};

// Starts the engine on the directory (with a fixed random seed when given) and runs it.
EngineRun runGameInProcess(const GameDir& dir, std::optional<uint32_t> seed = std::nullopt);

// Writes the script (UTF-8) into a fresh game directory and runs it.
EngineRun runScriptInProcess(const std::string& utf8_script, std::optional<uint32_t> seed = std::nullopt);

}  // namespace korvane_test
