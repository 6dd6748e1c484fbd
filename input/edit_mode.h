// Edit mode (--edit): a keyboard console in the window caption for the sound
// volumes and the numeric variables. This is the state and its arithmetic;
// the engine (input/edit_console.cpp) maps keys onto it and applies values.
#pragma once

#include <cstdint>
#include <string>

enum EditState : int {
    EDIT_OFF = 0,
    EDIT_MENU = 1,
    EDIT_VARIABLE_NUMBER = 2,
    EDIT_VARIABLE_VALUE = 3,
    EDIT_MUSIC_VOLUME = 4,
    EDIT_VOICE_VOLUME = 5,
    EDIT_EFFECT_VOLUME = 6,
};

struct EditMode {
    int state = EDIT_OFF;
    int sign = 1;
    int64_t number = 0;    // the number being typed, without its sign
    int32_t variable = 0;  // the chosen variable (state 3)

    bool on() const { return state != EDIT_OFF; }
    // State 1 with a fresh number.
    void enter();
    // number × 10 + digit; digits that would go past the int range are dropped.
    void typeDigit(int digit);
    // '-': in state 3 with nothing typed yet, the number becomes negative.
    void typeMinus();
    // Drops the last digit; with none left, a '-' goes.
    void backspace();
    // Moves to a state whose number starts at a current value.
    void startWith(int new_state, int32_t current);
    // sign × number, as an int.
    int32_t value() const;
};

// The caption for the state; current is the value being edited (states 3-6).
std::string editCaption(const EditMode& edit, int32_t current);
