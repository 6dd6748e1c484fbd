// The commands of the numbered sprites (0..999) and the transformed sprites
// (0..255). They change the records and mark what they change dirty; the
// next presentation shows it. A sprite number outside its set reads the
// command's arguments and changes nothing.
#include <algorithm>
#include <climits>
#include <string>

#include "graphics/sprite_transform.h"
#include "startup/korvane_label.h"

namespace {

// The 64-bit parameter lets a relative change be added before clamping without overflow: 200 plus
// 100 arrives as 300 and gives 256, 200 minus 300 gives 0.
int clampOpacity(int64_t opacity) { return int(std::max<int64_t>(0, std::min<int64_t>(opacity, 256))); }

// Zooms and angles come straight from scripts; sums of them stay in range.
int addSaturated(int a, int32_t b) {
    // The sum is formed in 64 bits because INT_MAX + 1 would be undefined in int; here it stays at
    // INT_MAX.
    return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(int64_t(a) + b, INT_MAX)));
}

void addRect(UpdateRegion& dirty, const ClipRect& r) { dirty.addRect(r.x, r.y, r.w, r.h); }

// The screen area a transformed sprite covers as its fields stand.
ClipRect drawnArea(const SpriteInfo& sp) { return deriveTransform(sp).bounds; }

}  // namespace

// Null stands for a number outside the set. Callers hold on to it until the last argument has been
// read, as returning sooner would leave the script position in the middle of the command.
SpriteInfo* KorvaneLabel::spriteAt(int32_t n) {
    return n >= 0 && n < SPRITE_COUNT ? &graphics.sprites[n] : nullptr;
}

SpriteInfo* KorvaneLabel::transformedSpriteAt(int32_t n) {
    return n >= 0 && n < TRANSFORMED_SPRITE_COUNT ? &graphics.transformed_sprites[n] : nullptr;
}


// lsp / lsph number, tag, x, y [, opacity]
HandlerResult KorvaneLabel::loadSprite(bool shown) {
    // Besides hiding the text window this sets the scene-changed state, without which print
    // returns before running its effect. It happens even if the number turns out to be outside the
    // set.
    leaveText();
    SpriteInfo* sp = spriteAt(script_source.readNumber());
    // The old area has to be marked before the fields below are overwritten, or the previous
    // picture would stay on the screen where the new one does not cover it. A hidden sprite has
    // nothing to erase.
    if (sp && sp->shown) graphics.dirty.addRect(sp->rect);
    const std::string tag = script_source.readStr();
    const int x = geometry.toDevice(script_source.readNumber());
    const int y = geometry.toDevice(script_source.readNumber());
    // Without an opacity argument the sprite goes back to 256; the value it had before the load is
    // not kept.
    const int opacity = script_source.commaFollows() ? clampOpacity(script_source.readNumber()) : 256;
    if (!sp) return Continue;
    sp->shown = shown;
    sp->setTag(tag);
    sp->rect.x = int16_t(x);
    sp->rect.y = int16_t(y);
    sp->opacity = opacity;
    // Loading parses the tag, so the tag must be set first. The new area is marked only
    // afterwards, when the rect has the size of the loaded picture.
    loadPicture(*sp);
    if (sp->shown) graphics.dirty.addRect(sp->rect);
    return Continue;
}

HandlerResult KorvaneLabel::lspCommand() { return loadSprite(true); }
HandlerResult KorvaneLabel::lsphCommand() { return loadSprite(false); }

// lsp2 / lsph2 number, tag, x, y, zoom x, zoom y, angle [, opacity]; x, y is the centre.
HandlerResult KorvaneLabel::loadTransformedSprite(bool shown) {
    leaveText();
    SpriteInfo* sp = transformedSpriteAt(script_source.readNumber());
    // The rect's x and y hold the centre here, so the rect is not the area on the screen; that
    // area is derived from the position, zoom and angle, and must be taken while they still have
    // their old values.
    if (sp && sp->shown) addRect(graphics.dirty, drawnArea(*sp));
    const std::string tag = script_source.readStr();
    const int x = geometry.toDevice(script_source.readNumber());
    const int y = geometry.toDevice(script_source.readNumber());
    const int zoom_x = script_source.readNumber();
    const int zoom_y = script_source.readNumber();
    const int angle = script_source.readNumber();
    const int opacity = script_source.commaFollows() ? clampOpacity(script_source.readNumber()) : 256;
    if (!sp) return Continue;
    sp->shown = shown;
    sp->setTag(tag);
    sp->rect.x = int16_t(x);
    sp->rect.y = int16_t(y);
    sp->zoom_x = zoom_x;
    sp->zoom_y = zoom_y;
    sp->angle = angle;
    sp->opacity = opacity;
    loadPicture(*sp);
    // Position, zooms, angle and picture must all be in place before the transform is computed
    // from them.
    sp->computeTransform();
    if (sp->shown) addRect(graphics.dirty, drawnArea(*sp));
    return Continue;
}

