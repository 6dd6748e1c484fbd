// Command table 0: the commands of the first dispatch stage.
//
// The order is part of the script language: rows of one initial letter stand
// together, mostly in descending order of name, and the first row of a name
// wins. Commands of other subsystems are added here, at their place in that
// order, as they are built; until then their names reach the not-supported path.
#include "commands/command_messages.h"
#include "commands/define_messages.h"
#include "commands/script_parser.h"
#include "script/script_messages.h"

using namespace command_messages;
using namespace define_messages;

const char REFUSED_WITH_NAME[] = "";

#define ROW(name) KORVANE_COMMAND(ScriptParser, name)
#define DEFINE_ONLY(name, refusal) KORVANE_DEFINE_ONLY(ScriptParser, name, refusal)

const CommandRow<ScriptParser> COMMAND_TABLE_0[] = {
    DEFINE_ONLY(zenkakko, REFUSED_WITH_NAME),       // zenkakko: name tags also in full-width brackets
    ROW(windoweffect),   // windoweffect kind[, duration[, image]]: shows and hides the text window
    DEFINE_ONLY(windowchip, REFUSED_WITH_NAME),     // windowchip n: sprite hidden and shown with the text window
    DEFINE_ONLY(windowback, REFUSED_WITH_NAME),     // windowback: text window drawn under the sprites
    ROW(versionstr),     // versionstr text1, text2: the version text
    DEFINE_ONLY(usewheel, USEWHEEL_NOT_IN_DEFINE),       // usewheel: mouse wheel events are used
    DEFINE_ONLY(useescspc, USEESCSPC_NOT_IN_DEFINE),      // useescspc: escape and space keys are used
    DEFINE_ONLY(underline, UNDERLINE_NOT_IN_DEFINE),      // underline y: underline row of the text window
    DEFINE_ONLY(transmode, TRANSMODE_NOT_IN_DEFINE),      // transmode word: transparency of pictures that give none
    ROW(time),           // time %h, %m, %s: the local clock
    DEFINE_ONLY(textgosub, TEXTGOSUB_NOT_IN_DEFINE),      // textgosub *label: hook at click waits
    ROW(tan),            // tan %v, degrees: in thousandths
    ROW(sub),            // sub %v, n: %v - n
    DEFINE_ONLY(stralias, script_messages::STRALIAS_NOT_IN_DEFINE),       // stralias name, text
    DEFINE_ONLY(spi, SOUNDPRESSPLGIN_NOT_IN_DEFINE),            // the same command as soundpressplgin
    DEFINE_ONLY(soundpressplgin, SOUNDPRESSPLGIN_NOT_IN_DEFINE), // soundpressplgin "nbzplgin.dll|ext": NBZ entries by extension
    ROW(skip),           // skip n: relative jump by lines
    ROW(sin),            // sin %v, degrees: in thousandths
    DEFINE_ONLY(shadedistance, SHADEDISTANCE_NOT_IN_DEFINE),  // shadedistance x, y: text shadow offset
    DEFINE_ONLY(selectvoice, SELECTVOICE_NOT_IN_DEFINE),    // selectvoice 3 sounds: selections
    ROW(selectcolor),    // selectcolor on, off: selection text colours
    ROW(savenumber),     // savenumber n: save slots offered
    ROW(savename),       // savename save, load, slot: menu names
    ROW(sar),            // sar: the NSA reader (which also reads SAR archives)
    ROW(rubyon),         // rubyon [x, y[, font]]: ruby on
    ROW(rubyoff),        // rubyoff: ruby off
    DEFINE_ONLY(roff, ROFF_NOT_IN_DEFINE),           // roff: no right-click menu
    ROW(rmenu),          // rmenu text, call, ...: the right-click menu
    ROW(return),         // return [*label]: back to the caller (or to a label)
    DEFINE_ONLY(pretextgosub, PRETEXTGOSUB_NOT_IN_DEFINE),   // pretextgosub *label: hook before a text line
    DEFINE_ONLY(pagetag, PAGETAG_NOT_IN_DEFINE),        // pagetag: name tag and pre-text hook once per page
    DEFINE_ONLY(numalias, script_messages::NUMALIAS_NOT_IN_DEFINE),       // numalias name, n
    DEFINE_ONLY(nsadir, NSADIR_NOT_IN_DEFINE),         // nsadir dir: directory of the NSA archives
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
    DEFINE_ONLY(mode_saya, MODE_SAYA_NOT_IN_DEFINE),      // mode_saya: second refresh mode while the window is erased
    DEFINE_ONLY(mode_ext, MODE_EXT_NOT_IN_DEFINE),       // mode_ext: automatic mode may be switched on
    ROW(mod),            // mod %v, n: remainder with the sign of %v
    ROW(mid),            // mid $v, text, start, count: substring in bytes
    ROW(menusetwindow),  // menusetwindow sx, sy, px, py, bold, shadow, colour: menu font
    DEFINE_ONLY(menuselectvoice, MENUSELECTVOICE_NOT_IN_DEFINE), // menuselectvoice 7 sounds: menu actions
    ROW(menuselectcolor), // menuselectcolor on, off, nofile: menu text colours
    DEFINE_ONLY(maxkaisoupage, MAXKAISOUPAGE_NOT_IN_DEFINE),  // maxkaisoupage n: pages kept for the log display
    ROW(luasub),         // luasub name: accepted, calls do nothing
    ROW(luacall),        // luacall label: accepted, does nothing
    DEFINE_ONLY(lookbacksp, LOOKBACKSP_NOT_IN_DEFINE),     // lookbacksp up, down: log-display button sprites
    ROW(lookbackcolor),  // lookbackcolor colour: log-display text colour
    DEFINE_ONLY(loadgosub, LOADGOSUB_NOT_IN_DEFINE),      // loadgosub *label: hook after loading a game
    DEFINE_ONLY(linepage2, LINEPAGE_NOT_IN_DEFINE),      // linepage2 n: page wait near the window end
    DEFINE_ONLY(linepage, LINEPAGE_NOT_IN_DEFINE),       // linepage: a page wait after every line
    ROW(len),            // len %v, text: byte length
    DEFINE_ONLY(labellog, LABELLOG_NOT_IN_DEFINE),       // labellog: the label log is written at exit
    ROW(kidokuskip),     // kidokuskip: read history on; skipping stops at unread text
    ROW(kidokumode),     // kidokumode n: 1 stops skipping at unread text
    ROW(itoa2),          // itoa2 $v, n: full-width digits
    ROW(itoa),           // itoa $v, n: decimal ASCII
    DEFINE_ONLY(intlimit, script_messages::INTLIMIT_NOT_IN_DEFINE),       // intlimit n, lower, upper: clamp stores into %n
    ROW(inc),            // inc %v
    ROW(if),             // if condition: the rest of the line when true
    ROW(humanz),         // humanz n: sprites above n behind the standing pictures
    ROW(goto),           // goto *label
    ROW(gosub),          // gosub *label: call as subroutine
    DEFINE_ONLY(globalon, GLOBALON_NOT_IN_DEFINE),       // globalon: the global variables are written at exit
    ROW(getparam),       // getparam targets...: the caller's arguments
    ROW(for),            // for %n = start to limit [step s]
    DEFINE_ONLY(filelog, FILELOG_NOT_IN_DEFINE),        // filelog: loaded files are logged and written at exit
    DEFINE_ONLY(effectcut, EFFECTCUT_NOT_IN_DEFINE),      // effectcut: instant transitions while skipping
    DEFINE_ONLY(effectblank, EFFECTBLANK_NOT_IN_DEFINE),    // effectblank ms: pause after a transition
    DEFINE_ONLY(effect, EFFECT_NOT_IN_DEFINE),         // effect n, kind[, duration[, image]]: user effect n
    ROW(div),            // div %v, n: toward zero, by 0 gives 0
    DEFINE_ONLY(dim, script_messages::DIM_NOT_IN_DEFINE),            // dim ?n[s1][s2]...: declare an array
    ROW(defvoicevol),    // defvoicevol n: voice level
    ROW(defsub),         // defsub name: declare a user command
    ROW(defsevol),       // defsevol n: sound effect level
    ROW(defmp3vol),      // defmp3vol n: music level
    DEFINE_ONLY(defaultspeed, DEFAULTSPEED_NOT_IN_DEFINE),   // defaultspeed slow, normal, fast: ms per character
    DEFINE_ONLY(defaultfont, DEFAULTFONT_NOT_IN_DEFINE),    // defaultfont name: font name of the text
    ROW(dec),            // dec %v
    ROW(date),           // date %y, %m, %d: the local date
    ROW(cos),            // cos %v, degrees: in thousandths
    ROW(cmp),            // cmp %v, text1, text2: -1, 0 or 1
    DEFINE_ONLY(clickvoice, CLICKVOICE_NOT_IN_DEFINE),     // clickvoice 2 sounds: the click waits
    ROW(clickstr),       // clickstr chars, lines: click-wait characters
    ROW(break),          // break [*label]: leave the for loop
    DEFINE_ONLY(automode, MODE_EXT_NOT_IN_DEFINE),       // automode: automatic mode may be switched on
    ROW(atoi),           // atoi %v, text: leading decimal number
    ROW(arc),            // arc "name|...": SAR archives
    ROW(add),            // add target, value: numbers add, texts join
};

#undef ROW
#undef DEFINE_ONLY

const int COMMAND_TABLE_0_SIZE = sizeof(COMMAND_TABLE_0) / sizeof(COMMAND_TABLE_0[0]);
const LetterIndex COMMAND_TABLE_0_INDEX = buildLetterIndex(COMMAND_TABLE_0, COMMAND_TABLE_0_SIZE);
