// Edit mode: the keys (releases) that choose a volume or a variable, type its
// new value and set it, shown in the window caption.
#include "input/event_messages.h"
#include "startup/korvane_label.h"

using namespace event_messages;

namespace {
// Volumes are percentages.
int32_t levelOf(int32_t v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

void showCaption(const char* text) { SDL_WM_SetCaption(text, text); }
}  // namespace

// Letters choose only while the menu is up; in other states they fall through and merely redraw
// the caption. Every path returns false.
bool KorvaneLabel::editKey(SDLKey key) {
    const int digit = digitOfKey(key);
    if (edit.state == EDIT_MENU && key == SDLK_m) {
        // The typed number starts at the current level, so digits are appended to it: 50 and then
        // 5 gives 505, which is stored as 100.
        edit.startWith(EDIT_MUSIC_VOLUME, environment.music_level);
    } else if (edit.state == EDIT_MENU && key == SDLK_s) {
        edit.startWith(EDIT_EFFECT_VOLUME, environment.effect_level);
    } else if (edit.state == EDIT_MENU && key == SDLK_v) {
        edit.startWith(EDIT_VOICE_VOLUME, environment.voice_level);
    } else if (edit.state == EDIT_MENU && key == SDLK_n) {
        edit.startWith(EDIT_VARIABLE_NUMBER, 0);
    } else if (digit >= 0) {
        edit.typeDigit(digit);
    } else if (key == SDLK_MINUS || key == SDLK_KP_MINUS) {
        edit.typeMinus();
    } else if (key == SDLK_BACKSPACE) {
        edit.backspace();
    } else if (isEnterKey(key)) {
        applyEditedValue();
    } else if (key == SDLK_ESCAPE) {
        // Outside the menu Escape drops the typed number without storing it; only from the menu
        // does it leave edit mode.
        if (edit.state == EDIT_MENU) {
            edit.state = EDIT_OFF;
            showCaption(EDIT_LEFT_CAPTION);
            clock.delay(EDIT_LEFT_CAPTION_MS);
            setCaptions(media_state, media_state.window_caption);
            // Returns early because showEditCaption() would replace the restored caption with the
            // empty one of EDIT_OFF.
            return false;
        }
        edit.state = EDIT_MENU;
    }
    showEditCaption();
    return false;
}

void KorvaneLabel::applyEditedValue() {
    switch (edit.state) {
        case EDIT_VARIABLE_NUMBER:
            // value() has to be read before startWith() overwrites the number with the variable's
            // present value. The return below skips the way back to the menu, as the new value is
            // still to be typed.
            edit.variable = edit.value();
            edit.startWith(EDIT_VARIABLE_VALUE, script_source.variableAt(edit.variable).number);
            return;
        case EDIT_VARIABLE_VALUE: script_source.storeNumber(edit.variable, edit.value()); break;
        case EDIT_MUSIC_VOLUME: environment.music_level = levelOf(edit.value()); break;
        case EDIT_VOICE_VOLUME: environment.voice_level = levelOf(edit.value()); break;
        case EDIT_EFFECT_VOLUME: environment.effect_level = levelOf(edit.value()); break;
        default: return;
    }
    // environment already holds the new level, and applyEditedVolume() reads it from there; the
    // state goes back to the menu last because it still tells which level was edited.
    if (edit.state != EDIT_VARIABLE_VALUE) applyEditedVolume(edit.state);
    edit.state = EDIT_MENU;
}

// Reads the stored value, not the number being typed, so the caption can show both side by side.
int32_t KorvaneLabel::editedValue() const {
    switch (edit.state) {
        case EDIT_VARIABLE_VALUE:
            return const_cast<ScriptSource&>(script_source).variableAt(edit.variable).number;
        case EDIT_MUSIC_VOLUME: return environment.music_level;
        case EDIT_VOICE_VOLUME: return environment.voice_level;
        case EDIT_EFFECT_VOLUME: return environment.effect_level;
        default: return 0;
    }
}

void KorvaneLabel::showEditCaption() { showCaption(editCaption(edit, editedValue()).c_str()); }

// The edited level goes to the sound that plays now.
void KorvaneLabel::applyEditedVolume(int state) {
    switch (state) {
        case EDIT_MUSIC_VOLUME: setMusicLevel(environment.music_level); break;
        case EDIT_VOICE_VOLUME: setVoiceLevel(environment.voice_level); break;
        case EDIT_EFFECT_VOLUME: setEffectLevel(environment.effect_level); break;
        default: break;
    }
}