HandlerResult KorvaneLabel::lsp2Command() { return loadTransformedSprite(true); }
HandlerResult KorvaneLabel::lsph2Command() { return loadTransformedSprite(false); }

// csp / csp2 number, or -1 for the whole set.
HandlerResult KorvaneLabel::clearSprites(bool transformed) {
    leaveText();
    const int32_t n = script_source.readNumber();
    const int count = transformed ? TRANSFORMED_SPRITE_COUNT : SPRITE_COUNT;
    // Erases one sprite: its area is marked dirty first, because the steps after it change the
    // position and release the picture.
    auto clear = [&](int i, bool moved_away) {
        SpriteInfo& sp = transformed ? graphics.transformed_sprites[i] : graphics.sprites[i];
        if (sp.shown) {
            if (transformed)
                addRect(graphics.dirty, drawnArea(sp));
            else
                graphics.dirty.addRect(sp.rect);
        }
        // Only clearing the whole set with -1 also moves the sprites that have a tag to -1000,
        // -1000 in script pixels; clearing a single number leaves this step out.
        if (moved_away && sp.tag) sp.rect.x = sp.rect.y = int16_t(geometry.toDevice(-1000));
        // Buttons are looked up by numbered sprite. For a transformed sprite the same index would
        // hit the buttons of an unrelated numbered one.
        if (!transformed) deleteButtonsOfSprite(i);
        sp.release();
    };
    // Other negative numbers, and numbers from count upwards, clear nothing.
    if (n == -1) {
        for (int i = 0; i < count; i++) clear(i, true);
    } else if (n >= 0 && n < count) {
        clear(int(n), false);
    }
    return Continue;
}

HandlerResult KorvaneLabel::cspCommand() { return clearSprites(false); }
HandlerResult KorvaneLabel::csp2Command() { return clearSprites(true); }

// msp number, dx, dy [, dopacity]; amsp number, x, y [, opacity].
HandlerResult KorvaneLabel::moveSprite(bool relative) {
    leaveText();
    SpriteInfo* sp = spriteAt(script_source.readNumber());
    const int x = geometry.toDevice(script_source.readNumber());
    const int y = geometry.toDevice(script_source.readNumber());
    const bool has_opacity = script_source.commaFollows();
    // The 0 is only a filler: has_opacity decides below whether the opacity is touched, so leaving
    // the argument out differs from giving 0.
    const int32_t opacity = has_opacity ? script_source.readNumber() : 0;
    if (!sp) return Continue;
    // The areas before and after the move are both marked, one to erase the sprite and one to draw
    // it, whether or not it is shown.
    graphics.dirty.addRect(sp->rect);
    // Positions are 16-bit: moves wrap around.
    sp->rect.x = int16_t(relative ? sp->rect.x + x : x);
    // For example, 32760 moved by 10 gives 32770, which is stored as -32766.
    sp->rect.y = int16_t(relative ? sp->rect.y + y : y);
    graphics.dirty.addRect(sp->rect);
    if (has_opacity) sp->opacity = clampOpacity(relative ? int64_t(sp->opacity) + opacity : opacity);
    return Continue;
}

HandlerResult KorvaneLabel::mspCommand() { return moveSprite(true); }
HandlerResult KorvaneLabel::amspCommand() { return moveSprite(false); }

// msp2 number, dx, dy, dzoom x, dzoom y, dangle [, dopacity]; amsp2 the same
// with the values themselves.
HandlerResult KorvaneLabel::moveTransformedSprite(bool relative) {
    leaveText();
    SpriteInfo* sp = transformedSpriteAt(script_source.readNumber());
    const int x = geometry.toDevice(script_source.readNumber());
    const int y = geometry.toDevice(script_source.readNumber());
    const int32_t zoom_x = script_source.readNumber();
    const int32_t zoom_y = script_source.readNumber();
    const int32_t angle = script_source.readNumber();
    const bool has_opacity = script_source.commaFollows();
    const int32_t opacity = has_opacity ? script_source.readNumber() : 0;
    if (!sp) return Continue;
    // This must come before the fields change, since the area is derived from them as they stand.
    addRect(graphics.dirty, drawnArea(*sp));
    sp->rect.x = int16_t(relative ? sp->rect.x + x : x);
    sp->rect.y = int16_t(relative ? sp->rect.y + y : y);
    // Zooms and the angle stop at the ends of the int range when summed, unlike the position,
    // which wraps at 16 bits.
    sp->zoom_x = relative ? addSaturated(sp->zoom_x, zoom_x) : zoom_x;
    sp->zoom_y = relative ? addSaturated(sp->zoom_y, zoom_y) : zoom_y;
    sp->angle = relative ? addSaturated(sp->angle, angle) : angle;
    sp->computeTransform();
    addRect(graphics.dirty, drawnArea(*sp));
    // Opacity does not alter the covered area, so it can follow the second marking.
    if (has_opacity) sp->opacity = clampOpacity(relative ? int64_t(sp->opacity) + opacity : opacity);
    return Continue;
}

