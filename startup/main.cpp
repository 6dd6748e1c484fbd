#include <string>
#include <vector>

#include "platform/platform.h"
#include "startup/entry.h"

int main(int argc, char** argv) {
    // The first argument is the executable's full path, as a handheld's start-up
    // glue passes it; a shell may have given a relative or bare name.
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back();
    args[0] = platformExecutablePath(argv[0]);
    return korvaneMain(args);
}
