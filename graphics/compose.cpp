// Composition of the screen from the engine's layers, presentation of dirty
// rectangles, and the cell-animation clock.
#include <algorithm>
#include <cstring>

#include "graphics/graphics_state.h"

namespace {

// One shared object stands in while no context is set, so ctx() can hand out a reference and its
// callers need no null test. It is static, so anything changed through it stays changed for later
// calls.
DisplayContext& defaultContext() {
    static DisplayContext none;
    return none;
}

}  // namespace

// The transformed flag is what makes drawLayer take the matrix path for these records. pictures
// keeps a pointer to this object's own scale_work, so it holds only while the object stays where
// it is.
GraphicsState::GraphicsState()
    : sprites(new SpriteInfo[SPRITE_COUNT]),
      transformed_sprites(new SpriteInfo[TRANSFORMED_SPRITE_COUNT]) {
    for (int i = 0; i < TRANSFORMED_SPRITE_COUNT; i++) transformed_sprites[i].transformed = true;
    pictures.scale_work = &scale_work;
}

bool GraphicsState::createSurfaces(int width, int height) {
    for (OwnedSurface16& s : owned_surfaces)
        if (!s.create(width, height)) return false;
    return useSurfaces(owned_surfaces[0], owned_surfaces[1], owned_surfaces[2], owned_surfaces[3]);
}

bool GraphicsState::useSurfaces(const Surface16& composite_surface, const Surface16& scene,
                                const Surface16& source, const Surface16& target) {
    composite_ = composite_surface;
    scene_without_text = scene;
    effect_source = source;
    effect_target_ = target;
    // Counted here because composite and effect target are now other surfaces; composeScreen
    // counts again whenever it is about to draw on either.
    ++surface_changes_;
    return createTextLayer(composite_.w, composite_.h);
}

bool GraphicsState::createTextLayer(int width, int height) {
    text_layer.cell_count = 1;
    if (!text_layer.allocateImage(width, height)) return false;
    // All zero, alpha included, so the layer adds nothing to the screen until text is blended into
    // it.
    text_layer.fillImage(0, 0, 0, 0);
    return true;
}

void GraphicsState::resetComposition() {
    figure_z = DEFAULT_FIGURE_Z;
    text_refresh_mode = DEFAULT_TEXT_REFRESH_MODE;
    sprites_hidden = transformed_sprites_hidden = false;
    negative_mode = 0;
    monochrome_on = false;
}

const DisplayContext& GraphicsState::ctx() const { return context ? *context : defaultContext(); }
DisplayContext& GraphicsState::ctx() { return context ? *context : defaultContext(); }

int GraphicsState::currentRefreshMode() const {
    return (display_state & TEXT_SHOWN) ? text_refresh_mode : REFRESH_SCENE;
}

// A record that is not absolute stores an offset from the writing position, which is looked up at
// each drawing, so the layer follows the text.
void GraphicsState::drawLayer(const Surface16& surface, const SpriteInfo& sp, const ClipRect& clip) {
    int x = sp.rect.x, y = sp.rect.y;
    if (!sp.absolute) {
        IntPoint at = ctx().writingPosition();
        x += at.x;
        y += at.y;
    }
    if (sp.transformed) {
        // The numbered transformed sprites keep their derived transforms here;
        // any other record derives its own.
        const uintptr_t at = reinterpret_cast<uintptr_t>(&sp);
        // Compared as integers because sp may lie outside the array, where pointer subtraction is
        // undefined. A record 3 x sizeof(SpriteInfo) past first gives index 3; the final address
        // comparison rejects anything that is not exactly an element.
        const uintptr_t first = reinterpret_cast<uintptr_t>(transformed_sprites.get());
        const uintptr_t index = (at - first) / sizeof(SpriteInfo);
        if (at >= first && index < uintptr_t(TRANSFORMED_SPRITE_COUNT) && &transformed_sprites[index] == &sp)
            blendTransformed(sp, transforms.of(int(index), sp), surface, x, y, clip, sp.opacity);
        else
            blendTransformed(sp, surface, x, y, clip, sp.opacity);
        // Must return before the test below: here (x, y) is the centre, while that test takes it
        // as the top-left corner.
        return;
    }
    // A small refresh (a hover, an animation frame) meets few of the layers:
    // the others are passed over before any per-pixel set-up.
    if (x >= clip.right() || y >= clip.bottom() || x + sp.rect.w <= clip.x || y + sp.rect.h <= clip.y) return;
    blendSprite(sp, surface, x, y, clip, sp.opacity);
}

// The order matters when both passes are on: mode 1 inverts first and tones the inverted picture,
// mode 2 inverts the toned result. Other values of negative_mode invert nothing.
void GraphicsState::colourPasses(const Surface16& surface, const ClipRect& clip) {
    if (negative_mode == 1) negativePass(surface, clip);
    if (monochrome_on) monochromePass(surface, clip, monochrome_table);
    if (negative_mode == 2) negativePass(surface, clip);
}

