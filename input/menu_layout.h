// The arithmetic of the system menus: where a menu of cells x lines sits on
// the screen, the dialog and slot-list texts and their columns. Pure: no
// engine, no SDL.
#pragma once

#include <string>

#include "save/save_slot_info.h"
#include "text/text_font.h"

// The menu font centred for a menu of cells x lines on a screen of
// screen_w x screen_h game pixels: its corner, columns and lines.
void layOutMenu(TextFont& font, int screen_w, int screen_h, int cells, int lines);

// The kinds of the yes/no dialog (the system action numbers they confirm).
enum ConfirmKind : int { CONFIRM_RESET = 2, CONFIRM_SAVE = 3, CONFIRM_LOAD = 4, CONFIRM_END = 10 };

// The dialog's question; slot_word and number_text are used by save and load.
std::string confirmMessage(int kind, const std::string& slot_word, const char* number_text);

// Where the dialog's two answers start: columns of "はい" and "いいえ" on line 2,
// for a question of message_bytes bytes.
int yesColumn(int message_bytes);
int noColumn(int message_bytes);

// Slot lists: the width in cells for a slot word, the column of the title
// and of the entries, and one entry's text.
int slotListWidth(const std::string& slot_word);
// Slots a save or load list offers: savenumber held to 0 .. 99, the slots
// whose numbers two full-width digits can show.
constexpr int MAX_LISTED_SLOTS = 99;
int listedSlotCount(int save_slot_count);
int slotListTitleColumn(int width, const std::string& title);
int slotListEntryColumn(int width, const std::string& slot_word);
std::string slotEntryText(const std::string& slot_word, const SaveSlotInfo& info);
