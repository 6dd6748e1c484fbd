#include "save/save_slot_info.h"

#include <cstring>

#include "script/tokenizer.h"

namespace {

// The lowest width places (1 or 2) of v in full-width digits; an unused
// leading place is a full-width space, or a full-width zero with zero_fill.
void wideNumber(char out[5], int v, int width, bool zero_fill) {
    if (v < 0) v = 0;
    v %= width == 1 ? 10 : 100;
    char wide[WIDE_DIGITS_BUFFER];
    const int bytes = formatWideDigits(v, width, zero_fill, wide);
    std::memset(out, 0, 5);
    std::memcpy(out, wide, static_cast<size_t>(bytes));
}

}  // namespace

void formatSlotNumber(SaveSlotInfo& info, int slot, int slot_count) {
    wideNumber(info.number_text, slot, slot_count < 10 ? 1 : 2, false);
}

void formatSlotTime(SaveSlotInfo& info) {
    wideNumber(info.month_text, info.month, 2, false);
    wideNumber(info.day_text, info.day, 2, false);
    wideNumber(info.hour_text, info.hour, 2, false);
    wideNumber(info.minute_text, info.minute, 2, true);
}
