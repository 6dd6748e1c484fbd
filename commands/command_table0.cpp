// Command table 0: the commands of the first dispatch stage.
//
// The order is part of the script language: rows of one initial letter stand
// together, mostly in descending order of name, and the first row of a name
// wins. Commands of other subsystems are added here, at their place in that
// order, as they are built; until then their names reach the not-supported path.
#include "commands/script_parser.h"

#define ROW(name) KORVANE_COMMAND(ScriptParser, name)

const CommandRow<ScriptParser> COMMAND_TABLE_0[] = {
    ROW(time),          // time %h, %m, %s: the local clock
    ROW(textgosub),     // textgosub *label: hook at click waits
    ROW(tan),           // tan %v, degrees: in thousandths
    ROW(sub),           // sub %v, n: %v - n
    ROW(stralias),      // stralias name, text
    ROW(skip),          // skip n: relative jump by lines
    ROW(sin),           // sin %v, degrees: in thousandths
    ROW(return),        // return [*label]: back to the caller (or to a label)
    ROW(pretextgosub),  // pretextgosub *label: hook before a text line
    ROW(numalias),      // numalias name, n
    ROW(notif),         // notif condition: the rest of the line when false
    ROW(next),          // next: end of a for body
    ROW(mul),           // mul %v, n: %v * n
    ROW(movl),          // movl target, values...: any number of values
    ROW(mov10),         // mov10 target, 10 values
    ROW(mov9),
    ROW(mov8),
    ROW(mov7),
    ROW(mov6),
    ROW(mov5),
    ROW(mov4),
    ROW(mov3),          // mov3 target, 3 values: into n, n+1, n+2
    ROW(mov),           // mov target, value
    ROW(mod),           // mod %v, n: remainder with the sign of %v
    ROW(mid),           // mid $v, text, start, count: substring in bytes
    ROW(luasub),        // luasub name: accepted, calls do nothing
    ROW(luacall),       // luacall label: accepted, does nothing
    ROW(loadgosub),     // loadgosub *label: hook after loading a game
    ROW(len),           // len %v, text: byte length
    ROW(itoa2),         // itoa2 $v, n: full-width digits
    ROW(itoa),          // itoa $v, n: decimal ASCII
    ROW(intlimit),      // intlimit n, lower, upper: clamp stores into %n
    ROW(inc),           // inc %v
    ROW(if),            // if condition: the rest of the line when true
    ROW(goto),          // goto *label
    ROW(gosub),         // gosub *label: call as subroutine
    ROW(getparam),      // getparam targets...: the caller's arguments
    ROW(for),           // for %n = start to limit [step s]
    ROW(div),           // div %v, n: toward zero, by 0 gives 0
    ROW(dim),           // dim ?n[s1][s2]...: declare an array
    ROW(defsub),        // defsub name: declare a user command
    ROW(dec),           // dec %v
    ROW(date),          // date %y, %m, %d: the local date
    ROW(cos),           // cos %v, degrees: in thousandths
    ROW(cmp),           // cmp %v, text1, text2: -1, 0 or 1
    ROW(break),         // break [*label]: leave the for loop
    ROW(atoi),          // atoi %v, text: leading decimal number
    ROW(add),           // add target, value: numbers add, texts join
};

#undef ROW

const int COMMAND_TABLE_0_SIZE = sizeof(COMMAND_TABLE_0) / sizeof(COMMAND_TABLE_0[0]);
const LetterIndex COMMAND_TABLE_0_INDEX = buildLetterIndex(COMMAND_TABLE_0, COMMAND_TABLE_0_SIZE);
