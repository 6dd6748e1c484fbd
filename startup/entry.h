// Process entry: banner, engine, command line, initialisation, execution loop.
#pragma once

#include <string>
#include <vector>

// args[0] is the executable's full path. Returns the process exit status.
int korvaneMain(const std::vector<std::string>& args);
