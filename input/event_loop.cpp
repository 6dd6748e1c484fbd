// Waiting. Until the event loop is built a wait ends at once.
#include <SDL.h>

#include "startup/korvane_label.h"

bool KorvaneLabel::waitEvent(int) { return false; }

uint32_t KorvaneLabel::nowTicks() { return SDL_GetTicks(); }
