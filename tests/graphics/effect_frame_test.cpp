// Transition frames on small surfaces, each compared whole with a frame worked
// out pixel by pixel from the formulas of its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "graphics/effect_frame.h"

namespace {

struct Screen {
    Screen(int width, int height, uint32_t seed = 0) : w(width), h(height), pixels(size_t(width) * height) {
        std::mt19937 rng(seed);
        for (uint16_t& p : pixels) p = uint16_t(rng());
    }
    Surface16 view() { return {pixels.data(), w, h, w}; }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * w + x]; }
    uint16_t& at(int x, int y) { return pixels[size_t(y) * w + x]; }
    int w, h;
    std::vector<uint16_t> pixels;
};

// The blend of the picture arithmetic, in its spread form.
uint16_t spreadBlend(uint16_t d, uint16_t s, uint32_t f) {
    auto spread = [](uint32_t p) { return (p | p << 16) & 0x07E0F81Fu; };
    uint32_t r = (spread(d) + (((spread(s) - spread(d)) * f) >> 5)) & 0x07E0F81Fu;
    return uint16_t((r | r >> 16) & 0xFFFF);
}

// Compares whole surfaces; reports the first few differences.
::testing::AssertionResult sameScreen(const Screen& expected, const Screen& actual) {
    int bad = 0;
    std::string where;
    for (int y = 0; y < expected.h; y++)
        for (int x = 0; x < expected.w; x++)
            if (expected.at(x, y) != actual.at(x, y) && bad++ < 4)
                where += " (" + std::to_string(x) + "," + std::to_string(y) + ") want " +
                         std::to_string(expected.at(x, y)) + " got " + std::to_string(actual.at(x, y));
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << where;
}

struct Scene {
    Scene(int w, int h) : composite(w, h, 1), source(w, h, 2), target(w, h, 3), before(composite) {}
    EffectSurfaces surfaces() { return {composite.view(), source.view(), target.view()}; }
    Screen composite, source, target;
    Screen before;  // the composite before the frame
};

bool inside(const ClipRect& r, int x, int y) { return x >= r.x && x < r.right() && y >= r.y && y < r.bottom(); }

// Expected frame: each pixel inside clip takes what rule says (or keeps the
// composite when the rule gives -1 for it).
Screen expectFrame(Scene& s, const ClipRect& clip, const std::function<int(int, int)>& rule) {
    Screen e = s.before;
    for (int y = 0; y < e.h; y++)
        for (int x = 0; x < e.w; x++)
            if (inside(clip, x, y)) {
                int v = rule(x, y);
                if (v >= 0) e.at(x, y) = uint16_t(v);
            }
    return e;
}

struct StripeCase {
    int kind, t, duration, num, den;
    ClipRect clip;
};

// The rectangles of the target a shutter or curtain frame shows, straight
// from the formulas of its kind.
std::vector<ClipRect> stripeRects(const StripeCase& c, int W, int H) {
    std::vector<ClipRect> rects;
    auto div = [](long long a, long long b) { return b == 0 ? 0 : a / b; };
    if (c.kind >= 2 && c.kind <= 5) {
        long long st = div(16LL * c.num, c.den), w = div(st * c.t, c.duration);
        for (long long i = 0; i < div(c.kind == 2 ? W : H, st); i++) {
            if (c.kind == 2) rects.push_back({int(i * st), 0, int(w), H});
            if (c.kind == 4) rects.push_back({0, int(i * st), W, int(w)});
        }
        for (long long i = 1; i <= div(c.kind == 3 ? W : H, st); i++) {
            if (c.kind == 3) rects.push_back({int(i * st - w - 1), 0, int(w), H});
            if (c.kind == 5) rects.push_back({0, int(i * st - w - 1), W, int(w)});
        }
    } else {
        long long st = div(24LL * c.num, c.den), p = div(c.t * 2LL * st, c.duration);
        long long extent = c.kind <= 7 ? W : H;
        for (long long i = 0; i <= div(extent, st); i++) {
            long long w = p - div(st * st * i, extent);
            if (w < 0) continue;
            if (c.kind == 6) rects.push_back({int(i * st), 0, int(w), H});
            if (c.kind == 7) rects.push_back({int(W - i * st - w), 0, int(w), H});
            if (c.kind == 8) rects.push_back({0, int(i * st), W, int(w)});
            if (c.kind == 9) rects.push_back({0, int(H - i * st - w), W, int(w)});
        }
    }
    return rects;
}

