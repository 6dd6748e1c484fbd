// The process entry's reading of the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/startup_settings.h"
#include "platform/version.h"

// Texts printed by the entry. Game launchers and users' scripts read these.
extern const char* const KORVANE_USAGE_LINES[];
extern const int KORVANE_USAGE_LINE_COUNT;

void printVersionBanner(FILE* out);
void printUsage(FILE* out);

// The executable's directory as the default root: the text is cut at its last
// '/' or '\' found at index 1 or above; without one it becomes empty.
std::string executableDirectory(const std::string& executable_path);

enum class OptionsOutcome {
    Run,          // go on to initialise the engine
    ExitSuccess,  // usage or version printed: status 0
    ExitFailure,  // an option lacked its value: status -1
};

// Reads args[1..] into settings, left to right, printing what the options print.
OptionsOutcome readOptions(const std::vector<std::string>& args, StartupSettings& settings,
                           FILE* out, FILE* err);

// Steps 3 to 5 of start-up: default root from args[0], the two build defaults,
// then the options.
OptionsOutcome applyCommandLine(const std::vector<std::string>& args, StartupSettings& settings,
                                FILE* out, FILE* err);
