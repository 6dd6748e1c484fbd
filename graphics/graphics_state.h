// The pictures and surfaces the engine holds, and the composition of the screen
// from them. The engine class keeps one GraphicsState; the text, input and
// button subsystems tell it what it needs of theirs through DisplayContext.
#pragma once

#include <functional>
#include <memory>

#include "graphics/blend.h"
#include "graphics/effect_state.h"
#include "graphics/image_import.h"
#include "graphics/picture_loader.h"
#include "graphics/sprite_info.h"
#include "graphics/sprite_transform.h"
#include "graphics/surface.h"
#include "graphics/update_region.h"

// RefreshMode bits.
enum : int {
    REFRESH_SCENE = 1,
    REFRESH_REDUCED = 2,
    REFRESH_WINDOW = 4,
    REFRESH_TEXT = 8,
    REFRESH_CURSOR = 16,
};

// display_state bits.
enum : int { TEXT_SHOWN = 1, SCENE_CHANGED = 2 };

constexpr int SPRITE_COUNT = 1000;
constexpr int TRANSFORMED_SPRITE_COUNT = 256;
constexpr int BAR_COUNT = 100;
constexpr int NUMBER_DISPLAY_COUNT = 100;
constexpr int DEFAULT_FIGURE_Z = 499;
constexpr int DEFAULT_TEXT_REFRESH_MODE = REFRESH_SCENE | REFRESH_WINDOW | REFRESH_TEXT;

// What composition needs from the text window, the text waits and the buttons.
// The defaults describe an engine with no text on the screen and no buttons.
class DisplayContext {
public:
    virtual ~DisplayContext() = default;
    // current_font's window_transparent and window_color.
    virtual bool windowTransparent() const { return false; }
    virtual Rgb windowColor() const { return Rgb{}; }
    // current_font is sentence_font.
    virtual bool currentFontIsSentence() const { return true; }
    // 0 none, 1 click wait, 2 page wait.
    virtual int textWaitKind() const { return 0; }
    // A text wait is showing its cursor now.
    virtual bool textWaitShowsCursor() const { return false; }
    virtual bool textgosubSet() const { return false; }
    // sentence_font's writing position, in device pixels.
    virtual IntPoint writingPosition() const { return IntPoint{}; }
    // Draws the buttons whose show state is above 0, in list order.
    virtual void drawButtons(const Surface16& /*surface*/, const ClipRect& /*clip*/) {}
};

struct GraphicsState {
    GraphicsState();
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;

    // Creates the composition surfaces (owned here) and the text layer.
    bool createSurfaces(int width, int height);
    // Composes on the engine's work surfaces instead (all four of one size),
    // and creates the text layer for them.
    bool useSurfaces(const Surface16& composite, const Surface16& scene_without_text,
                     const Surface16& effect_source, const Surface16& effect_target);
    // Settings of composition back to their reset values.
    void resetComposition();

    SpriteInfo background;
    SpriteInfo figures[3];
    std::unique_ptr<SpriteInfo[]> sprites;              // SPRITE_COUNT
    std::unique_ptr<SpriteInfo[]> transformed_sprites;  // TRANSFORMED_SPRITE_COUNT
    // What drawing each transformed sprite derives from its fields, by number.
    TransformCache transforms{TRANSFORMED_SPRITE_COUNT};
    SpriteInfo cursors[2];
    SpriteInfo log_arrows[4];
    SpriteInfo text_layer;
    SpriteInfo window_layer;
    SpriteInfo btndef_picture;
    std::unique_ptr<SpriteInfo> bars[BAR_COUNT];
    std::unique_ptr<SpriteInfo> number_displays[NUMBER_DISPLAY_COUNT];

    Surface16 screen;  // the display's pixels; the engine points it at its video surface
    // Views of the work surfaces: owned_surfaces or the engine's.
    Surface16 scene_without_text;
    Surface16 effect_source;

    // The composed screen and the screen after a transition. A running
    // transition draws each frame from what its frame before left in the
    // composed screen, so every path that writes either surface reaches it
    // through drawComposite or drawEffectTarget (composeScreen does so
    // itself), which count the change; the transition draws a frame whole when
    // the count moved since its last one. Take the surface for each drawing
    // rather than keeping it. Readers get views that cannot write.
    ReadSurface16 composite() const { return composite_; }
    ReadSurface16 effectTarget() const { return effect_target_; }
    const Surface16& drawComposite() {
        ++surface_changes_;
        return composite_;
    }
    const Surface16& drawEffectTarget() {
        ++surface_changes_;
        return effect_target_;
    }
    // Changes to the composed screen or the screen after so far.
    uint64_t surfaceChanges() const { return surface_changes_; }
    bool isComposite(const Surface16* surface) const { return surface && surface->pixels == composite_.pixels; }
    // Tells the display that a rectangle of `screen` changed (SDL_UpdateRect).
    std::function<void(const ClipRect&)> update_display;

    UpdateRegion dirty;
    int display_state = 0;
    int text_refresh_mode = DEFAULT_TEXT_REFRESH_MODE;

    int figure_z = DEFAULT_FIGURE_Z;
    bool window_under_sprites = false;
    bool sprites_hidden = false;
    bool transformed_sprites_hidden = false;
    int negative_mode = 0;
    bool monochrome_on = false;
    Rgb monochrome_color;
    Rgb monochrome_table[256];
    int figure_order[3] = {0, 1, 2};

    int default_transparency = TOP_LEFT;
    ScaleWork scale_work;
    // Reads and decodes pictures into records; the engine sets its reader,
    // scale, rescale_disabled, file log and text-sprite builder.
    PictureLoader pictures;

    DisplayContext* context = nullptr;  // none: the defaults of DisplayContext

    int currentRefreshMode() const;
    void composeScreen(const Surface16& surface, const ClipRect* clip, int mode);
    void drawLayer(const Surface16& surface, const SpriteInfo& sprite, const ClipRect& clip);
    void drawWindowBackdrop(const Surface16& surface, const ClipRect& clip);
    void presentRect(const ClipRect& rect, int mode);
    void presentDirty(int mode, const ClipRect* extra, bool clear_afterwards, bool direct);

    int nextAnimationDelay();
    void advanceAnimationClocks(int t);
    void hideWaitCursor(int kind);

private:
    Surface16 composite_;
    Surface16 effect_target_;
    uint64_t surface_changes_ = 0;
    bool createTextLayer(int width, int height);
    OwnedSurface16 owned_surfaces[4];
    const DisplayContext& ctx() const;
    DisplayContext& ctx();
    void colourPasses(const Surface16& surface, const ClipRect& clip);
    void drawTransformedSprites(const Surface16& surface, const ClipRect& clip);
    void drawWindowAndText(const Surface16& surface, const ClipRect& clip, int mode);
    // The animated layers in their order; fn(layer, is_cursor).
    template <typename Fn> void forEachAnimatedLayer(Fn fn);
    ClipRect layerRect(const SpriteInfo& layer) const;
    SpriteInfo* waitCursor(int kind);
};
