// The script checks on scripts with faults put in: each report is compared
// line for line with the faults.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check/script_check.h"
#include "script/script_source.h"
#include "tests/support/game_fixture.h"

namespace {

// Resources that exist, by name exactly as written.
class FixedLookup : public ResourceLookup {
public:
    // The set is taken by value and moved in, so a caller can hand over a temporary or give up its
    // own set without a copy.
    explicit FixedLookup(std::set<std::string> names) : existing(std::move(names)) {}
    // An empty answer means the resource is there, and other text becomes the tail of the finding.
    // The question is noted before it is answered, so successful lookups show up in asked too,
    // repeats included. The kind goes into the note but does not affect the answer. Since the
    // match is on exact bytes, a test has to list bg\title.png with the same case and slash that
    // the check asks for.
    std::string problem(const std::string& name, ResourceKind kind) override {
        asked.push_back(std::string(resourceKindName(kind)) + " " + name);
        return existing.count(name) ? std::string() : "is not found";
    }
    std::set<std::string> existing;
    // One entry per call, the kind's name, a space and the resource name, in the order asked.
    std::vector<std::string> asked;
};

// "LINE: error: message" (1-based lines), for a script given in UTF-8.
std::vector<std::string> check(const std::string& utf8, std::set<std::string> resources = {},
                               std::vector<std::string>* asked = nullptr) {
    // The bytes stay in a named string because the source is given a bare pointer to them.
    const std::string text = korvane_test::sjis(utf8);
    ScriptSource source;
    source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
    ScriptCheck check(source);
    // The walk runs without a lookup. Existence is judged in finish, so the findings and the asked
    // list are read after both calls.
    check.walk();
    FixedLookup lookup(std::move(resources));
    check.finish(lookup);
    if (asked) *asked = lookup.asked;
    std::vector<std::string> out;
    for (const Finding& f : check.report().findings()) {
        // Findings count lines from 0 and use a negative line when they belong to no line. A
        // stored 3 is printed as 4, and a negative one as a dash.
        std::string line = (f.line < 0 ? std::string("-") : std::to_string(f.line + 1)) + ": " +
                           (f.severity == Severity::Error ? "error: " : "note: ") + f.message;
        if (f.related_line >= 0) line += " (" + f.related_text + " " + std::to_string(f.related_line + 1) + ")";
        out.push_back(line);
    }
    return out;
}

using Lines = std::vector<std::string>;

// The lookup knows just the five names listed, so a wrong question would show up as a finding. The
// alias pic must lose its ":a;" prefix before it is looked up, v12 must turn into wav\12.wav, and
// the text sprite, the empty mp3 name and play "*3" must not be taken for files. The select runs
// over two lines without upsetting the count of its arguments.
TEST(ScriptCheck, ACleanScriptHasNoFindings) {
    EXPECT_EQ(check("*define\n"
                    "numalias top,3\n"
                    "stralias pic,\":a;bg\\title.png\"\n"
                    "effect 2,10,500\n"
                    "effect 3,15,800,\"mask.bmp\"\n"
                    "game\n"
                    "*start\n"
                    "bg pic,2\n"
                    "lsp top,\":s/20,20,0;#ffffff文字\",10,10\n"
                    "if %0 == 1 goto *start:gosub *sub\n"
                    "select \"はい\",*yes,\n"
                    "       \"いいえ\",*no\n"
                    "*yes\n"
                    "wave \"se.wav\":dwave 1,\"voice\\01.ogg\"\n"
                    "v12\n"
                    "*no\n"
                    "mp3 \"\"\n"
                    "play \"*3\"\n"
                    "こんにちは@\n"
                    "end\n"
                    "*sub\n"
                    "return\n",
                    {"bg\\title.png", "mask.bmp", "se.wav", "voice\\01.ogg", "wav\\12.wav"}),
              Lines{});
}

TEST(ScriptCheck, JumpsToLabelsThatDoNotExist) {
    EXPECT_EQ(check("*define\n"
                    "game\n"
                    "*start\n"
                    "goto *nowhere\n"
                    "gosub *Sub\n"
                    "if %0 > 1 goto *gone : tablegoto %1, *start, *lost\n"
                    "select \"a\", *sub,\n"
                    "  \"b\", *missing\n"
                    "trap *trapped\n"
                    "csel \"a\",*sub\n"
                    "goto label\n"
                    "*SUB\n"
                    "return\n"),
              (Lines{"4: error: goto: label *nowhere does not exist",
                     "6: error: goto: label *gone does not exist",
                     "6: error: tablegoto: label *lost does not exist",
                     "8: error: select: label *missing does not exist",
                     "9: error: trap: label *trapped does not exist",
                     "10: error: csel: label *customsel does not exist",
                     "11: error: unknown string alias label (the engine stops there)"}));
}

TEST(ScriptCheck, DuplicateLabelsGiveBothLinesAndUnnamedLabelsANote) {
    EXPECT_EQ(check("*define\n"
                    "game\n"
                    "*start\n"
                    "goto *a\n"
                    "*a\n"
                    "*b\n"
                    "end\n"
                    "*A\n"),
              (Lines{"6: note: label *b is never named by a jump",
                     "8: error: label *a is defined again; jumps go to the first one (first defined at 5)"}));
}

TEST(ScriptCheck, UnknownCommandsButNotUserCommandsOrShortForms) {
    EXPECT_EQ(check("*define\n"
                    "defsub print\n"
                    "defsub myfade\n"
                    "luasub luafn\n"
                    "game\n"
                    "*start\n"
                    "myfade 1,2,3\n"
                    "print\n"          // the user command: no argument count
                    "_print\n"         // the built-in one: its effect argument is missing
                    "luafn 1\n"
                    "bogus 1,2\n"
                    "dv3:v7\n"
                    "_frob\n"
                    "end\n"
                    "*print\n"
                    "return\n"
                    "*myfade\n"
                    "return\n",
                    {"voice\\3.wav"}),
              (Lines{"9: error: _print takes 1 to 3 arguments, 0 given",
                     "11: error: unknown command [bogus]",
                     "12: error: v7: sound \"wav\\7.wav\" is not found",
                     "13: error: unknown command [_frob]"}));
}

TEST(ScriptCheck, FixedFormsCountTheirArguments) {
    EXPECT_EQ(check("*define\n"
                    "game\n"
                    "*start\n"
                    "lsp 1,\"a.bmp\",10\n"
                    "lsp 1,\"a.bmp\",10,20,255,3\n"
                    "wait\n"
                    "click 5\n"
                    "mov %0\n"
                    "mov 1,2\n"
                    "rnd $1,3\n"
                    "setwindow 8,16,20,23,26,26,0,2,20,1,1,\"#999999\",0,0\n"
                    "setwindow 8,16,20,23,26,26,0,2,20,1,1,\"#999999\",0,0,639\n"
                    "btnwait %0\n"
                    "select \"a\"\n"
                    "end\n",
                    {"a.bmp"}),
              (Lines{"4: error: lsp takes 4 to 5 arguments, 3 given",
                     "5: error: lsp takes 4 to 5 arguments, 6 given",
                     "6: error: wait takes 1 argument, 0 given",
                     "7: error: click takes no arguments, 1 given",
                     "8: error: mov takes 2 arguments, 1 given",
                     "9: error: mov argument 1: a variable is expected",
                     "10: error: rnd argument 1: a numeric variable is expected",
                     "12: error: setwindow takes 14 or 16 arguments, 15 given",
                     "14: error: select takes pairs of a text and a label, 1 given"}));
}

// One argument can lead to two lookups: ":m mask.bmp;chara.bmp" gives the picture first and then
// the mask, whose leading space is kept in the name. The same missing file would be described
// differently by command, as bgm asks for music and loopbgm for sound. The alias title is resolved
// before the lookup.
TEST(ScriptCheck, ResourcesNamedByLiteralsAreLookedUpByKind) {
    std::vector<std::string> asked;
    EXPECT_EQ(check("*define\n"
                    "stralias title,\"title.jpg\"\n"
                    "effect 5,18,300,\":c;wipe.bmp\"\n"
                    "effect 6,10,300,\"unused.bmp\"\n"
                    "game\n"
                    "*start\n"
                    "bg white,1:bg \"#102030\",1:bg title,1\n"
                    "ld c,\":m mask.bmp;chara.bmp\",1\n"
                    "bg \"room.bmp\",15,500,\"grad.bmp\"\n"
                    "lsp 2,\">100,20,#ff0000#00ff00\",0,0\n"
                    "lsp 3,$5,0,0\n"
                    "btndef clear:btndef \"buttons.png\"\n"
                    "bgm \"bgm\\01.ogg\":loopbgm \"intro.wav\",\"loop.wav\"\n"
                    "setwindow2 \"win.png\"\n"
                    "end\n",
                    {"title.jpg", "room.bmp", "buttons.png", "intro.wav"}, &asked),
              (Lines{"3: error: effect: mask picture \"wipe.bmp\" is not found",
                     "8: error: ld: picture \"chara.bmp\" is not found",
                     "8: error: ld: mask picture \" mask.bmp\" is not found",
                     "9: error: bg: mask picture \"grad.bmp\" is not found",
                     "13: error: bgm: music \"bgm\\01.ogg\" is not found",
                     "13: error: loopbgm: sound \"loop.wav\" is not found",
                     "14: error: setwindow2: picture \"win.png\" is not found"}));
    // Kind 10 loads no mask; colours, stripes and computed names are not files.
    for (const std::string& a : asked) {
        // Entries begin with the kind, so the name is searched for inside the entry instead of
        // compared with it.
        EXPECT_EQ(a.find("unused.bmp"), std::string::npos);
        EXPECT_EQ(a.find('#'), std::string::npos) << a;
        EXPECT_EQ(a.find('>'), std::string::npos) << a;
    }
}

// The script's own bg may use its argument in its own way, so nothere.bmp is not looked up. The
// underscore form still means the built-in command, and its finding repeats the name as written,
// _bg.
TEST(ScriptCheck, ResourcesOfCommandsAUserCommandReplacesAreNotJudged) {
    EXPECT_EQ(check("*define\n"
                    "defsub bg\n"
                    "game\n"
                    "*start\n"
                    "bg \"nothere.bmp\"\n"
                    "_bg \"gone.bmp\",1\n"
                    "end\n"
                    "*bg\n"
                    "return\n"),
              (Lines{"6: error: _bg: picture \"gone.bmp\" is not found"}));
}

TEST(ScriptCheck, TextThatBreaksShiftJis) {
    std::string script = "*define\ngame\n*start\n";
    script += "「ok」@\n";  // fine
    const std::string text = korvane_test::sjis(script) + "\x81\x75" "ab\x82\n" + "\x82\xa0\x82\x0a" + "\x88\x7f\n" +
                             "select \"\x82\",*start\n" + "\xfd\x40\n" + "end\n";
    ScriptSource source;
    source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
    ScriptCheck c(source);
    c.walk();
    FixedLookup lookup({});
    c.finish(lookup);
    std::vector<std::string> out;
    // Severity is left out here, and a finding without a line would be printed as 0.
    for (const Finding& f : c.report().findings()) out.push_back(std::to_string(f.line + 1) + ": " + f.message);
    EXPECT_EQ(out, (Lines{"5: Shift_JIS lead byte at the end of the line (byte 5: 82)",
                          "6: Shift_JIS lead byte at the end of the line (byte 3: 82)",
                          "7: Shift_JIS lead byte followed by a byte that is no trail byte (byte 1: 88 7F)",
                          "8: select: Shift_JIS lead byte at the end of the line in a quoted text",
                          "9: byte that starts no Shift_JIS character (byte 1: FD)"}));
}

TEST(ScriptCheck, MissingStartLabelsAndStrayCharacters) {
    EXPECT_EQ(check("*define\n"
                    "game\n"
                    "& mov %0,1\n"
                    "numalias n, 1\n"
                    "wait m\n"),
              (Lines{"-: error: the script has no label *start; the engine cannot begin the game",
                     "3: error: the character '&' starts no command or text; it is skipped",
                     "5: error: unknown number alias m (read as 0)"}));
}

// The steps are filled by the walk alone, so finish is not called. The text is plain ASCII and
// needs no conversion.
TEST(ScriptCheck, ArchiveCommandsAreCollectedInOrder) {
    const std::string text = "*define\nnsadir \"data\"\nns2\narc \"arc.sar|x\"\nspi \"nbzplgin.dll|nbz\"\ngame\n*start\nend\n";
    ScriptSource source;
    source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
    ScriptCheck c(source);
    c.walk();
    // The size is asserted because the lines below index the steps.
    ASSERT_EQ(c.archiveSteps().size(), 4u);
    EXPECT_EQ(c.archiveSteps()[0].kind, ArchiveStep::NsaDir);
    EXPECT_EQ(c.archiveSteps()[0].text, "data");
    EXPECT_EQ(c.archiveSteps()[1].kind, ArchiveStep::Ns2);
    EXPECT_EQ(c.archiveSteps()[2].kind, ArchiveStep::Arc);
    // The part from the bar onward is dropped: "arc.sar|x" leaves arc.sar.
    EXPECT_EQ(c.archiveSteps()[2].text, "arc.sar");
    EXPECT_EQ(c.archiveSteps()[3].kind, ArchiveStep::Plugin);
    // Step lines count from 0 like those of findings, and spi stands on the fifth line.
    EXPECT_EQ(c.archiveSteps()[3].line, 4);
}

}  // namespace
