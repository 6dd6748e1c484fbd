// Construction, start-up, and the commands that start and stop the game.
//
// TO BE COMPLETED by engine initialisation: initEngine here only loads the
// script and enters the definition section; the multimedia layer, the device
// screen, the font, the environment file, the state of the other subsystems in
// definereset and game, and the persistent files written by end are still to
// come. The execution loop relies only on what is here.
#include <ctime>

#include "startup/korvane_label.h"

KorvaneLabel::KorvaneLabel() {
    random.seed(static_cast<uint32_t>(time(nullptr)));
}

int KorvaneLabel::initEngine() {
    if (script_source.loadScript(resource_root) != 0) return -1;
    defineresetCommand();
    nextToken();
    return 0;
}

HandlerResult KorvaneLabel::defineresetCommand() {
    script_source.resetAll();
    resetParser();
    jumpToLabel("define");
    return Continue;
}

HandlerResult KorvaneLabel::gameCommand() {
    exec_phase = ExecPhase::Game;
    script_source.resetGameVariables();
    jumpToLabel("start");
    return Continue;
}

HandlerResult KorvaneLabel::endCommand() {
    exitProcess(0);
    return Continue;
}
