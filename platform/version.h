// The interpreter's version, printed at start-up and asked for by scripts.
// Game launchers and users' scripts read these texts.
#pragma once

extern const char* const KORVANE_VERSION_DATE;  // "20100510"
constexpr int KORVANE_VERSION_MAJOR = 2;
constexpr int KORVANE_VERSION_MINOR = 94;
// Two lines: the interpreter's name and the notice of authorship.
extern const char* const KORVANE_VERSION_TEXT;
