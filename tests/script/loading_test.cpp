/*
 * Writes script files into a game directory, loads them with ScriptSource and compares the joined,
 * decoded text, the header settings and the label index with expected values. Files in the key
 * table form are made with the table that installTestKey installs, and that call has to come
 * before loadScript. Loading already builds the label index; two tests copy those entries, call
 * indexLabels to rebuild them from the finished buffer and compare the two. The later tests look
 * labels up by name, position and line, partly against slow reference functions that count bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_form.h"
#include "script/script_source.h"
#include "tests/script/script_fixture.h"
#include "tests/support/game_fixture.h"

using korvane_test::GameDir;
using script_test::loadText;
using script_test::scriptErrorText;

namespace {

// The path ends in a backslash even where the system's own separator is '/', so each load here
// also depends on that separator being understood.
std::string enginePath(const GameDir& dir) { return dir.path() + "\\"; }

std::string loaded(const ScriptSource& s) { return std::string(s.scriptText(), static_cast<size_t>(s.scriptLength())); }

// 7 is odd and shares no factor with 256, so the 256 results stay distinct after the cast cuts
// them to a byte: 36 gives 255, 37 gives 262 and so 6. A repeated value would make some bytes
// impossible to restore.
uint8_t testKey(int v) { return static_cast<uint8_t>(v * 7 + 3); }  // a permutation

// The table must hold the same values as the one installTestKey installs, or text stored in the
// KeyTable form would not come back.
std::string scramble(const std::string& text, ScriptForm form) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = testKey(v);
    return scrambleScript(text, form, table);
}

void installTestKey(ScriptSource& s) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = testKey(v);
    s.installKeyTable(table);
}

}  // namespace

TEST(ScriptLoading, PartsAreJoinedWithLineEndsNormalisedAndOneExtraLineFeedEach) {
    GameDir dir;
    dir.writeFile("0.txt", "*define\r\ngame\r\n");
    dir.writeFile("01.txt", "*start\rend");  // lone CR, no final line end, two-digit name
    dir.writeFile("3.txt", "x\r");          // 2 is missing; a CR at the very end
    ScriptSource s;
    ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
    // By part: "*define\ngame\n" plus one line feed, "*start\nend" plus one, which here only
    // closes the last line, then "x\n" plus one. The gap at 2 neither ends the search nor adds a
    // line.
    EXPECT_EQ(loaded(s), "*define\ngame\n\n*start\nend\nx\n\n");
    EXPECT_EQ(s.labelCount(), 2);
}

TEST(ScriptLoading, WhichFilesMakeTheScript) {
    struct File { const char* name; std::string bytes; };
    struct Case { std::vector<File> files; const char* text; };
    // Numbered parts may start at 00 and jump to 10. Where several stored forms lie side by side
    // only one is read: nscr_sec.dat wins over nscript.dat, and so does 0.txt.
    const Case cases[] = {
        {{{"0.txt", "a"}, {"00.txt", "b"}, {"1.txt", "c"}, {"01.txt", "d"}}, "a\nc\n"},  // one digit wins
        {{{"00.txt", "b"}, {"10.txt", "k"}}, "b\nk\n"},
        {{{"nscript.dat", scramble("dat", ScriptForm::ByteXor)}, {"nscr_sec.dat", scramble("sec", ScriptForm::RotatingXor)}},
         "sec\n"},
        {{{"nscript.dat", scramble("dat", ScriptForm::ByteXor)}, {"0.txt", "plain"}}, "plain\n"},
    };
    for (const Case& c : cases) {
        GameDir dir;
        for (const File& f : c.files) dir.writeFile(f.name, f.bytes);
        ScriptSource s;
        ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
        EXPECT_EQ(loaded(s), c.text);
    }
}

TEST(ScriptLoading, EveryScrambledFormDecodes) {
    // The two-byte characters bring in bytes above 127, and a CR LF can be recognised as a line
    // end only once it is decoded.
    const std::string text = "*define\r\nmov %0,1\r\n*start\r\n\x82\xa0\x82\xa2@\r\n";
    struct Case { const char* file; ScriptForm form; };
    for (Case c : {Case{"nscript.dat", ScriptForm::ByteXor}, Case{"nscr_sec.dat", ScriptForm::RotatingXor},
                   Case{"nscript.___", ScriptForm::KeyTable}}) {
        SCOPED_TRACE(c.file);
        GameDir dir;
        dir.writeFile(c.file, scramble(text, c.form));
        ScriptSource s;
        installTestKey(s);
        ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
        EXPECT_EQ(loaded(s), "*define\nmov %0,1\n*start\n\x82\xa0\x82\xa2@\n\n");
        EXPECT_EQ(s.labelCount(), 2);
    }
}

TEST(ScriptLoading, RotatingKeyRunsAcrossReadBlocks) {
    std::string text;
    // 70000 bytes reach 4464 past the first 65536-byte block, so a key that started over with the
    // second block would show in the tail.
    for (int i = 0; i < 70000; ++i) text += static_cast<char>('a' + i % 26);
    GameDir dir;
    dir.writeFile("nscr_sec.dat", scramble(text, ScriptForm::RotatingXor));
    ScriptSource s;
    ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
    EXPECT_TRUE(loaded(s) == text + "\n");
}

TEST(ScriptLoading, CarriageReturnAtBlockBoundaryIsOneLineEnd) {
    // At 65535 the CR is the last byte of the first 64 KiB block and its LF the first of the
    // second, so the pair is seen in two halves; at 65534 both end the first block. Either way one
    // line feed must come out, while the lone CR before c gives one of its own.
    for (size_t cr_at : {size_t(65535), size_t(65534)}) {
        std::string text(cr_at, 'a');
        text += "\r\nb\rc";
        GameDir dir;
        dir.writeFile("0.txt", text);
        ScriptSource s;
        ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
        EXPECT_TRUE(loaded(s) == std::string(cr_at, 'a') + "\nb\nc\n") << cr_at;
    }
}

TEST(ScriptLoading, NoScriptFileFails) {
    GameDir dir;
    ScriptSource s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.loadScript(enginePath(dir)), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open any of 0.txt, 00.txt, nscript.dat and nscript.___\n");
}

TEST(ScriptLoadingDeathTest, KeyTableFormNeedsAKeyTable) {
    GameDir dir;
    dir.writeFile("nscript.___", "x");
    ScriptSource s;
    EXPECT_EXIT(s.loadScript(enginePath(dir)), testing::ExitedWithCode(255),
                scriptErrorText("readScriptSub: the EXE file must be specified with --key-exe option.", ""));
}

TEST(ScriptHeader, ItemsSetResolutionAndGlobalBorder) {
    struct Case { const char* text; int resolution; int border; };
    // mode800 gives resolution 1, mode400 gives 2, mode640 or no mode gives 0. The border is 200
    // unless a value item sets it, and value without digits sets 0. With two modes the later one
    // counts, so mode320 followed by mode800 ends at 1. An item that is not understood, such as
    // modeX00, does not stop the ones after its comma. Without the leading ';' nothing is read.
    const Case cases[] = {
        {";mode800,value500\n", 1, 500},
        {";value 300\n", 0, 300},
        {";mode400\n", 2, 200},
        {";mode320,value\t7,mode800\n", 1, 7},
        {";mode640\n", 0, 200},
        {";value\n", 0, 0},
        {";modeX00,value9\n", 0, 9},
        {";mode800 ,value500\n", 1, 200},  // anything but ',' ends the header
        {";$mode800\n", 0, 200},
        {"mode800\n", 0, 200},
        {";mode8", 0, 200},  // the item runs into the end of the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptSource s;
        loadText(s, c.text);
        EXPECT_EQ(s.scriptResolution(), c.resolution);
        EXPECT_EQ(s.globalBorder(), c.border);
    }
}

TEST(LabelIndex, EntriesForBothKindsOfLabelLine) {
    ScriptSource s;
    // line 0: ;comment  1: *define  2: game  3: (blank)*start mov %0,1  4: end  5: (extra)
    loadText(s, ";comment\n*Define \n\t game\n  *start , mov %0,1\nend");
    ASSERT_EQ(s.indexedLabelCount(), 2);
    const LabelEntry& define = s.labelAt(0);
    EXPECT_EQ(define.name, "define");
    EXPECT_EQ(define.header, 9);
    EXPECT_EQ(define.body, 20);  // "game", after the next line's blanks
    EXPECT_EQ(define.first_line, 1);
    EXPECT_EQ(define.line_count, 2);
    const LabelEntry& start = s.labelAt(1);
    EXPECT_EQ(start.name, "start");
    EXPECT_EQ(start.header, 27);
    // Name, blank, comma and blank are passed over, so the body starts at 36, on the label's own
    // line.
    EXPECT_EQ(std::string(s.scriptText() + start.body, 3), "mov");
    EXPECT_EQ(start.first_line, 3);
    EXPECT_EQ(start.line_count, 3);  // the label line counted twice, then "end"
    EXPECT_EQ(s.labelAt(2).body, NO_POSITION);
}

TEST(LabelIndex, StarInsideALineIsNoLabel) {
    ScriptSource s;
    loadText(s, "*a\nmov %0, 2*3\n x*b\n");
    EXPECT_EQ(s.indexedLabelCount(), 1);
    EXPECT_EQ(s.labelCount(), 1);
    // The three lines of the text plus the empty one made by the line feed that loading appends.
    EXPECT_EQ(s.labelAt(0).line_count, 4);
}

TEST(LabelIndex, LabelAtTheVeryEndOfTheBuffer) {
    ScriptSource s;
    loadText(s, "*a\n*b");
    ASSERT_EQ(s.indexedLabelCount(), 2);
    EXPECT_EQ(s.labelAt(0).body, 3);  // the next label line itself
    EXPECT_EQ(s.labelAt(1).body, s.scriptLength());  // "*a\n*b\n": the body is the end
    EXPECT_EQ(s.labelAt(1).line_count, 1);
}

TEST(LabelIndex, SameWhereverTheReadBlocksEnd) {
    // Labels, and blanks before a label, placed across the 64 KiB blocks the
    // file is read in, with CR LF line ends so the decoded positions move too.
    for (size_t shift : {size_t(0), size_t(3), size_t(17), size_t(40)}) {
        std::string text = "*first\r\n";
        while (text.size() < 65536 - 12 + shift) text += "mov %0,1\r\n";
        text += "*across_the_boundary mov %1,2\r\n";
        while (text.size() < 2 * 65536 - 3 + shift) text += "x\r\n";
        text += "        \t  *blanks_across\r\n*last";
        GameDir dir;
        dir.writeFile("0.txt", text);
        ScriptSource s;
        ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
        std::vector<LabelEntry> streamed;
        // Copied, sentinel included, because indexLabels below builds the index anew and labelAt
        // would then give the new entries.
        for (int i = 0; i <= s.indexedLabelCount(); ++i) streamed.push_back(s.labelAt(i));
        s.indexLabels();  // the index again, from the whole buffer at once
        ASSERT_EQ(s.indexedLabelCount(), 4) << shift;
        ASSERT_EQ(static_cast<int>(streamed.size()), 5);
        EXPECT_EQ(s.labelAt(1).name, "across_the_boundary");
        EXPECT_EQ(s.labelAt(2).name, "blanks_across");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(streamed[i].name, s.labelAt(i).name);
            EXPECT_EQ(streamed[i].header, s.labelAt(i).header);
            EXPECT_EQ(streamed[i].body, s.labelAt(i).body);
            EXPECT_EQ(streamed[i].first_line, s.labelAt(i).first_line);
            EXPECT_EQ(streamed[i].line_count, s.labelAt(i).line_count);
        }
    }
}

// Line ends of every kind in every density (runs of short CR LF lines put
// many CRs into one stretch of bytes, a lone CR turns up now and then) and
// labels at every offset, in files small and large (a large one is converted
// straight from the file's pages) and in each stored form: the text is what a
// byte-by-byte conversion makes and the index is the one made from the whole
// buffer at once.
TEST(LabelIndex, MixedLineEndsLoadAsConvertedOneByteAtATime) {
    static const char* const pieces[] = {"mov %0,1", "*lab", "  *indented", "\t", "x", "", "*", "  ", "text@"};
    static const char* const ends[] = {"\r\n", "\n", "\r\n", "\r", "\r\n\r\n", "\n"};
    struct Round { size_t size; ScriptForm form; };
    const Round rounds[] = {{3 * 65536, ScriptForm::Plain}, {3 * 65536 + 100, ScriptForm::RotatingXor},
                            {(1u << 20) + 5000, ScriptForm::Plain}, {(1u << 20) + 7, ScriptForm::RotatingXor},
                            {(1u << 20) + 11, ScriptForm::ByteXor}, {(1u << 20) + 300, ScriptForm::KeyTable}};
    uint32_t random = 12345;
    // The seed is fixed and the arithmetic wraps at 32 bits, so each run gets the same text. The
    // shift drops the low bits, which repeat in short cycles in a generator of this kind and would
    // make the small % picks poorly mixed.
    auto next = [&random] { random = random * 1103515245u + 12345u; return random >> 16; };
    for (const Round& round : rounds) {
        std::string text;
        int label = 0;
        while (text.size() < round.size) {
            std::string piece = pieces[next() % 9];
            // Each of the ends breaks the line, so a piece starts a line and one holding '*' is a
            // label. The running number keeps the names apart.
            if (piece.find('*') != std::string::npos) piece += std::to_string(label++);
            // Lone CRs only now and then: most of the script goes the vectorised way.
            const size_t end = next() % 40 == 0 ? 3 : next() % 6;
            text += piece + ends[end];
        }
        std::string expected;
        // A CR before an LF is dropped and the LF stays; any other CR turns into an LF. So
        // "\r\r\n" gives two line feeds: the first CR is followed by a CR, the second by the LF.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r') expected += text[i];
            else if (i + 1 == text.size() || text[i + 1] != '\n') expected += '\n';
        }
        expected += '\n';
        GameDir dir;
        dir.writeFile(scriptFileName(round.form), scramble(text, round.form));
        ScriptSource s;
        installTestKey(s);
        ASSERT_EQ(s.loadScript(enginePath(dir)), 0);
        ASSERT_TRUE(loaded(s) == expected) << round.size;
        std::vector<LabelEntry> streamed;
        for (int i = 0; i <= s.indexedLabelCount(); ++i) streamed.push_back(s.labelAt(i));
        s.indexLabels();
        ASSERT_EQ(static_cast<int>(streamed.size()), s.indexedLabelCount() + 1) << round.size;
        for (int i = 0; i < s.indexedLabelCount(); ++i) {
            EXPECT_EQ(streamed[i].name, s.labelAt(i).name) << round.size << " " << i;
            EXPECT_EQ(streamed[i].header, s.labelAt(i).header) << round.size << " " << i;
            EXPECT_EQ(streamed[i].body, s.labelAt(i).body) << round.size << " " << i;
            EXPECT_EQ(streamed[i].first_line, s.labelAt(i).first_line) << round.size << " " << i;
            EXPECT_EQ(streamed[i].line_count, s.labelAt(i).line_count) << round.size << " " << i;
        }
    }
}

TEST(LabelLookup, FindIgnoresCaseAndNextGivesTheSentinelAtTheEnd) {
    ScriptSource s;
    loadText(s, "*Start\nend\n*second\n");
    for (const char* name : {"start", "START", "Start"}) EXPECT_EQ(s.findLabel(name), 0) << name;
    std::vector<int> logged;
    // Set only after the searches above, so those are not in the list. lookupLabel then reports 1,
    // nextLabel("start") reaches the same label and stays silent, and the sentinel after "second"
    // is not reported.
    s.setLabelLogHook([&](int index) { logged.push_back(index); });
    EXPECT_EQ(s.lookupLabel("second").name, "second");
    EXPECT_EQ(s.nextLabel("start").name, "second");
    EXPECT_EQ(s.nextLabel("second").body, NO_POSITION);
    EXPECT_EQ(logged, (std::vector<int>{1}));  // each label is told once
    s.forgetReportedLabels();
    // Reports 1, the label it returns, and not 0, the one it was asked about.
    EXPECT_EQ(s.nextLabel("start").name, "second");
    EXPECT_EQ(logged, (std::vector<int>{1, 1}));
}

TEST(LabelLookupDeathTest, MissingLabelIsAScriptError) {
    ScriptSource s;
    loadText(s, "*start\n");
    EXPECT_EXIT(s.findLabel("NoSuch"), testing::ExitedWithCode(255),
                scriptErrorText("Label \"NoSuch\" is not found.", ""));
}

TEST(LabelLookup, PositionsMapToLabelsAndLines) {
    ScriptSource s;
    const std::string text = "pre\n*a\nl1\nl2\n*b x\nl3\n";
    loadText(s, text);
    const int a_header = 4, b_header = static_cast<int>(text.find("*b"));
    const int l2 = static_cast<int>(text.find("l2")), l3 = static_cast<int>(text.find("l3"));
    EXPECT_EQ(s.labelIndexContaining(0), 0);  // before every body
    EXPECT_EQ(s.labelIndexContaining(l2), 0);
    EXPECT_EQ(s.labelIndexContaining(b_header), 0);  // b's body lies after its header
    EXPECT_EQ(s.labelIndexContaining(l3), 1);
    EXPECT_EQ(s.lineInLabel(a_header), 0);
    EXPECT_EQ(s.lineInLabel(l2), 2);
    EXPECT_EQ(s.lineInLabel(l3), 1);
    EXPECT_EQ(s.addressOfLine(1), a_header);
    EXPECT_EQ(s.addressOfLine(3), l2);
    EXPECT_EQ(s.addressOfLine(5), l3);
    EXPECT_EQ(s.addressOfLine(0), a_header);  // before the first label: entry 0
    EXPECT_EQ(s.addressOfLine(1000), s.scriptLength());
}

TEST(LabelLookup, ScriptWithoutLabelsHasOnlyTheSentinel) {
    ScriptSource s;
    loadText(s, "mov %0,1\n");
    EXPECT_EQ(s.indexedLabelCount(), 0);
    EXPECT_EQ(s.labelContaining(3).body, NO_POSITION);
    EXPECT_EQ(s.lineInLabel(3), 0);
    EXPECT_EQ(s.addressOfLine(2), 0);
}

namespace {

// The definitions the line lookups answer, by counting bytes from the label's header.
int countedLineInLabel(const ScriptSource& s, ScriptPosition pos) {
    const LabelEntry& entry = s.labelContaining(pos);
    if (entry.header == NO_POSITION || pos <= entry.header) return 0;
    int lines = 0;
    // The line feed at pos itself is not counted, as it ends the line pos is on. A pos past the
    // end is cut to the script's length before any byte is read.
    for (ScriptPosition p = entry.header; p < std::min(pos, s.scriptLength()); ++p) lines += s.scriptText()[p] == '\n';
    return lines;
}

ScriptPosition walkedAddressOfLine(const ScriptSource& s, int line) {
    int index = 0;
    // Stops at the first label that begins after the line and keeps the one before. A line ahead
    // of the first label stays with entry 0; n below is then negative and the header is returned.
    for (int i = 1; i < s.indexedLabelCount() && s.labelAt(i).first_line <= line; ++i) index = i;
    const LabelEntry& entry = s.labelAt(index);
    if (entry.header == NO_POSITION) return 0;
    ScriptPosition p = entry.header;
    for (int n = line - entry.first_line; n > 0 && p < s.scriptLength(); --n) {
        while (p < s.scriptLength() && s.scriptText()[p] != '\n') ++p;
        if (p < s.scriptLength()) ++p;
    }
    return p;
}

}  // namespace

TEST(LabelLookup, LineTableAgreesWithCountingOnEveryPosition) {
    const char* const scripts[] = {
        "pre\n*a\nl1\nl2\n*b x\nl3\n",
        "*a\n\n\n  *b\n\n*c,mov %0,1\nend",  // empty lines, an indented label, text after a name
        "*only",                              // no line feed at all
        "text\nmore\n",                       // no label
        "\n\n*a\n*a\nx\n",                    // a repeated name, blank lines before the first label
    };
    for (const char* text : scripts) {
        ScriptSource s;
        loadText(s, text);
        // Both ranges run past the text at either end, as none of the scripts has twelve lines, so
        // positions and lines outside it must agree as well.
        for (ScriptPosition pos = -1; pos <= s.scriptLength() + 2; ++pos)
            EXPECT_EQ(s.lineInLabel(pos), countedLineInLabel(s, pos)) << text << " at " << pos;
        for (int line = -2; line <= 12; ++line)
            EXPECT_EQ(s.addressOfLine(line), walkedAddressOfLine(s, line)) << text << " line " << line;
    }
}

TEST(LabelLookup, LineTableFollowsAReloadedScript) {
    ScriptSource s;
    loadText(s, "*a\nx\ny\nz\n");
    EXPECT_EQ(s.lineInLabel(7), 3);
    loadText(s, "*a x\n\nz\n");
    // Position 7 now has line feeds at 4 and 5 before it, so the answer is 2; a line table left
    // over from the first text would still give 3.
    EXPECT_EQ(s.lineInLabel(7), countedLineInLabel(s, 7));
    EXPECT_EQ(s.addressOfLine(2), walkedAddressOfLine(s, 2));
}

TEST(LabelLookup, HashedSearchFindsTheFirstLabelOfANameAsAScanWould) {
    // Enough labels to fill many slots, repeated names, and names that differ only late.
    std::string text;
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        names.push_back("label_" + std::to_string(i % 450));
        text += "*" + std::string(i % 3 ? "Label_" : "LABEL_") + std::to_string(i % 450) + "\nx\n";
    }
    // A bare '*' is a label with an empty name, here at index 600, so the search for "" succeeds.
    text += "*\n*a\n";
    ScriptSource s;
    loadText(s, text);
    names.push_back("");
    names.push_back("a");
    // The scan compares exactly, so the names to search for are kept in lower case, as the index
    // stores them.
    auto scanned = [&](const std::string& name) {
        for (int i = 0; i < s.indexedLabelCount(); ++i)
            if (s.labelAt(i).name == name) return i;
        return -1;
    };
    for (const std::string& name : names) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(s.findLabel(name.c_str()), scanned(name)) << name;
        EXPECT_EQ(s.findLabel(upper.c_str()), scanned(name)) << upper;
    }
    EXPECT_EQ(s.findLabel("label_7"), 7);
    EXPECT_EQ(s.findLabel("label_449"), 449);
    EXPECT_EQ(s.findLabel("label_0"), 0);  // not its repeat at 450
}
