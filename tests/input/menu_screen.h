// What the system menus and the log display show, watched from outside: the
// screen at the start of every wait, the sounds asked for, and expected
// screens drawn from the font itself (each glyph at its cell corner, its
// shadow first) on a plain or shaded backdrop.
#pragma once

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/blend.h"
#include "run/run_observer.h"
#include "tests/input/virtual_game.h"
#include "tests/support/glyph_painter.h"

namespace korvane_test {

constexpr int DEVICE_W = 424, DEVICE_H = 318;

// One screen: RGB565 pixels, row after row.
struct Shot {
    int mode = 0;  // the event mode of the wait it was taken at
    std::vector<uint16_t> pixels;
};

// Takes a shot at the start of every wait and notes every sound asked for.
class MenuWatch : public RunObserver {
public:
    explicit MenuWatch(VirtualGame& game) {
        game.configure = [this](KorvaneLabel& e) { engine = &e; };
        setRunObserver(this);
    }
    ~MenuWatch() override { setRunObserver(nullptr); }

    void waitStarted(int mode, int) override {
        if (!engine) return;
        const Surface16& s = engine->graphicsState().screen;
        if (!s.pixels) return;
        Shot shot;
        shot.mode = mode;
        shot.pixels.resize(size_t(s.w) * size_t(s.h));
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) shot.pixels[size_t(y) * size_t(s.w) + size_t(x)] = s.row(y)[x];
        shots.push_back(std::move(shot));
    }
    void soundRequested(const char*, const char* name, int, bool) override { sounds.push_back(name); }

    // The shots of the waits with exactly this event mode, in order.
    std::vector<const Shot*> shotsOf(int mode) const {
        std::vector<const Shot*> out;
        for (const Shot& s : shots)
            if (s.mode == mode) out.push_back(&s);
        return out;
    }

    KorvaneLabel* engine = nullptr;
    std::vector<Shot> shots;
    std::vector<std::string> sounds;
};

// An expected device screen.
class ExpectedScreen {
public:
    ExpectedScreen() {
        surface.create(DEVICE_W, DEVICE_H);
        composed.create(DEVICE_W, DEVICE_H);
        fill(Rgb{0, 0, 0});
        layer.cell_count = 1;
        layer.transparency = TEXT;
        layer.allocateImage(DEVICE_W, DEVICE_H);
        layer.fillImage(0, 0, 0, 0);
    }
    void fill(Rgb c, ClipRect r = ClipRect{0, 0, DEVICE_W, DEVICE_H}) {
        const uint16_t v = uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        for (int y = r.y; y < r.y + r.h && y < DEVICE_H; y++)
            for (int x = r.x; x < r.x + r.w && x < DEVICE_W; x++) surface.row(y)[x] = v;
    }
    // A transparent text window shades what is under it with its colour.
    void shade(Rgb window_colour, ClipRect r = ClipRect{0, 0, DEVICE_W, DEVICE_H}) {
        shadeArea(surface, r, window_colour);
    }
    // One glyph whose cell corner is (x, y) in game pixels, size in game pixels.
    void glyph(uint16_t code, int x, int y, int size, Rgb colour, bool shadow = true) {
        if (direct) painter.paint(&surface, nullptr, code, x, y, size, colour, shadow);
        else painter.paint(nullptr, &layer, code, x, y, size, colour, shadow);
    }
    // A line of text from the cell corner (x, y): full-width characters one
    // pitch apart, one-byte characters half a pitch.
    void text(const std::string& utf8_text, int x, int y, int pitch, Rgb colour, int size = 26) {
        for (uint16_t code : codePoints(utf8_text)) {
            glyph(code, x, y, size, colour);
            x += code < 0x80 ? pitch / 2 : pitch;
        }
    }

    // The backdrop with the glyphs: those drawn straight onto the screen (a
    // character shown as it is written), the others through a text layer over it.
    const Surface16& screen() const {
        for (int y = 0; y < DEVICE_H; y++)
            for (int x = 0; x < DEVICE_W; x++) composed.row(y)[x] = surface.row(y)[x];
        blendSprite(layer, composed, 0, 0, ClipRect{0, 0, DEVICE_W, DEVICE_H}, 256);
        return composed;
    }

    OwnedSurface16 surface;
    bool direct = false;

private:
    SpriteInfo layer;
    mutable OwnedSurface16 composed;
    GlyphPainter painter;
};

// Pixels of a shot that differ from the expected screen; the first one described.
inline int differences(const Shot& shot, const ExpectedScreen& expected_screen, std::string* first) {
    const Surface16& expected = expected_screen.screen();
    int count = 0;
    for (int y = 0; y < DEVICE_H; y++)
        for (int x = 0; x < DEVICE_W; x++) {
            const uint16_t got = shot.pixels[size_t(y) * DEVICE_W + size_t(x)];
            const uint16_t want = expected.row(y)[x];
            if (got != want && count++ == 0)
                *first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(got) +
                         " expected " + std::to_string(want);
        }
    return count;
}

inline int differences(const Shot& a, const Shot& b) {
    int count = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) count += a.pixels[i] != b.pixels[i];
    return count + int(a.pixels.size() > b.pixels.size() ? a.pixels.size() - b.pixels.size()
                                                         : b.pixels.size() - a.pixels.size());
}

inline int litPixels(const Shot& s) {
    int n = 0;
    for (uint16_t p : s.pixels) n += p != 0;
    return n;
}

// Input at device pixels: a motion there, then a click.
inline void pointAndClick(VirtualGame& game, uint32_t t, int x, int y, int button = SDL_BUTTON_LEFT) {
    game.at(t, makeMotionEvent(x, y));
    game.clickAt(t + 5, button, x, y);
}

// The wheel: one notch up or down with the pointer at (x, y) (the release is
// what counts).
inline void wheelAt(VirtualGame& game, uint32_t t, bool up, int x = 0, int y = 0) {
    game.clickAt(t, up ? SDL_BUTTON_WHEELUP : SDL_BUTTON_WHEELDOWN, x, y);
}

}  // namespace korvane_test
