// The label index on its own, built from a text in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/label_index.h"

namespace {

struct Expected {
    const char* name;
    ScriptPosition header;
    ScriptPosition body;
    int first_line;
    int line_count;
    int body_line;
};

void expectEntries(const LabelIndex& index, const std::vector<Expected>& expected, const std::string& what) {
    ASSERT_EQ(index.count(), static_cast<int>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const LabelEntry& e = index.at(static_cast<int>(i));
        EXPECT_EQ(e.name, expected[i].name) << what << " " << i;
        EXPECT_EQ(e.header, expected[i].header) << what << " " << i;
        EXPECT_EQ(e.body, expected[i].body) << what << " " << i;
        EXPECT_EQ(e.first_line, expected[i].first_line) << what << " " << i;
        EXPECT_EQ(e.line_count, expected[i].line_count) << what << " " << i;
        EXPECT_EQ(e.body_line, expected[i].body_line) << what << " " << i;
    }
    EXPECT_EQ(index.at(index.count()).body, NO_POSITION) << what;  // the sentinel
}

std::vector<LabelEntry> entriesOf(const LabelIndex& index) {
    std::vector<LabelEntry> out;
    for (int i = 0; i <= index.count(); ++i) out.push_back(index.at(i));
    return out;
}

}  // namespace

TEST(LabelIndexPart, EntriesOfATextInMemory) {
    struct Case {
        std::string text;
        std::vector<Expected> labels;
    };
    const Case cases[] = {
        // Names lowered; the body after the label line; line counts up to the next label.
        {"*Start\nmov %0,1\n*Second\nend\n", {{"start", 0, 7, 0, 2, 1}, {"second", 16, 24, 2, 2, 1}}},
        // Blanks before '*' (a label); a '*' after other bytes (none); blanks before the body skipped.
        {"  *in\n\t x *no\n*b\n   y\n", {{"in", 2, 8, 0, 2, 1}, {"b", 14, 20, 2, 2, 1}}},
        // Text after the name: the body starts there, after a ',' and blanks; the label line counts twice.
        {"*a , mov %0,1\nx\n", {{"a", 0, 5, 0, 3, 0}}},
        // The last label without a line feed: its body is the end.
        {"x\n*end", {{"end", 2, 6, 1, 1, 0}}},
        // No labels at all.
        {"mov %0,1\n", {}},
    };
    for (const Case& c : cases) {
        LabelIndex index;
        index.build(c.text.c_str(), static_cast<int>(c.text.size()));
        expectEntries(index, c.labels, c.text);
    }
}

// A label name ends at the first byte that is no letter, digit or '_':
// bytes just outside each of those ranges, Shift_JIS bytes, blanks; names of
// every length up to past 16 bytes, with room after them and at the very end.
TEST(LabelIndexPart, NamesEndAtTheFirstByteOutsideTheirCharacters) {
    const std::string name_bytes = "Ab_Z09azYQ_mM1x2W3";  // 18 bytes of every kind
    const char ends[] = {'@', '[', '`', '{', '/', ':', '^', '\x82', '\xFF', ' ', '\t', ',', '\n', '*'};
    for (size_t length = 0; length <= name_bytes.size(); ++length) {
        const std::string name = name_bytes.substr(0, length);
        std::string lowered;
        for (char c : name) lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        for (char end : ends) {
            for (const std::string& after : {std::string("\nrest of the text\n"), std::string()}) {
                const std::string text = "*" + name + end + after;
                LabelIndex index;
                index.build(text.c_str(), static_cast<int>(text.size()));
                ASSERT_EQ(index.count(), 1) << text;
                EXPECT_EQ(index.at(0).name, lowered) << text;
            }
        }
    }
}

