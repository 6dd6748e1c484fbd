// The engine's state for saved games: the last snapshot and the switches that
// decide when one is taken, and the results of the DLL emulation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/script_types.h"

// File names, formed in the game directory from the slot number.
constexpr const char* SAVE_FILE_FORMAT = "save%d.dat";
constexpr const char* SAVE_COPY_FORMAT = "sav\\save%d.dat";
constexpr const char* SAVE_COPY_DIRECTORY = "sav";

struct SaveState {
    // The header and body of the last serialised state.
    std::vector<uint8_t> save_snapshot;
    bool saveon_flag = true;
    // A new text page started (or a game was loaded) since the last snapshot.
    bool snapshot_pending = true;
    // Where the next snapshot says the game goes on: the command or text
    // being run when it is taken.
    ScriptPosition snapshot_position = 0;
    bool position_in_text = false;
    // The save command being run, while it runs: a snapshot it takes names it.
    ScriptPosition command_start = NO_POSITION;

    // What getret reads: the DLL emulation's results (lrclick sets the number too).
    std::optional<std::string> getret_str;
    int32_t getret_int = 0;
};
