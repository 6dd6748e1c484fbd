// The engine ends the process when the game stops. A host that runs it inside
// its own process (tests, benchmarks, fuzzers) comes back instead: the
// process-exit hook jumps back to here.
#pragma once

#include <functional>
#include <optional>

#include "startup/korvane_label.h"

// Runs body (which starts the engine or its loop); the status the game stopped
// with, or none when body returned without the game stopping. Whatever the
// frames between held is left behind (the leak check is off for these tests).
std::optional<int> runUntilStop(KorvaneLabel& engine, const std::function<void()>& body);
