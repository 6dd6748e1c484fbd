// Commands of table 1 for backgrounds, standing pictures and sprites: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_IMAGE_COMMANDS(X)
