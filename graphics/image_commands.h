// Commands of table 1 for backgrounds, standing pictures and sprites: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_IMAGE_COMMANDS(X)                                                                   \
    X(allsp2hide) X(allsp2resume) X(allsphide) X(allspresume) X(amsp) X(amsp2) X(bg) X(cell) X(cl) \
    X(csp) X(csp2) X(getspmode) X(getspsize) X(humanorder) X(ld) X(lsp) X(lsp2) X(lsph) X(lsph2)   \
    X(msp) X(msp2) X(print) X(spreload) X(tal) X(vsp) X(vsp2)
