/*
 * Works out where the system menus sit on the screen and builds their texts. Columns count in
 * cells while texts are measured in Shift_JIS bytes; a full-width character is two bytes and one
 * cell, so the column formulas halve byte counts. No state is kept between calls: callers pass in
 * the width from slotListWidth and the same slot word again for the columns.
 */
#include "input/menu_layout.h"

#include <cstdio>
#include <vector>

#include "input/menu_messages.h"

using namespace menu_messages;

namespace {

// snprintf into a string of the size it needs.
template <typename... Args> std::string formatted(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return std::string();
    // One byte more than the text, for the terminator snprintf writes; the returned string leaves
    // it off.
    std::vector<char> out(size_t(n) + 1);
    std::snprintf(out.data(), out.size(), format, args...);
    return std::string(out.data(), size_t(n));
}

int bytesOf(const std::string& s) { return static_cast<int>(s.size()); }

}  // namespace

void layOutMenu(TextFont& font, int screen_w, int screen_h, int cells, int lines) {
    // For example, 20 cells of pitch 26 on a 640 pixel screen leave 120 pixels, so the left edge
    // is 60.
    font.top_x = heldTextGeometry((screen_w - cells * font.pitch_x) / 2);
    font.top_y = heldTextGeometry((screen_h - lines * font.pitch_y) / 2);
    font.columns = heldTextGeometry(cells);
    font.lines = heldTextGeometry(lines);
}

std::string confirmMessage(int kind, const std::string& slot_word, const char* number_text) {
    switch (kind) {
        case CONFIRM_SAVE: return formatted(SAVE_CONFIRM_FORMAT, slot_word.c_str(), number_text);
        case CONFIRM_LOAD: return formatted(LOAD_CONFIRM_FORMAT, slot_word.c_str(), number_text);
        case CONFIRM_RESET: return RESET_CONFIRM;
        default: return END_CONFIRM;
    }
}

// The 32-byte reset question is 16 cells wide: yes starts at 32 / 5 - 2 = 4 and no at 16 - 6 = 10.
// Under 10 bytes the yes column would be negative.
int yesColumn(int message_bytes) { return message_bytes / 5 - 2; }
int noColumn(int message_bytes) { return message_bytes / 2 - message_bytes / 5; }

int listedSlotCount(int save_slot_count) {
    return save_slot_count < 0 ? 0 : save_slot_count > MAX_LISTED_SLOTS ? MAX_LISTED_SLOTS : save_slot_count;
}

// The 15 cells hold two digits, a full-width space and twelve dashes. A 6-byte slot word gives 4 +
// 15 = 19.
int slotListWidth(const std::string& slot_word) { return (bytesOf(slot_word) + 2) / 2 + 15; }

int slotListTitleColumn(int width, const std::string& title) { return (width - bytesOf(title) / 2) / 2; }

int slotListEntryColumn(int width, const std::string& slot_word) { return (width - bytesOf(slot_word) / 2 - 15) / 2; }

std::string slotEntryText(const std::string& slot_word, const SaveSlotInfo& info) {
    if (!info.exists) return formatted(EMPTY_SLOT_ENTRY_FORMAT, slot_word.c_str(), info.number_text);
    return formatted(SLOT_ENTRY_FORMAT, slot_word.c_str(), info.number_text, info.month_text, info.day_text,
                     info.hour_text, info.minute_text);
}
