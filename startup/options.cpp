/*
 * Turns the command line into start-up settings and tells the caller whether to run or to exit,
 * and with which result. Defaults are set first, then the arguments are read from left to right,
 * each looked up in one option table and acted on at once. A repeated option with a value
 * therefore keeps its last value, and settings made before an early exit stay made.
 */
#include "startup/options.h"

#include <cstdlib>
#include <cstring>


// Kept apart from the option table: a new option needs a line here, a kind, a table row and a case
// in readOptions. The tabs align the descriptions.
const char* const KORVANE_USAGE_LINES[] = {
    "Usage: korvane [option ...]",
    "      --cdaudio\t\tuse CD audio if available",
    "      --cdnumber no\tspecify CD-ROM drive number",
    "  -f, --font file\tspecify a TTF font file",
    "      --registry file\tspecify a registry file",
    "      --dll file\tspecify a dll file",
    "  -r, --root path\tspecify the root path to the archives",
    "      --fullscreen\tstart in fullscreen mode",
    "      --window\t\tstart in windowed mode",
    "      --force-button-shortcut\tignore useescspc and getenter command",
    "      --enable-wheeldown-advance\tadvance the text on mouse wheel down",
    "      --disable-rescale\tdo not rescale the images in the archives when compiled with -DPDA",
    "      --edit\t\tenable online modification of the volume and variables when 'z' is pressed",
    "      --key-exe file\tspecify a file (*.EXE) that includes a key table",
    "  -h, --help\t\tshow this help and exit",
    "  -v, --version\t\tshow the version number and exit",
};
// Worked out here, where the array's full size is known; from a mere pointer the division would
// not give the count.
const int KORVANE_USAGE_LINE_COUNT =
    static_cast<int>(sizeof KORVANE_USAGE_LINES / sizeof KORVANE_USAGE_LINES[0]);


void printVersionBanner(FILE* out) {
    // The minor number is padded to two digits, so 2 and 5 print as 2.05.
    fprintf(out, "Korvane version %s(%d.%02d)\n", KORVANE_VERSION_DATE, KORVANE_VERSION_MAJOR,
            KORVANE_VERSION_MINOR);
}

void printUsage(FILE* out) {
    for (int i = 0; i < KORVANE_USAGE_LINE_COUNT; ++i) fprintf(out, "%s\n", KORVANE_USAGE_LINES[i]);
}

// Searches backwards for either kind of separator and drops it: /opt/korvane gives /opt. Index 0
// is not examined, so /korvane gives an empty string, just as a bare name does.
std::string executableDirectory(const std::string& executable_path) {
    for (size_t i = executable_path.size(); i-- > 1;) {
        if (executable_path[i] == '/' || executable_path[i] == '\\') return executable_path.substr(0, i);
    }
    return std::string();
}

namespace {

enum class OptionKind {
    Help, Version, CdAudio, CdNumber, Font, Registry, Dll, Root, Fullscreen, Window,
    ForceButtonShortcut, WheelDownAdvance, DisableRescale, Edit, KeyExe,
};

struct OptionRow {
    const char* name;  // the text after the first '-'
    bool takes_value;
    OptionKind kind;
};

// Compared exactly, case and all, in this order.
const OptionRow OPTION_TABLE[] = {
    {"h", false, OptionKind::Help},
    {"-help", false, OptionKind::Help},
    {"v", false, OptionKind::Version},
    {"-version", false, OptionKind::Version},
    {"-cdaudio", false, OptionKind::CdAudio},
    {"-cdnumber", true, OptionKind::CdNumber},
    {"f", true, OptionKind::Font},
    {"-font", true, OptionKind::Font},
    {"-registry", true, OptionKind::Registry},
    {"-dll", true, OptionKind::Dll},
    {"r", true, OptionKind::Root},
    {"-root", true, OptionKind::Root},
    {"-fullscreen", false, OptionKind::Fullscreen},
    {"-window", false, OptionKind::Window},
    {"-force-button-shortcut", false, OptionKind::ForceButtonShortcut},
    {"-enable-wheeldown-advance", false, OptionKind::WheelDownAdvance},
    {"-disable-rescale", false, OptionKind::DisableRescale},
    {"-edit", false, OptionKind::Edit},
    {"-key-exe", true, OptionKind::KeyExe},
};

// The caller has removed one dash, so --font arrives as -font and -f as f. A single-dash -font
// arrives as font and matches no row.
const OptionRow* findOption(const char* after_dash) {
    for (const OptionRow& row : OPTION_TABLE)
        if (strcmp(row.name, after_dash) == 0) return &row;
    return nullptr;
}

}  // namespace

OptionsOutcome readOptions(const std::vector<std::string>& args, StartupSettings& settings,
                           FILE* out, FILE* err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A word that is neither an option nor an option's value shows the usage and ends with
        // success. A lone dash passes this test and is reported as unknown.
        if (arg.empty() || arg[0] != '-') {
            printUsage(out);
            return OptionsOutcome::ExitSuccess;
        }
        const OptionRow* row = findOption(arg.c_str() + 1);
        if (!row) {
            fprintf(out, " unknown option %s\n", arg.c_str());  // a notice, like the rest of start-up's output
            // Only the unknown word itself is skipped: in --foo bar, bar is read next as an
            // argument of its own and brings up the usage.
            continue;
        }
        std::string value;
        if (row->takes_value) {
            if (i + 1 >= args.size()) {
                fprintf(err, " option %s needs a value\n", arg.c_str());
                return OptionsOutcome::ExitFailure;
            }
            // Takes the next word whatever it looks like, so -f --window makes --window the font
            // path. Advancing i keeps the loop from reading the value as an option.
            value = args[++i];
        }
        switch (row->kind) {
            case OptionKind::Help:
                printUsage(out);
                return OptionsOutcome::ExitSuccess;
            case OptionKind::Version:
                fputs(KORVANE_VERSION_TEXT, out);
                return OptionsOutcome::ExitSuccess;
            case OptionKind::CdAudio: settings.cd_audio_enabled = true; break;
            // atoi gives 0 for text without a leading number, which selects drive 0. The range is
            // checked later, when the drive is opened.
            case OptionKind::CdNumber: settings.cd_drive_index = atoi(value.c_str()); break;
            case OptionKind::Font: settings.font_path = value; break;
            case OptionKind::Registry: settings.registry_path = value; break;
            case OptionKind::Dll: settings.dll_emulation_path = value; break;
            case OptionKind::Root: settings.setResourceRoot(value); break;
            // This and the windowed option set separate flags; neither clears the other, so both
            // can be on at once.
            case OptionKind::Fullscreen: settings.start_fullscreen = true; break;
            case OptionKind::Window: settings.keep_windowed = true; break;
            case OptionKind::ForceButtonShortcut: settings.force_button_shortcuts = true; break;
            case OptionKind::WheelDownAdvance: settings.wheel_down_advances = true; break;
            case OptionKind::DisableRescale: settings.rescale_disabled = true; break;
            case OptionKind::Edit: settings.edit_enabled = true; break;
            case OptionKind::KeyExe: settings.key_source_path = value; break;
        }
    }
    return OptionsOutcome::Run;
}

// Everything set here comes before readOptions, so --root can replace the directory taken from the
// executable's path. The two flags are already on at that point, and no option turns them off.
OptionsOutcome applyCommandLine(const std::vector<std::string>& args, StartupSettings& settings,
                                FILE* out, FILE* err) {
    settings.setResourceRoot(executableDirectory(args.empty() ? std::string() : args[0]));
    settings.rescale_disabled = true;
    settings.force_button_shortcuts = true;
    return readOptions(args, settings, out, err);
}
