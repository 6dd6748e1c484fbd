// Command table 1: the engine's commands, tried when the first stage declines.
//
// As with table 0, the order is part of the script language (rows of one letter
// together, mostly in descending order of name, first row of a name wins).
// Commands of other subsystems are added at their place in that order as they
// are built; until then their names reach the not-supported path.
#include "startup/korvane_label.h"

#define ROW(name) KORVANE_COMMAND(KorvaneLabel, name)

const CommandRow<KorvaneLabel> COMMAND_TABLE_1[] = {
    ROW(tablegoto),    // tablegoto n, *label0, *label1, ...: jump to label n
    ROW(splitstring),  // the same command as split
    ROW(split),        // split text, delimiter, targets...: fields into variables
    ROW(rnd2),         // rnd2 %v, lo, hi: random in lo..hi
    ROW(rnd),          // rnd %v, n: random in 0..n-1
    ROW(reset),        // reset: the game section again from *start
    ROW(jumpf),        // jumpf: on after the next '~'
    ROW(jumpb),        // jumpb: back to the last '~' passed
    ROW(getversion),   // getversion %v: the interpreter's version
    ROW(game),         // game: end of the definition section, on to *start
    ROW(end),          // end: save what outlives the process and stop
    ROW(definereset),  // definereset: everything back, on to *define
    ROW(caption),      // caption text: the window's title
};

#undef ROW

const int COMMAND_TABLE_1_SIZE = sizeof(COMMAND_TABLE_1) / sizeof(COMMAND_TABLE_1[0]);
const LetterIndex COMMAND_TABLE_1_INDEX = buildLetterIndex(COMMAND_TABLE_1, COMMAND_TABLE_1_SIZE);
