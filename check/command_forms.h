// The argument forms of the commands whose argument list is fixed: the checker
// counts their arguments and knows which of them name labels and resources.
//
// A form is a string of argument kinds, one letter per argument; the
// arguments after a '[' may be left out (all or the trailing ones). Commands
// whose lists are open-ended or keyword-driven (select and its relatives,
// tablegoto, if, for, movl, getparam, rmenu, strsp, ...) have no form here;
// the checker reads those on their own or not at all.
#pragma once

#include <string_view>

namespace arg_kind {
constexpr char NUMBER = 'n';
constexpr char STRING = 's';
constexpr char LABEL = 'l';
constexpr char PICTURE = 'p';     // an image tag
constexpr char SOUND = 'w';       // played as WAV or Ogg
constexpr char MUSIC = 'm';       // the mp3 family: an empty name stops the music
constexpr char NUM_VAR = 'v';     // a numeric variable to store into
constexpr char STR_VAR = 'S';     // a string variable to store into
constexpr char TARGET = 't';      // any variable
constexpr char VALUE = 'x';       // a number or a text, as the target takes
constexpr char BACKGROUND = 'b';  // white, black, a #RRGGBB colour or an image tag
constexpr char FIGURE = 'f';      // one of the bare words l, c, r (a for cl)
constexpr char WORD = 'k';        // a bare keyword (transmode, systemcall)
constexpr char WINDOW = 'W';      // a #RRGGBB colour or an image tag
constexpr char MASK = 'M';        // effect image: a mask picture for kinds 15 and 18,
                                  // whose kind is the argument two places before
constexpr char OPTIONAL = '[';
}  // namespace arg_kind

struct CommandForm {
    const char* name;
    const char* args;
};

// The form of a command name (lower case), or null when its form is not fixed.
const CommandForm* findCommandForm(std::string_view name);

struct ArgCount {
    int min;
    int max;
};
ArgCount formArgCount(const char* args);
// The kind of argument i (from 0) of a form; 0 past its end.
char formArgKind(const char* args, int i);

// Every form, for the tests and the documentation.
const CommandForm* commandForms(int* count);
