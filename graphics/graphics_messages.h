// Messages of the picture code, byte for byte as games' logs show them.
#pragma once

constexpr const char* MSG_ZERO_CELLS = "KorvaneLabel::parseTaggedString  The number of cells is 0\n";
constexpr const char* MSG_CANT_FIND_FILE = " *** can't find file [%s] ***\n";
constexpr const char* MSG_FORCE_JPG = " *** force-loading a JPG image [%s]\n";
constexpr const char* MSG_CANT_LOAD_FILE = " *** can't load file [%s] ***\n";
constexpr const char* MSG_EFFECT_NOT_IMPLEMENTED = "effect No. %d is not implemented. Crossfade is used instead.\n";
