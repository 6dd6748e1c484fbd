/*
 * Takes the process from banner to main loop: the engine is itself the settings object the command
 * line fills, so it is created before the options are read and initialised after them.
 * executeLabel leaves only through the process exit.
 */
#include "startup/entry.h"

#include <cstdio>
#include <memory>

#include "startup/korvane_label.h"
#include "startup/options.h"

int korvaneMain(const std::vector<std::string>& args) {
    printVersionBanner(stdout);
    auto engine = std::make_unique<KorvaneLabel>();
    switch (applyCommandLine(args, *engine, stdout, stderr)) {
        case OptionsOutcome::ExitSuccess: fflush(stdout); return 0;
        case OptionsOutcome::ExitFailure: fflush(stdout); return -1;
        case OptionsOutcome::Run: break;
    }
    fflush(stdout);
    if (engine->initEngine() != 0) {
        fflush(stdout);
        return -1;
    }
    engine->executeLabel();
    return 0;
}