void GraphicsState::drawTransformedSprites(const Surface16& surface, const ClipRect& clip) {
    if (transformed_sprites_hidden) return;
    // Counts down so that lower numbers end on top, as in the sprite loops of composeScreen.
    for (int i = TRANSFORMED_SPRITE_COUNT - 1; i >= 0; i--) {
        const SpriteInfo& sp = transformed_sprites[i];
        if (sp.image && sp.shown) drawLayer(surface, sp, clip);
    }
}

void GraphicsState::drawWindowBackdrop(const Surface16& surface, const ClipRect& clip) {
    if (!ctx().windowTransparent()) {
        if (window_layer.image) drawLayer(surface, window_layer, clip);
        return;
    }
    // A transparent window darkens what is already on the surface, so the layers beneath must be
    // drawn first, and a second call without recomposing them would darken again. Only the
    // sentence font limits this to the window's rectangle.
    ClipRect area = ctx().currentFontIsSentence() ? toClip(window_layer.rect) : surface.area();
    shadeArea(surface, intersect(area, clip), ctx().windowColor());
}

void GraphicsState::drawWindowAndText(const Surface16& surface, const ClipRect& clip, int mode) {
    if (mode & REFRESH_WINDOW) drawWindowBackdrop(surface, clip);
    if (mode & REFRESH_TEXT) blendSprite(text_layer, surface, 0, 0, clip, 256);
}

// Paints from back to front inside clip, each step over the result of the one before. Nothing
// clears the surface first: where no background image reaches, the layers go over the old pixels.
void GraphicsState::composeScreen(const Surface16& surface, const ClipRect* given, int mode) {
    if (mode == 0 || !surface.pixels) return;
    ClipRect clip = given ? intersect(surface.area(), *given) : surface.area();
    if (clip.empty()) return;
    if (surface.pixels == composite_.pixels || surface.pixels == effect_target_.pixels) ++surface_changes_;
    const bool reduced = mode & REFRESH_REDUCED;

    // 1. The background, copied plainly (its alpha is not consulted).
    if (background.image) {
        // The picture lies at (0, 0) and may be smaller than the surface, so the copy is limited
        // to both.
        ClipRect r = intersect(clip, background.image->area());
        for (int y = r.y; y < r.bottom(); y++)
            std::memcpy(surface.row(y) + r.x, background.image->row(y) + r.x, size_t(r.w) * 2);
    }

    // 2. Back sprites, under the figures.
    int top = figure_z;
    // A reduced refresh leaves out sprites 0 to 9. With figure_z 5 the back loop then ends at 10
    // and the front loop, from 5 down to 10, never runs; unreduced, they draw down to 6 and from 5
    // to 0.
    if (figure_z < 10 && reduced) top = 9;
    if (!sprites_hidden && figure_z <= 998) {
        // The test against 0 matters for a negative figure_z: every sprite is then behind the
        // figures and the front loop is empty.
        for (int i = SPRITE_COUNT - 1; i > top && i >= 0; i--) {
            const SpriteInfo& sp = sprites[i];
            if (sp.image && sp.shown) drawLayer(surface, sp, clip);
        }
    }

    // 3. Figures; figure_order[0] ends on top.
    for (int k = 2; k >= 0; k--) {
        // A value outside 0..2 leaves its place empty. Figures need only an image here; shown is
        // not consulted as it is for sprites.
        int f = figure_order[k];
        if (f >= 0 && f < 3 && figures[f].image) drawLayer(surface, figures[f], clip);
    }

    // 4. With the window under the sprites.
    if (window_under_sprites) {
        // The passes run before the transformed sprites, window, text and front sprites, so those
        // keep their own colours; in step 6 they come after all sprites.
        colourPasses(surface, clip);
        drawTransformedSprites(surface, clip);
        drawWindowAndText(surface, clip, mode);
    }

    // 5. Front sprites.
    if (!sprites_hidden) {
        const int last = reduced ? 10 : 0;
        for (int i = std::min(figure_z, SPRITE_COUNT - 1); i >= last; i--) {
            const SpriteInfo& sp = sprites[i];
            if (sp.image && sp.shown) drawLayer(surface, sp, clip);
        }
    }

    // 6.
    if (!window_under_sprites) {
        drawTransformedSprites(surface, clip);
        colourPasses(surface, clip);
    }

    // 7. Bars and number displays.
    if (!reduced) {
        for (auto& bar : bars)
            if (bar) drawLayer(surface, *bar, clip);
        for (auto& number : number_displays)
            if (number) drawLayer(surface, *number, clip);
    }

    // 8.
    if (!window_under_sprites) drawWindowAndText(surface, clip, mode);

    // 9. The wait cursor.
    if ((mode & REFRESH_CURSOR) && !ctx().textgosubSet()) {
        int kind = ctx().textWaitKind();
        if (kind == 1) drawLayer(surface, cursors[0], clip);
        if (kind == 2) drawLayer(surface, cursors[1], clip);
    }

    // 10. Buttons.
    ctx().drawButtons(surface, clip);
}

