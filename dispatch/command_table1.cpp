// Command table 1: the engine's commands, tried when the first stage declines.
//
// As with table 0, the order is part of the script language (rows of one letter
// together, mostly in descending order of name, first row of a name wins). Each
// row names the subsystem that handles it; the handler comes from that
// subsystem's list of built commands, and a row whose subsystem does not list
// it yet has no handler and reaches the not-supported path.
#include <cstring>

#include "dispatch/command_owner.h"
#include "startup/korvane_label.h"

namespace {

// One listed command and the subsystem that answers for it. The handler is deliberately not a
// field: builtHandler finds it by name in the owner's list, so a command can be listed before
// anything implements it. A row's position matters as much as its content, because commandOwner
// indexes this array with row numbers taken from the finished table.
struct ListedCommand {
    const char* name;
    CommandOwner owner;
};

// A new row needs a name that starts with a-z, since buildLetterIndex passes over any other row
// and the lookup would never find it. Names match whole, so "wave" and "wavestop" don't compete.
// Names up to 8 bytes, such as "btndef", are found by their packed head; "savegame2" has 9 bytes
// and is sought in by_length[18][9], the group that also holds "setwindow" and "setcursor". The
// owner must be the subsystem whose list holds the handler: "stop" is looked up among the sound
// commands, not the startup ones.
const ListedCommand TABLE_1_LISTING[] = {
    {"wavestop",         CommandOwner::Sound},
    {"waveloop",         CommandOwner::Sound},
    {"wave",             CommandOwner::Sound},
    {"waittimer",        CommandOwner::Events},
    {"wait",             CommandOwner::Events},
    {"vsp2",             CommandOwner::Images},
    {"vsp",              CommandOwner::Images},
    {"voicevol",         CommandOwner::Sound},
    {"trap",             CommandOwner::Events},
    {"textspeed",        CommandOwner::Text},
    {"textshow",         CommandOwner::Text},
    {"texton",           CommandOwner::Text},
    {"textoff",          CommandOwner::Text},
    {"texthide",         CommandOwner::Text},
    {"textclear",        CommandOwner::Text},
    {"textbtnwait",      CommandOwner::Buttons},
    {"texec",            CommandOwner::Text},
    {"tateyoko",         CommandOwner::Text},
    {"tal",              CommandOwner::Images},
    {"tablegoto",        CommandOwner::Control},
    {"systemcall",       CommandOwner::Menu},
    {"strsp",            CommandOwner::Text},
    {"stop",             CommandOwner::Sound},
    {"sp_rgb_gradation", CommandOwner::Drawing},
    {"spstr",            CommandOwner::Buttons},
    {"spreload",         CommandOwner::Images},
    {"splitstring",      CommandOwner::Control},
    {"split",            CommandOwner::Control},
    {"spclclk",          CommandOwner::Buttons},
    {"spbtn",            CommandOwner::Buttons},
    {"skipoff",          CommandOwner::Events},
    {"sevol",            CommandOwner::Sound},
    {"setwindow3",       CommandOwner::Text},
    {"setwindow2",       CommandOwner::Text},
    {"setwindow",        CommandOwner::Text},
    {"setcursor",        CommandOwner::Text},
    {"selnum",           CommandOwner::Buttons},
    {"selgosub",         CommandOwner::Buttons},
    {"selectbtnwait",    CommandOwner::Buttons},
    {"select",           CommandOwner::Buttons},
    {"savetime",         CommandOwner::Save},
    {"savescreenshot2",  CommandOwner::Drawing},
    {"savescreenshot",   CommandOwner::Drawing},
    {"saveon",           CommandOwner::Save},
    {"saveoff",          CommandOwner::Save},
    {"savegame2",        CommandOwner::Save},
    {"savegame",         CommandOwner::Save},
    {"savefileexist",    CommandOwner::Save},
    {"rnd2",             CommandOwner::Control},
    {"rnd",              CommandOwner::Control},
    {"rmode",            CommandOwner::Menu},
    {"resettimer",       CommandOwner::Events},
    {"reset",            CommandOwner::Startup},
    {"repaint",          CommandOwner::Drawing},
    {"quakey",           CommandOwner::Drawing},
    {"quakex",           CommandOwner::Drawing},
    {"quake",            CommandOwner::Drawing},
    {"puttext",          CommandOwner::Text},
    {"prnumclear",       CommandOwner::Drawing},
    {"prnum",            CommandOwner::Drawing},
    {"print",            CommandOwner::Images},
    {"playstop",         CommandOwner::Sound},
    {"playonce",         CommandOwner::Sound},
    {"play",             CommandOwner::Sound},
    {"ofscpy",           CommandOwner::Drawing},
    {"ofscopy",          CommandOwner::Drawing},
    {"nega",             CommandOwner::Drawing},
    {"msp2",             CommandOwner::Images},
    {"msp",              CommandOwner::Images},
    {"mpegplay",         CommandOwner::Drawing},
    {"mp3vol",           CommandOwner::Sound},
    {"mp3stop",          CommandOwner::Sound},
    {"mp3save",          CommandOwner::Sound},
    {"mp3loop",          CommandOwner::Sound},
    {"mp3",              CommandOwner::Sound},
    {"movie",            CommandOwner::Drawing},
    {"movemousecursor",  CommandOwner::Events},
    {"monocro",          CommandOwner::Drawing},
    {"menu_window",      CommandOwner::Menu},
    {"menu_full",        CommandOwner::Menu},
    {"menu_automode",    CommandOwner::Menu},
    {"lsph2",            CommandOwner::Images},
    {"lsph",             CommandOwner::Images},
    {"lsp2",             CommandOwner::Images},
    {"lsp",              CommandOwner::Images},
    {"lr_trap",          CommandOwner::Events},
    {"lrclick",          CommandOwner::Events},
    {"loopbgmstop",      CommandOwner::Sound},
    {"loopbgm",          CommandOwner::Sound},
    {"lookbackflush",    CommandOwner::Text},
    {"lookbackbutton",   CommandOwner::Text},
    {"logsp2",           CommandOwner::Text},
    {"logsp",            CommandOwner::Text},
    {"locate",           CommandOwner::Text},
    {"loadgame",         CommandOwner::Save},
    {"ld",               CommandOwner::Images},
    {"jumpf",            CommandOwner::Control},
    {"jumpb",            CommandOwner::Control},
    {"isfull",           CommandOwner::Events},
    {"isskip",           CommandOwner::Events},
    {"ispage",           CommandOwner::Events},
    {"isdown",           CommandOwner::Events},
    {"input",            CommandOwner::Events},
    {"indent",           CommandOwner::Text},
    {"humanorder",       CommandOwner::Images},
    {"getzxc",           CommandOwner::Events},
    {"getvoicevol",      CommandOwner::Sound},
    {"getversion",       CommandOwner::Control},
    {"gettimer",         CommandOwner::Events},
    {"gettext",          CommandOwner::Text},
    {"gettaglog",        CommandOwner::Text},
    {"gettag",           CommandOwner::Text},
    {"gettab",           CommandOwner::Events},
    {"getspsize",        CommandOwner::Images},
    {"getspmode",        CommandOwner::Images},
    {"getsevol",         CommandOwner::Sound},
    {"getscreenshot",    CommandOwner::Drawing},
    {"getsavestr",       CommandOwner::Save},
    {"getret",           CommandOwner::Save},
    {"getreg",           CommandOwner::Save},
    {"getpageup",        CommandOwner::Events},
    {"getpage",          CommandOwner::Events},
    {"getmp3vol",        CommandOwner::Sound},
    {"getmousepos",      CommandOwner::Events},
    {"getlog",           CommandOwner::Text},
    {"getinsert",        CommandOwner::Events},
    {"getfunction",      CommandOwner::Events},
    {"getenter",         CommandOwner::Events},
    {"getcursorpos",     CommandOwner::Text},
    {"getcursor",        CommandOwner::Events},
    {"getcselstr",       CommandOwner::Buttons},
    {"getcselnum",       CommandOwner::Buttons},
    {"getbtntimer",      CommandOwner::Buttons},
    {"getbgmvol",        CommandOwner::Sound},
    {"game",             CommandOwner::Startup},
    {"fileexist",        CommandOwner::Save},
    {"existspbtn",       CommandOwner::Buttons},
    {"exec_dll",         CommandOwner::Save},
    {"exbtn_d",          CommandOwner::Buttons},
    {"exbtn",            CommandOwner::Buttons},
    {"erasetextwindow",  CommandOwner::Text},
    {"end",              CommandOwner::Startup},
    {"dwavestop",        CommandOwner::Sound},
    {"dwaveplayloop",    CommandOwner::Sound},
    {"dwaveplay",        CommandOwner::Sound},
    {"dwaveloop",        CommandOwner::Sound},
    {"dwaveload",        CommandOwner::Sound},
    {"dwave",            CommandOwner::Sound},
    {"drawtext",         CommandOwner::Text},
    {"drawsp3",          CommandOwner::Drawing},
    {"drawsp2",          CommandOwner::Drawing},
    {"drawsp",           CommandOwner::Drawing},
    {"drawfill",         CommandOwner::Drawing},
    {"drawclear",        CommandOwner::Drawing},
    {"drawbg2",          CommandOwner::Drawing},
    {"drawbg",           CommandOwner::Drawing},
    {"draw",             CommandOwner::Drawing},
    {"delay",            CommandOwner::Events},
    {"definereset",      CommandOwner::Startup},
    {"csp2",             CommandOwner::Images},
    {"csp",              CommandOwner::Images},
    {"cselgoto",         CommandOwner::Buttons},
    {"cselbtn",          CommandOwner::Buttons},
    {"csel",             CommandOwner::Buttons},
    {"click",            CommandOwner::Events},
    {"cl",               CommandOwner::Images},
    {"chvol",            CommandOwner::Sound},
    {"checkpage",        CommandOwner::Text},
    {"cellcheckspbtn",   CommandOwner::Buttons},
    {"cellcheckexbtn",   CommandOwner::Buttons},
    {"cell",             CommandOwner::Images},
    {"caption",          CommandOwner::Startup},
    {"btnwait2",         CommandOwner::Buttons},
    {"btnwait",          CommandOwner::Buttons},
    {"btntime2",         CommandOwner::Buttons},
    {"btntime",          CommandOwner::Buttons},
    {"btndown",          CommandOwner::Buttons},
    {"btndef",           CommandOwner::Buttons},
    {"btn",              CommandOwner::Buttons},
    {"br",               CommandOwner::Text},
    {"blt",              CommandOwner::Drawing},
    {"bgmvol",           CommandOwner::Sound},
    {"bgmstop",          CommandOwner::Sound},
    {"bgmonce",          CommandOwner::Sound},
    {"bgm",              CommandOwner::Sound},
    {"bgcpy",            CommandOwner::Drawing},
    {"bgcopy",           CommandOwner::Drawing},
    {"bg",               CommandOwner::Images},
    {"barclear",         CommandOwner::Drawing},
    {"bar",              CommandOwner::Drawing},
    {"avi",              CommandOwner::Drawing},
    {"automode_time",    CommandOwner::Events},
    {"autoclick",        CommandOwner::Events},
    {"amsp2",            CommandOwner::Images},
    {"amsp",             CommandOwner::Images},
    {"allsp2resume",     CommandOwner::Images},
    {"allspresume",      CommandOwner::Images},
    {"allsp2hide",       CommandOwner::Images},
    {"allsphide",        CommandOwner::Images},
    {"abssetcursor",     CommandOwner::Text},
};

using Handler = HandlerResult (KorvaneLabel::*)();

// Turns one identifier into a name and its handler: wave becomes {"wave",
// &KorvaneLabel::waveCommand}. The comma at the end is part of the macro, so a subsystem's list
// can apply it to one name after another and be followed directly by the closing null entry. A
// listed name without a matching member of KorvaneLabel fails to compile.
#define KORVANE_BUILT_ROW(name) BuiltCommand{#name, &KorvaneLabel::name##Command},

// The list macro receives the row macro as its argument and expands it per command. The {nullptr,
// nullptr} entry ends the array: builtCommands hands out a bare pointer without a count, so the
// null name is the only way a reader knows where to stop. It also keeps the array valid when a
// subsystem's list is empty.
const BuiltCommand STARTUP_BUILT[] = {KORVANE_STARTUP_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand CONTROL_BUILT[] = {KORVANE_CONTROL_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand IMAGE_BUILT[] = {KORVANE_IMAGE_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand DRAWING_BUILT[] = {KORVANE_DRAWING_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand TEXT_BUILT[] = {KORVANE_TEXT_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand EVENT_BUILT[] = {KORVANE_EVENT_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand BUTTON_BUILT[] = {KORVANE_BUTTON_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand MENU_BUILT[] = {KORVANE_MENU_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand SOUND_BUILT[] = {KORVANE_SOUND_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};
const BuiltCommand SAVE_BUILT[] = {KORVANE_SAVE_COMMANDS(KORVANE_BUILT_ROW){nullptr, nullptr}};

#undef KORVANE_BUILT_ROW

// Finds the handler for a listed row by a linear search of its owner's list, and of no other. A
// command built under a different subsystem than the one listed is therefore not found. The search
// runs once per row while the table is being built, not on each command of a script.
Handler builtHandler(const ListedCommand& listed) {
    // The name is tested before the body runs, so strcmp never receives the null name of the
    // closing entry. The comparison is of whole names: a search for "rnd2" does not stop at "rnd".
    for (const BuiltCommand* c = builtCommands(listed.owner); c->name; ++c)
        if (std::strcmp(c->name, listed.name) == 0) return c->handler;
    // A normal result, not an error: the row stays in the table with a null handler, so the
    // command is still recognised by name but has nothing to run.
    return nullptr;
}

// The lookup form of the listing, with one row for each listed command at the same position. Code
// that holds a row number can use it on both arrays, so rows must not be sorted, dropped or
// inserted here.
struct Table1 {
    // Sized from the listing itself, so adding a command there needs no count to be updated and
    // the constructor's loop fills the array exactly.
    CommandRow<KorvaneLabel> rows[sizeof(TABLE_1_LISTING) / sizeof(TABLE_1_LISTING[0])];
    Table1() {
        int i = 0;
        for (const ListedCommand& listed : TABLE_1_LISTING) {
            // Only the first three fields are set. refusal and run keep their null defaults, so
            // these rows have no check against the definition section and their handler must be
            // called through the member pointer. The length leaves out the terminating NUL ("ld"
            // gives 2), as the index and the name comparison expect.
            rows[i++] = CommandRow<KorvaneLabel>{listed.name, static_cast<int>(std::strlen(listed.name)),
                                                 builtHandler(listed)};
        }
    }
};

}  // namespace

// The returned array ends with an entry whose name is null; callers walk it up to there. It lives
// as long as the program and is not to be freed.
const BuiltCommand* builtCommands(CommandOwner owner) {
    // With no default case, a compiler that checks switches over enums can point out a
    // CommandOwner added without a list here.
    switch (owner) {
        case CommandOwner::Startup: return STARTUP_BUILT;
        case CommandOwner::Control: return CONTROL_BUILT;
        case CommandOwner::Images: return IMAGE_BUILT;
        case CommandOwner::Drawing: return DRAWING_BUILT;
        case CommandOwner::Text: return TEXT_BUILT;
        case CommandOwner::Events: return EVENT_BUILT;
        case CommandOwner::Buttons: return BUTTON_BUILT;
        case CommandOwner::Menu: return MENU_BUILT;
        case CommandOwner::Sound: return SOUND_BUILT;
        case CommandOwner::Save: return SAVE_BUILT;
    }
    // Reached only by a value outside the enumerators. The result is still a terminated list, so a
    // caller can walk it without testing for null.
    return STARTUP_BUILT;
}

// row must be from 0 to COMMAND_TABLE_1_SIZE - 1; it is not checked. For a row found by a lookup,
// it is the distance from COMMAND_TABLE_1 to that row. Row 0 is "wavestop" and gives Sound, row 3
// is "waittimer" and gives Events.
CommandOwner commandOwner(int row) { return TABLE_1_LISTING[row].owner; }

// Stands after the built lists and before the index because objects in one source file are
// initialised in the order of their definitions: the constructor reads the lists above, and the
// index below reads the finished rows. Static initialisers in other source files have no such
// guarantee and should not look commands up.
static const Table1 TABLE_1;
// Points into TABLE_1 rather than at a copy, so a row's address identifies it and subtracting this
// pointer gives its number.
const CommandRow<KorvaneLabel>* const COMMAND_TABLE_1 = TABLE_1.rows;
// Taken from the array member, since sizeof on the COMMAND_TABLE_1 pointer would measure the
// pointer and not the rows.
const int COMMAND_TABLE_1_SIZE = sizeof(TABLE_1.rows) / sizeof(TABLE_1.rows[0]);
// Reads names and lengths but not handlers, so rows without a handler are indexed too and a lookup
// returns them. It stores row numbers, which hold only for this table in this order. The table has
// far fewer rows than the 512 short-name slots, so short_names_complete stays true and names of up
// to 8 bytes never need the per-length lists.
const LetterIndex COMMAND_TABLE_1_INDEX = buildLetterIndex(COMMAND_TABLE_1, COMMAND_TABLE_1_SIZE);
