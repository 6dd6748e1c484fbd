// Recolouring a sprite, the colour passes, shakes and the full repaint.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "graphics/draw_messages.h"
#include "graphics/draw_pixels.h"
#include "startup/korvane_label.h"

namespace {

// Holds each component to 0..255 before narrowing: 300 becomes 255, where the bare conversion to
// uint8_t would wrap it to 44.
Rgb heldRgb(int r, int g, int b) {
    auto held = [](int v) { return uint8_t(std::max(0, std::min(v, 255))); };
    return Rgb{held(r), held(g), held(b)};
}

}  // namespace

// Number -1 stands for the window layer, others for a numbered sprite. All eleven arguments are
// read before the record is looked up, so a missing one still leaves the script after the command.
HandlerResult KorvaneLabel::sp_rgb_gradationCommand() {
    int v[11];  // number, r1, g1, b1, r2, g2, b2, key r, key g, key b, opacity
    for (int& value : v) value = script_source.readNumber();
    // 1.
    SpriteInfo* record = v[0] == -1 ? &graphics.window_layer : numberedSprite("sp_rgb_gradation", v[0]);
    if (!record || !record->image) return Continue;
    // 2., 3.
    keyColourGradient(*record, heldRgb(v[1], v[2], v[3]), heldRgb(v[4], v[5], v[6]), heldRgb(v[7], v[8], v[9]),
                      v[10]);
    // 4.
    if (record->shown) graphics.dirty.addRect(record->rect);
    return Continue;
}

HandlerResult KorvaneLabel::negaCommand() {
    // Stored unchecked; colourPasses acts on 1 and 2 only, so any other value turns the negative
    // off.
    graphics.negative_mode = script_source.readNumber();
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    return Continue;
}

HandlerResult KorvaneLabel::monocroCommand() {
    // Kept because readName moves past the word, and a colour alias beginning with "off" must be
    // read again from its start.
    const ScriptPosition at = script_source.readPosition();
    if (script_source.nextWordIs("off")) {
        if (std::strcmp(script_source.readName(), "off") == 0) {
            graphics.monochrome_on = false;
            graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
            return Continue;
        }
        script_source.setPosition(at);  // a longer name (a string alias): read it as the colour
    }
    graphics.monochrome_on = true;
    const RgbColor colour = readColorArgument();
    graphics.monochrome_color = Rgb{colour.r, colour.g, colour.b};
    // Done once per command, after the colour is set, so each later monochrome pass only needs the
    // finished table.
    makeMonochromeTable(graphics.monochrome_color, graphics.monochrome_table);
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    return Continue;
}

// The amplitude travels in the effect's id, and kind tells the three shakes apart.
HandlerResult KorvaneLabel::quakeFamily(int kind) {
    const int amplitude = script_source.readNumber();
    const int duration = script_source.readNumber();
    command_effect.id = amplitude;
    command_effect.duration = shakeDuration(amplitude, duration);
    command_effect.kind = kind;
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    const ReadSurface16 composite = graphics.composite();
    // The effect target gets the picture composite holds now, so the shake has the same picture on
    // both surfaces.
    copySurfaceRect(composite, graphics.drawEffectTarget(), 0, 0, 0, 0, composite.w, composite.h);
    // The text window is not taken away first: it shakes with the rest.
    runEffect(command_effect, true, true, true);
    return Continue;
}

HandlerResult KorvaneLabel::quakeyCommand() { return quakeFamily(100); }
HandlerResult KorvaneLabel::quakexCommand() { return quakeFamily(101); }
HandlerResult KorvaneLabel::quakeCommand() { return quakeFamily(102); }

HandlerResult KorvaneLabel::repaintCommand() {
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    // With no extra rectangle the marked area alone is presented, and the dirty list is emptied
    // afterwards.
    graphics.presentDirty(graphics.currentRefreshMode(), nullptr, true, false);
    return Continue;
}
