// Commands of table 1 that compute and jump: random numbers, splitting a text,
// the version number, the '~' jumps and jump tables.
#pragma once
#define KORVANE_CONTROL_COMMANDS(X) \
    X(getversion) X(jumpb) X(jumpf) X(rnd) X(rnd2) X(split) X(splitstring) X(tablegoto)
