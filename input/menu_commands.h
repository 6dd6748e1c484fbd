// Commands of table 1 for the system menu and system calls: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_MENU_COMMANDS(X)
