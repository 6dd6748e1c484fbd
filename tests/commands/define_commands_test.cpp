// The definition-section commands: what each records, run through the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "commands/script_parser.h"
#include "tests/support/engine_session.h"
#include "tests/support/game_fixture.h"

using korvane_test::EngineSession;
using korvane_test::GameDir;
using korvane_test::RunResult;
using korvane_test::runKorvane;
using korvane_test::sjis;

namespace {

using Check = std::function<void(const DefineSettings&, const EnvironmentData&)>;

// One run of the engine: the script lines to execute and the checks on the two objects they may
// change. Several commands can share a case, separated by newlines, and then run in that order.
struct SettingCase {
    const char* lines;  // the definition section before "game"
    Check check;
};

// Every case gets its own EngineSession, so no setting leaks from one case into the next. The
// ASSERT only leaves this helper: after a failed run the remaining cases are skipped, but the
// calling test goes on behind the call.
void runCases(const std::vector<SettingCase>& cases, const char* header = "") {
    for (const SettingCase& c : cases) {
        EngineSession run;
        // The header goes in front of *define, because a line such as ;mode320 has to be known
        // before the first command scales a distance.
        run.writeScript(std::string(header) + "*define\n" + c.lines + "\ngame\n*start\nend\n");
        ASSERT_TRUE(run.run()) << c.lines;
        EXPECT_EQ(run.exitStatus(), 0) << c.lines;
        // The checks are lambdas shared by one loop, so a failure inside them would not tell which
        // script it belongs to; the trace adds the lines until the end of this pass.
        SCOPED_TRACE(c.lines);
        c.check(run.engine().defineSettings(), run.engine().environmentData());
    }
}

TEST(DefineCommands, TextAndWindowSettings) {
    runCases({
        {"defaultspeed 50,30,5", [](auto& s, auto&) {
             EXPECT_EQ(s.default_speed[0], 50);
             EXPECT_EQ(s.default_speed[1], 30);
             EXPECT_EQ(s.default_speed[2], 5);
         }},
        {"defaultfont \"ＭＳ 明朝\"", [](auto&, auto& e) { EXPECT_EQ(e.font_name, sjis("ＭＳ 明朝")); }},
        {"clickstr \"。」\",2", [](auto& s, auto&) { EXPECT_EQ(s.clickstr_lines, 2); }},
        {"linepage", [](auto& s, auto&) { EXPECT_EQ(s.page_per_line, 1); }},
        {"linepage2 3", [](auto& s, auto&) {
             EXPECT_EQ(s.page_per_line, 2);
             // This is the field that clickstr fills with its second argument, so linepage2 and
             // clickstr write to the same place.
             EXPECT_EQ(s.clickstr_lines, 3);
         }},
        {"selectcolor #112233,#445566", [](auto& s, auto&) {
             EXPECT_EQ(s.sentence_on_color, (RgbColor{0x11, 0x22, 0x33}));
             EXPECT_EQ(s.sentence_off_color, (RgbColor{0x44, 0x55, 0x66}));
         }},
        // 640 x 480 script: 1 scales to 0 and is raised to 1; 4 to 2, 7 to 4.
        {"shadedistance 1,1", [](auto& s, auto&) {
             EXPECT_EQ(s.shade_distance_x, 1);
             EXPECT_EQ(s.shade_distance_y, 1);
         }},
        {"shadedistance 4,7", [](auto& s, auto&) {
             // Script pixels are scaled by 424 / 640 and cut: 4 gives 2.65 and so 2, 7 gives 4.63
             // and so 4. The underline at 400 in the next case comes out at exactly 265.
             EXPECT_EQ(s.shade_distance_x, 2);
             EXPECT_EQ(s.shade_distance_y, 4);
         }},
        {"underline 400", [](auto& s, auto&) { EXPECT_EQ(s.underline_position, 265); }},
        {"rubyon", [](auto& s, auto&) {
             EXPECT_TRUE(s.ruby_enabled);
             // -1 stands for a size that was not given. A colon after rubyon ends the command, so
             // in the next case the arguments of mov are not taken for ruby sizes.
             EXPECT_EQ(s.ruby_size_x, -1);
             EXPECT_EQ(s.ruby_size_y, -1);
             EXPECT_FALSE(s.ruby_font_name.has_value());
         }},
        {"rubyon : mov %0,1", [](auto& s, auto&) { EXPECT_EQ(s.ruby_size_x, -1); }},
        {"rubyon 10,12,\"ruby.ttf\"", [](auto& s, auto&) {
             EXPECT_EQ(s.ruby_size_x, 10);
             EXPECT_EQ(s.ruby_size_y, 12);
             EXPECT_EQ(s.ruby_font_name.value_or(""), "ruby.ttf");
         }},
        {"rubyon 10,12\nrubyoff", [](auto& s, auto&) {
             EXPECT_FALSE(s.ruby_enabled);
             // rubyoff does more than clear the flag: the font name given by the rubyon before it
             // is dropped too.
             EXPECT_FALSE(s.ruby_font_name.has_value());
         }},
        {"zenkakko\npagetag\nwindowback", [](auto& s, auto&) {
             EXPECT_TRUE(s.zenkakko_mode);
             EXPECT_TRUE(s.page_tag_mode);
             EXPECT_TRUE(s.window_under_sprites);
         }},
        {"windowchip 5\nhumanz 10", [](auto& s, auto&) {
             EXPECT_EQ(s.window_chip_sprite, 5);
             EXPECT_EQ(s.figure_z, 10);
         }},
        {"transmode copy", [](auto& s, auto&) { EXPECT_EQ(s.default_transparency, 3); }},
        {"transmode alpha", [](auto& s, auto&) { EXPECT_EQ(s.default_transparency, 1); }},
        {"transmode righttup", [](auto& s, auto&) { EXPECT_EQ(s.default_transparency, 7); }},
        {"transmode alpha\ntransmode rightup", [](auto& s, auto&) { EXPECT_EQ(s.default_transparency, 1); }},
    });
}

TEST(DefineCommands, ShadowDistanceScalesWithTheScriptResolution) {
    runCases({{"shadedistance 3,1\nunderline 100", [](auto& s, auto&) {
                   EXPECT_EQ(s.shade_distance_x, 3);  // 3 x 424 / 320
                   EXPECT_EQ(s.shade_distance_y, 1);
                   // 100 x 424 / 320 is 132.5, cut to 132. The same argument in a 640 script would
                   // give 66, so the header decides the result.
                   EXPECT_EQ(s.underline_position, 132);
               }}},
             ";mode320\n");
}

TEST(DefineCommands, MenuAndInputSettings) {
    runCases({
        {"rmenu \"セーブ\",save,\"終了\",end,\"何か\",quit", [](auto& s, auto&) {
             ASSERT_EQ(s.rmenu.size(), 3u);
             EXPECT_EQ(s.rmenu[0].label, sjis("セーブ"));
             // The script names the action by word and the entry stores its number, as
             // systemCallNumber gives it: save is 3 and end is 10.
             EXPECT_EQ(s.rmenu[0].system_call, 3);
             EXPECT_EQ(s.rmenu[1].system_call, 10);
             EXPECT_EQ(s.rmenu[2].label, sjis("何か"));
             EXPECT_EQ(s.rmenu[2].system_call, -1);  // kept after the message
             // The 6 bytes are the three two-byte characters of the first label; the other two
             // labels have 4 bytes each, so the width has room for the longest.
             EXPECT_EQ(s.rmenu_width, 4);             // 6 bytes / 2 + 1
         }},
        {"roff", [](auto& s, auto&) { EXPECT_FALSE(s.rmenu_enabled); }},
        {"savename \"S\",\"L\",\"N\"\nsavenumber 20", [](auto& s, auto&) {
             EXPECT_EQ(s.save_menu_text, "S");
             EXPECT_EQ(s.load_menu_text, "L");
             EXPECT_EQ(s.save_slot_text, "N");
             EXPECT_EQ(s.save_slot_count, 20);
         }},
        {"menusetwindow 20,22,1,3,0,5,#102030", [](auto& s, auto&) {
             const MenuWindowSettings& w = s.menu_window;
             EXPECT_EQ(w.font_size_x, 20);
             EXPECT_EQ(w.font_size_y, 22);
             // The third and fourth arguments are gaps that are added to the font size: 20 + 1 =
             // 21 across and 22 + 3 = 25 down.
             EXPECT_EQ(w.pitch_x, 21);
             EXPECT_EQ(w.pitch_y, 25);
             EXPECT_FALSE(w.is_bold);
             EXPECT_TRUE(w.is_shadow);
             EXPECT_EQ(w.window_color, (RgbColor{0x10, 0x20, 0x30}));
         }},
        {"menusetwindow 20,22,1,3,1,0,\"\"", [](auto& s, auto&) {
             // This grey (153) differs from the 204 that a reset puts here, so the command has
             // written the field and not just left it alone.
             EXPECT_EQ(s.menu_window.window_color, (RgbColor{0x99, 0x99, 0x99}));
             EXPECT_FALSE(s.menu_window.is_shadow);
         }},
        {"menuselectcolor #010101,#020202,#030303", [](auto& s, auto&) {
             EXPECT_EQ(s.menu_on_color, (RgbColor{1, 1, 1}));
             EXPECT_EQ(s.menu_off_color, (RgbColor{2, 2, 2}));
             EXPECT_EQ(s.menu_nofile_color, (RgbColor{3, 3, 3}));
         }},
        {"menuselectvoice \"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"\nselectvoice \"a\",\"b\",\"c\"\n"
         "clickvoice \"x\",\"y\"",
         [](auto& s, auto&) {
             // The position in each list is what tells the voices apart, so the order of the
             // arguments has to be kept.
             EXPECT_EQ(s.menu_select_voices, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
             EXPECT_EQ(s.select_voices, (std::vector<std::string>{"a", "b", "c"}));
             EXPECT_EQ(s.click_voices, (std::vector<std::string>{"x", "y"}));
         }},
        {"lookbacksp 3,4\nlookbackcolor #010203\nmaxkaisoupage 5", [](auto& s, auto&) {
             EXPECT_EQ(s.lookback_sprite_up, 3);
             EXPECT_EQ(s.lookback_sprite_down, 4);
             EXPECT_EQ(s.lookback_color, (RgbColor{1, 2, 3}));
             // The stored limit is one more than the argument, 5 becoming 6. Code that reads this
             // field must not add the one again.
             EXPECT_EQ(s.max_kaisou_page, 6);
         }},
        {"versionstr \"Game\",\"(c) us\"", [](auto& s, auto&) { EXPECT_EQ(s.version_text, "Game\n(c) us\n"); }},
        {"usewheel\nuseescspc\nmode_saya", [](auto& s, auto&) {
             EXPECT_TRUE(s.wheel_enabled);
             EXPECT_TRUE(s.esc_space_enabled);
             EXPECT_TRUE(s.mode_saya);
             // mode_saya leaves automode_allowed off; the next two cases show that automode and
             // mode_ext both switch it on.
             EXPECT_FALSE(s.automode_allowed);
         }},
        {"automode", [](auto& s, auto&) { EXPECT_TRUE(s.automode_allowed); }},
        {"mode_ext", [](auto& s, auto&) { EXPECT_TRUE(s.automode_allowed); }},
    });
}

TEST(DefineCommands, UseescspcChangesNothingWhileButtonShortcutsAreForced) {
    EngineSession run;
    run.writeScript("*define\nuseescspc\ngame\n*start\nend\n");
    ASSERT_EQ(run.start(), 0);
    // The flag has to be set between start and loop: the engine must exist by then, but the
    // definition section, and with it useescspc, must not have run yet.
    run.engine().force_button_shortcuts = true;
    run.loop();
    EXPECT_FALSE(run.engine().defineSettings().esc_space_enabled);
}

TEST(DefineCommands, SoundEffectAndLogSettings) {
    runCases({
        {"defmp3vol 70\ndefsevol 60\ndefvoicevol 50", [](auto&, auto& e) {
             // The three volumes go to the environment data and not to DefineSettings, so
             // resetting the settings object by itself does not touch them.
             EXPECT_EQ(e.music_level, 70);
             EXPECT_EQ(e.effect_level, 60);
             EXPECT_EQ(e.voice_level, 50);
         }},
        {"effect 5,10,500\neffect 6,15,300,\"mask.bmp\"\neffect 7,1\neffect 5,2,9", [](auto& s, auto&) {
             // The second effect 5 is appended and does not replace the first, hence four entries.
             // The check on findEffect below depends on that order.
             ASSERT_EQ(s.effect_list.size(), 4u);
             EXPECT_EQ(s.effect_list[0].id, 5);
             EXPECT_EQ(s.effect_list[0].kind, 10);
             EXPECT_EQ(s.effect_list[0].duration, 500);
             EXPECT_EQ(s.effect_list[1].image, "mask.bmp");
             EXPECT_EQ(s.effect_list[2].kind, 1);
             EXPECT_EQ(s.findEffect(5)->kind, 10);  // the first definition wins
         }},
        {"windoweffect 10,200\neffectblank 30\neffectcut", [](auto& s, auto&) {
             // The window effect is held apart from effect_list and takes its kind and duration
             // directly, without an effect number in front.
             EXPECT_EQ(s.window_effect.kind, 10);
             EXPECT_EQ(s.window_effect.duration, 200);
             EXPECT_EQ(s.effect_blank, 30);
             EXPECT_TRUE(s.effect_cut);
         }},
        {"labellog\nfilelog\nglobalon", [](auto& s, auto&) {
             EXPECT_TRUE(s.label_log_enabled);
             EXPECT_TRUE(s.file_log_enabled);
             EXPECT_TRUE(s.globals_enabled);
         }},
        {"kidokumode 0\nkidokuskip", [](auto& s, auto& e) {
             EXPECT_TRUE(s.kidoku_skip);
             // kidokumode 0 runs first in this case, so the flag can only be on at the end if
             // kidokuskip sets it along with kidoku_skip.
             EXPECT_TRUE(e.kidokumode);
         }},
        {"kidokumode 2", [](auto&, auto& e) { EXPECT_FALSE(e.kidokumode); }},
        {"kidokumode 0\nkidokumode 1", [](auto&, auto& e) { EXPECT_TRUE(e.kidokumode); }},
        {"nsadir \"data\"", [](auto& s, auto&) { EXPECT_EQ(s.nsa_directory.value_or(""), "data\\"); }},
        {"ns3\nnsa", [](auto& s, auto&) { EXPECT_EQ(s.nsa_variant, 2); }},
        {"ns2", [](auto& s, auto&) { EXPECT_EQ(s.nsa_variant, 1); }},
    });
}

// A SAR archive holding one entry.
std::string sarArchive(const std::string& name, const std::string& data) {
    // An index entry is the name, a zero byte, a four-byte offset and a four-byte size, high byte
    // first. The offset counts from the start of the data area, so it is 0 for a single entry. The
    // zeros need the explicit length 4, or the string would end at the first of them.
    std::string index = name + '\0' + std::string("\0\0\0\0", 4);
    index += static_cast<char>(data.size() >> 24);
    index += static_cast<char>(data.size() >> 16);
    index += static_cast<char>(data.size() >> 8);
    index += static_cast<char>(data.size());
    // The data starts after the 6-byte head and the index. For A.TXT the index has 5 + 1 + 4 + 4 =
    // 14 bytes, which makes the base 20.
    uint32_t base = static_cast<uint32_t>(6 + index.size());
    // The head holds the number of entries in two bytes, here 1, and then the base in four, again
    // high byte first.
    std::string head = {'\0', '\x01', static_cast<char>(base >> 24), static_cast<char>(base >> 16),
                        static_cast<char>(base >> 8), static_cast<char>(base)};
    return head + index + data;
}

TEST(DefineCommands, DefinitionSectionResetRestoresTheDefaults) {
    EngineSession run;
    run.game.writeFile("arc.sar", sarArchive("A.TXT", "abc"));
    // The log file has the count on its first line and then each name in quotes, with every byte
    // XORed with 0x5D: 'A' (0x41) is written as 0x1C. filelog has to undo this for the name to be
    // found below.
    run.game.writeFile("NScrflog.dat", "1\n\"" + std::string(1, 'A' ^ 0x5D) + "\"");
    run.writeScript(
        "*define\nwindowchip 5\neffect 5,10\nroff\ndefaultspeed 1,2,3\narc \"arc.sar\"\nfilelog\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    // These two checks prove that the script did change the state. Without them the checks after
    // the reset would also pass if no command had run.
    ASSERT_EQ(run.engine().defineSettings().window_chip_sprite, 5);
    ASSERT_TRUE(run.engine().fileLog().contains("a"));
    run.engine().defineresetCommand();
    // The SAR reader opened by arc is gone, and the engine is back at the kind of reader it starts
    // with.
    EXPECT_STREQ(run.engine().archiveReader()->getReaderKind(), "direct");
    EXPECT_FALSE(run.engine().fileLog().contains("a"));  // back when filelog runs again
    const DefineSettings& s = run.engine().defineSettings();
    EXPECT_EQ(s.window_chip_sprite, -1);
    EXPECT_TRUE(s.effect_list.empty());
    EXPECT_TRUE(s.rmenu_enabled);
    EXPECT_EQ(s.default_speed[0], 40);
    // The underline default depends on the height handed to the reset and is one less than it: 318
    // gives 317.
    EXPECT_EQ(s.underline_position, 317);
}

TEST(DefineCommands, ArcOpensSarArchivesUntilAnNsaReaderTakesOver) {
    EngineSession run;
    run.game.writeFile("arc.sar", sarArchive("A.TXT", "abc"));
    run.game.writeFile("two.sar", sarArchive("B.TXT", "de"));
    run.writeScript("*define\narc \"arc.sar|ignored\"\narc \"two.sar\"\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    ArchiveReader* reader = run.engine().archiveReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->getReaderKind(), "sar");
    // Both archives are served by one reader, so the second arc adds its entry to the first. The
    // text after the bar in the first argument plays no part in finding the file.
    EXPECT_EQ(reader->getEntryCount(), 2);
    // The entry is stored as B.TXT and still found in lower case; its data "de" is 2 bytes long.
    EXPECT_EQ(reader->getResourceLength("b.txt"), 2u);
}

TEST(DefineCommands, ArcAfterNsaChangesNothing) {
    EngineSession run;
    run.game.writeFile("two.sar", sarArchive("B.TXT", "de"));
    run.writeScript("*define\nnsa\narc \"two.sar\"\ngame\n*start\nend\n");
    ASSERT_TRUE(run.run());
    // This test writes no arc.nsa, yet the reader is the NSA one: nsa takes over even when its
    // archive cannot be opened, and from then on arc adds nothing. The length 0 below shows that
    // B.TXT is not reachable.
    EXPECT_STREQ(run.engine().archiveReader()->getReaderKind(), "nsa");
    EXPECT_EQ(run.engine().archiveReader()->getResourceLength("b.txt"), 0u);
}

TEST(DefineCommands, StartsWithThePlainReader) {
    EngineSession run;
    run.game.writeFile("loose.txt", "12345");
    run.writeScript("*define\ngame\n*start\nend\n");
    // Only start is called, so no command has run and the reader seen here is the one the engine
    // sets up by itself.
    ASSERT_EQ(run.start(), 0);
    EXPECT_STREQ(run.engine().archiveReader()->getReaderKind(), "direct");
    EXPECT_EQ(run.engine().archiveReader()->getResourceLength("LOOSE.TXT"), 5u);
}

TEST(DefineCommands, MessagesOfArchivesAndPluginsThatCannotBeUsed) {
    const struct {
        const char* line;
        const char* err;
    } cases[] = {
        {"arc \"missing.sar|x\"", " *** failed to open archive missing.sar, ignored.  ***\n"},
        {"nsa", "can't open file arc.nsa\n *** failed to open Nsa archive, ignored.  ***\n"},  // the reader's line first
        {"soundpressplgin \"other.dll|nbz\"", " *** plugin other.dll|nbz is not available, ignored. ***\n"},
        {"spi \"NBZPLGIN.DLL|nbz\"", ""},
    };
    for (const auto& c : cases) {
        GameDir game;
        game.writeScript(std::string("*define\n") + c.line + "\ngame\n*start\nend\n");
        RunResult r = runKorvane(game.playArgs());
        // A missing archive or plugin is only a warning: the script runs on to its end. The
        // message for arc names the file without the part after the bar, while the one for a
        // plugin quotes the whole argument.
        EXPECT_EQ(r.exit_status, 0) << c.line;
        EXPECT_EQ(r.err, c.err) << c.line;
    }
}

TEST(DefineCommands, UnknownSystemCallIsReportedOnStandardOutput) {
    GameDir game;
    game.writeScript("*define\nrmenu \"a\",skip,\"b\",quit\ngame\n*start\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0);
    // The text is searched for, not compared whole, so other output does not disturb the check.
    // skip is a known word and draws no message.
    EXPECT_NE(r.out.find("Unsupported system call quit\n"), std::string::npos) << r.out;
}

TEST(DefineCommands, RefusedOutsideTheDefinitionSection) {
    // The messages are matched to the byte, odd punctuation included. Some commands report another
    // name than their own: spi answers as soundpressplgin, linepage2 as linepage and automode as
    // mode_ext.
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"nsadir", "nsadir: not in the define section"},
        {"soundpressplgin", "soundpressplgin: not in the define section"},
        {"spi", "soundpressplgin: not in the define section"},
        {"defaultspeed", "defaultspeed: not in the define section"},
        {"defaultfont", "defaultfont: not in the define section"},
        {"linepage", "linepage: not in the define section"},
        {"linepage2", "linepage: not in the define section"},
        {"shadedistance", "shadedistance: not in the define section"},
        {"underline", "underline: not in the define section"},
        {"zenkakko", "zenkakko]; not in the define section"},
        {"pagetag", "pagetag: not in the define section"},
        {"windowback", "windowback]; not in the define section"},
        {"windowchip", "windowchip]; not in the define section"},
        {"transmode", "transmode: not in the define section"},
        {"roff", "roff: not in the define section"},
        {"menuselectvoice", "menuselectvoice: not in the define section"},
        {"selectvoice", "selectvoice: not in the define section"},
        {"clickvoice", "clickvoice: not in the define section"},
        {"lookbacksp", "lookbacksp: not in the define section"},
        {"maxkaisoupage", "maxkaisoupage: not in the define section"},
        {"usewheel", "usewheel: not in the define section"},
        {"useescspc", "useescspc: not in the define section"},
        {"automode", "mode_ext: not in the define section"},
        {"mode_ext", "mode_ext: not in the define section"},
        {"mode_saya", "mode_saya: not in the define section"},
        {"effect", "effect: not in the define section"},
        {"effectblank", "effectblank: not in the define section"},
        {"effectcut", "effectcut: not in the define section."},
        {"labellog", "labellog: not in the define section"},
        {"filelog", "filelog: not in the define section"},
        {"globalon", "globalon: not in the define section"},
    };
    for (const auto& c : cases) {
        GameDir game;
        // The commands are written without arguments, so the section has to be checked before any
        // argument is read; otherwise a different error would come first.
        game.writeScript(std::string("*define\ngame\n*start\n") + c.command + "\nend\n");
        RunResult r = runKorvane(game.playArgs());
        EXPECT_EQ(r.exit_status, 255) << c.command;
        // The position is the label and the line below it, hence start:1. A message that already
        // contains a closing bracket gets no second one at its end, so the expected tail depends
        // on strchr.
        EXPECT_EQ(r.err, std::string(" *** Parse error at start:1 [") + c.message +
                             (std::strchr(c.message, ']') ? " ***\n" : "] ***\n"))
            << c.command;
    }
}

TEST(DefineCommands, AllowedInTheGameSection) {
    GameDir game;
    // None of these commands is in the table of refused ones above. They share one script, so a
    // single refusal ends the run with 255, and r.err then names the command.
    game.writeScript(
        "*define\ngame\n*start\nclickstr \"。\",1\nselectcolor #000000,#ffffff\nrubyon\nrubyoff\nhumanz 3\n"
        "rmenu \"a\",skip\nsavename \"a\",\"b\",\"c\"\nsavenumber 3\nmenusetwindow 1,1,1,1,1,1,#000000\n"
        "menuselectcolor #000000,#000000,#000000\nlookbackcolor #000000\nversionstr \"a\",\"b\"\n"
        "defmp3vol 1\ndefsevol 1\ndefvoicevol 1\nwindoweffect 1\nkidokuskip\nkidokumode 1\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(DefineCommands, EffectNumberOutsideTwoTo255IsAParseError) {
    // The two values lie directly outside the range on either side; 2 and 255 are the outermost
    // numbers a script may define.
    for (const char* n : {"1", "256"}) {
        GameDir game;
        game.writeScript(std::string("*define\neffect ") + n + ",10\ngame\n*start\nend\n");
        RunResult r = runKorvane(game.playArgs());
        EXPECT_EQ(r.exit_status, 255);
        EXPECT_EQ(r.err, " *** Parse error at define:1 [Effect No. is out of range] ***\n") << n;
    }
}

TEST(DefineCommands, BadColourIsAParseError) {
    GameDir game;
    game.writeScript("*define\nlookbackcolor \"FFFF00\"\ngame\n*start\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 255);
    EXPECT_EQ(r.err, " *** Parse error at define:1 [readColor: no preceeding #.] ***\n");
}

// readEffectArgs on its own, over a script that holds only the arguments.
class EffectArgs : public ::testing::Test {
protected:
    // The using line makes settings public here, so that a test can define effects without running
    // an effect command.
    struct Parser : ScriptParser {
        using ScriptParser::settings;
    };
    // Loads the arguments as a whole script and reads them from its beginning; the newline ends
    // the list. The result is a reference, not a copy, so a test should finish with one entry
    // before it calls read again.
    const EffectEntry& read(const std::string& args) {
        text = args + "\n";
        parser.scriptSource().loadScriptFromParts(
            {{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
        parser.scriptSource().setPosition(0);
        return parser.readEffectArgs();
    }
    Parser parser;
    // A member and not a local of read, so that the bytes whose address is handed to the script
    // source outlive the call.
    std::string text;
};

TEST_F(EffectArgs, KindWithDurationAndImageIsTheEntryRead) {
    // An effect numbered 10 with kind 5 is defined as a decoy. Once a duration follows, the first
    // argument is a kind, so the result must be 10 and not the 5 found under that number.
    parser.settings.effect_list.push_back({10, 5, 5, ""});
    const EffectEntry& e = read("10,500,\"mask.bmp\"");
    EXPECT_EQ(e.kind, 10);
    EXPECT_EQ(e.duration, 500);
    EXPECT_EQ(e.image, "mask.bmp");
    const EffectEntry& f = read("12,300");
    EXPECT_EQ(f.kind, 12);
    // The read before this one had an image; it must not show up in an entry whose arguments name
    // none.
    EXPECT_EQ(f.image, "");
}

TEST_F(EffectArgs, KindAloneNamesAUserEffect) {
    parser.settings.effect_list.push_back({7, 10, 800, "m.bmp"});
    const EffectEntry& e = read("7");
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.kind, 10);
    EXPECT_EQ(e.duration, 800);
    // 1 and 0 work without a definition, as only 7 is in the list.
    EXPECT_EQ(read("1").kind, 1);
    EXPECT_EQ(read("0").kind, 0);
}

TEST_F(EffectArgs, KindOutOfRangeIsSwitchedToZero) {
    // The capture must begin before read, which writes the message; fetching the text ends it.
    // Unlike an undefined number within the range, 300 lets the process go on with kind 0.
    testing::internal::CaptureStderr();
    const EffectEntry& e = read("300");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Effect 300 is out of range and is switched to 0.\n");
    EXPECT_EQ(e.kind, 0);
}

TEST_F(EffectArgs, UndefinedUserEffectEndsTheProcess) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. 9
    // is within the range but was never defined.
    EXPECT_EXIT(read("9"), testing::ExitedWithCode(255), "Effect No. 9 is not found.\n");
}

}  // namespace
