/*
 * Holds a number while it is typed, as a sign and a magnitude, and words the caption for it.
 * Keeping the two apart lets a minus stand before any digit; value() joins them when the number is
 * applied.
 */
#include "input/edit_mode.h"

#include <cstdio>

#include "input/event_messages.h"

using namespace event_messages;

namespace {
constexpr int64_t NUMBER_LIMIT = 2147483648LL;  // |INT32_MIN|
}

void EditMode::enter() {
    state = EDIT_MENU;
    sign = 1;
    number = 0;
}

void EditMode::typeDigit(int digit) {
    // The limit is one more than INT32_MAX so that -2147483648 can be typed: after 214748364 an 8
    // is taken, a 9 dropped.
    if (number * 10 + digit > NUMBER_LIMIT) return;
    number = number * 10 + digit;
}

void EditMode::typeMinus() {
    if (state == EDIT_VARIABLE_VALUE && number == 0) sign = -1;
}

void EditMode::backspace() {
    // Looks at the number before the division: from -5 the first call leaves a lone minus, the
    // second removes it.
    if (number == 0 && sign == -1) sign = 1;
    number /= 10;
}

void EditMode::startWith(int new_state, int32_t current) {
    state = new_state;
    sign = current < 0 ? -1 : 1;
    // Widened before the negation, since INT32_MIN has no positive int32_t.
    number = current < 0 ? -static_cast<int64_t>(current) : current;
}

int32_t EditMode::value() const {
    int64_t v = sign * number;
    // Only +2147483648 needs this; the negative limit fits.
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

std::string editCaption(const EditMode& edit, int32_t current) {
    char text[160];
    switch (edit.state) {
        case EDIT_MENU: return std::string(EDIT_CAPTION_PREFIX) + EDIT_MENU_CAPTION;
        case EDIT_VARIABLE_NUMBER:
            snprintf(text, sizeof text, EDIT_VARIABLE_INDEX_CAPTION, EDIT_CAPTION_PREFIX,
                     static_cast<long long>(edit.sign * edit.number));
            return text;
        case EDIT_VARIABLE_VALUE:
        case EDIT_MUSIC_VOLUME:
        case EDIT_VOICE_VOLUME:
        case EDIT_EFFECT_VOLUME: {
            char item[24];
            if (edit.state == EDIT_VARIABLE_VALUE) snprintf(item, sizeof item, EDIT_VARIABLE_ITEM, edit.variable);
            else
                snprintf(item, sizeof item, "%s",
                         edit.state == EDIT_MUSIC_VOLUME   ? EDIT_MUSIC_ITEM
                         : edit.state == EDIT_VOICE_VOLUME ? EDIT_VOICE_ITEM
                                                           : EDIT_EFFECT_ITEM);
            // The minus is passed separately, as sign * number would lose it while the number is
            // 0.
            snprintf(text, sizeof text, EDIT_VALUE_CAPTION, EDIT_CAPTION_PREFIX, item, current,
                     edit.sign < 0 ? "-" : "", static_cast<long long>(edit.number));
            return text;
        }
        default: return std::string();
    }
}
