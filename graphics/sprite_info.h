// One picture layer: the background, figures, numbered sprites, cursors, the
// text window and every other picture the engine puts on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/pixel.h"
#include "graphics/surface.h"

// How `alpha` is made from the decoded picture. The letters are the tag's.
enum Transparency : int {
    ALPHA = 1,      // a: the picture's alpha channel, or the right half of each cell
    TOP_LEFT = 2,   // l: the top-left colour is transparent
    OPAQUE = 3,     // c
    TEXT = 4,       // s: a text sprite
    COLOR_KEY = 5,  // #RRGGBB
    PALETTE = 6,    // !N: stored only; drawn like OPAQUE
    TOP_RIGHT = 7,  // r: the top-right colour of the whole picture is transparent
    MASK = 8,       // m: alpha from a second picture
};

// Repeat modes of the cell animation.
enum : int { REPEAT_WRAP = 0, REPEAT_STOP = 1, REPEAT_BOUNCE = 2, REPEAT_NONE = 3 };

struct IntPoint {
    int x = 0;
    int y = 0;
};

// A decoded picture: RGB565 pixels and one opacity byte per pixel. Records
// that show the same picture (a copy kept for a transition, say) share one.
struct SpritePicture {
    OwnedSurface16 image;
    std::unique_ptr<uint8_t[]> alpha;  // image width x height bytes
};

// A plain record: copying it copies every field and shares the picture.
class SpriteInfo {
public:
    SpriteInfo();
    int transparency = TOP_LEFT;
    Rgb key_color;
    int palette_index = 0;
    Rgb fill_color;
    Rect16 rect;
    int cell_count = 0;
    int cell = 0;
    int cell_step = 1;
    std::vector<int> cell_durations;
    std::vector<Rgb> cell_colors;
    int repeat_mode = REPEAT_WRAP;
    bool animating = false;
    bool one_line = true;
    bool fit_to_text = true;
    bool draws_ruby = false;
    std::optional<std::string> image_file;
    std::optional<std::string> mask_file;
    bool shown = false;
    bool absolute = true;
    bool transformed = false;
    int opacity = 256;
    std::optional<std::string> tag;
    // The picture, and views of its pixels and opacity (null without one); the
    // three change together, only through the operations below.
    std::shared_ptr<SpritePicture> picture;
    OwnedSurface16* image = nullptr;
    uint8_t* alpha = nullptr;
    int zoom_x = 0;
    int zoom_y = 0;
    int angle = 0;
    int matrix[2][2] = {{1024, 0}, {0, 1024}};
    int blend_kind = 0;
    int glyph_width = -1;
    int glyph_height = -1;
    int glyph_advance = -1;
    int time_left = 0;
    int value = 0;
    int max_value = 0;
    int full_width = 0;

    void setTag(const std::string& text);
    void clearTag();
    void dropImage();
    void release();
    void resetSprite();
    // False when the memory cannot be had; the record then has no image. A
    // picture of that size that no other record shares is kept and reused.
    bool allocateImage(int width, int height);
    void fillImage(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void selectCell(int n);
    bool advanceCell();
    // `matrix` from `zoom_x`, `zoom_y` and `angle`. What drawing derives from
    // the matrix (its inverse, the corners) is a SpriteTransform
    // (graphics/sprite_transform.h), never part of the record.
    void computeTransform();
    // source: region of `surface` or none for all of it; dest: where it goes in
    // `image`, none for (0, 0).
    void copyInto(const Surface16& surface, const ClipRect* source, const IntPoint* dest);

    // Column of the current cell's left edge in `image`.
    int cellLeft() const;
};
