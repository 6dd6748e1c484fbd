// Off-screen drawing: drawclear, drawfill, drawbg, drawbg2, drawsp, drawsp2 and
// drawsp3 draw straight into composite, touch no dirty area and show nothing;
// draw shows all of composite.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "graphics/draw_messages.h"
#include "graphics/draw_pixels.h"
#include "startup/korvane_label.h"

namespace {

// Clamps before narrowing, because a bare cast would wrap: 300 gives 255 here, not 44, and -5
// gives 0.
uint8_t component(int v) { return uint8_t(std::max(0, std::min(v, 255))); }

// Saturates at the 16-bit limits, so 40000 becomes 32767 instead of wrapping round to a negative
// position.
int16_t coordinate16(int v) { return int16_t(std::max(INT16_MIN, std::min(v, int(INT16_MAX)))); }

}  // namespace

// Returns a pointer into graphics.sprites, not a copy, so what a caller changes through it changes
// the live sprite. A number out of range is reported under the command's name and gives null,
// which callers must test.
SpriteInfo* KorvaneLabel::numberedSprite(const char* command, int number) {
    if (number >= 0 && number < SPRITE_COUNT) return &graphics.sprites[number];
    std::fprintf(stderr, draw_messages::NUMBER_OUT_OF_RANGE, command, number, 0, SPRITE_COUNT - 1);
    return nullptr;
}

// Takes the record by value, so the centre, zoom, angle and whatever computeTransform sets stay in
// this copy, and the caller's background or sprite keeps its own.
void KorvaneLabel::drawTransformedCopy(SpriteInfo copy, int x, int y, int zoom_x, int zoom_y, int angle,
                                       int opacity) {
    // The record holds its centre in 16 bits; the drawing uses the same centre.
    copy.rect.x = coordinate16(x);
    copy.rect.y = coordinate16(y);
    copy.zoom_x = zoom_x;
    copy.zoom_y = zoom_y;
    copy.angle = angle;
    // Must follow the assignments above: it takes no arguments and can see the new zoom and angle
    // only through the record.
    copy.computeTransform();
    blendTransformed(copy, graphics.drawComposite(), copy.rect.x, copy.rect.y, graphics.composite().area(), opacity);
}

HandlerResult KorvaneLabel::drawclearCommand() {
    fillSurface(graphics.drawComposite(), 0);
    return Continue;
}

HandlerResult KorvaneLabel::drawfillCommand() {
    // Read in separate statements because C++ leaves the evaluation order of function arguments
    // open, and the script lists red, green, blue.
    const int r = script_source.readNumber();
    const int g = script_source.readNumber();
    const int b = script_source.readNumber();
    fillSurface(graphics.drawComposite(), rgbTo565(component(r), component(g), component(b)));
    return Continue;
}

HandlerResult KorvaneLabel::drawbgCommand() {
    const SpriteInfo& bg = graphics.background;
    // Uses the background's own position and passes 256 where drawsp passes the script's opacity.
    blendSprite(bg, graphics.drawComposite(), bg.rect.x, bg.rect.y, graphics.composite().area(), 256);
    return Continue;
}

HandlerResult KorvaneLabel::drawbg2Command() {
    // Only the position goes through scaled(); zoom and angle are used as the script gives them.
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    const int zoom_x = script_source.readNumber();
    const int zoom_y = script_source.readNumber();
    const int angle = script_source.readNumber();
    drawTransformedCopy(graphics.background, x, y, zoom_x, zoom_y, angle, 256);
    return Continue;
}

HandlerResult KorvaneLabel::drawspCommand() {
    const int number = script_source.readNumber();
    const int cell = script_source.readNumber();
    const int opacity = script_source.readNumber();
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    // Checked only after all five arguments are read, so a bad number still leaves the script
    // reader past this command's arguments.
    SpriteInfo* sp = numberedSprite("drawsp", number);
    if (!sp) return Continue;
    // The cell is chosen on the live sprite, so its index is remembered here and put back after
    // the blend; an early return added in between would leave the wrong cell selected.
    const int shown_cell = sp->cell;
    sp->selectCell(cell);
    blendSprite(*sp, graphics.drawComposite(), x, y, graphics.composite().area(), opacity);
    sp->cell = shown_cell;
    return Continue;
}

HandlerResult KorvaneLabel::drawsp2Command() {
    const int number = script_source.readNumber();
    const int cell = script_source.readNumber();
    const int opacity = script_source.readNumber();
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    const int zoom_x = script_source.readNumber();
    const int zoom_y = script_source.readNumber();
    const int angle = script_source.readNumber();
    SpriteInfo* sp = numberedSprite("drawsp2", number);
    if (!sp) return Continue;
    // Working on a copy means the cell change needs no undoing, unlike in drawsp.
    SpriteInfo copy = *sp;
    copy.selectCell(cell);
    drawTransformedCopy(copy, x, y, zoom_x, zoom_y, angle, opacity);
    return Continue;
}

// The sprite keeps the given matrix. The area to draw is derived from its
// inverse (corners and bounds, for this drawing only), so the sprite's own
// zoom and angle stay as they were; a singular matrix draws nothing.
HandlerResult KorvaneLabel::drawsp3Command() {
    const int number = script_source.readNumber();
    const int cell = script_source.readNumber();
    const int opacity = script_source.readNumber();
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    int m[4];
    // Fills m in the order m00, m01, m10, m11, the order setGivenMatrix takes them.
    for (int& entry : m) entry = script_source.readNumber();
    SpriteInfo* sp = numberedSprite("drawsp3", number);
    if (!sp) return Continue;
    SpriteTransform given;
    // Writes the matrix into the live sprite even when it turns out singular. The copy below is
    // taken afterwards and so carries the same matrix.
    const bool invertible = setGivenMatrix(*sp, given, m[0], m[1], m[2], m[3]);
    SpriteInfo copy = *sp;
    copy.selectCell(cell);
    const int cx = coordinate16(x), cy = coordinate16(y);
    // The order of the tests matters: setGivenMatrix fills given.inverse only when it returns
    // true, and areaFromInverse reads it. The second test can still fail, since the inverse's
    // rounded entries may themselves be singular.
    if (invertible && areaFromInverse(copy, given, cx, cy))
        blendTransformed(copy, given, graphics.drawComposite(), cx, cy, graphics.composite().area(), opacity);
    return Continue;
}

// Shows the whole composite at once, so any areas still marked dirty are dropped afterwards; they
// have just been presented.
HandlerResult KorvaneLabel::drawCommand() {
    graphics.presentRect(graphics.composite().area(), 0);
    graphics.dirty.clear();
    return Continue;
}
