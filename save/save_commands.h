// Commands of table 1 for save files, registry and DLL emulation: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once

#include "save/legacy_layout.h"
#include "save/save_layout.h"
#include "save/save_slot_info.h"
#include "save/save_state.h"

#define KORVANE_SAVE_COMMANDS(X) \
    X(saveon) X(saveoff) X(savegame) X(savegame2) X(loadgame) X(savefileexist) X(savetime) \
    X(getsavestr) X(fileexist) X(getreg) X(exec_dll) X(getret)