// Composes into composite, then copies the same area to the screen. Mode 0 composes nothing, so it
// shows what composite already holds.
void GraphicsState::presentRect(const ClipRect& rect, int mode) {
    composeScreen(composite_, &rect, mode);
    if (!screen.pixels) return;
    // composeScreen clipped only its own drawing; the copy needs its own limits, as the two
    // surfaces may differ in size.
    ClipRect r = intersect(intersect(rect, screen.area()), composite_.area());
    if (r.empty()) return;
    for (int y = r.y; y < r.bottom(); y++)
        std::memcpy(screen.row(y) + r.x, composite_.row(y) + r.x, size_t(r.w) * 2);
    if (update_display) update_display(r);
}

void GraphicsState::presentDirty(int mode, const ClipRect* extra, bool clear_afterwards, bool direct) {
    if (direct) {
        if (extra) presentRect(*extra, mode);
    } else {
        if (extra) dirty.addRect(extra->x, extra->y, extra->w, extra->h);
        if (dirty.covered_area > 0) {
            // One pass is enough when the covered area fills the bounds: 10000 covered in bounds
            // of 100 x 100 is drawn once, in 200 x 200 rectangle by rectangle. The 64-bit product
            // cannot overflow.
            if (dirty.covered_area >= int64_t(dirty.bounds.w) * dirty.bounds.h)
                presentRect(toClip(dirty.bounds), mode);
            else
                for (int i = 0; i < dirty.count; i++) presentRect(toClip(dirty.rects[i]), mode);
        }
    }
    if (clear_afterwards) dirty.clear();
}

SpriteInfo* GraphicsState::waitCursor(int kind) {
    if (kind == 1) return &cursors[0];
    if (kind == 2) return &cursors[1];
    return nullptr;
}

// Shared by the two clock methods so that both act on the same layers; a layer counted by one but
// not the other would stall or run wild. Transformed sprites are not visited.
template <typename Fn> void GraphicsState::forEachAnimatedLayer(Fn fn) {
    auto visit = [&](SpriteInfo& layer, bool is_cursor) {
        if (layer.shown && layer.animating) fn(layer, is_cursor);
    };
    for (SpriteInfo& f : figures) visit(f, false);
    for (int i = SPRITE_COUNT - 1; i >= 0; i--) visit(sprites[i], false);
    if (!ctx().textgosubSet())
        if (SpriteInfo* cursor = waitCursor(ctx().textWaitKind())) visit(*cursor, true);
}

// Applies the same offset as drawLayer, so the area presented is the one the layer is drawn in.
ClipRect GraphicsState::layerRect(const SpriteInfo& layer) const {
    ClipRect r = toClip(layer.rect);
    if (!layer.absolute) {
        IntPoint at = ctx().writingPosition();
        r.x += at.x;
        r.y += at.y;
    }
    return r;
}

int GraphicsState::nextAnimationDelay() {
    int result = -1;
    forEachAnimatedLayer([&](SpriteInfo& layer, bool is_cursor) {
        // A clock advanced past its change (a wait longer than asked for) is
        // due as well; waiting for exactly 0 would stop the animation.
        if (layer.time_left <= 0 && layer.advanceCell()) {
            int mode = currentRefreshMode();
            // Added for any layer, not just the cursor: a sprite repainted beneath the cursor
            // would otherwise erase it.
            if (ctx().textWaitShowsCursor()) mode |= REFRESH_CURSOR;
            // Figures and sprites keep their rect absolute; only the cursor
            // may follow the writing position.
            presentRect(is_cursor ? layerRect(layer) : toClip(layer.rect), mode);
        }
        // Read after advanceCell, so a changed cell counts with its new time. Layers with 40 and
        // 120 left give 40.
        int candidate = std::max(0, layer.time_left);
        if (result < 0 || candidate < result) result = candidate;
    });
    return result < 0 ? 0 : result;
}

// Only lowers the clocks, possibly below 0: 40 less 100 leaves -60, and the next
// nextAnimationDelay finds the layer due.
void GraphicsState::advanceAnimationClocks(int t) {
    forEachAnimatedLayer([&](SpriteInfo& layer, bool) { layer.time_left -= t; });
}

void GraphicsState::hideWaitCursor(int kind) {
    if (ctx().textgosubSet()) return;
    SpriteInfo* cursor = waitCursor(kind);
    if (!cursor || !cursor->image) return;
    // Recomposes the cursor's area without adding REFRESH_CURSOR, so the layers beneath replace
    // it.
    presentRect(layerRect(*cursor), currentRefreshMode());
}
