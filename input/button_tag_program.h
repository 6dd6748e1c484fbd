// The tag programs of exbtn, exbtn_d and spstr: short strings of letters and
// numbers that hide, show, move sprites and play sounds.
//
//   c n | c n-m     hide sprite n, or sprites n to m (nothing when m < n)
//   p n | p n,c     show sprite n at cell c (default 0)
//   s ch,(file)     play file once on mixer channel ch (held within 0-49)
//   m n,x,y | m n,x move sprite n to (x, y) (script pixels) and show it
//
// Letters are case-insensitive; every other character is passed over. A step
// cut off before its numbers (or a sound without its closing parenthesis) does
// nothing.
#pragma once

#include <string>
#include <vector>

#include "graphics/sprite_info.h"
#include "graphics/update_region.h"

struct TagStep {
    enum Kind { HIDE, SHOW, PLAY, MOVE } kind = HIDE;
    int sprite = 0;  // HIDE: first of the range; SHOW, MOVE: the sprite
    int last = 0;    // HIDE: last of the range
    int cell = 0;    // SHOW
    int x = 0;       // MOVE, script pixels
    int y = 0;
    bool has_y = false;
    int channel = 0;   // PLAY, already held within 0-49
    std::string file;  // PLAY
};

std::vector<TagStep> parseTagProgram(const std::string& tag);

struct TagSound {
    int channel = 0;
    std::string file;
};

// What a program acts on: the numbered sprites, the device scale for MOVE, and
// the region the changed rectangles go into.
struct TagProgramTarget {
    SpriteInfo* sprites = nullptr;
    int sprite_count = 0;
    int scale_num = 1;
    int scale_den = 1;
    UpdateRegion* dirty = nullptr;
};

// Runs the steps in order; sprites outside the set are passed over. Showing,
// hiding or changing a cell marks the sprite's rectangle only when something
// changed; a move marks the old and the new rectangle. Returns the sounds to
// play, in order.
std::vector<TagSound> runTagProgram(const std::vector<TagStep>& steps, const TagProgramTarget& target);
