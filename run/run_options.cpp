/*
 * Turns the argument list into RunOptions in one pass from left to right, and holds the help text.
 * The lambdas value and count take an option's argument by advancing the loop index, and readCount
 * checks the numbers. Parsing ends at the first error or help request, with the fields set so far
 * left as they are. A repeated option overwrites the earlier value, except that --shot-waits adds
 * to its list.
 */
#include "run/run_options.h"

#include <algorithm>
#include <cctype>

// The header's extern declaration gives this constant external linkage; a const pointer defined
// without it would be private to this source. The option list and statuses here are plain text, so
// they have to be changed together with parseRunOptions and the RUN_ constants.
const char* const RUN_USAGE =
    "Usage: korvane-run GAMEDIR [OPTION...]\n"
    "Plays a game headless on the virtual clock: every wait for input is\n"
    "answered from the input file (or the defaults: click through, take the\n"
    "first choice), so a game of hours runs in seconds, the same way each time.\n"
    "\n"
    "Options:\n"
    "  -i, --input FILE        what to do at each wait for input (below)\n"
    "  -o, --output DIR        write the outputs into DIR (created; nothing is\n"
    "                          written anywhere else): transcript.txt, sounds.txt,\n"
    "                          summary.txt, shots/, and the game's own files in game/\n"
    "      --shot-waits N,M... screenshots at these waits for input (from 1)\n"
    "      --shot-every-wait   a screenshot at every wait for input\n"
    "      --shot-pages        a screenshot at every page wait\n"
    "      --shot-frames       a screenshot of every presented frame\n"
    "      --bmp               screenshots as BMP instead of PNG\n"
    "      --random-choices SEED  take a random choice (seeded) instead of the first\n"
    "      --max-waits N       stop after N waits for input (status 0)\n"
    "      --max-virtual-ms T  stop when the virtual time passes T ms (status 0)\n"
    "      --max-steps N       stop after N script steps (status 0)\n"
    "      --fail-at-limit     a --max-... stop is a failure (status 3)\n"
    "      --in-place          run in GAMEDIR itself: the game's save files, global\n"
    "                          variables, read history and logs are read and written\n"
    "                          there (by default a run starts without them)\n"
    "      --window            show a real window (still on the virtual clock)\n"
    "      --key-exe FILE      the executable holding the game's key table\n"
    "  -f, --font FILE         the font to show text with (default: default.ttf)\n"
    "  -h, --help              show this help\n"
    "\n"
    "Input file: one action a line, '#' starts a comment; an action may end\n"
    "with 'x N' to repeat it N times. After the last action the defaults apply.\n"
    "  click | right click | key NAME | wheel up | wheel down\n"
    "  move X,Y      the pointer to X,Y (screen pixels), same wait\n"
    "  choose N      choice N (from 1) of the selection\n"
    "  button N      button N of the button wait\n"
    "  wait T        let T ms pass at this wait, then the next action, same wait\n"
    "  shot          a screenshot of this wait, same wait\n"
    "  keep clicking the defaults to the end\n"
    "  stop          end the run here (status 0)\n"
    "Key names: return space escape up down left right pageup pagedown tab\n"
    "insert lshift rshift lctrl rctrl a-z 0-9 f1-f12.\n"
    "\n"
    "Exit status: 0 the game reached its end (or a stop condition), 1 script or\n"
    "parse error (message and script position on standard error), 2 bad usage\n"
    "or input file, 3 a step or time limit passed, 4 missing resources (each\n"
    "reported with its name and line), 5 an input action that did not fit its\n"
    "wait, 6 the game or the output folder could not be opened.\n";

namespace {

// Accepts digits alone, so a sign, a space or an empty string is refused. The cap of 15 digits
// keeps the value at or below 999999999999999, which int64_t holds without overflow. *value is
// written on success only.
bool readCount(const std::string& s, int64_t lo, int64_t* value) {
    if (s.empty() || s.size() > 15) return false;
    int64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    if (v < lo) return false;
    *value = v;
    return true;
}

}  // namespace

