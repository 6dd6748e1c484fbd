// Copies of screen areas: blt from the button sheet to the display, and the
// displayed screen into composite (ofscpy) and into the background (bgcpy).
#include "graphics/draw_pixels.h"
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::bltCommand() {
    int v[8];  // dx, dy, dw, dh, sx, sy, sw, sh
    for (int& value : v) value = scaled(script_source.readNumber());
    const int dx = v[0], dy = v[1], dw = v[2], dh = v[3], sx = v[4], sy = v[5], sw = v[6], sh = v[7];
    const SpriteInfo& sheet = graphics.btndef_picture;

    // 1.
    if (!sheet.image || dw == 0 || dh == 0 || sw == 0 || sh == 0) return Continue;
    // 2. Same size: straight onto the display.
    if (dw == sw && sw > 0 && dh == sh && sh > 0) {
        const ClipRect shown = copySurfaceRect(*sheet.image, graphics.screen, dx, dy, sx, sy, sw, sh);
        if (!shown.empty() && graphics.update_display) graphics.update_display(shown);
        graphics.dirty.clear();
        return Continue;
    }
    // 3. Scaled or mirrored, through composite.
    const ClipRect drawn =
        scaleSheetRect(*sheet.image, graphics.drawComposite(), dx, dy, dw, dh, sx, sy, sw, sh, drawing.blt_columns);
    if (!drawn.empty()) graphics.presentRect(drawn, 0);
    return Continue;
}

HandlerResult KorvaneLabel::bgcpyCommand() {
    const Surface16& screen = graphics.screen;
    copySurfaceRect(screen, graphics.drawComposite(), 0, 0, 0, 0, screen.w, screen.h);
    SpriteInfo& bg = graphics.background;
    bg.cell_count = 1;
    bg.transparency = OPAQUE;
    bg.rect.x = bg.rect.y = 0;
    if (bg.image) {
        // A picture shared with another record (one kept for a transition, say)
        // is not written through: the background gets its own.
        const SpritePicture* before = bg.picture.get();
        if (bg.allocateImage(bg.image->w, bg.image->h) && bg.picture.get() != before) bg.fillImage(0, 0, 0, 255);
    }
    bg.copyInto(graphics.drawComposite(), nullptr, nullptr);
    return Continue;
}

HandlerResult KorvaneLabel::bgcopyCommand() { return bgcpyCommand(); }

HandlerResult KorvaneLabel::ofscpyCommand() {
    const Surface16& screen = graphics.screen;
    copySurfaceRect(screen, graphics.drawComposite(), 0, 0, 0, 0, screen.w, screen.h);
    return Continue;
}

HandlerResult KorvaneLabel::ofscopyCommand() { return ofscpyCommand(); }
