// The system menus' arithmetic and texts, without the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/menu_layout.h"
#include "save/save_slot_info.h"
#include "tests/support/game_fixture.h"

namespace {

using korvane_test::sjis;
using korvane_test::utf8;

// A case's corner is half of what the menu leaves free: 3 cells of pitch 26 take 78 of 640 pixels,
// so top_x is (640 - 78) / 2 = 281. A menu too large for the screen isn't clamped: 20 cells take
// 520 of 320 pixels, which gives -100.
TEST(MenuLayout, AMenuIsCentredOnTheScreenInGamePixels) {
    struct Case {
        int screen_w, screen_h, pitch_x, pitch_y, cells, lines;
        int top_x, top_y;
    };
    const Case cases[] = {
        {640, 480, 26, 28, 3, 2, 281, 212},   // a right-click menu of two short entries
        {640, 480, 26, 28, 19, 11, 73, 86},   // the save list of 9 slots
        {800, 600, 20, 20, 10, 5, 300, 250},  // another resolution and pitch
        {320, 240, 26, 28, 20, 3, -100, 78},  // wider than the screen: starts left of it
    };
    for (const Case& c : cases) {
        TextFont font;
        font.pitch_x = c.pitch_x;
        font.pitch_y = c.pitch_y;
        // The pitches must be set before this call, since the menu's size in pixels depends on
        // them; position and size in cells come back in the same font.
        layOutMenu(font, c.screen_w, c.screen_h, c.cells, c.lines);
        EXPECT_EQ(font.top_x, c.top_x);
        EXPECT_EQ(font.top_y, c.top_y);
        EXPECT_EQ(font.columns, c.cells);
        EXPECT_EQ(font.lines, c.lines);
    }
}

TEST(MenuLayout, ConfirmationMessagesAndWhereTheirAnswersStart) {
    struct Case {
        int kind;
        // Empty for reset and end, whose expected messages contain neither a number nor the slot
        // word, although the word is passed for every kind.
        const char* number;  // UTF-8
        const char* message;
        int yes_column, no_column;
    };
    const Case cases[] = {
        {CONFIRM_SAVE, "３", "しおり３にセーブします。よろしいですか？", 6, 12},
        {CONFIRM_LOAD, "１２", "しおり１２をロードします。よろしいですか？", 6, 13},
        {CONFIRM_RESET, "", "リセットします。よろしいですか？", 4, 10},
        {CONFIRM_END, "", "終了します。よろしいですか？", 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string message = confirmMessage(c.kind, sjis("しおり"), sjis(c.number).c_str());
        EXPECT_EQ(utf8(message), c.message);
        // The columns are worked out from the Shift-JIS length, two bytes per full-width
        // character, so the UTF-8 length would give wrong ones. The 20 characters of the first
        // message make 40 bytes.
        const int bytes = static_cast<int>(message.size());
        EXPECT_EQ(yesColumn(bytes), c.yes_column);
        // Checked separately because the gap between the answers isn't constant: going from 40 to
        // 42 bytes leaves yes at 6 but moves no from 12 to 13.
        EXPECT_EQ(noColumn(bytes), c.no_column);
    }
}

TEST(MenuLayout, SlotListWidthTitleAndEntryColumns) {
    struct Case {
        const char* slot_word;
        const char* title;
        int width, title_column, entry_column;
    };
    const Case cases[] = {
        {"しおり", "＜セーブ＞", 19, 7, 0},  // the defaults
        {"No.", "L", 17, 8, 0},
        {"セーブデータ", "＜ロード＞", 22, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot_word);
        const std::string word = sjis(c.slot_word), title = sjis(c.title);
        // In these cases the width is 16 cells plus half the word's bytes, rounded down: 6 bytes
        // give 19, the 3 of "No." give 17 and 12 give 22.
        const int width = slotListWidth(word);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(slotListTitleColumn(width, title), c.title_column);
        EXPECT_EQ(slotListEntryColumn(width, word), c.entry_column);
    }
}

TEST(SaveSlotTexts, NumberAndTimeInFullWidthDigits) {
    struct Case {
        int slot, slot_count, month, day, hour, minute;
        const char *number, *month_text, *day_text, *hour_text, *minute_text;
    };
    const Case cases[] = {
        {3, 9, 1, 2, 3, 4, "３", "　１", "　２", "　３", "０４"},
        {3, 10, 12, 31, 23, 59, "　３", "１２", "３１", "２３", "５９"},
        {12, 20, 10, 5, 0, 0, "１２", "１０", "　５", "　０", "００"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        SaveSlotInfo info{};
        info.exists = true;
        info.month = c.month;
        info.day = c.day;
        info.hour = c.hour;
        info.minute = c.minute;
        // The slot count, not the slot, decides the padding: slot 3 is one digit among 9 slots but
        // gets a leading full-width space among 10.
        formatSlotNumber(info, c.slot, c.slot_count);
        formatSlotTime(info);
        EXPECT_EQ(utf8(info.number_text), c.number);
        EXPECT_EQ(utf8(info.month_text), c.month_text);
        EXPECT_EQ(utf8(info.day_text), c.day_text);
        EXPECT_EQ(utf8(info.hour_text), c.hour_text);
        EXPECT_EQ(utf8(info.minute_text), c.minute_text);
        EXPECT_TRUE(info.exists);
    }
}

TEST(SaveSlotTexts, ListEntriesWithAndWithoutAFile) {
    SaveSlotInfo info{};
    info.month = 7;
    info.day = 14;
    info.hour = 9;
    info.minute = 5;
    formatSlotNumber(info, 2, 9);
    formatSlotTime(info);
    // Only the flag changes between the two checks; the date texts stay filled in, so the dashes
    // must come from the flag. They take twelve characters, as many as the date and time they
    // replace.
    info.exists = false;
    EXPECT_EQ(utf8(slotEntryText(sjis("しおり"), info)), "しおり２　－－－－－－－－－－－－");
    info.exists = true;
    EXPECT_EQ(utf8(slotEntryText(sjis("しおり"), info)), "しおり２　　７月１４日　９時０５分");
}

}  // namespace
