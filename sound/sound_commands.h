// Commands of table 1 for sound effects, voices and music: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#include <vector>

#include "sound/sound_state.h"

#define KORVANE_SOUND_COMMANDS(X)                                                              \
    X(wave) X(waveloop) X(wavestop) X(dwave) X(dwaveload) X(dwaveloop) X(dwaveplay)           \
    X(dwaveplayloop) X(dwavestop) X(bgm) X(bgmonce) X(bgmstop) X(bgmvol) X(mp3) X(mp3loop)    \
    X(mp3save) X(mp3stop) X(mp3vol) X(loopbgm) X(loopbgmstop) X(play) X(playonce) X(playstop) \
    X(stop) X(chvol) X(sevol) X(voicevol) X(getbgmvol) X(getmp3vol) X(getsevol) X(getvoicevol)
