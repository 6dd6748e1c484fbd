// Commands of table 1 for save files, registry and DLL emulation: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_SAVE_COMMANDS(X)
