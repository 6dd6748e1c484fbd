// korvane-run: plays a game headless on the virtual clock, answering each
// wait for input from an input file (or the defaults), and writes what the
// game showed: a transcript, the sound requests, screenshots and a summary.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/input_script.h"
#include "run/run_options.h"
#include "run/run_session.h"
#include "startup/korvane_label.h"
#include "startup/options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunOptions options;
    std::string error;
    switch (parseRunOptions(args, &options, &error)) {
        case RunCommand::Help: std::fputs(RUN_USAGE, stdout); return RUN_OK;
        case RunCommand::Error:
            std::fprintf(stderr, "korvane-run: %s\n%s", error.c_str(), RUN_USAGE);
            return RUN_USAGE_ERROR;
        case RunCommand::Run: break;
    }

    std::vector<RunAction> actions;
    if (!options.input_file.empty()) {
        std::string text;
        const PlatformRead r = platformReadHostFile(options.input_file, size_t(64) << 20, &text);
        if (r != PlatformRead::Ok) {
            std::fprintf(stderr, "korvane-run: cannot read the input file %s: %s\n", options.input_file.c_str(),
                         platformReadProblem(r));
            return RUN_USAGE_ERROR;
        }
        if (!parseInputScript(text, &actions, &error)) {
            std::fprintf(stderr, "korvane-run: %s:%s\n", options.input_file.c_str(), error.c_str());
            return RUN_USAGE_ERROR;
        }
    }

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!options.window) setenv("SDL_VIDEODRIVER", "dummy", 1);

    auto engine = std::make_unique<KorvaneLabel>();
    // Script randomness is the same on every run.
    engine->seedRandom(options.seed);
    RunSession session(*engine, options, std::move(actions));
    if (!session.prepare()) return RUN_CANNOT_START;

    std::vector<std::string> engine_args = {platformExecutablePath(argc > 0 ? argv[0] : "korvane-run"), "--root",
                                            session.gameRoot()};
    if (!options.font.empty()) engine_args.insert(engine_args.end(), {"--font", options.font});
    if (!options.key_exe.empty()) engine_args.insert(engine_args.end(), {"--key-exe", options.key_exe});
    if (!options.window) engine_args.push_back("--window");
    if (applyCommandLine(engine_args, *engine, stdout, stderr) != OptionsOutcome::Run) return RUN_USAGE_ERROR;

    session.attachBeforeInit();
    // The game's stop ends the process with korvane-run's status for it.
    engine->setProcessExit([&session](int status) {
        const int mapped = session.finish(status);
        std::fflush(stdout);
        std::fflush(stderr);
        std::exit(mapped);
    });
    if (engine->initEngine() != 0) {
        std::fprintf(stderr, "korvane-run: the game in %s cannot start\n", options.game.c_str());
        return RUN_CANNOT_START;
    }
    session.attachAfterInit();
    engine->executeLabel();
}
