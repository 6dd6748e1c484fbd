// The frames of screen transitions: each is drawn into the composed screen
// from the screen before (source) and the screen after (target). Pure
// functions on plain surfaces; the engine supplies the time and the surfaces.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

// Effect kinds, as scripts number them.
enum : int {
    EFFECT_NO_DISPLAY = 0,
    EFFECT_INSTANT = 1,
    EFFECT_SHUTTER_LEFT = 2,
    EFFECT_SHUTTER_RIGHT = 3,
    EFFECT_SHUTTER_TOP = 4,
    EFFECT_SHUTTER_BOTTOM = 5,
    EFFECT_CURTAIN_LEFT = 6,
    EFFECT_CURTAIN_RIGHT = 7,
    EFFECT_CURTAIN_TOP = 8,
    EFFECT_CURTAIN_BOTTOM = 9,
    EFFECT_CROSSFADE = 10,
    EFFECT_SCROLL_RIGHT = 11,
    EFFECT_SCROLL_LEFT = 12,
    EFFECT_SCROLL_DOWN = 13,
    EFFECT_SCROLL_UP = 14,
    EFFECT_MASK_FADE = 15,
    EFFECT_MOSAIC_OUT = 16,
    EFFECT_MOSAIC_IN = 17,
    EFFECT_MASK_CROSSFADE = 18,
    EFFECT_SHAKE_VERTICAL = 100,
    EFFECT_SHAKE_HORIZONTAL = 101,
    EFFECT_SHAKE_RANDOM = 102,
};

// Kinds 0..18 and 100..102; every other kind is drawn as a crossfade.
bool effectKindKnown(int kind);
// Kinds that move the whole screen, so the whole screen takes part.
bool effectMovesWholeScreen(int kind);

// How mixEffect finds the factor of each pixel.
enum class MixMode {
    Constant,   // one factor for every pixel
    Fade,       // a pixel switches to the target once the level passes its mask value
    Crossfade,  // a pixel fades in from the moment the level passes its mask value
};

struct EffectSurfaces {
    Surface16 composite;  // drawn into
    Surface16 source;     // the screen before
    Surface16 target;     // the screen after
};

// Everything one frame depends on.
struct EffectFrame {
    int kind = EFFECT_CROSSFADE;
    int elapsed = 0;   // t, ms
    int duration = 0;  // D, ms
    int scale_num = 1;
    int scale_den = 1;
    ClipRect clip;                    // the bounds of the dirty region: nothing outside changes
    const Surface16* mask = nullptr;  // mask picture of kinds 15 and 18; none: constant mix
    int amplitude = 0;                // the entry's number: amplitude of the shakes
    int random_x = 1;                 // kind 102: 0, 1 or 2 each, drawn by the caller
    int random_y = 1;
};

// a x b / c in integers, truncating toward zero; 0 when c is 0.
int64_t effectRatio(int64_t a, int64_t b, int64_t c);

// Draws the frame of kind at time elapsed (kinds 0 and 1 draw nothing: their
// only frame is the final one, the target itself).
void drawEffectFrame(const EffectSurfaces& s, const EffectFrame& frame);

// composite = source blended toward target by a factor from the level (0..255;
// 0..511 for Crossfade), within clip.
void mixEffect(const EffectSurfaces& s, const Surface16* mask, MixMode mode, int level, const ClipRect& clip);

// Covers the screen with blocks of 160 >> level pixels laid out from the
// bottom-left corner, each in the colour of surface's pixel at the block's
// bottom-left corner; only pixels of composite within clip change.
void mosaicize(const Surface16& composite, const Surface16& surface, int level, const ClipRect& clip);

// Shutters and curtains (kinds 2..9): frames that show the target in stripes.
bool effectDrawsStripes(int kind);

// Draws the frame `now` into a composite that holds what drawEffectFrame
// left there for `before`, with the same surfaces, and nothing drawn since:
// of a shutter or curtain only the stripes `now` shows and `before` did not
// are copied, which leaves the composite as drawEffectFrame(now) would.
// Frames of another kind, clip, scale or duration, an earlier time, and the
// kinds without stripes are drawn whole; false when the frame was drawn whole.
bool drawEffectFrameChange(const EffectSurfaces& s, const EffectFrame& before, const EffectFrame& now);

// Copies part of from into to with its top-left corner at (dx, dy), clipped to
// both surfaces and to clip.
void copyPart(const Surface16& to, const ReadSurface16& from, ClipRect part, int dx, int dy, const ClipRect& clip);

// Offset of a vertical or horizontal shake at time t.
int shakeOffset(int amplitude, int t, int duration, int scale_num, int scale_den);
// The most a vertical or horizontal shake may advance in one frame (a quarter
// wave); -1 for no limit. Never 0, so every shake comes to its end.
int shakeStepLimit(int amplitude, int duration);
