// Commands of table 1 for the text window, text display, text sprites and the text history: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_TEXT_COMMANDS(X)
