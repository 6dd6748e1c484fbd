/*
 * Gives the definition-section settings their starting values, looks up effects by number and
 * turns script words into numbers by exact, case-sensitive comparison with small tables.
 */
#include "commands/define_settings.h"

#include <cstring>

#include "commands/define_messages.h"
#include "platform/version.h"

DefineSettings::DefineSettings()
    : save_menu_text(define_messages::DEFAULT_SAVE_MENU_TEXT),
      load_menu_text(define_messages::DEFAULT_LOAD_MENU_TEXT),
      save_slot_text(define_messages::DEFAULT_SAVE_SLOT_TEXT),
      version_text(KORVANE_VERSION_TEXT) {}

void DefineSettings::reset(int device_height) {
    *this = DefineSettings();
    // Must follow the assignment, which puts 0 here; a height of 480 gives row 479.
    underline_position = device_height - 1;
}

// With duplicate numbers the earlier definition wins. The pointer goes into effect_list, so it may
// dangle once the list grows or reset() runs.
const EffectEntry* DefineSettings::findEffect(int id) const {
    for (const EffectEntry& e : effect_list)
        if (e.id == id) return &e;
    return nullptr;
}

int systemCallNumber(const char* name, FILE* out) {
    static const struct {
        const char* name;
        int number;
    } calls[] = {
        {"skip", 1}, {"reset", 2}, {"save", 3}, {"load", 4}, {"lookback", 5},
        {"windowerase", 6}, {"rmenu", 7}, {"automode", 9}, {"end", 10},
    };
    for (const auto& c : calls)
        if (std::strcmp(name, c.name) == 0) return c.number;
    fprintf(out, define_messages::UNSUPPORTED_SYSTEM_CALL_FORMAT, name);
    return -1;
}

// Unlike in systemCallNumber, an unknown word prints nothing; the caller has only the -1 to go by.
int transmodeValue(const char* word) {
    // "righttup" is the word scripts have always written for the right-up mode.
    static const struct {
        const char* word;
        int mode;
    } modes[] = {
        {"leftup", TRANSMODE_LEFTUP}, {"copy", TRANSMODE_COPY},
        {"alpha", TRANSMODE_ALPHA}, {"righttup", TRANSMODE_RIGHTUP},
    };
    for (const auto& m : modes)
        if (std::strcmp(word, m.word) == 0) return m.mode;
    return -1;
}
