// Commands of table 1 for off-screen drawing, copies, bars, colour passes and capture: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_DRAWING_COMMANDS(X)
