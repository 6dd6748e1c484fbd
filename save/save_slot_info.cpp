#include "save/save_slot_info.h"

#include <cstring>

#include "script/script_source.h"

namespace {

// value in width full-width characters into a 5-byte text.
void wideText(char (&out)[5], int value, int width, bool zero_fill) {
    char buffer[WIDE_DIGITS_BUFFER];
    const int n = formatWideDigits(value, width, zero_fill, buffer);
    const int kept = n < 4 ? n : 4;
    std::memcpy(out, buffer, size_t(kept));
    out[kept] = '\0';
}

}  // namespace

void formatSaveSlotInfo(SaveSlotInfo* info, int slot, int slot_count) {
    wideText(info->number_text, slot, slot_count < 10 ? 1 : 2, false);
    wideText(info->month_text, info->month, 2, false);
    wideText(info->day_text, info->day, 2, false);
    wideText(info->hour_text, info->hour, 2, false);
    wideText(info->minute_text, info->minute, 2, true);
}
