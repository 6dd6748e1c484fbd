// What the system menu needs of save files, in the smallest form that lets
// the menus run: no slot can be written or read.
#include "startup/korvane_label.h"

// stand-in until save exists
int KorvaneLabel::writeSaveSlot(int, const char*) { return -1; }

// stand-in until save exists
int KorvaneLabel::readSaveSlot(int) { return -1; }

// stand-in until save exists: no slot has a file.
SaveSlotInfo KorvaneLabel::readSaveSlotTime(int slot) {
    SaveSlotInfo info{};
    info.exists = false;
    formatSaveSlotInfo(&info, slot, settings.save_slot_count);
    return info;
}
