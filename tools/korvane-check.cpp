// korvane-check: checks a game without playing it. The script is loaded by
// the engine's loader and walked with the tokenizer's rules (nothing runs);
// labels, commands, argument counts, resources and Shift_JIS text are
// reported with their file and line.
#include <cstdio>
#include <cstring>
#include <string>

#include "check/game_check.h"

namespace {

// Printed on stdout when help is asked for and on stderr after a usage error. The exit statuses
// listed here must stay in step with what main returns.
const char* const USAGE =
    "Usage: korvane-check [OPTION...] GAMEDIR\n"
    "Check a game without playing it: labels that jumps name but that do not\n"
    "exist, labels defined twice, labels never named by a jump (a note),\n"
    "unknown commands, wrong argument counts of fixed-form commands, pictures,\n"
    "sounds, music and masks named by literal texts that no reader finds, the\n"
    "font file, and text lines that break the Shift_JIS rules.\n"
    "\n"
    "Options:\n"
    "  --key-exe FILE   executable holding the key table (nscript.___, *.___ archives)\n"
    "  -f, --font FILE  the font file the game is played with (default: default.ttf)\n"
    "  -h, --help       show this help\n"
    "\n"
    "Exit status: 0 nothing wrong, 1 faults found or the game cannot be read,\n"
    "2 bad usage.\n";

}  // namespace

// Arguments are handled left to right and the first help request or error ends the run: "-h --bad"
// prints help, while "--bad -h" is a usage error.
int main(int argc, char** argv) {
    CheckOptions options;
    bool have_game = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(USAGE, stdout);
            return CHECK_CLEAN;
        }
        // The next argument is taken as the value even if it starts with a dash, so "--font -h"
        // names a font file "-h". A repeated option keeps its last value.
        if (a == "--key-exe" || a == "-f" || a == "--font") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvane-check: %s needs a file\n%s", a.c_str(), USAGE);
                return CHECK_USAGE;
            }
            (a == "--key-exe" ? options.key_exe : options.font) = argv[++i];
            continue;
        }
        // A lone "-" is refused here too, but an empty argument passes on as the game directory.
        if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "korvane-check: unknown option %s\n%s", a.c_str(), USAGE);
            return CHECK_USAGE;
        }
        // The flag, not an empty options.game, records that a directory was given, so an empty
        // argument counts as one.
        if (have_game) {
            std::fprintf(stderr, "korvane-check: one game directory at a time\n%s", USAGE);
            return CHECK_USAGE;
        }
        options.game = a;
        have_game = true;
    }
    if (!have_game) {
        std::fputs(USAGE, stderr);
        return CHECK_USAGE;
    }
    // The result becomes the process's exit status.
    return checkGame(options, stdout, stderr);
}
