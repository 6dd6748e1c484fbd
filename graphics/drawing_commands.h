// Commands of table 1 for off-screen drawing, copies, bars, colour passes and capture: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once

// The state that drawing_members.inc declares inside the engine class.
#include "graphics/draw_state.h"

#define KORVANE_DRAWING_COMMANDS(X)                                                                          \
    X(drawclear) X(drawfill) X(drawbg) X(drawbg2) X(drawsp) X(drawsp2) X(drawsp3) X(draw)                      \
    X(blt) X(bgcpy) X(bgcopy) X(ofscpy) X(ofscopy)                                                            \
    X(bar) X(barclear) X(prnum) X(prnumclear)                                                                 \
    X(sp_rgb_gradation) X(nega) X(monocro) X(quake) X(quakex) X(quakey) X(repaint)                            \
    X(getscreenshot) X(savescreenshot) X(savescreenshot2)                                                     \
    X(avi) X(mpegplay) X(movie)