// Draws the frame of c into the scene, its composite as it was before, and
// compares it with the frame worked out pixel by pixel.
::testing::AssertionResult stripeFrameMatches(Scene& s, const StripeCase& c) {
    const int W = s.composite.w, H = s.composite.h;
    s.composite = s.before;
    EffectFrame f;
    f.kind = c.kind;
    f.elapsed = c.t;
    f.duration = c.duration;
    f.scale_num = c.num;
    f.scale_den = c.den;
    f.clip = c.clip;
    drawEffectFrame(s.surfaces(), f);
    std::vector<bool> shows(size_t(W) * H, false);  // pixels inside a rectangle
    for (const ClipRect& r : stripeRects(c, W, H))
        for (int y = std::max(r.y, 0); y < std::min(r.bottom(), H); y++)
            for (int x = std::max(r.x, 0); x < std::min(r.right(), W); x++) shows[size_t(y) * W + x] = true;
    Screen e = expectFrame(s, c.clip, [&](int x, int y) { return shows[size_t(y) * W + x] ? int(s.target.at(x, y)) : -1; });
    return sameScreen(e, s.composite);
}

// Shutters and curtains: the target shows inside the rectangles of the kind.
class StripeFrames : public ::testing::TestWithParam<StripeCase> {};

TEST_P(StripeFrames, TargetShowsInsideTheKindsRectangles) {
    Scene s(100, 60);
    EXPECT_TRUE(stripeFrameMatches(s, GetParam()));
}

const ClipRect WHOLE{0, 0, 100, 60};
INSTANTIATE_TEST_SUITE_P(
    Kinds, StripeFrames,
    ::testing::Values(StripeCase{2, 0, 1000, 1, 1, WHOLE}, StripeCase{2, 500, 1000, 1, 1, WHOLE},
                      StripeCase{2, 999, 1000, 1, 1, {10, 5, 37, 20}},
                      StripeCase{3, 300, 1000, 1, 1, WHOLE},
                      // s = 21 at the handheld's scale from 320 pixels: the last stripe ends at 20 x 21 - 2.
                      StripeCase{3, 999, 1000, 424, 320, WHOLE}, StripeCase{4, 250, 1000, 1, 1, WHOLE},
                      StripeCase{5, 750, 1000, 424, 320, {0, 17, 100, 30}}, StripeCase{6, 0, 800, 1, 1, WHOLE},
                      StripeCase{6, 400, 800, 1, 1, WHOLE}, StripeCase{7, 600, 800, 1, 1, WHOLE},
                      StripeCase{8, 200, 800, 424, 640, WHOLE}, StripeCase{9, 799, 800, 1, 1, {3, 3, 50, 50}},
                      // Division by 0: a duration of 0 draws the frame of width 0.
                      StripeCase{2, 0, 0, 1, 1, WHOLE}, StripeCase{7, 5, 0, 1, 1, WHOLE},
                      // Stripes 64 apart of every width class: 1, 3, 6, 12, 40, 63 pixels,
                      // clipped on both sides.
                      StripeCase{2, 16, 1000, 4, 1, WHOLE}, StripeCase{3, 47, 1000, 4, 1, {1, 2, 97, 50}},
                      StripeCase{2, 94, 1000, 4, 1, {7, 0, 60, 60}}, StripeCase{3, 188, 1000, 4, 1, WHOLE},
                      StripeCase{2, 625, 1000, 4, 1, {5, 1, 94, 58}}, StripeCase{3, 990, 1000, 4, 1, {60, 0, 40, 60}},
                      // Past the duration the stripes are wider than their spacing and
                      // overlap; the curtains' stripes overlap from the start.
                      StripeCase{2, 2500, 1000, 1, 1, {3, 0, 90, 60}}, StripeCase{3, 1700, 1000, 1, 1, WHOLE},
                      StripeCase{6, 300, 800, 3, 1, {2, 4, 91, 40}}, StripeCase{7, 799, 800, 2, 1, {11, 0, 80, 60}}));

