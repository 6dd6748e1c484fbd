// Command table 0: the commands of the first dispatch stage.
//
// The order is part of the script language: rows of one initial letter stand
// together, mostly in descending order of name, and the first row of a name
// wins. Commands of other subsystems are added here, at their place in that
// order, as they are built; until then their names reach the not-supported path.
#include "commands/script_parser.h"

#define ROW(name) KORVANE_COMMAND(ScriptParser, name)

const CommandRow<ScriptParser> COMMAND_TABLE_0[] = {
    ROW(zenkakko),       // zenkakko: name tags also in full-width brackets
    ROW(windoweffect),   // windoweffect kind[, duration[, image]]: shows and hides the text window
    ROW(windowchip),     // windowchip n: sprite hidden and shown with the text window
    ROW(windowback),     // windowback: text window drawn under the sprites
    ROW(versionstr),     // versionstr text1, text2: the version text
    ROW(usewheel),       // usewheel: mouse wheel events are used
    ROW(useescspc),      // useescspc: escape and space keys are used
    ROW(underline),      // underline y: underline row of the text window
    ROW(transmode),      // transmode word: transparency of pictures that give none
    ROW(time),           // time %h, %m, %s: the local clock
    ROW(textgosub),      // textgosub *label: hook at click waits
    ROW(tan),            // tan %v, degrees: in thousandths
    ROW(sub),            // sub %v, n: %v - n
    ROW(stralias),       // stralias name, text
    ROW(spi),            // the same command as soundpressplgin
    ROW(soundpressplgin), // soundpressplgin "nbzplgin.dll|ext": NBZ entries by extension
    ROW(skip),           // skip n: relative jump by lines
    ROW(sin),            // sin %v, degrees: in thousandths
    ROW(shadedistance),  // shadedistance x, y: text shadow offset
    ROW(selectvoice),    // selectvoice 3 sounds: selections
    ROW(selectcolor),    // selectcolor on, off: selection text colours
    ROW(savenumber),     // savenumber n: save slots offered
    ROW(savename),       // savename save, load, slot: menu names
    ROW(sar),            // sar: the NSA reader (which also reads SAR archives)
    ROW(rubyon),         // rubyon [x, y[, font]]: ruby on
    ROW(rubyoff),        // rubyoff: ruby off
    ROW(roff),           // roff: no right-click menu
    ROW(rmenu),          // rmenu text, call, ...: the right-click menu
    ROW(return),         // return [*label]: back to the caller (or to a label)
    ROW(pretextgosub),   // pretextgosub *label: hook before a text line
    ROW(pagetag),        // pagetag: name tag and pre-text hook once per page
    ROW(numalias),       // numalias name, n
    ROW(nsadir),         // nsadir dir: directory of the NSA archives
    ROW(nsa),            // nsa: NSA archives replace the current reader
    ROW(notif),          // notif condition: the rest of the line when false
    ROW(next),           // next: end of a for body
    ROW(nsa),            // never reached: the first nsa row is found
    ROW(ns3),            // ns3: NSA archives with two header bytes
    ROW(ns2),            // ns2: NSA archives with one header byte
    ROW(mul),            // mul %v, n: %v * n
    ROW(movl),           // movl target, values...: any number of values
    ROW(mov10),          // mov10 target, 10 values
    ROW(mov9),
    ROW(mov8),
    ROW(mov7),
    ROW(mov6),
    ROW(mov5),
    ROW(mov4),
    ROW(mov3),           // mov3 target, 3 values: into n, n+1, n+2
    ROW(mov),            // mov target, value
    ROW(mode_saya),      // mode_saya: second refresh mode while the window is erased
    ROW(mode_ext),       // mode_ext: automatic mode may be switched on
    ROW(mod),            // mod %v, n: remainder with the sign of %v
    ROW(mid),            // mid $v, text, start, count: substring in bytes
    ROW(menusetwindow),  // menusetwindow sx, sy, px, py, bold, shadow, colour: menu font
    ROW(menuselectvoice), // menuselectvoice 7 sounds: menu actions
    ROW(menuselectcolor), // menuselectcolor on, off, nofile: menu text colours
    ROW(maxkaisoupage),  // maxkaisoupage n: pages kept for the log display
    ROW(luasub),         // luasub name: accepted, calls do nothing
    ROW(luacall),        // luacall label: accepted, does nothing
    ROW(lookbacksp),     // lookbacksp up, down: log-display button sprites
    ROW(lookbackcolor),  // lookbackcolor colour: log-display text colour
    ROW(loadgosub),      // loadgosub *label: hook after loading a game
    ROW(linepage2),      // linepage2 n: page wait near the window end
    ROW(linepage),       // linepage: a page wait after every line
    ROW(len),            // len %v, text: byte length
    ROW(labellog),       // labellog: the label log is written at exit
    ROW(kidokuskip),     // kidokuskip: read history on; skipping stops at unread text
    ROW(kidokumode),     // kidokumode n: 1 stops skipping at unread text
    ROW(itoa2),          // itoa2 $v, n: full-width digits
    ROW(itoa),           // itoa $v, n: decimal ASCII
    ROW(intlimit),       // intlimit n, lower, upper: clamp stores into %n
    ROW(inc),            // inc %v
    ROW(if),             // if condition: the rest of the line when true
    ROW(humanz),         // humanz n: sprites above n behind the standing pictures
    ROW(goto),           // goto *label
    ROW(gosub),          // gosub *label: call as subroutine
    ROW(globalon),       // globalon: the global variables are written at exit
    ROW(getparam),       // getparam targets...: the caller's arguments
    ROW(for),            // for %n = start to limit [step s]
    ROW(filelog),        // filelog: loaded files are logged and written at exit
    ROW(effectcut),      // effectcut: instant transitions while skipping
    ROW(effectblank),    // effectblank ms: pause after a transition
    ROW(effect),         // effect n, kind[, duration[, image]]: user effect n
    ROW(div),            // div %v, n: toward zero, by 0 gives 0
    ROW(dim),            // dim ?n[s1][s2]...: declare an array
    ROW(defvoicevol),    // defvoicevol n: voice level
    ROW(defsub),         // defsub name: declare a user command
    ROW(defsevol),       // defsevol n: sound effect level
    ROW(defmp3vol),      // defmp3vol n: music level
    ROW(defaultspeed),   // defaultspeed slow, normal, fast: ms per character
    ROW(defaultfont),    // defaultfont name: font name of the text
    ROW(dec),            // dec %v
    ROW(date),           // date %y, %m, %d: the local date
    ROW(cos),            // cos %v, degrees: in thousandths
    ROW(cmp),            // cmp %v, text1, text2: -1, 0 or 1
    ROW(clickvoice),     // clickvoice 2 sounds: the click waits
    ROW(clickstr),       // clickstr chars, lines: click-wait characters
    ROW(break),          // break [*label]: leave the for loop
    ROW(automode),       // automode: automatic mode may be switched on
    ROW(atoi),           // atoi %v, text: leading decimal number
    ROW(arc),            // arc "name|...": SAR archives
    ROW(add),            // add target, value: numbers add, texts join
};

#undef ROW

const int COMMAND_TABLE_0_SIZE = sizeof(COMMAND_TABLE_0) / sizeof(COMMAND_TABLE_0[0]);
const LetterIndex COMMAND_TABLE_0_INDEX = buildLetterIndex(COMMAND_TABLE_0, COMMAND_TABLE_0_SIZE);
