// Commands of table 1 for sound effects, voices and music: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_SOUND_COMMANDS(X)