// Every shutter and curtain kind on the handheld's screen, from scripts of
// 640 and 320 pixels, at many times through the transition (odd ones among
// them, and past the end), whole and through clips that cut blocks of 16 and
// the last columns: each frame as the formulas give it.
TEST(StripeFrames, HandheldScreenAtManyTimesMatchesTheFormulas) {
    const int W = 424, H = 318;
    const ClipRect clips[] = {{0, 0, W, H}, {3, 7, 401, 300}, {17, 0, 15, H}, {409, 20, 15, 40}};
    const int scales[][2] = {{424, 640}, {424, 320}};
    Scene s(W, H);
    for (int kind = EFFECT_SHUTTER_LEFT; kind <= EFFECT_CURTAIN_BOTTOM; kind++)
        for (const auto& scale : scales)
            for (int t : {0, 1, 99, 250, 333, 499, 500, 501, 777, 998, 999, 1000, 1234})
                for (const ClipRect& clip : clips) {
                    const StripeCase c{kind, t, 1000, scale[0], scale[1], clip};
                    ASSERT_TRUE(stripeFrameMatches(s, c))
                        << "kind " << kind << " t " << t << " scale " << scale[0] << "/" << scale[1] << " clip "
                        << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h;
                }
}

// Widths that are no multiple of 16, and narrower than one block.
TEST(StripeFrames, NarrowAndOddWidthScreensMatchTheFormulas) {
    for (int W : {5, 15, 16, 17, 33, 47}) {
        Scene s(W, 9);
        for (int kind : {EFFECT_SHUTTER_LEFT, EFFECT_SHUTTER_RIGHT, EFFECT_CURTAIN_LEFT, EFFECT_CURTAIN_RIGHT})
            for (int t : {0, 130, 499, 800, 999}) {
                const StripeCase c{kind, t, 1000, 1, 2, {0, 0, W, 9}};
                ASSERT_TRUE(stripeFrameMatches(s, c)) << "width " << W << " kind " << kind << " t " << t;
            }
    }
}

TEST(ShutterFrames, RightShutterAtTheHandheldScaleStopsShortOfTheLastColumns) {
    const int W = 424, H = 4;
    Scene s(W, H);
    EffectFrame f;
    f.kind = EFFECT_SHUTTER_RIGHT;
    f.elapsed = 999;
    f.duration = 1000;
    f.scale_num = 424;
    f.scale_den = 320;
    f.clip = {0, 0, W, H};
    drawEffectFrame(s.surfaces(), f);
    // s = 21, w = 20: the stripes end at i x 21 - 2; the 20th at 418.
    EXPECT_EQ(s.composite.at(418, 0), s.target.at(418, 0));
    for (int x = 419; x < W; x++) EXPECT_EQ(s.composite.at(x, 0), s.before.at(x, 0)) << x;
}

