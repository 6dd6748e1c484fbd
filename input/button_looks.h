// How button entries look: the normal and the hovered look, what the
// composition draws for them, and where a btn region's picture comes from.
#pragma once

#include "graphics/sprite_info.h"
#include "graphics/update_region.h"
#include "input/button_list.h"

// What a look change acts on: the numbered sprites (for sprite and exbtn
// buttons) and the region the changed rectangles go into, clipped to screen.
struct LookTarget {
    SpriteInfo* sprites = nullptr;
    int sprite_count = 0;
    UpdateRegion* dirty = nullptr;
    ClipRect screen;
};

// Adds r clipped to the screen (rectangles off the screen add nothing, and
// what is added always fits the region's 16-bit fields).
void markClipped(UpdateRegion& region, const ClipRect& r, const ClipRect& screen);

// The pointer left the entry: sprite kinds go to cell 0 and are shown, a text
// button shows cell 0, image and arrow buttons show their off picture or
// nothing. Its image_rect is marked.
void showNormalLook(ButtonEntry& entry, const LookTarget& target);
// The pointer came onto the entry: sprite kinds go to cell 1 and are shown, a
// text button shows cell 1, image and arrow buttons show their picture. Its
// image_rect is marked. (An exbtn's tag program is the caller's.)
void showHoveredLook(ButtonEntry& entry, const LookTarget& target);

// Step 2 of a button wait: text buttons show their picture, arrows with an off
// picture that one, every other entry nothing. Entries whose show changed are
// marked.
void showWaitLooks(ButtonList& list, const LookTarget& target);

// The composition's button layer: in list order, each entry whose show is
// above 0 draws picture (1) or off_picture (2) at the picture's position.
void drawButtonLooks(const ButtonList& list, const Surface16& surface, const ClipRect& clip);

// Where the picture of a btn region comes from: the source rectangle in the
// btndef picture and the screen position it goes to. The w x h region at src is
// clipped to the picture and to the screen; has_picture is false when nothing
// of it is left (the hit rectangle is not affected).
struct ImageButtonPlan {
    bool has_picture = false;
    ClipRect source;  // in the btndef picture
    IntPoint dest;    // screen position of source's top-left pixel
};
ImageButtonPlan planImageButton(const ClipRect& region, IntPoint src, int picture_w, int picture_h,
                                const ClipRect& screen);
