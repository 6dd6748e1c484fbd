// The ways korvane-check reads a large script fast give what the plain
// readings give: the split sixteen bytes at a time, the one-pass Shift_JIS
// scan, the hashes of names as they lie in the script, lines walked once per
// distinct text, and the walk in pieces on several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "check/script_check.h"
#include "check/script_files.h"
#include "check/script_scan.h"
#include "check/sjis_rules.h"
#include "check/view_hash.h"
#include "script/script_source.h"

namespace {

using script_scan::ArgSpan;

// Random bytes from an alphabet of the bytes that matter to the readers.
std::string randomText(std::mt19937& rng, size_t length, const std::string& alphabet) {
    std::string text;
    // A byte listed twice in the alphabet comes up twice as often, which is how the callers favour
    // lead bytes and CRs. An empty alphabet would divide by zero.
    for (size_t i = 0; i < length; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    return text;
}

TEST(CheckSpeed, TheSplitSixteenBytesAtATimeGivesTheBytewiseSplit) {
    // Quotes, commas, the ends, blanks, lead bytes, single high bytes, trail bytes.
    const std::string alphabet = std::string("a, \"\":;\t\n") + '\0' + "\x82\x82\xe0\xa0\x40\x5c\xfd";
    // The seed is fixed, so the round printed by a failing assertion gives the same text on the
    // next run.
    std::mt19937 rng(18);
    for (int round = 0; round < 20000; ++round) {
        // The NULs end the text and leave room for reads of sixteen bytes that begin near its last
        // byte; without them such a read could leave the string.
        const std::string text = randomText(rng, 1 + rng() % 40, alphabet) + std::string(64, '\0');
        std::vector<ArgSpan> fast, bytewise;
        bool fast_comma = false, bytewise_comma = false, clean = false;
        const int fast_end = script_scan::splitCommand(text.data(), 0, 3, &fast, &fast_comma, &clean);
        // The bytewise split serves as the reference: the fast one must agree on where the command
        // ends, on the trailing comma and on both ends of each argument.
        const int bytewise_end = script_scan::splitCommandBytewise(text.data(), 0, 3, &bytewise, &bytewise_comma);
        ASSERT_EQ(fast_end, bytewise_end) << round;
        ASSERT_EQ(fast_comma, bytewise_comma) << round;
        ASSERT_EQ(fast.size(), bytewise.size()) << round;
        for (size_t i = 0; i < fast.size(); ++i) {
            ASSERT_EQ(fast[i].start, bytewise[i].start) << round;
            ASSERT_EQ(fast[i].end, bytewise[i].end) << round;
        }
        // A command said to be clean has no quoted text that breaks the Shift_JIS rules.
        for (size_t i = 0; clean && i < fast.size(); ++i) {
            // The clean flag is tested in one direction: when it is set, quoted text must pass the
            // full check. It may be unset for faultless text, and then the loop does not run.
            if (text[static_cast<size_t>(fast[i].start)] != '"') continue;
            // Looks for the closing quote from the byte after the opening one and stops at the end
            // of the span if there is none. With the opening quote at 4 and the closing one at 9,
            // the four bytes 5 to 8 are checked.
            int q = fast[i].start + 1;
            while (q < fast[i].end && text[static_cast<size_t>(q)] != '"') ++q;
            const SjisCheck sjis = checkSjisLine(text.data() + fast[i].start + 1, static_cast<size_t>(q - fast[i].start - 1));
            ASSERT_EQ(static_cast<int>(sjis.fault), static_cast<int>(SjisFault::None)) << round;
        }
    }
}

TEST(CheckSpeed, TheOnePassShiftJisScanJudgesAsTheLineCheck) {
    const std::string alphabet = std::string("ab@\\\n") + '\0' + "\x82\x82\x82\x9f\xe0\xfc\xfd\x80\xa0\xdf\x40\x7f\x0d";
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        // Long runs of ASCII now and then, to pass whole blocks.
        std::string text = rng() % 4 == 0 ? std::string(rng() % 40, 'x') : std::string();
        // At least 32 NULs follow, so a text without '\n' still ends in the buffer, with room for
        // reads of whole blocks beyond that end.
        text += randomText(rng, rng() % 48, alphabet) + std::string(32, '\0');
        SjisCheck scanned;
        const size_t length = scanSjisLine(text.data(), &scanned);
        // The plain loop stops at the first '\n' or NUL even when a lead byte stands right before
        // it. The fast scan must end there too and report the lead byte, not swallow the line end
        // as its trail.
        size_t end = 0;
        while (text[end] != '\n' && text[end] != '\0') ++end;
        ASSERT_EQ(length, end) << round;
        ASSERT_EQ(lineLength(text.data()), end) << round;
        const SjisCheck checked = checkSjisLine(text.data(), end);
        ASSERT_EQ(static_cast<int>(scanned.fault), static_cast<int>(checked.fault)) << round;
        // The offset has a meaning only together with a fault, so it is not compared for faultless
        // lines.
        if (checked.fault != SjisFault::None) {
            ASSERT_EQ(scanned.offset, checked.offset) << round;
        }
    }
}

TEST(CheckSpeed, PartLineCountsSixteenBytesAtATimeCountEveryLineEnd) {
    std::mt19937 rng(3);
    for (int round = 0; round < 5000; ++round) {
        // Now and then longer than the 255 blocks a count is kept in bytes for.
        const std::string text = randomText(rng, round % 100 == 0 ? 20000 + rng() % 100 : rng() % 70, "ab\r\n\r");
        // Counting starts at 1 because a text without any line end is still one line. A CR
        // followed by LF is left to the LF, so "\r\r\n" gives 1 + 1 + 1 = 3. The long texts span
        // over 1250 blocks, enough for a count kept in bytes to overflow several times if it were
        // not emptied in time.
        int naive = 1;
        for (size_t i = 0; i < text.size(); ++i)
            naive += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        ASSERT_EQ(loadedLineCount(reinterpret_cast<const uint8_t*>(text.data()), text.size()), naive) << round;
    }
}

TEST(CheckSpeed, NamesHashAndCompareAlikeInAnyLetterCase) {
    // Every byte in every place of a word: only A-Z are lowered.
    for (int c = 0; c < 256; ++c) {
        for (int at = 0; at < 8; ++at) {
            char bytes[8] = {'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q'};
            bytes[at] = static_cast<char>(c);
            // Eight bytes are lowered in one step and copied back out to be compared by place.
            // High bytes are the risky ones: 0xC1 is 'A' with the top bit set and must stay 0xC1.
            const uint64_t lowered = view_hash::lowerWord(view_hash::load64(bytes));
            char out[8];
            std::memcpy(out, &lowered, 8);
            // Spelled out by range instead of calling tolower, so the locale cannot change what is
            // expected.
            const char want = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
            ASSERT_EQ(out[at], want) << c << " at " << at;
        }
    }
    // The lengths run from 1 to 24 bytes: shorter than an eight-byte word, exactly one word
    // ("selgosub") and exactly three, so the handling of a short tail and of full words is both
    // reached.
    for (const char* name : {"a", "Ab", "GoTo", "Label_1", "selgosub", "Very_Long_Label_Name_123"}) {
        std::string lower = name;
        for (char& ch : lower) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        // A name can be hashed where it lies in the script and still meet the entry made from its
        // lowered copy; the two hashes have to be equal for that.
        EXPECT_EQ(view_hash::hashLowered(name, lower.size()), view_hash::hashBytes(lower.data(), lower.size())) << name;
        EXPECT_TRUE(view_hash::equalLowered(name, lower.data(), lower.size())) << name;
        std::string other = lower;
        // Just the last byte differs, so a comparison that drops the tail or stops after the first
        // word would wrongly say equal.
        other.back() = other.back() == 'z' ? 'y' : 'z';
        EXPECT_FALSE(view_hash::equalLowered(name, other.data(), other.size())) << name;
    }
}

TEST(CheckSpeed, TheHashIndexFindsEveryEntryAfterGrowing) {
    std::vector<std::string> names;
    view_hash::HashIndex index;
    for (int i = 0; i < 5000; ++i) {
        // 10007 is prime and i stays below it, so the products leave 5000 different remainders and
        // no name occurs twice. That is why find can be expected to give back exactly i.
        names.push_back("name" + std::to_string(i * 7919 % 10007));
        index.insert(view_hash::hashBytes(names.back().data(), names.back().size()), i);
    }
    EXPECT_EQ(index.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        const std::string& n = names[static_cast<size_t>(i)];
        // The index was handed hashes and numbers but no text, so the callback has to confirm a
        // candidate by comparing names; equal hashes alone do not prove a match.
        EXPECT_EQ(index.find(view_hash::hashBytes(n.data(), n.size()), [&](int e) { return names[static_cast<size_t>(e)] == n; }), i);
    }
    const std::string absent = "absent";
    EXPECT_EQ(index.find(view_hash::hashBytes(absent.data(), absent.size()), [&](int e) { return names[static_cast<size_t>(e)] == absent; }), -1);
}

// Stands in for the game's files and reports each resource as not found, so that a picture named
// in a script turns into a finding and the names asked for can be counted afterwards.
class Missing : public ResourceLookup {
public:
    std::string problem(const std::string& name, ResourceKind) override {
        asked.push_back(name);
        return "is not found";
    }
    std::vector<std::string> asked;
};

// "LINE: message" for each finding of a script.
std::vector<std::string> findings(const std::string& text, int threads = 0, std::vector<std::string>* asked = nullptr) {
    ScriptSource source;
    source.loadScriptFromParts({{reinterpret_cast<const uint8_t*>(text.data()), text.size()}}, ScriptForm::Plain);
    ScriptCheck check(source);
    // The order matters: the walk reads the lines, finish then asks the lookup about resources,
    // and the report is read after both. Stopping after the walk would leave out the picture
    // findings, since the lookup is handed over in finish.
    check.walk(threads);
    Missing lookup;
    check.finish(lookup);
    if (asked) *asked = lookup.asked;
    std::vector<std::string> out;
    // Findings count lines from 0, the expected texts from 1.
    for (const Finding& f : check.report().findings()) out.push_back(std::to_string(f.line + 1) + ": " + f.message);
    return out;
}

TEST(CheckSpeed, ALineSeenAgainGivesItsFindingsAtItsOwnLine) {
    // Four faults of different kinds and a final jump to a label that exists, which must stay
    // silent in each copy.
    const std::string faulty = "bogus 1:lsp 1,\"gone.bmp\",0,0:wait later:goto *nowhere:goto *here\n";
    std::vector<std::string> asked;
    const std::vector<std::string> out =
        findings("*define\ngame\n*start\n" + faulty + "*here\n" + faulty + "mov %0,1\n" + faulty + "end\n", 0, &asked);
    std::vector<std::string> want;
    for (int line : {4, 6, 8}) {
        const std::string at = std::to_string(line) + ": ";
        want.push_back(at + "goto: label *nowhere does not exist");
        want.push_back(at + "unknown command [bogus]");
        want.push_back(at + "unknown number alias later (read as 0)");
        want.push_back(at + "lsp: picture \"gone.bmp\" is not found");
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(asked, std::vector<std::string>{"gone.bmp"});  // once for every line that names it
}

TEST(CheckSpeed, LinesSeenAgainFarApartKeepTheirOwnLines) {
    // Repeats with more lines between them than a replay's step holds, and
    // right after one another.
    const std::string faulty = "lsp 1,\"gone.bmp\",0,0:wait later\n";
    // Two copies lie gap + 1 lines apart, so 65535 and 65534 give distances of 65536 and 65535, on
    // either side of what sixteen bits can hold. 140001 is more than twice that, and 1 puts a
    // single line between.
    const int gaps[] = {70000, 65535, 65534, 140001, 1};
    std::string script = "*define\ngame\n*start\n" + faulty + faulty;  // lines 4, 5
    for (int gap : gaps) {
        for (int i = 0; i < gap; ++i) script += "\x82\xa0\n";  // text lines between
        script += faulty;
    }
    script += "end\n";
    const std::vector<std::string> out = findings(script, 1);
    // Seven copies with two findings each: two at the top and one after each gap.
    ASSERT_EQ(out.size(), 14u);
    EXPECT_EQ(out[0], "4: unknown number alias later (read as 0)");
    EXPECT_EQ(out[3], "5: lsp: picture \"gone.bmp\" is not found");
    int at = 5;
    for (size_t k = 0; k < 5; ++k) {
        at += gaps[k] + 1;
        EXPECT_EQ(out[4 + 2 * k], std::to_string(at) + ": unknown number alias later (read as 0)") << k;
        EXPECT_EQ(out[5 + 2 * k], std::to_string(at) + ": lsp: picture \"gone.bmp\" is not found") << k;
    }
}

TEST(CheckSpeed, ArgumentListsOverSeveralLinesAreTakenWholeOrWalkedAgain) {
    // The comma at the end of the first line carries the list into the second. Equal lines may
    // therefore belong to lists of different length, and what was found for them before can be
    // reused only if the list ends at the same place. A finding belongs to the line its label
    // stands on, so *lost is given at 8 and not at 6.
    const std::string select = "select \"a\",*gone,\n  \"b\",*start\n";
    const std::string script = "*define\ngame\n*start\n" + select +  // 4-5
                               select + "  ,\"c\",*lost\n" +            // 6-8: goes on at the comma
                               select +                                // 9-10
                               "select \"a\",*gone,\n  \"b\",*start,\"c\",*lost\n" +  // 11-12: its last line runs on
                               select + "end\n";                      // 13-14
    EXPECT_EQ(findings(script), (std::vector<std::string>{"4: select: label *gone does not exist",
                                                          "6: select: label *gone does not exist",
                                                          "8: select: label *lost does not exist",
                                                          "9: select: label *gone does not exist",
                                                          "11: select: label *gone does not exist",
                                                          "12: select: label *lost does not exist",
                                                          "13: select: label *gone does not exist"}));
}

TEST(CheckSpeed, FindingsOfSeenLinesFollowDefinitionsMadeLater) {
    // The repeated line is kept before the definitions that change what it gives.
    const std::string line = "frob 1:wait top\n";
    const std::string script = "*define\n" + line + line + "defsub frob\nnumalias top,2\n" + line +
                               "game\n*start\nend\n*frob\nreturn\n";
    EXPECT_EQ(findings(script), std::vector<std::string>{});
}

TEST(CheckSpeed, ManyDistinctLinesThenRepeatsAreAllJudged) {
    // More distinct lines than a window, so that the records pause and resume.
    std::string script = "*define\ngame\n*start\n";
    std::vector<std::string> want;
    int line = 4;
    for (int i = 0; i < 90000; ++i, ++line) {
        if (i % 1000 == 999) {
            script += "wait missing\n";
            want.push_back(std::to_string(line) + ": unknown number alias missing (read as 0)");
        } else {
            script += "mov %0," + std::to_string(i) + "\n";
        }
    }
    script += "end\n";
    EXPECT_EQ(findings(script, 1), want);
}

TEST(CheckSpeed, PiecesOnSeveralThreadsGiveWhatOneThreadGives) {
    // Over two pieces' worth, with lines repeated across piece boundaries.
    std::string script = "*define\nnumalias top,1\ngame\n*start\n";
    // Six kinds of line take turns, and i / 6 numbers the group. A goto names the label of the
    // next group, which may lie in another piece, while pictures and faulty lines recur
    // throughout; labels and repeats must be matched across pieces.
    for (int i = 0; script.size() < (6u << 20); ++i) {
        switch (i % 6) {
            case 0: script += "*l" + std::to_string(i / 6) + "\n"; break;
            case 1: script += "lsp top,\"s" + std::to_string(i % 31) + ".png\",0,0\n"; break;
            case 2: script += "select \"a\",*l" + std::to_string(i / 6) + ",\n  \"b\",*gone\n"; break;
            case 3: script += "wait nothing:bogus\n"; break;
            case 4: script += "\x82\xa0\x82\n"; break;
            case 5: script += "goto *l" + std::to_string(i / 6 + 1) + "\n"; break;
        }
    }
    script += "end\n";
    std::vector<std::string> one_asked, many_asked;
    const std::vector<std::string> one = findings(script, 1, &one_asked);
    const std::vector<std::string> many = findings(script, 4, &many_asked);
    // Keeps the comparison from passing on two empty or nearly empty lists.
    EXPECT_GT(one.size(), 1000u);
    EXPECT_EQ(one, many);
    // Findings must agree in order, but the names asked for are compared as sets: the order of the
    // questions, and asking twice, are left free.
    EXPECT_EQ(std::set<std::string>(one_asked.begin(), one_asked.end()),
              std::set<std::string>(many_asked.begin(), many_asked.end()));
}

}  // namespace