// Frames drawn from what changed since the frame before, through irregular
// frame times (steps of 0, 1, 7, 33 and 500 ms, past the end, a 16-bit width
// that wraps back to a narrow stripe, a step back in time, a clip changing
// half way), each equal to the same frame drawn whole over the frame before.
TEST(StripeFrames, FramesDrawnFromTheChangeEqualFramesDrawnWhole) {
    const int W = 424, H = 318;
    struct Run {
        int num, den, duration;
        std::vector<int> times;
    };
    const std::vector<Run> runs = {
        {424, 640, 1000, {0, 1, 8, 8, 41, 74, 107, 140, 640, 641, 674, 981, 999, 1000, 1033, 1533, 4000}},
        {424, 320, 700, {0, 33, 66, 66, 67, 74, 500, 699}},
        {1, 1, 1, {0, 1, 6553, 6554, 6560}},  // along = 10 x t wraps at 6554 in the shutters
        {424, 640, 1000, {0, 16, 500, 300, 316, 900}},
    };
    const ClipRect clips[] = {{0, 0, W, H}, {3, 7, 401, 300}, {409, 20, 15, 40}};
    for (int kind = EFFECT_SHUTTER_LEFT; kind <= EFFECT_CURTAIN_BOTTOM; kind++)
        for (const Run& run : runs)
            for (const ClipRect& first_clip : clips) {
                Scene changed(W, H), whole(W, H);
                EffectFrame before;
                for (size_t k = 0; k < run.times.size(); k++) {
                    EffectFrame f;
                    f.kind = kind;
                    f.elapsed = run.times[k];
                    f.duration = run.duration;
                    f.scale_num = run.num;
                    f.scale_den = run.den;
                    f.clip = k < 4 ? first_clip : clips[0];
                    drawEffectFrame(whole.surfaces(), f);
                    if (k == 0) {
                        drawEffectFrame(changed.surfaces(), f);
                    } else {
                        // Drawn from the change unless the clip changed or time went back.
                        const bool follows = f.clip.x == before.clip.x && f.clip.w == before.clip.w &&
                                             f.clip.y == before.clip.y && f.clip.h == before.clip.h &&
                                             f.elapsed >= before.elapsed;
                        ASSERT_EQ(drawEffectFrameChange(changed.surfaces(), before, f), follows) << "frame " << k;
                    }
                    before = f;
                    ASSERT_TRUE(sameScreen(whole.composite, changed.composite))
                        << "kind " << kind << " scale " << run.num << "/" << run.den << " frame " << k << " at "
                        << f.elapsed << " clip " << f.clip.x << "," << f.clip.y << " " << f.clip.w << "x" << f.clip.h;
                }
            }
}

// A change drawn for another kind or scale than the frame before, or for a
// kind without stripes, is the whole frame.
TEST(StripeFrames, AChangeFromADifferentFrameIsDrawnWhole) {
    Scene s(100, 60);
    EffectFrame before;
    before.kind = EFFECT_SHUTTER_LEFT;
    before.elapsed = 400;
    before.duration = 1000;
    before.clip = WHOLE;
    // Other kinds, and the same kind at another scale.
    std::vector<EffectFrame> others;
    for (int kind : {EFFECT_SHUTTER_RIGHT, EFFECT_CURTAIN_LEFT, EFFECT_CROSSFADE, EFFECT_SCROLL_LEFT}) {
        others.push_back(before);
        others.back().kind = kind;
    }
    others.push_back(before);
    others.back().scale_num = 2;
    for (EffectFrame now : others) {
        now.elapsed = 500;
        s.composite = s.before;
        EXPECT_FALSE(drawEffectFrameChange(s.surfaces(), before, now));
        Screen changed = s.composite;
        s.composite = s.before;
        drawEffectFrame(s.surfaces(), now);
        EXPECT_TRUE(sameScreen(s.composite, changed)) << "kind " << now.kind << ", scale " << now.scale_num;
    }
}

struct ScrollCase {
    int kind, t, duration;
};

