// Commands of table 1 for the system menu and system calls: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_MENU_COMMANDS(X) X(systemcall) X(rmode) X(menu_window) X(menu_full) X(menu_automode)

// The system menu's state types, for the engine class that holds them.
#include "input/menu_state.h"
#include "save/save_slot_info.h"
