// Checks on picture bytes before they reach the decoder, for data that the
// decoder library is known to crash or hang on rather than refuse.
#pragma once

#include <cstddef>

// False for GIF data that SDL_image 1.2 cannot be trusted with: an image of
// zero width or height or a side over 16383 pixels (it writes through a null
// surface), an LZW code size outside 1..11 (it shifts by it unchecked), or
// blocks cut off by the end of the data before the first image is complete (it
// reads on past the end forever). True for every other GIF and for
// anything that is not a GIF.
bool gifLooksDecodable(const unsigned char* data, size_t size);
