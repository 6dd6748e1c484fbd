// How keys and joystick axes reach the event loop: the handheld's hardware
// keys mapped to the keys the game knows, the modifier bits, the classes of
// keys the handlers ask about, and joystick axes turned into cursor keys.
// Pure functions over SDL's key numbers.
#pragma once

#include <SDL_keysym.h>

// Keypad 0-3, Left and Right are the handheld's hardware buttons: 'q',
// Return, Space, Escape, Return and left Ctrl. Every other key is itself.
SDLKey remapHardwareKey(SDLKey key);

// Bit of ctrl_keys / shift_keys the key holds: 1 right, 2 left, 0 none.
int ctrlKeyBit(SDLKey key);
int shiftKeyBit(SDLKey key);

inline bool isEnterKey(SDLKey key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }
// Return, keypad Enter or Space: the keys that end a click wait.
inline bool isClickKey(SDLKey key) { return isEnterKey(key) || key == SDLK_SPACE; }

// F1..F12 as 0..11; -1 for any other key.
int functionKeyIndex(SDLKey key);
// '0'-'9' and keypad 0-9 as their digit; -1 for any other key.
int digitOfKey(SDLKey key);

// Joystick axes 0 (Left/Right) and 1 (Up/Down) as cursor keys.
enum JoystickDirection : int { JOY_CENTRE = -1, JOY_UP = 0, JOY_DOWN = 1, JOY_LEFT = 2, JOY_RIGHT = 3 };
constexpr int JOYSTICK_DEAD_ZONE = 3200;

// The direction an axis value selects: beyond the dead zone on axis 0 or 1,
// otherwise JOY_CENTRE (also for any other axis).
int joystickDirection(int axis, int value);
SDLKey joystickKey(int direction);

// What one axis event produces: a press of the new direction's key when the
// direction changes, a release of the held one when its axis returns to the
// centre. last_direction is updated.
struct JoystickStep {
    bool press = false;
    bool release = false;
    SDLKey key = SDLK_UNKNOWN;
};
JoystickStep joystickStep(int* last_direction, int axis, int value);
