#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/key_table.h"
#include "script/script_source.h"
#include "tests/script/script_fixture.h"
#include "tests/support/game_fixture.h"

using script_test::literal;
using script_test::loadText;
using script_test::scriptErrorText;

TEST(Variables, FixedAndExtendedSlotsStartEmptyAndStayPut) {
    ScriptSource s;
    for (int32_t n : {0, 4095, 4096, 5000, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(s.variableAt(n).number, 0) << n;
        EXPECT_FALSE(s.variableAt(n).has_text) << n;
    }
    VariableSlot& far = s.variableAt(123456);
    far.number = 5;
    for (int32_t n = 10000; n < 10100; ++n) s.variableAt(n);  // more extended slots
    EXPECT_EQ(&far, &s.variableAt(123456));
    EXPECT_EQ(far.number, 5);
}

TEST(Variables, LimitsApplyOnStoreNotOnRead) {
    ScriptSource s;
    s.setIntLimit(3, 0, 10);
    struct Case { int32_t stored; int32_t kept; };
    for (Case c : {Case{15, 10}, Case{-4, 0}, Case{7, 7}}) {
        s.storeNumber(3, c.stored);
        EXPECT_EQ(s.variableAt(3).number, c.kept);
    }
    s.variableAt(3).number = 99;  // set behind the limit's back (as a save file may)
    loadText(s, "%3");
    EXPECT_EQ(s.readNumber(), 99);
    VariableRef target;
    target.kind = VAR_NUMBER;
    target.number = 1;
    s.setInt(target, 20, 2);  // offset: variable 3
    EXPECT_EQ(s.variableAt(3).number, 10);
    EXPECT_EQ(s.targetValue(target), 0);
}

TEST(Arrays, DeclarationIsRowMajorWithSizesPlusOne) {
    ScriptSource s;
    loadText(s, "?1[2][3], x");
    s.readArrayDeclaration();
    EXPECT_TRUE(s.commaFollows());
    ASSERT_EQ(s.arrays().size(), 1u);
    const ArrayDecl& decl = s.arrays()[0];
    EXPECT_EQ(decl.dimension_count, 2);
    EXPECT_EQ(decl.sizes[0], 3);
    EXPECT_EQ(decl.sizes[1], 4);
    ASSERT_EQ(decl.elements.size(), 12u);

    loadText(s, "?1[2][3] ?1[1][2]");
    s.readVariableRef();
    s.setInt(s.currentTarget(), 42);
    EXPECT_EQ(s.arrays()[0].elements[11], 42);  // the last element
    s.readVariableRef();
    s.setInt(s.currentTarget(), 7, 1);  // offset moves along the last index
    EXPECT_EQ(s.arrays()[0].elements[1 * 4 + 3], 7);
    EXPECT_EQ(s.targetValue(s.currentTarget()), 0);
}

TEST(ArraysDeathTest, BoundsAreChecked) {
    struct Case { const char* target; int offset; const char* message; };
    const Case cases[] = {
        {"?1[3][0]", 0, "dim[i] <= array.dim[i]."},
        {"?1[0][4]", 0, "dim[i] <= array.dim[i]."},
        {"?1[1][2]", 2, "dim[i-1] <= array.dim[i-1] + offset."},
        {"?2[0]", 0, "Array No. is not declared."},
        {"$1", 0, "setInt: no variables."},
        {"12", 0, "setInt: no variables."},
    };
    for (const Case& c : cases) {
        ScriptSource s;
        const int32_t sizes[] = {2, 3};
        s.declareArray(1, sizes, 2);
        loadText(s, c.target);
        s.readVariableRef();
        EXPECT_EXIT(s.setInt(s.currentTarget(), 1, c.offset), testing::ExitedWithCode(255),
                    scriptErrorText(c.message, ""))
            << c.target;
    }
}

TEST(ArraysDeathTest, DeclarationsThatCannotBeStoredAreRefused) {
    for (const char* text : {"?1[-5]", "?1[100000][100000]", "?1[2147483647]"}) {
        ScriptSource s;
        loadText(s, text);
        EXPECT_EXIT(s.readArrayDeclaration(), testing::ExitedWithCode(255),
                    scriptErrorText("dim: array size is out of range.", ""))
            << text;
    }
}

TEST(Variables, ResetsClearWhatTheyShould) {
    ScriptSource s;
    loadText(s, ";value 10\n");
    ASSERT_EQ(s.globalBorder(), 10);
    for (int32_t n : {-3, 5, 10, 5000}) {
        s.variableAt(n).number = n;
        s.variableAt(n).setText("t");
    }
    s.setIntLimit(5, 0, 100);
    s.resetGameVariables();
    EXPECT_EQ(s.variableAt(-3).number, 0);
    EXPECT_EQ(s.variableAt(5).number, 0);
    EXPECT_FALSE(s.variableAt(5).has_text);
    EXPECT_TRUE(s.variableAt(5).limited);
    EXPECT_EQ(s.variableAt(10).number, 10);  // global
    EXPECT_EQ(s.variableAt(5000).text, "t");

    const int32_t sizes[] = {1};
    s.declareArray(0, sizes, 1);
    s.addNumberAlias("a", 1);
    s.addTextAlias("b", "c");
    s.setClickstr("\x81\x42");
    s.setReadHistoryOn(true);
    s.resetAll();
    EXPECT_EQ(s.variableAt(10).number, 0);
    EXPECT_FALSE(s.variableAt(5).limited);
    EXPECT_EQ(s.variableAt(5000).number, 0);
    EXPECT_TRUE(s.arrays().empty());
    EXPECT_FALSE(s.readHistoryOn());
    EXPECT_EQ(s.clickstrMatch("\x81\x42x", false), 0);
    loadText(s, "a");
    EXPECT_EQ(s.readNumber(), 0);  // the alias is gone
}

TEST(KeyTable, FirstRunOfAllByteValuesGivesTheTable) {
    // Noise with repeats, then a run of 256 distinct values (a permutation).
    std::string bytes = "MZ\x90\x90\x90";
    std::string run;
    for (int k = 0; k < 256; ++k) run += static_cast<char>((k * 37 + 11) & 0xFF);
    bytes += run.substr(0, 100);  // a partial run, then a repeat of its first byte:
    bytes += run[0];              // the window restarts after the earlier occurrence
    bytes += run;
    bytes += "tail";
    korvane_test::TempDir dir;
    korvane_test::writeWholeFile(dir.file("game.exe"), bytes);
    uint8_t table[256];
    ASSERT_EQ(scanKeyTableFile(dir.file("game.exe"), table), KeyTableStatus::Found);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(table[static_cast<uint8_t>(run[k])], k);

    korvane_test::writeWholeFile(dir.file("short.exe"), run.substr(1) + run.substr(1));
    EXPECT_EQ(scanKeyTableFile(dir.file("short.exe"), table), KeyTableStatus::NotFound);
    EXPECT_EQ(scanKeyTableFile(dir.file("missing.exe"), table), KeyTableStatus::CannotOpen);
}

TEST(KeyTable, WindowSlidesPastTheEarlierOccurrence) {
    KeyTableScanner scanner;
    // 0..254, then 0 again (window restarts at 1), then 255: the window 1..255,0 is complete.
    for (int v = 0; v < 255; ++v) EXPECT_FALSE(scanner.push(static_cast<uint8_t>(v)));
    EXPECT_FALSE(scanner.push(0));
    EXPECT_TRUE(scanner.push(255));
    EXPECT_EQ(scanner.table()[1], 0);
    EXPECT_EQ(scanner.table()[0], 254);
    EXPECT_EQ(scanner.table()[255], 255);
}

TEST(KeyTableDeathTest, InstalledOrReported) {
    korvane_test::TempDir dir;
    ScriptSource s;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(createKeyTableFor(s, dir.file("none.exe")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "createKeyTable: can't open EXE file " + dir.file("none.exe") + "\n");
    EXPECT_FALSE(s.keyTablePresent());
    EXPECT_EQ(s.keyTable()[200], 200);

    korvane_test::writeWholeFile(dir.file("plain.exe"), std::string(5000, 'x'));
    EXPECT_EXIT(createKeyTableFor(s, dir.file("plain.exe")), testing::ExitedWithCode(255),
                literal(" *** Parse error at :0 [createKeyTable: can't find a key table.] ***\n"));

    std::string run;
    for (int k = 0; k < 256; ++k) run += static_cast<char>(255 - k);
    korvane_test::writeWholeFile(dir.file("key.exe"), run);
    EXPECT_TRUE(createKeyTableFor(s, dir.file("key.exe")));
    EXPECT_TRUE(s.keyTablePresent());
    EXPECT_EQ(s.keyTable()[0], 255);
}

// Each array number finds the first declaration made for it, whether it is
// found by its table entry (small numbers) or by a search (the others), and
// however often the list of declarations grew in between.
TEST(Arrays, EachNumberFindsItsFirstDeclaration) {
    VariableStore store;
    const int32_t numbers[] = {0, 255, 256, 1000, -1, INT32_MIN, 7};
    for (int round = 0; round < 2; ++round) {  // the second declarations must not win
        for (size_t k = 0; k < sizeof numbers / sizeof numbers[0]; ++k) {
            const int32_t sizes[] = {static_cast<int32_t>(k) + round * 10};
            store.declareArray(numbers[k], sizes, 1);
        }
    }
    for (int32_t n = 300; n < 340; ++n) {  // the list grows and moves
        const int32_t sizes[] = {1};
        store.declareArray(n, sizes, 1);
    }
    for (size_t k = 0; k < sizeof numbers / sizeof numbers[0]; ++k) {
        const ArrayDecl* decl = store.declaration(numbers[k]);
        ASSERT_NE(decl, nullptr) << numbers[k];
        EXPECT_EQ(decl, &store.arrays()[k]) << numbers[k];
        EXPECT_EQ(decl->sizes[0], static_cast<int32_t>(k) + 1) << numbers[k];
        VariableRef ref;
        ref.kind = VAR_ARRAY_ELEM;
        ref.number = numbers[k];
        ref.index_count = 1;
        ref.indexes[0] = static_cast<int32_t>(k);  // the last element of the first declaration
        *store.element(ref, 0) = 100 + static_cast<int32_t>(k);
        EXPECT_EQ(store.arrays()[k].elements.back(), 100 + static_cast<int32_t>(k)) << numbers[k];
    }
    EXPECT_EQ(store.declaration(2), nullptr);
    EXPECT_EQ(store.declaration(-2), nullptr);
    store.resetAll();
    for (int32_t n : numbers) EXPECT_EQ(store.declaration(n), nullptr) << n;
}

// Readings of arrays of one, two and three dimensions find their elements
// however often the list of declarations moved, by fixed and by computed
// indexes, and after a reset the new declarations count, not the old ones.
TEST(Arrays, ReadingsFindElementsOfEachDimensionCountAfterTheListMoves) {
    ScriptSource s;
    std::string text;
    std::vector<ScriptPosition> lines;  // ?n with fixed indexes, then with computed ones, for each n
    // Array n named with 1 + n % 3 indexes of 1.
    for (int32_t n = 0; n < 40; ++n) {
        const int dims = 1 + n % 3;
        const std::string index = "[1]", computed = "[%1 - 1]";
        std::string fixed, by_variable;
        for (int d = 0; d < dims; ++d) {
            fixed += index;
            by_variable += computed;
        }
        lines.push_back(static_cast<ScriptPosition>(text.size()));
        text += "?" + std::to_string(n) + fixed + "\n";
        lines.push_back(static_cast<ScriptPosition>(text.size()));
        text += "?" + std::to_string(n) + by_variable + "\n";
    }
    loadText(s, text);
    s.variableAt(1).number = 2;
    const auto declareAll = [&s](int shift) {
        for (int32_t n = 0; n < 40; ++n) {
            const int32_t sizes[] = {2, 2, 2};
            s.declareArray(n, sizes, 1 + (n + shift) % 3);
        }
    };
    const auto checkAll = [&s, &lines](int shift) {
        for (int32_t n = 0; n < 40; ++n) {
            const int dims = 1 + (n + shift) % 3;
            ArrayDecl& decl = s.arrays()[static_cast<size_t>(n)];
            ASSERT_EQ(decl.dimension_count, dims);
            // The element the text names: index 1 in each dimension it
            // names, 0 in the others.
            const int named = 1 + n % 3;
            size_t position = 0;
            for (int d = 0; d < dims; ++d) position = position * 3 + (d < named ? 1 : 0);
            for (int32_t& e : decl.elements) e = -1;
            decl.elements[position] = 1000 + n;
            // Indexes past the dimensions are left out; an element named by
            // fewer indexes has 0 in the others.
            const int32_t expected = 1000 + n;
            for (int reading = 0; reading < 2; ++reading) {
                for (int line = 0; line < 2; ++line) {
                    s.setPosition(lines[static_cast<size_t>(2 * n + line)]);
                    EXPECT_EQ(s.readNumber(), expected) << "?" << n << (line ? " computed" : " fixed") << ", dims " << dims;
                }
            }
        }
    };
    declareAll(0);
    checkAll(0);
    s.resetAll();
    s.variableAt(1).number = 2;
    declareAll(1);
    checkAll(1);
}