class ScrollFrames : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollFrames, SourceAndTargetPartsMoveByM) {
    const ScrollCase c = GetParam();
    const int W = 40, H = 26;
    Scene s(W, H);
    EffectFrame f;
    f.kind = c.kind;
    f.elapsed = c.t;
    f.duration = c.duration;
    f.clip = {0, 0, W, H};
    drawEffectFrame(s.surfaces(), f);
    const bool across = c.kind <= 12;
    const int m = c.duration == 0 ? 0 : int(int64_t(c.t) * (across ? W : H) / c.duration);
    // Source part first, then the target part over it.
    Screen e = expectFrame(s, f.clip, [&](int x, int y) {
        int v = -1;
        switch (c.kind) {
            case 11:
                if (x >= m) v = s.source.at(x - m, y);
                if (x < m) v = s.target.at(W - m - 1 + x, y);
                break;
            case 12:
                if (x < W - m) v = s.source.at(x + m, y);
                if (x >= W - m - 1 && x < W - 1 && m > 0) v = s.target.at(x - (W - m - 1), y);
                break;
            case 13:
                if (y >= m) v = s.source.at(x, y - m);
                if (y < m) v = s.target.at(x, H - m - 1 + y);
                break;
            case 14:
                if (y < H - m) v = s.source.at(x, y + m);
                if (y >= H - m - 1 && y < H - 1 && m > 0) v = s.target.at(x, y - (H - m - 1));
                break;
        }
        return v;
    });
    EXPECT_TRUE(sameScreen(e, s.composite));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScrollFrames,
                         ::testing::Values(ScrollCase{11, 0, 500}, ScrollCase{11, 230, 500}, ScrollCase{12, 230, 500},
                                           ScrollCase{12, 499, 500}, ScrollCase{13, 100, 500},
                                           ScrollCase{14, 333, 500}, ScrollCase{14, 1, 0}));

struct MixCase {
    int kind, t, duration;
    int mask_w, mask_h;  // 0: no mask
    ClipRect clip;
};

class MixFrames : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixFrames, EachPixelBlendsTowardTheTargetByItsFactor) {
    const MixCase c = GetParam();
    const int W = 37, H = 21;  // odd widths leave a tail after the eight-pixel runs
    Scene s(W, H);
    Screen mask(std::max(c.mask_w, 1), std::max(c.mask_h, 1), 9);
    Surface16 mask_view = mask.view();
    EffectFrame f;
    f.kind = c.kind;
    f.elapsed = c.t;
    f.duration = c.duration;
    f.clip = c.clip;
    f.mask = c.mask_w ? &mask_view : nullptr;
    drawEffectFrame(s.surfaces(), f);

    const int range = c.kind == 18 ? 512 : 256;
    const int level = c.duration == 0 ? 0 : c.t * range / c.duration;
    const int v = level >> 3;
    Screen e = expectFrame(s, c.clip, [&](int x, int y) {
        int factor = v & 31;
        if (c.mask_w && (c.kind == 15 || c.kind == 18)) {
            int m = mask.at(x % c.mask_w, y % c.mask_h) & 31;
            if (v <= m)
                factor = 0;
            else
                factor = c.kind == 15 ? 31 : std::min(v - m, 31);
        }
        return int(spreadBlend(s.source.at(x, y), s.target.at(x, y), uint32_t(factor)));
    });
    EXPECT_TRUE(sameScreen(e, s.composite));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MixFrames,
    ::testing::Values(MixCase{10, 0, 1000, 0, 0, {0, 0, 37, 21}}, MixCase{10, 517, 1000, 0, 0, {0, 0, 37, 21}},
                      MixCase{10, 125, 1000, 0, 0, {0, 0, 37, 21}}, MixCase{15, 125, 1000, 9, 9, {0, 0, 37, 21}},
                      MixCase{10, 999, 1000, 0, 0, {5, 3, 20, 9}},
                      // Kinds without an algorithm of their own are crossfades.
                      MixCase{55, 400, 1000, 0, 0, {0, 0, 37, 21}}, MixCase{15, 600, 1000, 37, 21, {0, 0, 37, 21}},
                      MixCase{15, 600, 1000, 5, 3, {1, 1, 30, 19}}, MixCase{15, 600, 1000, 1, 1, {0, 0, 37, 21}},
                      MixCase{15, 100, 1000, 80, 50, {0, 0, 37, 21}},
                      MixCase{18, 300, 1000, 11, 7, {0, 0, 37, 21}}, MixCase{18, 990, 1000, 37, 21, {2, 0, 33, 21}},
                      // Without a mask picture the mask kinds mix with one factor.
                      MixCase{15, 700, 1000, 0, 0, {0, 0, 37, 21}}, MixCase{18, 700, 1000, 0, 0, {0, 0, 37, 21}}));

