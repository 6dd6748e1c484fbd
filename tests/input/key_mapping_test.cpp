// Hardware keys, modifier bits and joystick axes as the event loop sees them.
#include <gtest/gtest.h>

#include "input/key_mapping.h"

TEST(KeyMapping, HardwareKeysBecomeTheGamesKeys) {
    const std::pair<SDLKey, SDLKey> cases[] = {
        {SDLK_KP0, SDLK_q},      {SDLK_KP1, SDLK_RETURN}, {SDLK_KP2, SDLK_SPACE}, {SDLK_KP3, SDLK_ESCAPE},
        {SDLK_RIGHT, SDLK_RETURN}, {SDLK_LEFT, SDLK_LCTRL}, {SDLK_KP4, SDLK_KP4},   {SDLK_UP, SDLK_UP},
        {SDLK_a, SDLK_a},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(remapHardwareKey(in), out) << in;
    EXPECT_EQ(ctrlKeyBit(SDLK_RCTRL), 1);
    EXPECT_EQ(ctrlKeyBit(SDLK_LCTRL), 2);
    EXPECT_EQ(shiftKeyBit(SDLK_LSHIFT), 2);
    EXPECT_EQ(shiftKeyBit(SDLK_a), 0);
    EXPECT_EQ(functionKeyIndex(SDLK_F12), 11);
    EXPECT_EQ(functionKeyIndex(SDLK_F13), -1);
    EXPECT_EQ(digitOfKey(SDLK_KP9), 9);
    EXPECT_EQ(digitOfKey(SDLK_KP_MINUS), -1);
}

TEST(Joystick, OnePressWhenPushedOneReleaseAtTheCentre) {
    struct Step {
        int axis, value;
        bool press, release;
        SDLKey key;
    } steps[] = {
        {1, 3200, false, false, SDLK_UNKNOWN},  // the dead zone includes its edge
        {1, 3201, true, false, SDLK_DOWN},
        {1, 32767, false, false, SDLK_UNKNOWN},  // still down: no second press
        {0, 100, false, false, SDLK_UNKNOWN},    // the other axis resting: Down stays held
        {1, 0, false, true, SDLK_DOWN},
        {1, 0, false, false, SDLK_UNKNOWN},
        {0, -32768, true, false, SDLK_LEFT},
        {0, 20000, true, false, SDLK_RIGHT},  // straight across: the new direction's press
        {3, 30000, false, false, SDLK_UNKNOWN},  // an axis that is not 0 or 1
        {-1, -30000, false, false, SDLK_UNKNOWN},
        {0, -3200, false, true, SDLK_RIGHT},
        {1, -4000, true, false, SDLK_UP},
    };
    int last = JOY_CENTRE;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "axis " << s.axis << " value " << s.value);
        JoystickStep got = joystickStep(&last, s.axis, s.value);
        EXPECT_EQ(got.press, s.press);
        EXPECT_EQ(got.release, s.release);
        if (s.press || s.release) {
            EXPECT_EQ(got.key, s.key);
        }
    }
}
