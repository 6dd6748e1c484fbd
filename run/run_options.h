// The command line of korvane-run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/image_files.h"

// Exit statuses of korvane-run.
constexpr int RUN_OK = 0;              // the game reached its end, or a stop condition
constexpr int RUN_SCRIPT_ERROR = 1;    // a script or parse error ended the game
constexpr int RUN_USAGE_ERROR = 2;     // bad options or a bad input file
constexpr int RUN_LIMIT_PASSED = 3;    // the run went past a step or time limit
constexpr int RUN_MISSING = 4;         // the game ended, but it named resources that are not there
constexpr int RUN_INPUT_MISFIT = 5;    // an input action did not fit the wait (no such choice or button)
constexpr int RUN_CANNOT_START = 6;    // the game or the output folder could not be opened

// Limits that stop a run gone wrong when no --max-... option is given: they
// end it with RUN_LIMIT_PASSED.
constexpr int64_t DEFAULT_STEP_LIMIT = 200000000;
constexpr int64_t DEFAULT_VIRTUAL_MS_LIMIT = int64_t(100) * 3600 * 1000;
// The injections one wait may take without ending before the run stops.
constexpr int MAX_ACTIONS_PER_WAIT = 1000;

struct RunOptions {
    std::string game;
    std::string input_file;   // -i: none means the defaults from the start
    std::string output_dir;   // -o: none means no files are written
    bool shot_pages = false;
    bool shot_frames = false;
    bool shot_every_wait = false;
    std::vector<int64_t> shot_waits;  // sorted, from 1
    ShotFormat format = ShotFormat::Png;
    bool random_choices = false;
    uint32_t seed = 0;
    int64_t max_waits = -1;
    int64_t max_virtual_ms = -1;
    int64_t max_steps = -1;
    bool fail_at_limit = false;
    bool window = false;
    bool in_place = false;
    std::string key_exe;
    std::string font;
};

enum class RunCommand { Run, Help, Error };

// args without the program name. On Error *error holds the message.
RunCommand parseRunOptions(const std::vector<std::string>& args, RunOptions* options, std::string* error);

extern const char* const RUN_USAGE;
