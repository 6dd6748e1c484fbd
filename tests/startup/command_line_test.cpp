/*
 * Checks how command line options become startup settings, messages and an exit status. Some tests
 * run the whole program through runKorvane and look at its output and status, banner included. The
 * others call applyCommandLine in this process through parse, which catches both output streams in
 * memory and returns them with the outcome and the settings. The two differ in their arguments:
 * parse needs the program path first, since the default resource root is derived from it, while
 * runKorvane is given the options alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "startup/options.h"
#include "tests/support/game_fixture.h"

using korvane_test::runKorvane;

namespace {

// Printed by the program itself, not by applyCommandLine, so only the runKorvane tests expect it.
const char* const BANNER = "Korvane version 20100510(2.94)\n";

// Compared byte for byte after the banner, tabs included, so a change to the program's help text
// has to be repeated here.
const char* const USAGE =
    "Usage: korvane [option ...]\n"
    "      --cdaudio\t\tuse CD audio if available\n"
    "      --cdnumber no\tspecify CD-ROM drive number\n"
    "  -f, --font file\tspecify a TTF font file\n"
    "      --registry file\tspecify a registry file\n"
    "      --dll file\tspecify a dll file\n"
    "  -r, --root path\tspecify the root path to the archives\n"
    "      --fullscreen\tstart in fullscreen mode\n"
    "      --window\t\tstart in windowed mode\n"
    "      --force-button-shortcut\tignore useescspc and getenter command\n"
    "      --enable-wheeldown-advance\tadvance the text on mouse wheel down\n"
    "      --disable-rescale\tdo not rescale the images in the archives when compiled with -DPDA\n"
    "      --edit\t\tenable online modification of the volume and variables when 'z' is pressed\n"
    "      --key-exe file\tspecify a file (*.EXE) that includes a key table\n"
    "  -h, --help\t\tshow this help and exit\n"
    "  -v, --version\t\tshow the version number and exit\n";

// Runs readOptions with output captured in memory.
struct Parsed {
    OptionsOutcome outcome;
    StartupSettings settings;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<std::string> args) {
    Parsed p;
    char* out_buf = nullptr;
    char* err_buf = nullptr;
    size_t out_len = 0, err_len = 0;
    FILE* out = open_memstream(&out_buf, &out_len);
    FILE* err = open_memstream(&err_buf, &err_len);
    p.outcome = applyCommandLine(args, p.settings, out, err);
    // The streams must be closed before the buffers are read: open_memstream sets the pointer and
    // length only on a flush or close. The buffers come from malloc and belong to the caller,
    // hence the free calls once they are copied.
    fclose(out);
    fclose(err);
    p.out.assign(out_buf, out_len);
    p.err.assign(err_buf, err_len);
    free(out_buf);
    free(err_buf);
    return p;
}

}  // namespace

TEST(CommandLine, UsageTextIsExactAndExitsZero) {
    for (const char* flag : {"-h", "--help"}) {
        auto r = runKorvane({flag});
        EXPECT_EQ(r.exit_status, 0) << flag;
        EXPECT_EQ(r.out, std::string(BANNER) + USAGE) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
}

TEST(CommandLine, BareWordPrintsUsageEvenAfterValidOptions) {
    // The valid option before the bare word does not save the run: usage is printed, yet the exit
    // status is 0, as for a plain request for help.
    auto r = runKorvane({"--cdaudio", "game"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, std::string(BANNER) + USAGE);
}

TEST(CommandLine, VersionPrintsTwoLinesAndExitsZero) {
    for (const char* flag : {"-v", "--version"}) {
        auto r = runKorvane({flag});
        EXPECT_EQ(r.exit_status, 0) << flag;
        EXPECT_EQ(r.out, std::string(BANNER) + KORVANE_VERSION_TEXT) << flag;
    }
    std::string text = KORVANE_VERSION_TEXT;
    // The two lines are counted without the banner, which is a third line in the real output.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(CommandLine, UnknownOptionsAreReportedAndSkipped) {
    // Names must match exactly: -help has one dash too few, --Font differs in case, and a lone
    // dash is no option either. --fullscreen stands between them to show that parsing goes on
    // after an unknown option.
    auto p = parse({"/games/k/korvane", "-x", "-help", "--Font", "--fullscreen", "-"});
    EXPECT_EQ(p.outcome, OptionsOutcome::Run);
    EXPECT_EQ(p.out, " unknown option -x\n unknown option -help\n unknown option --Font\n"
                     " unknown option -\n");
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(p.settings.start_fullscreen);
}

TEST(CommandLine, MissingValueEndsWithFailure) {
    for (const char* flag : {"-f", "--font", "-r", "--root", "--registry", "--dll", "--cdnumber",
                             "--key-exe"}) {
        // The flag is the last argument, so no value is left to take. The message must name the
        // flag in the spelling the user typed, short or long.
        auto p = parse({"korvane", flag});
        EXPECT_EQ(p.outcome, OptionsOutcome::ExitFailure) << flag;
        EXPECT_NE(p.err.find(flag), std::string::npos) << flag;
    }
    auto r = runKorvane({"--font"});
    // An exit status keeps only eight bits, so 255 is also what -1 looks like to the parent
    // process.
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_NE(r.err.find("--font"), std::string::npos);
}

TEST(CommandLine, DefaultsWithoutOptions) {
    auto p = parse({"/games/k/korvane"});
    EXPECT_EQ(p.outcome, OptionsOutcome::Run);
    // The directory of the program path with a backslash added, whatever separator the path itself
    // used.
    EXPECT_EQ(p.settings.resource_root, "/games/k\\");
    // This and the next setting are already on without --disable-rescale and
    // --force-button-shortcut.
    EXPECT_TRUE(p.settings.rescale_disabled);
    EXPECT_TRUE(p.settings.force_button_shortcuts);
    EXPECT_FALSE(p.settings.cd_audio_enabled);
    EXPECT_FALSE(p.settings.font_path.has_value());
    EXPECT_FALSE(p.settings.key_source_path.has_value());
    EXPECT_EQ(p.settings.registry_path, "registry.txt");
    EXPECT_EQ(p.settings.dll_emulation_path, "dll.txt");
    EXPECT_EQ(p.settings.cd_drive_index, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
}

TEST(CommandLine, ExecutableDirectoryCut) {
    struct Case {
        const char* path;
        const char* root;
    } cases[] = {
        {"korvane", "\\"},
        {"/korvane", "\\"},  // the separator at index 0 is not looked at
        {"\\Storage Card\\game\\korvane.exe", "\\Storage Card\\game\\"},
        {"a/b\\c", "a/b\\"},
        {"", "\\"},
    };
    for (const Case& c : cases) {
        StartupSettings s;
        s.setResourceRoot(executableDirectory(c.path));
        EXPECT_EQ(s.resource_root, c.root) << c.path;
    }
}

TEST(CommandLine, EveryOptionSetsItsSetting) {
    // --fullscreen and --window do not cancel each other: each sets its own flag, and both are
    // expected to be on below. The --root value replaces the root derived from /x/korvane.
    auto p = parse({"/x/korvane", "--cdaudio", "--cdnumber", "3", "-f", "a.ttf", "--registry", "r.txt",
                    "--dll", "d.txt", "-r", "/games/one", "--fullscreen", "--window",
                    "--force-button-shortcut", "--enable-wheeldown-advance", "--disable-rescale",
                    "--edit", "--key-exe", "game.exe"});
    ASSERT_EQ(p.outcome, OptionsOutcome::Run);
    const StartupSettings& s = p.settings;
    EXPECT_TRUE(s.cd_audio_enabled);
    EXPECT_EQ(s.cd_drive_index, 3);
    EXPECT_EQ(s.font_path.value_or(""), "a.ttf");
    EXPECT_EQ(s.registry_path, "r.txt");
    EXPECT_EQ(s.dll_emulation_path, "d.txt");
    EXPECT_EQ(s.resource_root, "/games/one\\");
    EXPECT_TRUE(s.start_fullscreen);
    EXPECT_TRUE(s.keep_windowed);
    EXPECT_TRUE(s.force_button_shortcuts);
    EXPECT_TRUE(s.wheel_down_advances);
    EXPECT_TRUE(s.rescale_disabled);
    EXPECT_TRUE(s.edit_enabled);
    EXPECT_EQ(s.key_source_path.value_or(""), "game.exe");
    EXPECT_EQ(p.err, "");
}

TEST(CommandLine, LaterOptionsReplaceEarlierOnes) {
    auto p = parse({"k", "--font", "one.ttf", "-f", "two.ttf", "--root", "a\\", "-r", "b",
                    "--cdnumber", "x7"});
    // The short and long spellings write the same setting, so the last one wins whichever form it
    // has.
    EXPECT_EQ(p.settings.font_path.value_or(""), "two.ttf");
    EXPECT_EQ(p.settings.resource_root, "b\\");
    EXPECT_EQ(p.settings.cd_drive_index, 0);  // read as a decimal integer, no check
    auto q = parse({"k", "--root", "dir\\"});
    EXPECT_EQ(q.settings.resource_root, "dir\\\\");
}

TEST(CommandLine, BannerComesFirstInEveryRun) {
    // The unknown option is reported before -v is reached, and it does not change the exit status.
    auto r = runKorvane({"-x", "-v"});
    EXPECT_EQ(r.exit_status, 0);
    // Everything on standard output, in the order it happened.
    EXPECT_EQ(r.out.rfind(std::string(BANNER) + " unknown option -x\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}