TEST(MixFrames, LeftToRightBlueGradientWipesFromTheDarkSide) {
    const int W = 32, H = 2;
    Scene s(W, H);
    Screen mask(W, 1);
    for (int x = 0; x < W; x++) mask.at(x, 0) = uint16_t(x);  // blue 0..31
    Surface16 mask_view = mask.view();
    EffectFrame f;
    f.kind = EFFECT_MASK_FADE;
    f.elapsed = 500;
    f.duration = 1000;  // level 128, v = 16
    f.clip = {0, 0, W, H};
    f.mask = &mask_view;
    drawEffectFrame(s.surfaces(), f);
    for (int x = 0; x < W; x++) {
        uint16_t want = x < 16 ? spreadBlend(s.source.at(x, 1), s.target.at(x, 1), 31) : s.source.at(x, 1);
        EXPECT_EQ(s.composite.at(x, 1), want) << x;
    }
}

class MosaicFrames : public ::testing::TestWithParam<int> {};

TEST_P(MosaicFrames, BlocksFromTheBottomLeftTakeTheirCornerColour) {
    const int level = GetParam();
    const int W = 350, H = 170;  // not multiples of the blocks
    Scene s(W, H);
    const ClipRect clip{3, 0, 340, 169};
    mosaicize(s.composite.view(), s.source.view(), level, clip);
    const int b = level <= 0 ? 160 : 160 >> level;
    Screen e = expectFrame(s, clip, [&](int x, int y) {
        int bottom = H - 1 - ((H - 1 - y) / b) * b;
        return int(s.source.at((x / b) * b, bottom));
    });
    EXPECT_TRUE(sameScreen(e, s.composite));
}

INSTANTIATE_TEST_SUITE_P(Levels, MosaicFrames, ::testing::Values(-3, 0, 1, 2, 3, 4, 5));

TEST(MosaicFrames, MosaicOutStartsWithFivePixelBlocksOfTheOldScreenAndInWithLargeBlocksOfTheNew) {
    const int W = 200, H = 170;
    Scene out(W, H), in(W, H);
    EffectFrame f;
    f.kind = EFFECT_MOSAIC_OUT;
    f.elapsed = 0;
    f.duration = 600;
    f.clip = {0, 0, W, H};
    drawEffectFrame(out.surfaces(), f);
    f.kind = EFFECT_MOSAIC_IN;
    drawEffectFrame(in.surfaces(), f);
    Screen five = out.before, large = in.before;
    mosaicize(five.view(), out.source.view(), 5, f.clip);
    mosaicize(large.view(), in.target.view(), 0, f.clip);
    EXPECT_TRUE(sameScreen(five, out.composite));
    EXPECT_TRUE(sameScreen(large, in.composite));
    EXPECT_EQ(out.composite.at(0, H - 1), out.source.at(0, H - 1));
    EXPECT_EQ(out.composite.at(4, H - 5), out.source.at(0, H - 1));
    EXPECT_EQ(out.composite.at(5, H - 1), out.source.at(5, H - 1));
}

struct ShakeCase {
    int kind, amplitude, t, duration, rx, ry;
};

class ShakeFrames : public ::testing::TestWithParam<ShakeCase> {};

