#include "save/save_slot_info.h"

#include <cstring>

namespace {

// Full-width digits are 0x82 0x4F .. 0x82 0x58; the full-width space 0x81 0x40.
void wideDigit(char* out, int d) {
    out[0] = static_cast<char>(0x82);
    out[1] = static_cast<char>(0x4F + d);
}

// width places (1 or 2) of v, the unused leading place filled with fill.
void wideNumber(char out[5], int v, int width, bool zero_fill) {
    std::memset(out, 0, 5);
    if (v < 0) v = 0;
    if (width == 1) {
        wideDigit(out, v % 10);
        return;
    }
    v %= 100;
    if (v >= 10 || zero_fill) {
        wideDigit(out, v / 10);
    } else {
        out[0] = static_cast<char>(0x81);
        out[1] = static_cast<char>(0x40);
    }
    wideDigit(out + 2, v % 10);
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