TEST(LabelIndexPart, NamesAreFoundWithoutCaseAndTheFirstOfTwoWins) {
    const std::string text = "*Start\n*other\n*START\n";
    LabelIndex index;
    index.build(text.c_str(), static_cast<int>(text.size()));
    for (const char* name : {"start", "START", "sTaRt"}) EXPECT_EQ(index.find(name), 0) << name;
    EXPECT_EQ(index.find("other"), 1);
    EXPECT_EQ(index.find("othe"), -1);
    EXPECT_EQ(index.find("others"), -1);
    EXPECT_EQ(index.find(""), -1);
}

TEST(LabelIndexPart, ManyLabelsAreEachFoundByName) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "*label" + std::to_string(i) + "\nline\n";
    LabelIndex index;
    index.build(text.c_str(), static_cast<int>(text.size()));
    ASSERT_EQ(index.count(), 3000);
    for (int i = 0; i < 3000; i += 7) EXPECT_EQ(index.find(("LABEL" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(index.find("label3000"), -1);
}

TEST(LabelIndexPart, PositionsAndLines) {
    const std::string text = "pre\n*a\nl1\nl2\n*b x\nl3\n";
    LabelIndex index;
    index.build(text.c_str(), static_cast<int>(text.size()));
    const int l2 = static_cast<int>(text.find("l2")), b = static_cast<int>(text.find("*b"));
    const int l3 = static_cast<int>(text.find("l3"));
    struct Where { ScriptPosition pos; int label; int line; };
    for (const Where& w : {Where{0, 0, 0}, Where{4, 0, 0}, Where{l2, 0, 2}, Where{b, 0, 3}, Where{l3, 1, 1}}) {
        EXPECT_EQ(index.containing(w.pos), w.label) << w.pos;
        EXPECT_EQ(index.lineInLabel(w.pos), w.line) << w.pos;
    }
    struct Line { int line; ScriptPosition start; };
    for (const Line& l : {Line{0, 4}, Line{1, 4}, Line{3, l2}, Line{4, b}, Line{5, l3},
                          Line{99, static_cast<int>(text.size())}})
        EXPECT_EQ(index.addressOfLine(l.line), l.start) << l.line;
}

// Loading indexes the text as it is written: scanning in steps of any size,
// with line feeds, blanks and label names cut anywhere, ends in the index
// built from the whole text at once.
TEST(LabelIndexPart, ScanningInStepsEndsInTheIndexOfTheWhole) {
    std::string text = "  *first\n";
    for (int i = 0; i < 40; ++i) {
        text += i % 3 == 0 ? "\t\t   *lab" + std::to_string(i) + " , mov %0,1\n" : "mov %1,2\n";
        text += i % 5 == 0 ? "    \n" : "*x" + std::to_string(i) + "\n";
    }
    text += "   *last";
    LabelIndex whole;
    whole.build(text.c_str(), static_cast<int>(text.size()));
    const std::vector<LabelEntry> expected = entriesOf(whole);
    const int length = static_cast<int>(text.size());
    for (int step : {1, 2, 3, 5, 16, 31, 33, 64, 100}) {
        LabelIndex index;
        index.clear();
        LabelScan scan;
        for (int upto = step; upto < length + step; upto += step) scan.scanLines(text.c_str(), std::min(upto, length), &index);
        scan.scanLines(text.c_str(), length + 1, &index);
        scan.finish(text.c_str(), length, &index);
        const std::vector<LabelEntry> got = entriesOf(index);
        ASSERT_EQ(got.size(), expected.size()) << step;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, expected[i].name) << step << " " << i;
            EXPECT_EQ(got[i].header, expected[i].header) << step << " " << i;
            EXPECT_EQ(got[i].body, expected[i].body) << step << " " << i;
            EXPECT_EQ(got[i].first_line, expected[i].first_line) << step << " " << i;
            EXPECT_EQ(got[i].line_count, expected[i].line_count) << step << " " << i;
            EXPECT_EQ(got[i].body_line, expected[i].body_line) << step << " " << i;
        }
    }
}
