// Commands of table 1 that start, restart and stop the game.
#pragma once
#define KORVANE_STARTUP_COMMANDS(X) X(caption) X(definereset) X(end) X(game) X(reset)
