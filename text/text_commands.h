// Commands of table 1 for the text window, text display, text sprites and the text history: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_TEXT_COMMANDS(X) \
    X(abssetcursor) X(br) X(checkpage) X(drawtext) X(erasetextwindow) X(getcursorpos) X(getlog) X(gettag) \
    X(gettaglog) X(gettext) X(indent) X(locate) X(logsp) X(logsp2) X(lookbackbutton) X(lookbackflush) \
    X(puttext) X(setcursor) X(setwindow) X(setwindow2) X(setwindow3) X(strsp) X(tateyoko) X(texec) \
    X(textclear) X(texthide) X(textoff) X(texton) X(textshow) X(textspeed)

// The text display's state types, for the engine class that holds them.
#include "text/text_context.h"
#include "text/text_state.h"
