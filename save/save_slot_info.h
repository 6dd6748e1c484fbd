// What the save and load screens show of one save slot: whether its file
// exists, when it was last written, and those numbers as full-width text.
#pragma once

struct SaveSlotInfo {
    bool exists;
    int month, day, hour, minute;
    char number_text[5], month_text[5], day_text[5], hour_text[5], minute_text[5];
};

// Fills the texts of info: number_text from slot (one full-width digit when
// slot_count is below 10, else two, the lower digits kept), and, from the
// numeric fields, the month, day and hour as two characters with a leading
// full-width space for a single digit and the minute zero-padded. Each text is
// NUL-terminated; exists and the numbers are left as they are.
void formatSaveSlotInfo(SaveSlotInfo* info, int slot, int slot_count);
