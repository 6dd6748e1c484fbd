// The button list: every rectangle that reports a number when it is clicked
// in a button wait, newest first, with the hit test of the hover.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/sprite_info.h"
#include "graphics/surface.h"

enum ButtonKind : int {
    IMAGE_BUTTON = 0,   // a region of the btndef picture
    SPRITE_BUTTON = 1,  // a numbered sprite: cell 0 normally, cell 1 under the pointer
    EXBTN_BUTTON = 2,   // a numbered sprite plus a tag program
    ARROW_BUTTON = 3,   // one picture hovered, one (off_picture) otherwise
    TEXT_BUTTON = 4,    // a two-cell text picture: cell 0 off colour, cell 1 on colour
};

// What the composition draws for an entry.
enum : int { SHOW_NOTHING = 0, SHOW_PICTURE = 1, SHOW_OFF_PICTURE = 2 };

struct ButtonEntry {
    int kind = IMAGE_BUTTON;  // fixed once the entry is in a list
    int number = 0;      // what a click on it reports
    int sprite_no = -1;  // kinds 1 and 2: the sprite; cselbtn: the choice index
    std::string tag;     // kind 2: the tag program run when it becomes hovered
    ClipRect select_rect;  // hit rectangle, device pixels
    ClipRect image_rect;   // what to redraw when its look changes
    SpriteInfo picture;      // kinds 0, 3 (hovered) and 4
    SpriteInfo off_picture;  // kind 3 when not hovered
    int show = SHOW_NOTHING;

    bool hasOffPicture() const { return off_picture.image != nullptr; }
};

// Left and top edges inside, right and bottom outside; no overflow for any
// rectangle a script can give.
inline bool rectContains(const ClipRect& r, int x, int y) {
    return x >= r.x && y >= r.y && int64_t(x) < int64_t(r.x) + r.w && int64_t(y) < int64_t(r.y) + r.h;
}

// Entries are held oldest first internally so that adding one does not move
// the others; at(i) counts from the newest, as the list order is.
class ButtonList {
public:
    int count() const { return int(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    ButtonEntry& at(int i) { return *entries_[entries_.size() - 1 - size_t(i)]; }
    const ButtonEntry& at(int i) const { return *entries_[entries_.size() - 1 - size_t(i)]; }

    // The new entry becomes the newest (index 0). Its address stays valid
    // until it is removed.
    ButtonEntry& add(std::unique_ptr<ButtonEntry> entry);
    void clear() {
        entries_.clear();
        drawn_.clear();
    }
    // Removes the sprite and exbtn buttons bound to sprite_no; true when
    // `keep` (may be null) was among them.
    bool removeSpriteButtons(int sprite_no, const ButtonEntry* keep);

    // The list position of the first entry (newest first) whose select_rect
    // holds the point; -1 for none.
    int hitTest(int x, int y) const;
    // The list position of an entry; -1 when it is not in the list.
    int indexOf(const ButtonEntry* entry) const;

    // fn(entry, list position), newest first.
    template <typename Fn> void forEach(Fn fn) {
        for (size_t k = entries_.size(); k-- > 0;) fn(*entries_[k], int(entries_.size() - 1 - k));
    }
    template <typename Fn> void forEach(Fn fn) const {
        for (size_t k = entries_.size(); k-- > 0;) fn(*entries_[k], int(entries_.size() - 1 - k));
    }

    // fn(entry) for the entries the button layer may draw (every kind but the
    // sprite kinds, whose sprites are layers of their own), newest first.
    template <typename Fn> void forEachDrawn(Fn fn) const {
        for (size_t k = drawn_.size(); k-- > 0;) fn(static_cast<const ButtonEntry&>(*drawn_[k]));
    }

private:
    std::vector<std::unique_ptr<ButtonEntry>> entries_;  // oldest first
    // The entries of kinds 0, 3 and 4, oldest first: a screen of sprite
    // buttons then costs the button layer nothing.
    std::vector<ButtonEntry*> drawn_;
};
