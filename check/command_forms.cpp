/*
 * Holds the table of fixed argument forms and answers questions about it. A caller looks a command
 * up by name, then passes the args string of the form it got to the counting and kind functions,
 * which walk that string letter by letter and never touch the table. Lookups go through a hash
 * index that is built from the table on first use, while the full listing hands out the table
 * itself. Nothing changes after the index is built, and the pointers given out stay valid for the
 * whole run.
 */
#include "check/command_forms.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Rows: command, argument kinds (see command_forms.h).
const CommandForm FORMS[] = {
    // Control flow, arithmetic and strings (first command table).
    {"goto", "l"}, {"gosub", "l"}, {"return", "[l"}, {"break", "[l"}, {"next", ""}, {"skip", "n"},
    {"textgosub", "l"}, {"pretextgosub", "l"}, {"loadgosub", "l"},
    {"mov", "tx"}, {"mov3", "txxx"}, {"mov4", "txxxx"}, {"mov5", "txxxxx"}, {"mov6", "txxxxxx"},
    {"mov7", "txxxxxxx"}, {"mov8", "txxxxxxxx"}, {"mov9", "txxxxxxxxx"}, {"mov10", "txxxxxxxxxx"},
    {"add", "tx"}, {"sub", "tn"}, {"mul", "tn"}, {"div", "tn"}, {"mod", "tn"}, {"inc", "t"}, {"dec", "t"},
    {"cmp", "vss"}, {"itoa", "Sn"}, {"itoa2", "Sn"}, {"atoi", "vs"}, {"len", "vs"}, {"mid", "Ssnn"},
    {"sin", "vn"}, {"cos", "vn"}, {"tan", "vn"}, {"date", "vvv"}, {"time", "vvv"},
    {"intlimit", "nnn"},
    // Definition-section settings.
    {"arc", "s"}, {"nsa", ""}, {"sar", ""}, {"ns2", ""}, {"ns3", ""}, {"nsadir", "s"},
    {"soundpressplgin", "s"}, {"spi", "s"},
    {"defaultspeed", "nnn"}, {"defaultfont", "s"}, {"clickstr", "sn"}, {"linepage", ""}, {"linepage2", "n"},
    {"selectcolor", "ss"}, {"shadedistance", "nn"}, {"underline", "n"}, {"rubyoff", ""}, {"zenkakko", ""},
    {"pagetag", ""}, {"windowback", ""}, {"windowchip", "n"}, {"humanz", "n"}, {"transmode", "k"},
    {"roff", ""}, {"savename", "sss"}, {"savenumber", "n"}, {"menusetwindow", "nnnnnns"},
    {"menuselectcolor", "sss"}, {"menuselectvoice", "wwwwwww"}, {"selectvoice", "www"}, {"clickvoice", "ww"},
    {"lookbacksp", "nn"}, {"lookbackcolor", "s"}, {"maxkaisoupage", "n"}, {"versionstr", "ss"},
    {"usewheel", ""}, {"useescspc", ""}, {"automode", ""}, {"mode_ext", ""}, {"mode_saya", ""},
    {"defmp3vol", "n"}, {"defsevol", "n"}, {"defvoicevol", "n"},
    {"effect", "nn[nM"}, {"windoweffect", "n[nM"}, {"effectblank", "n"}, {"effectcut", ""},
    {"labellog", ""}, {"filelog", ""}, {"globalon", ""}, {"kidokuskip", ""}, {"kidokumode", "n"},
    // Start, restart, stop.
    {"end", ""}, {"reset", ""}, {"definereset", ""}, {"game", ""}, {"caption", "s"},
    {"jumpf", ""}, {"jumpb", ""}, {"rnd", "vn"}, {"rnd2", "vnn"}, {"getversion", "v"},
    // Images and sprites.
    {"bg", "bn[nM"}, {"ld", "fpn[nM"}, {"cl", "fn[nM"}, {"humanorder", "sn[nM"}, {"tal", "fnn[nM"},
    {"print", "n[nM"}, {"lsp", "npnn[n"}, {"lsph", "npnn[n"}, {"lsp2", "npnnnnn[n"}, {"lsph2", "npnnnnn[n"},
    {"csp", "n"}, {"csp2", "n"}, {"msp", "nnn[n"}, {"msp2", "nnnnnn[n"}, {"amsp", "nnn[n"},
    {"amsp2", "nnnnnn[n"}, {"vsp", "nn"}, {"vsp2", "nn"}, {"cell", "nn"}, {"allsphide", ""},
    {"allspresume", ""}, {"allsp2hide", ""}, {"allsp2resume", ""}, {"spreload", "n"},
    {"getspsize", "nvv[v"}, {"getspmode", "vn"},
    // Drawing, capture, display passes.
    {"drawclear", ""}, {"drawfill", "nnn"}, {"drawbg", ""}, {"drawbg2", "nnnnn"}, {"drawsp", "nnnnn"},
    {"drawsp2", "nnnnnnnn"}, {"drawsp3", "nnnnnnnnn"}, {"draw", ""}, {"blt", "nnnnnnnn"}, {"bgcpy", ""},
    {"bgcopy", ""}, {"ofscpy", ""}, {"ofscopy", ""}, {"bar", "nnnnnnns"}, {"barclear", ""},
    {"prnum", "nnnnnns"}, {"prnumclear", ""}, {"sp_rgb_gradation", "nnnnnnnnnnn"}, {"nega", "n"},
    {"quake", "nn"}, {"quakex", "nn"}, {"quakey", "nn"}, {"repaint", ""}, {"getscreenshot", "nn"},
    {"savescreenshot", "s"}, {"savescreenshot2", "s"}, {"avi", "sn"}, {"mpegplay", "sn"},
    // Text and the text window.
    {"setwindow2", "W"}, {"textspeed", "n"}, {"tateyoko", "n"}, {"locate", "nn"}, {"indent", "n"},
    {"erasetextwindow", "n"}, {"texton", ""}, {"textoff", ""}, {"texthide", ""}, {"textshow", ""},
    {"textclear", ""}, {"texec", ""}, {"br", ""}, {"puttext", "s"}, {"drawtext", ""}, {"gettext", "S"},
    {"getlog", "Sn"}, {"gettaglog", "Sn"}, {"checkpage", "vn"}, {"lookbackflush", ""},
    {"lookbackbutton", "pppp"}, {"setcursor", "npnn"}, {"abssetcursor", "npnn"}, {"getcursorpos", "vv"},
    // Waits, timers, input.
    {"autoclick", "n"}, {"automode_time", "n"}, {"click", ""}, {"lrclick", ""}, {"delay", "n"},
    {"wait", "n"}, {"waittimer", "n"}, {"resettimer", ""}, {"gettimer", "v"}, {"getmousepos", "vv"},
    {"movemousecursor", "nn"}, {"isdown", "v"}, {"isfull", "v"}, {"ispage", "v"}, {"isskip", "v"},
    {"skipoff", ""}, {"getcursor", ""}, {"getenter", ""}, {"getfunction", ""}, {"getinsert", ""},
    {"getpage", ""}, {"getpageup", ""}, {"gettab", ""}, {"getzxc", ""},
    // Buttons and selections.
    {"btn", "nnnnnnn"}, {"btndown", "n"}, {"btntime", "n"}, {"btntime2", "n"}, {"btnwait", "v"},
    {"btnwait2", "v"}, {"textbtnwait", "v"}, {"selectbtnwait", "v"}, {"spbtn", "nn"}, {"spclclk", ""},
    {"spstr", "s"}, {"exbtn", "nns"}, {"exbtn_d", "s"}, {"existspbtn", "nn"}, {"cellcheckexbtn", "nns"},
    {"cellcheckspbtn", "nn"}, {"getbtntimer", "v"}, {"getcselnum", "v"}, {"getcselstr", "Sn"},
    {"cselbtn", "nnnn"}, {"cselgoto", "n"},
    // The system menu.
    {"systemcall", "k"}, {"rmode", "n"}, {"menu_automode", ""}, {"menu_full", ""}, {"menu_window", ""},
    // Sound.
    {"wave", "w"}, {"waveloop", "w"}, {"wavestop", ""}, {"playstop", ""}, {"mp3", "m"}, {"mp3save", "m"},
    {"mp3loop", "m"}, {"mp3stop", ""}, {"bgm", "m"}, {"bgmonce", "m"}, {"bgmstop", ""},
    {"loopbgm", "ww"}, {"loopbgmstop", ""}, {"dwave", "nw"}, {"dwaveloop", "nw"}, {"dwaveload", "nw"},
    {"dwaveplay", "n"}, {"dwaveplayloop", "n"}, {"dwavestop", "n"}, {"stop", ""}, {"chvol", "nn"},
    {"sevol", "n"}, {"voicevol", "n"}, {"mp3vol", "n"}, {"bgmvol", "n"}, {"getmp3vol", "v"},
    {"getbgmvol", "v"}, {"getsevol", "v"}, {"getvoicevol", "v"},
    // Saving.
    {"saveon", ""}, {"saveoff", ""},
};

