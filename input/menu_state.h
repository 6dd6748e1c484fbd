// What the system menu keeps while it runs: the game's waiting state, put
// aside when the menu opens and given back when a menu action returns to the
// game.
#pragma once

#include <vector>

#include "input/button_list.h"
#include "input/choice_entry.h"

struct MenuState {
    bool open = false;  // the dispatcher is running
    // The game's side, held until the menu leaves.
    bool held = false;
    int mouse_x = 0, mouse_y = 0;
    ButtonList button_list;
    ButtonEntry* hovered_entry = nullptr;
    int hovered_button = 0;
    std::vector<ChoiceEntry> choice_list;
    int event_mode = 0;
    int display_state = 0;
};