RunCommand parseRunOptions(const std::vector<std::string>& args, RunOptions* o, std::string* error) {
    bool have_game = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like: in '-i -o', the input file becomes '-o'.
        // Advancing i here keeps the main loop from reading the value as an option.
        const auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        // lo is the smallest number allowed. The text is read into a local string, so *out keeps
        // its old value when the check fails.
        const auto count = [&](int64_t lo, int64_t* out) {
            std::string v;
            if (!value(&v)) return false;
            if (!readCount(v, lo, out)) {
                *error = a + " needs a whole number of at least " + std::to_string(lo) + ", not '" + v + "'";
                return false;
            }
            return true;
        };
        // Help wins over whatever follows it and needs no game directory, but an error in an
        // earlier argument is returned first.
        if (a == "-h" || a == "--help") return RunCommand::Help;
        if (a == "-i" || a == "--input") {
            if (!value(&o->input_file)) return RunCommand::Error;
        } else if (a == "-o" || a == "--output") {
            if (!value(&o->output_dir)) return RunCommand::Error;
            // An empty output_dir means that no files are written, so an empty argument cannot be
            // let through as a folder.
            if (o->output_dir.empty()) {
                *error = a + " needs a folder";
                return RunCommand::Error;
            }
        } else if (a == "--shot-waits") {
            std::string list;
            if (!value(&list)) return RunCommand::Error;
            size_t p = 0;
            for (;;) {
                // For '3,10' the first pass finds the comma at 1, reads '3' and sets p to 2; the
                // second finds none, reads '10' and ends. An empty piece, as in '3,' or '3,,4',
                // fails in readCount.
                size_t comma = list.find(',', p);
                int64_t n = 0;
                if (!readCount(list.substr(p, comma == std::string::npos ? std::string::npos : comma - p), 1, &n)) {
                    *error = "--shot-waits needs wait numbers from 1, separated by commas";
                    return RunCommand::Error;
                }
                o->shot_waits.push_back(n);
                if (comma == std::string::npos) break;
                p = comma + 1;
            }
            // Sorted after each use of the option, as a second --shot-waits appends to the first;
            // duplicates stay in.
            std::sort(o->shot_waits.begin(), o->shot_waits.end());
        } else if (a == "--shot-every-wait") {
            o->shot_every_wait = true;
        } else if (a == "--shot-pages") {
            o->shot_pages = true;
        } else if (a == "--shot-frames") {
            o->shot_frames = true;
        } else if (a == "--bmp") {
            o->format = ShotFormat::Bmp;
        } else if (a == "--random-choices") {
            int64_t seed = 0;
            if (!count(0, &seed)) return RunCommand::Error;
            o->random_choices = true;
            // The cast keeps the low 32 bits, so 4294967297 gives the same seed as 1.
            o->seed = static_cast<uint32_t>(seed);
        } else if (a == "--max-waits") {
            // 0 is allowed and stops at the first wait for input; the default of -1 means no limit
            // was given.
            if (!count(0, &o->max_waits)) return RunCommand::Error;
        } else if (a == "--max-virtual-ms") {
            if (!count(0, &o->max_virtual_ms)) return RunCommand::Error;
        } else if (a == "--max-steps") {
            if (!count(1, &o->max_steps)) return RunCommand::Error;
        } else if (a == "--fail-at-limit") {
            o->fail_at_limit = true;
        } else if (a == "--in-place") {
            o->in_place = true;
        } else if (a == "--window") {
            o->window = true;
        } else if (a == "--key-exe") {
            if (!value(&o->key_exe)) return RunCommand::Error;
        } else if (a == "-f" || a == "--font") {
            if (!value(&o->font)) return RunCommand::Error;
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return RunCommand::Error;
        } else if (have_game) {
            *error = "one game directory at a time";
            return RunCommand::Error;
        } else {
            // An argument that begins with '-' never gets here, so a folder named that way has to
            // be given as ./-name.
            o->game = a;
            have_game = true;
        }
    }
    if (!have_game) {
        *error = "no game directory given";
        return RunCommand::Error;
    }
    return RunCommand::Run;
}
