// Colour arguments written '#' and six hexadecimal digits.
#pragma once

#include <cstdint>

enum class ColorStatus { Ok, NoHash, BadDigit };

// Reads "#rrggbb" from text into out[0..2] (red, green, blue).
ColorStatus parseColor(const char* text, uint8_t out[3]);

class ScriptSource;

// parseColor with the two parse errors ("readColor: no preceeding #.",
// "convHexToDec: not valid character for color.") raised through the source.
void readColorOrFail(ScriptSource& source, uint8_t out[3], const char* text);
