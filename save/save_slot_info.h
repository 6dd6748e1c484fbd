// What the save and load screens show of a slot: whether its file exists,
// when it was last written, and those numbers as full-width text.
#pragma once

struct SaveSlotInfo {
    bool exists = false;
    int month = 0, day = 0, hour = 0, minute = 0;
    char number_text[5] = {};
    char month_text[5] = {};
    char day_text[5] = {};
    char hour_text[5] = {};
    char minute_text[5] = {};
};

// The slot number in one full-width digit when there are fewer than ten
// slots, else two.
void formatSlotNumber(SaveSlotInfo& info, int slot, int slot_count);
// The month, day and hour in two full-width places (a leading full-width
// space for one digit), the minute zero-padded with a full-width zero.
void formatSlotTime(SaveSlotInfo& info);
