// korvane-check on one game directory: loads the script through the engine's
// loader, walks it, replays the archive commands on the engine's readers and
// prints what is wrong, one finding a line, in script order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct CheckOptions {
    std::string game;     // the game directory (host path)
    std::string key_exe;  // --key-exe: the executable holding the key table
    std::string font;     // --font: the font file the game is played with
    int threads = 0;      // for the walk; 0: as many as the script's size calls for
};

// Exit statuses.
constexpr int CHECK_CLEAN = 0;     // nothing wrong (notes may have been printed)
constexpr int CHECK_FAULTS = 1;    // errors found, or the game cannot be read at all
constexpr int CHECK_USAGE = 2;

// Scripts larger than this are refused before loading (far above any real
// game's script, which runs to tens of megabytes).
constexpr uint64_t MAX_SCRIPT_BYTES = uint64_t(1) << 30;

// Findings to out, what keeps the check from running to err. The exit status.
int checkGame(const CheckOptions& options, FILE* out, FILE* err);
