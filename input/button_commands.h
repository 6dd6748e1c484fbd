// Commands of table 1 for buttons and selections: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_BUTTON_COMMANDS(X)