TEST_P(ShakeFrames, TheTargetMovesByTheOffset) {
    const ShakeCase c = GetParam();
    const int W = 40, H = 30;
    Scene s(W, H);
    EffectFrame f;
    f.kind = c.kind;
    f.amplitude = c.amplitude;
    f.elapsed = c.t;
    f.duration = c.duration;
    f.scale_num = 424;
    f.scale_den = 640;
    f.random_x = c.rx;
    f.random_y = c.ry;
    f.clip = {0, 0, W, H};
    drawEffectFrame(s.surfaces(), f);
    int ox = 0, oy = 0;
    if (c.kind == 102) {
        ox = (c.rx * 2 - 2) * c.amplitude;
        oy = (c.ry * 2 - 2) * c.amplitude;
    } else {
        const int g = 12 * 424 / 640;
        double o = c.amplitude * g * std::sin(M_PI * c.amplitude * c.t / c.duration) * (c.duration - c.t) / c.duration;
        (c.kind == 100 ? oy : ox) = int(o);
    }
    Screen e = expectFrame(s, f.clip, [&](int x, int y) {
        int sx = x - ox, sy = y - oy;
        if (sx >= 0 && sx < W && sy >= 0 && sy < H) return int(s.target.at(sx, sy));
        return c.kind == 101 ? -1 : 0;  // the horizontal shake leaves the strip as it was
    });
    EXPECT_TRUE(sameScreen(e, s.composite)) << ox << "," << oy;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShakeFrames,
                         ::testing::Values(ShakeCase{100, 4, 100, 1000, 1, 1}, ShakeCase{100, 4, 700, 1000, 1, 1},
                                           ShakeCase{101, 3, 150, 1000, 1, 1}, ShakeCase{101, 3, 450, 1000, 1, 1},
                                           ShakeCase{102, 5, 10, 100, 0, 2}, ShakeCase{102, 5, 10, 100, 2, 0},
                                           ShakeCase{102, 5, 10, 100, 1, 1}, ShakeCase{100, -3, 300, 1000, 1, 1},
                                           ShakeCase{101, 0, 300, 1000, 1, 1}));

TEST(ShakeFrames, AFrameAdvancesAtMostAQuarterWaveAndNeverStands) {
    EXPECT_EQ(shakeStepLimit(4, 1000), 62);  // (1000 / 4) / 4
    EXPECT_EQ(shakeStepLimit(100, 40), 1);   // the quarter wave rounds to 0: one millisecond still
    EXPECT_EQ(shakeStepLimit(0, 1000), -1);  // no amplitude: no limit
    EXPECT_EQ(shakeStepLimit(-5, 1000), -1);
    EXPECT_EQ(shakeOffset(8, 10, 0, 1, 1), 0);
    EXPECT_LE(std::abs(shakeOffset(2000000000, 10, 1000, 424, 320)), 1000000000);  // huge amplitudes stay finite
}

TEST(EffectRatio, TruncatesTowardZeroAndDividingByZeroGivesZero) {
    EXPECT_EQ(effectRatio(7, 256, 0), 0);
    EXPECT_EQ(effectRatio(-7, 10, 3), -23);
    EXPECT_EQ(effectRatio(999999999, 424, 1000000000), 423);
}

TEST(CopyPart, PartsReachingOutsideEitherSurfaceAreCutToWhatFits) {
    Screen to(10, 8, 1), from(6, 5, 2);
    Screen expected = to;
    copyPart(to.view(), from.view(), {-2, 1, 5, 9}, 7, -1, {0, 0, 10, 8});
    // Columns -2..2 and rows 1..9 of from exist as 0..2 x 1..4; they land at x 9.., y -1..
    for (int y = 1; y < 5; y++)
        for (int x = 0; x < 3; x++) {
            int dx = 7 + (x + 2), dy = -1 + (y - 1);
            if (dx < 10 && dy >= 0) expected.at(dx, dy) = from.at(x, y);
        }
    EXPECT_TRUE(sameScreen(expected, to));
}

}  // namespace
