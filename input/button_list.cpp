/*
 * Owns the buttons in one vector, oldest first, keeps raw pointers to the drawn kinds in a second,
 * and turns vector indexes into newest-first positions.
 */
#include "input/button_list.h"

#include <algorithm>

ButtonEntry& ButtonList::add(std::unique_ptr<ButtonEntry> entry) {
    if (entry->kind != SPRITE_BUTTON && entry->kind != EXBTN_BUTTON) drawn_.push_back(entry.get());
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

bool ButtonList::removeSpriteButtons(int sprite_no, const ButtonEntry* keep) {
    bool removed_keep = false;
    auto bound = [&](const std::unique_ptr<ButtonEntry>& e) {
        const bool hit = (e->kind == SPRITE_BUTTON || e->kind == EXBTN_BUTTON) && e->sprite_no == sprite_no;
        if (hit && e.get() == keep) removed_keep = true;
        return hit;
    };
    // drawn_ needs no update, since add never puts the sprite kinds there.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), bound), entries_.end());
    return removed_keep;
}

int ButtonList::hitTest(int x, int y) const {
    for (size_t k = entries_.size(); k-- > 0;)
        if (rectContains(entries_[k]->select_rect, x, y)) return int(entries_.size() - 1 - k);
    return -1;
}

int ButtonList::indexOf(const ButtonEntry* entry) const {
    for (size_t k = entries_.size(); k-- > 0;)
        if (entries_[k].get() == entry) return int(entries_.size() - 1 - k);
    return -1;
}
