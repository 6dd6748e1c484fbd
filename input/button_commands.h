// Commands of table 1 for buttons and selections: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#include <memory>

#include "input/button_state.h"

#define KORVANE_BUTTON_COMMANDS(X)                                                                 \
    X(btndef) X(btn) X(spbtn) X(existspbtn) X(cellcheckspbtn) X(exbtn) X(cellcheckexbtn) X(exbtn_d) \
    X(spstr) X(btnwait) X(btnwait2) X(selectbtnwait) X(textbtnwait) X(btntime) X(btntime2)         \
    X(btndown) X(getbtntimer) X(spclclk) X(select) X(selgosub) X(selnum) X(csel) X(cselbtn)        \
    X(cselgoto) X(getcselnum) X(getcselstr)
