// Colour arguments written '#' and six hexadecimal digits.
#pragma once

#include <cstdint>

enum class ColorStatus { Ok, NoHash, BadDigit };

// Reads "#rrggbb" from text into out[0..2] (red, green, blue).
ColorStatus parseColor(const char* text, uint8_t out[3]);
