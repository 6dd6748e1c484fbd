#include "script/color.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ColorStatus parseColor(const char* text, uint8_t out[3]) {
    if (text[0] != '#') return ColorStatus::NoHash;
    // Stops at the first bad character, so a short text never reads past its NUL.
    for (int i = 0; i < 3; ++i) {
        int high = hexValue(text[1 + 2 * i]);
        if (high < 0) return ColorStatus::BadDigit;
        int low = hexValue(text[2 + 2 * i]);
        if (low < 0) return ColorStatus::BadDigit;
        out[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return ColorStatus::Ok;
}

#include "script/script_messages.h"
#include "script/script_source.h"

void readColorOrFail(ScriptSource& source, uint8_t out[3], const char* text) {
    switch (parseColor(text, out)) {
    case ColorStatus::Ok: return;
    case ColorStatus::NoHash: source.parseError(script_messages::COLOR_NO_HASH);
    case ColorStatus::BadDigit: source.parseError(script_messages::COLOR_BAD_DIGIT);
    }
}
