/*
 * Switches buttons between their normal and hovered looks, marks what changed for redraw, and
 * draws the looks that are not sprites. For sprite buttons a look is a cell of the bound sprite;
 * for the others it is the entry's show value, which drawButtonLooks reads later. Marked
 * rectangles are clipped to the screen first. planImageButton works out which part of a picture an
 * image button can show.
 */
#include "input/button_looks.h"

#include "graphics/blend.h"

namespace {

SpriteInfo* boundSprite(const ButtonEntry& entry, const LookTarget& t) {
    if (entry.kind != SPRITE_BUTTON && entry.kind != EXBTN_BUTTON) return nullptr;
    // An exbtn may carry a sprite number outside the table, so the range is checked again here.
    if (!t.sprites || entry.sprite_no < 0 || entry.sprite_no >= t.sprite_count) return nullptr;
    return &t.sprites[entry.sprite_no];
}

void showLook(ButtonEntry& entry, const LookTarget& t, bool hovered) {
    const int cell = hovered ? 1 : 0;
    if (SpriteInfo* sp = boundSprite(entry, t)) {
        sp->selectCell(cell);
        sp->shown = true;
        // A sprite moved since its button was made is redrawn where it is now.
        const ClipRect now = toClip(sp->rect);
        if (t.dirty && (now.x != entry.image_rect.x || now.y != entry.image_rect.y ||
                        now.w != entry.image_rect.w || now.h != entry.image_rect.h))
            markClipped(*t.dirty, now, t.screen);
    } else if (entry.kind == TEXT_BUTTON) {
        entry.picture.selectCell(cell);
        entry.show = SHOW_PICTURE;
    } else if (entry.kind == IMAGE_BUTTON || entry.kind == ARROW_BUTTON) {
        entry.show = hovered ? SHOW_PICTURE : entry.hasOffPicture() ? SHOW_OFF_PICTURE : SHOW_NOTHING;
    }
    // Marks the place recorded when the button was made, in addition to a moved sprite's present
    // one.
    if (t.dirty) markClipped(*t.dirty, entry.image_rect, t.screen);
}

}  // namespace

void markClipped(UpdateRegion& region, const ClipRect& r, const ClipRect& screen) {
    const ClipRect c = intersect(r, screen);
    if (!c.empty()) region.addRect(c.x, c.y, c.w, c.h);
}

void showNormalLook(ButtonEntry& entry, const LookTarget& t) { showLook(entry, t, false); }

void showHoveredLook(ButtonEntry& entry, const LookTarget& t) { showLook(entry, t, true); }

// Sprite cells are not touched here, and entries whose show value already fits are not marked.
void showWaitLooks(ButtonList& list, const LookTarget& t) {
    list.forEach([&](ButtonEntry& e, int) {
        int show = SHOW_NOTHING;
        if (e.kind == TEXT_BUTTON) show = SHOW_PICTURE;
        if (e.kind == ARROW_BUTTON && e.hasOffPicture()) show = SHOW_OFF_PICTURE;
        if (show == e.show) return;
        e.show = show;
        if (t.dirty) markClipped(*t.dirty, e.image_rect, t.screen);
    });
}

void drawButtonLooks(const ButtonList& list, const Surface16& surface, const ClipRect& clip) {
    // Goes from newest to oldest, so where two overlap the older is drawn over the newer.
    list.forEachDrawn([&](const ButtonEntry& e) {
        if (e.show <= SHOW_NOTHING) return;
        const SpriteInfo& sp = e.show == SHOW_PICTURE ? e.picture : e.off_picture;
        if (sp.image) blendSprite(sp, surface, sp.rect.x, sp.rect.y, clip, sp.opacity);
    });
}

ImageButtonPlan planImageButton(const ClipRect& region, IntPoint src, int picture_w, int picture_h,
                                const ClipRect& screen) {
    ImageButtonPlan plan;
    ClipRect source = intersect(ClipRect{src.x, src.y, region.w, region.h}, ClipRect{0, 0, picture_w, picture_h});
    if (source.empty()) return plan;
    // The part of the picture that was cut off moves the rest with it.
    ClipRect dest{region.x + (source.x - src.x), region.y + (source.y - src.y), source.w, source.h};
    const ClipRect shown = intersect(dest, screen);
    if (shown.empty()) return plan;
    // What the screen cuts off on the left or top is skipped in the source too. A 50 wide region
    // at x = -10 with src.x = 0 gives source.x = 10, width 40 and dest.x = 0.
    source.x += shown.x - dest.x;
    source.y += shown.y - dest.y;
    source.w = shown.w;
    source.h = shown.h;
    plan.has_picture = true;
    plan.source = source;
    plan.dest = IntPoint{shown.x, shown.y};
    return plan;
}