HandlerResult KorvaneLabel::msp2Command() { return moveTransformedSprite(true); }
HandlerResult KorvaneLabel::amsp2Command() { return moveTransformedSprite(false); }

// vsp / vsp2 number, 0 or 1
HandlerResult KorvaneLabel::showSprite(bool transformed) {
    leaveText();
    const int32_t n = script_source.readNumber();
    // Only exactly 1 shows the sprite; 0, 2 or -1 hides it.
    const bool shown = script_source.readNumber() == 1;
    SpriteInfo* sp = transformed ? transformedSpriteAt(n) : spriteAt(n);
    if (!sp) return Continue;
    sp->shown = shown;
    // The area is marked when hiding too, since what lay under the sprite has to be drawn again.
    if (transformed)
        addRect(graphics.dirty, drawnArea(*sp));
    else
        graphics.dirty.addRect(sp->rect);
    return Continue;
}

HandlerResult KorvaneLabel::vspCommand() { return showSprite(false); }
HandlerResult KorvaneLabel::vsp2Command() { return showSprite(true); }

// cell number, cell
HandlerResult KorvaneLabel::cellCommand() {
    // Unlike the load and move commands, this one leaves the text window up and only marks the
    // scene changed, so a cell can change while text is displayed.
    SpriteInfo* sp = spriteAt(script_source.readNumber());
    const int32_t cell = script_source.readNumber();
    if (!sp) return Continue;
    sp->selectCell(cell);
    graphics.dirty.addRect(sp->rect);
    markSceneChanged();
    return Continue;
}

// Sets one flag for the whole set and leaves the sprites' own shown flags alone. Resuming
// therefore brings back just those that are marked shown, including any changed by vsp in the
// meantime.
HandlerResult KorvaneLabel::hideAllSprites(bool transformed, bool hidden) {
    (transformed ? graphics.transformed_sprites_hidden : graphics.sprites_hidden) = hidden;
    if (transformed) {
        // Hiding and resuming affect the same areas, so one loop serves both.
        for (int i = 0; i < TRANSFORMED_SPRITE_COUNT; i++)
            if (graphics.transformed_sprites[i].shown) addRect(graphics.dirty, drawnArea(graphics.transformed_sprites[i]));
    } else {
        for (int i = 0; i < SPRITE_COUNT; i++)
            if (graphics.sprites[i].shown) graphics.dirty.addRect(graphics.sprites[i].rect);
    }
    markSceneChanged();
    return Continue;
}

HandlerResult KorvaneLabel::allsphideCommand() { return hideAllSprites(false, true); }
HandlerResult KorvaneLabel::allspresumeCommand() { return hideAllSprites(false, false); }
HandlerResult KorvaneLabel::allsp2hideCommand() { return hideAllSprites(true, true); }
HandlerResult KorvaneLabel::allsp2resumeCommand() { return hideAllSprites(true, false); }

// spreload number, or -1 for the text window's picture: read again from the stored tag.
HandlerResult KorvaneLabel::spreloadCommand() {
    const int32_t n = script_source.readNumber();
    SpriteInfo* sp = n == -1 ? &graphics.window_layer : spriteAt(n);
    if (!sp) return Continue;
    // Parsing uses the settings of this moment: a text tag without sizes of its own takes the
    // present sentence font's, so the picture can differ from the one first loaded.
    loadPicture(*sp);
    if (sp->shown) graphics.dirty.addRect(sp->rect);
    markSceneChanged();
    return Continue;
}

// getspsize number, w, h [, cells]: the cell size in script pixels.
HandlerResult KorvaneLabel::getspsizeCommand() {
    SpriteInfo* sp = spriteAt(script_source.readNumber());
    // Each target is saved right after it is read, before the next variable is read. The results
    // are stored only once the whole command has been read.
    script_source.readVariableRef();
    const VariableRef w = script_source.currentTarget();
    script_source.readVariableRef();
    const VariableRef h = script_source.currentTarget();
    const bool has_cells = script_source.commaFollows();
    VariableRef cells;
    if (has_cells) {
        script_source.readVariableRef();
        cells = script_source.currentTarget();
    }
    // A number outside the set names no sprite: no size, no cells.
    script_source.setInt(w, sp ? geometry.toScript(sp->rect.w) : 0);
    script_source.setInt(h, sp ? geometry.toScript(sp->rect.h) : 0);
    // The cell count is written only when the script named a third variable.
    if (has_cells) script_source.setInt(cells, sp ? sp->cell_count : 0);
    return Continue;
}

// getspmode variable, number: 1 when the sprite is shown.
HandlerResult KorvaneLabel::getspmodeCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    const SpriteInfo* sp = spriteAt(script_source.readNumber());
    // This reports the sprite's own flag, so it stays 1 while allsphide keeps the whole set off
    // the screen. A number outside the set gives 0.
    script_source.setInt(target, sp && sp->shown ? 1 : 0);
    return Continue;
}