// The index stores no copies: its keys view the name literals and its values point into FORMS,
// both of which last as long as the program. Building it inside a static local means the first
// lookup pays for it, and the language makes that initialization run once even if several threads
// arrive together.
const std::unordered_map<std::string_view, const CommandForm*>& formIndex() {
    static const std::unordered_map<std::string_view, const CommandForm*> index = [] {
        std::unordered_map<std::string_view, const CommandForm*> m;
        // emplace leaves an existing key alone, so if two rows had the same name the earlier one
        // would be found and the later one would show up only in the listing from commandForms.
        for (const CommandForm& f : FORMS) m.emplace(f.name, &f);
        return m;
    }();
    return index;
}

}  // namespace

// The match is exact, byte for byte, so the caller must lower the case first: "goto" finds its
// row, "Goto" gives null. The result belongs to the table and must not be freed.
const CommandForm* findCommandForm(std::string_view name) {
    const auto& index = formIndex();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// Both counts come from one pass. For "nn[nM" the two letters before the bracket raise min and
// max, the two after it raise max alone, giving 2 to 4; "[l" gives 0 to 1, and an empty form 0 to
// 0.
ArgCount formArgCount(const char* args) {
    ArgCount count{0, 0};
    bool optional = false;
    for (const char* p = args; *p; ++p) {
        // The bracket is a marker and not an argument, so it must be skipped before counting. It
        // has no closing partner: once seen, everything up to the end of the form is optional.
        if (*p == arg_kind::OPTIONAL) {
            optional = true;
            continue;
        }
        ++count.max;
        if (!optional) ++count.min;
    }
    return count;
}

// Uses i as a countdown over the letters that stand for arguments. In "nn[nM", argument 2 passes
// both leading letters, skips the bracket and returns the 'n' after it; argument 3 returns 'M',
// and argument 4 runs off the end. A negative i matches no letter and also yields 0.
char formArgKind(const char* args, int i) {
    for (const char* p = args; *p; ++p) {
        // Must come before the countdown, or every argument after the bracket would be off by one.
        // Positions therefore agree with the counts from formArgCount.
        if (*p == arg_kind::OPTIONAL) continue;
        if (i-- == 0) return *p;
    }
    return 0;
}

// The rows come back in table order, and count must not be null. The size is taken from the array
// itself, so added rows are included without further edits.
const CommandForm* commandForms(int* count) {
    *count = static_cast<int>(sizeof FORMS / sizeof FORMS[0]);
    return FORMS;
}
