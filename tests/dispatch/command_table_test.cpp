/*
 * Checks the two command tables and the letter index that finds a row by its name. The table tests
 * look at the real tables: their sizes, the order of the rows, and the match between the rows and
 * the lists of built commands. The index tests build small tables of Dummy handlers, where the
 * position of the row that is found, or the result of its handler, tells which row was chosen. A
 * separate test covers the short forms of the voice commands.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dispatch/command_table.h"
#include "startup/korvane_label.h"

namespace {

// The whole vocabulary of each table, in table order. The tables hold the
// commands built so far; these lists pin the order every row must keep.
const char* const TABLE_0_ORDER =
    "zenkakko windoweffect windowchip windowback versionstr usewheel useescspc underline transmode "
    "time textgosub tan sub stralias spi soundpressplgin skip sin shadedistance selectvoice "
    "selectcolor savenumber savename sar rubyon rubyoff roff rmenu return pretextgosub pagetag "
    "numalias nsadir nsa notif next nsa ns3 ns2 mul movl mov10 mov9 mov8 mov7 mov6 mov5 mov4 mov3 "
    "mov mode_saya mode_ext mod mid menusetwindow menuselectvoice menuselectcolor maxkaisoupage "
    "luasub luacall lookbacksp lookbackcolor loadgosub linepage2 linepage len labellog kidokuskip "
    "kidokumode itoa2 itoa intlimit inc if humanz goto gosub globalon getparam for filelog "
    "effectcut effectblank effect div dim defvoicevol defsub defsevol defmp3vol defaultspeed "
    "defaultfont dec date cos cmp clickvoice clickstr break automode atoi arc add";

// Splits at white space. Each line of the vocabulary but the last ends with a space inside its
// quotes, as the joined literals would otherwise merge two names into one.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// True when every row's name occurs in the vocabulary, in the vocabulary's order.
template <class Owner>
bool rowsFollowOrder(const CommandRow<Owner>* rows, int count, const std::vector<std::string>& order,
                     std::string* stray) {
    // The position in the vocabulary only moves forward, so rows may leave names out but cannot go
    // back. With the vocabulary "time textgosub tan", the rows tan, time fail: after tan nothing
    // is left in which to find time, and time is returned as the stray.
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < order.size() && order[at] != rows[i].name) ++at;
        // Reached both for a name that is not in the vocabulary and for one that comes too early
        // or too late in the table.
        if (at == order.size()) {
            *stray = rows[i].name;
            return false;
        }
        // Steps past the matched name, so a name that has two rows, such as nsa, must also stand
        // twice in the vocabulary.
        ++at;
    }
    return true;
}

// The two handlers return different results, so calling the handler of a row tells which one it
// holds.
struct Dummy {
    HandlerResult first() { return Continue; }
    HandlerResult second() { return SkipLine; }
};

}  // namespace

TEST(CommandTables, VocabulariesHaveTheListedSizes) {
    EXPECT_EQ(words(TABLE_0_ORDER).size(), 103u);
    EXPECT_EQ(COMMAND_TABLE_1_SIZE, 200);
}

TEST(CommandTables, EveryBuiltCommandIsTheHandlerOfItsRowInTable1) {
    const CommandOwner owners[] = {CommandOwner::Startup, CommandOwner::Control, CommandOwner::Images,
                                   CommandOwner::Drawing, CommandOwner::Text,    CommandOwner::Events,
                                   CommandOwner::Buttons, CommandOwner::Menu,    CommandOwner::Sound,
                                   CommandOwner::Save};
    int built = 0;
    for (CommandOwner owner : owners) {
        // Each owner's list ends with an entry whose name is null.
        for (const BuiltCommand* c = builtCommands(owner); c->name; ++c, ++built) {
            const CommandRow<KorvaneLabel>* row = findCommand(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, c->name);
            ASSERT_NE(row, nullptr) << c->name << " is built but has no row";
            // The distance from the start of the table is the row's index, which commandOwner maps
            // back to the owner whose list is being read.
            EXPECT_TRUE(commandOwner(static_cast<int>(row - COMMAND_TABLE_1)) == owner) << c->name;
            EXPECT_TRUE(row->handler == c->handler) << c->name;
        }
    }
    // The loop above goes from the built commands to the rows. This count covers the other
    // direction: a row with a handler that no owner lists would make the two numbers differ.
    int with_handler = 0;
    for (int i = 0; i < COMMAND_TABLE_1_SIZE; ++i) with_handler += COMMAND_TABLE_1[i].handler != nullptr;
    EXPECT_EQ(with_handler, built);
}

TEST(CommandTables, RowsKeepTheVocabularyOrder) {
    std::string stray;
    EXPECT_TRUE(rowsFollowOrder(COMMAND_TABLE_0, COMMAND_TABLE_0_SIZE, words(TABLE_0_ORDER), &stray))
        << "table 0 row out of order or unknown: " << stray;
}

TEST(CommandTables, EveryRowIsFoundUnderItsOwnName) {
    // The first row of a name is found; table 0 holds nsa twice.
    for (int i = 0; i < COMMAND_TABLE_0_SIZE; ++i) {
        const CommandRow<ScriptParser>* found = findCommand(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, COMMAND_TABLE_0[i].name);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, COMMAND_TABLE_0[i].name);
        // The row found may be an earlier one of the same name, but not a later one.
        EXPECT_LE(found, &COMMAND_TABLE_0[i]);
    }
    for (int i = 0; i < COMMAND_TABLE_1_SIZE; ++i) {
        // In table 1 each row must be found itself, so this also fails if a name appears there
        // twice.
        EXPECT_EQ(findCommand(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, COMMAND_TABLE_1[i].name), &COMMAND_TABLE_1[i]);
    }
}

TEST(LetterIndex, OnlyExactNamesOfTheirLetterAreFound) {
    // The rows are not in alphabetical order, and beta stands before bar, so the index must not
    // count on sorted names. The number in each row is the length of its name.
    const CommandRow<Dummy> rows[] = {
        {"zeta", 4, &Dummy::first}, {"beta", 4, &Dummy::first}, {"bar", 3, &Dummy::first}, {"alpha", 5, &Dummy::first}};
    LetterIndex index = buildLetterIndex(rows, 4);
    EXPECT_EQ(findCommand(rows, index, "cat"), nullptr);
    EXPECT_EQ(findCommand(rows, index, "ba"), nullptr);  // exact names only, no prefixes
    EXPECT_EQ(findCommand(rows, index, ""), nullptr);
    EXPECT_EQ(findCommand(rows, index, "bar"), &rows[2]);
    EXPECT_EQ(findCommand(rows, index, "beta"), &rows[1]);
    EXPECT_EQ(findCommand(rows, index, "zeta"), &rows[0]);
    EXPECT_EQ(findCommand(rows, index, "alpha"), &rows[3]);
}

TEST(LetterIndex, TheFirstRowOfARepeatedNameWins) {
    // Another row with the same first letter stands between the two nsa rows, so the repeated name
    // is not simply next to its first row.
    const CommandRow<Dummy> rows[] = {{"nsa", 3, &Dummy::first}, {"next", 4, &Dummy::first}, {"nsa", 3, &Dummy::second}};
    LetterIndex index = buildLetterIndex(rows, 3);
    const CommandRow<Dummy>* row = findCommand(rows, index, "nsa");
    ASSERT_NE(row, nullptr);
    Dummy d;
    // The first nsa row gives Continue, where the later one would give SkipLine.
    EXPECT_EQ((d.*row->handler)(), Continue);
}

TEST(LetterIndex, LongNamesAreComparedPastTheirFirstEightBytes) {
    // All four names share the first eight bytes, "longcomm", and the third consists of nothing
    // else. Telling them apart takes both the length and the bytes after the eighth.
    const CommandRow<Dummy> rows[] = {{"longcommand_a", 13, &Dummy::first},
                                      {"longcommand_b", 13, &Dummy::second},
                                      {"longcomm", 8, &Dummy::first},
                                      {"longcommandnamethatislongerthanthegroups", 40, &Dummy::first}};
    LetterIndex index = buildLetterIndex(rows, 4);
    EXPECT_EQ(findCommand(rows, index, "longcommand_a"), &rows[0]);
    EXPECT_EQ(findCommand(rows, index, "longcommand_b"), &rows[1]);
    EXPECT_EQ(findCommand(rows, index, "longcommand_c"), nullptr);
    EXPECT_EQ(findCommand(rows, index, "longcomm"), &rows[2]);
    EXPECT_EQ(findCommand(rows, index, "longcommand"), nullptr);
    EXPECT_EQ(findCommand(rows, index, "longcommandnamethatislongerthanthegroups"), &rows[3]);
    // Same length as the fourth row, with a difference only in the last of 40 bytes. The next
    // check has all 40 bytes right and one too many.
    EXPECT_EQ(findCommand(rows, index, "longcommandnamethatislongerthanthegroupz"), nullptr);
    EXPECT_EQ(findCommand(rows, index, "longcommandnamethatislongerthanthegroupss"), nullptr);
}

// More short names than the index's slots: every one is still found (the
// lists take over), first rows still win, and unknown names are not found.
TEST(LetterIndex, ManyShortNamesAreAllFound) {
    for (int total : {300, 700}) {
        std::vector<std::string> names;
        // The running number makes each name unique while the first letters go round the alphabet:
        // 1 gives "b1" and 27 gives "b27".
        for (int i = 0; i < total; ++i) names.push_back(std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i));
        names.push_back(names[5]);  // a repeated name: the first row is found
        std::vector<CommandRow<Dummy>> rows;
        // The rows keep pointers into the strings, so names must be complete by now. Adding to it
        // later could move the strings and leave the pointers dangling.
        for (const std::string& name : names)
            rows.push_back({name.c_str(), static_cast<int>(name.size()), &Dummy::first});
        LetterIndex index = buildLetterIndex(rows.data(), static_cast<int>(rows.size()));
        // Number 5 has a second row at the end of the table under the same name, "f5", and must
        // still be found at rows[5].
        for (int i = 0; i < total; ++i) EXPECT_EQ(findCommand(rows.data(), index, names[i].c_str()), &rows[i]) << names[i];
        EXPECT_EQ(findCommand(rows.data(), index, "b99999"), nullptr);
        EXPECT_EQ(findCommand(rows.data(), index, "a"), nullptr);
    }
}

TEST(VoiceShortForms, OnlyVOrDvFollowedByADigit) {
    struct Case {
        const char* token;
        VoiceShortForm form;
    } cases[] = {
        {"v1", VoiceShortForm::Voice},        {"v12abc", VoiceShortForm::Voice},
        {"dv0", VoiceShortForm::ChannelVoice}, {"dv99", VoiceShortForm::ChannelVoice},
        {"v", VoiceShortForm::None},          {"vsp", VoiceShortForm::None},
        {"dv", VoiceShortForm::None},         {"dva1", VoiceShortForm::None},
        {"d1", VoiceShortForm::None},         {"", VoiceShortForm::None},
    };
    // Only the character right after the prefix has to be a digit, and what follows it does not
    // matter: "v12abc" counts as a voice form, while "vsp" and "dva1" do not. A bare prefix is not
    // enough either.
    for (const Case& c : cases) EXPECT_EQ(voiceShortForm(c.token), c.form) << c.token;
}
