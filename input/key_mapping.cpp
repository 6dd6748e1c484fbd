/*
 * Translates SDL key numbers and raw joystick axis values into the keys, bits and indexes the
 * event loop works with. An axis event goes to joystickStep, which classifies the value with
 * joystickDirection, compares it with the direction held so far and names the cursor key through
 * joystickKey. That held direction belongs to the caller and is the only state carried between
 * calls.
 */
#include "input/key_mapping.h"

// Not for keys made by joystickKey: a joystick Left passed through here would become left Ctrl.
SDLKey remapHardwareKey(SDLKey key) {
    switch (key) {
        case SDLK_KP0: return SDLK_q;
        case SDLK_KP1: return SDLK_RETURN;
        case SDLK_KP2: return SDLK_SPACE;
        case SDLK_KP3: return SDLK_ESCAPE;
        case SDLK_RIGHT: return SDLK_RETURN;
        case SDLK_LEFT: return SDLK_LCTRL;
        default: return key;
    }
}

int ctrlKeyBit(SDLKey key) { return key == SDLK_RCTRL ? 1 : key == SDLK_LCTRL ? 2 : 0; }

int shiftKeyBit(SDLKey key) { return key == SDLK_RSHIFT ? 1 : key == SDLK_LSHIFT ? 2 : 0; }

int functionKeyIndex(SDLKey key) { return key >= SDLK_F1 && key <= SDLK_F12 ? key - SDLK_F1 : -1; }

int digitOfKey(SDLKey key) {
    if (key >= SDLK_0 && key <= SDLK_9) return key - SDLK_0;
    if (key >= SDLK_KP0 && key <= SDLK_KP9) return key - SDLK_KP0;
    return -1;
}

int joystickDirection(int axis, int value) {
    if (axis == 0) {
        // The limits themselves still count as centre: 3200 gives JOY_CENTRE, 3201 JOY_RIGHT.
        if (value < -JOYSTICK_DEAD_ZONE) return JOY_LEFT;
        if (value > JOYSTICK_DEAD_ZONE) return JOY_RIGHT;
    } else if (axis == 1) {
        if (value < -JOYSTICK_DEAD_ZONE) return JOY_UP;
        if (value > JOYSTICK_DEAD_ZONE) return JOY_DOWN;
    }
    return JOY_CENTRE;
}

SDLKey joystickKey(int direction) {
    switch (direction) {
        case JOY_UP: return SDLK_UP;
        case JOY_DOWN: return SDLK_DOWN;
        case JOY_LEFT: return SDLK_LEFT;
        case JOY_RIGHT: return SDLK_RIGHT;
        default: return SDLK_UNKNOWN;
    }
}

namespace {
int axisOfDirection(int direction) { return direction == JOY_LEFT || direction == JOY_RIGHT ? 0 : 1; }
}  // namespace

JoystickStep joystickStep(int* last_direction, int axis, int value) {
    JoystickStep step;
    if (axis != 0 && axis != 1) return step;
    const int direction = joystickDirection(axis, value);
    if (direction != JOY_CENTRE) {
        // Further values in the same direction produce nothing: 5000 and then 9000 on axis 0 give
        // one press of Right.
        if (direction != *last_direction) {
            *last_direction = direction;
            step.press = true;
            step.key = joystickKey(direction);
        }
    } else if (*last_direction != JOY_CENTRE && axisOfDirection(*last_direction) == axis) {
        // The other axis resting near its centre does not let go of this one.
        step.release = true;
        // Taken before the direction is reset, since JOY_CENTRE has no key and would give
        // SDLK_UNKNOWN.
        step.key = joystickKey(*last_direction);
        *last_direction = JOY_CENTRE;
    }
    return step;
}
