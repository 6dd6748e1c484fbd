// The choice list of a selection. Where a choice's text goes on the screen is
// the text display's layout (drawString with the sentence font).
#pragma once

#include <string>

// One choice of the last selection, in script order.
struct ChoiceEntry {
    std::string text;
    std::string label;  // without its '*'; empty for selnum
};
