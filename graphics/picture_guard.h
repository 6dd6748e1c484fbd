// Checks on picture bytes before they reach the decoder, for data that the
// decoder library is known to crash or hang on rather than refuse, and for
// pictures too large to be worth decoding.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest picture the loader decodes, in pixels (4096 x 4096 = 2^24). The
// games' screens are 640 x 480 or 800 x 600; their largest pictures (scrolling
// backgrounds, sheets of many button or sprite cells) stay well below a tenth
// of this. A decoded pixel costs 4 bytes in the decoder's surface and 4 in the
// working format, so one picture stays under about 130 MB; a few bytes of
// header can otherwise ask for gigabytes.
constexpr uint64_t MAX_PICTURE_PIXELS = uint64_t(4096) * 4096;

// The size a picture's header declares, from the data alone: PNG (IHDR), GIF
// (the first image), BMP (the info header) and JPEG (the frame header). False
// when the data is none of these or its header cannot be read.
bool pictureDeclaredSize(const unsigned char* data, size_t size, uint64_t* width, uint64_t* height);

// Screens picture data for the decoder. False when it must not be given the
// data: a declared size over MAX_PICTURE_PIXELS, or a PNG or GIF the decoder
// cannot be trusted with (below). Data of other kinds passes. PNG data that
// passes is compacted in place, *size shrinking: the decoder is given only the
// chunks it reads (IHDR, PLTE, tRNS, IDAT, IEND), so ancillary chunks that the
// library would warn about (repeatedly, when they repeat) never reach it.
bool screenPicture(unsigned char* data, size_t* size);

// False for PNG data that SDL_image 1.2 cannot be trusted with: its reader
// does not stop at the end of the data but reads on with stale bytes, looping
// for ever on a chunk cut short while it prints a CRC warning each time. So
// every chunk up to IEND must lie whole within the data, and those the decoder
// is given must have their CRCs right;
// the header chunk comes first (once, 13 bytes, sides nonzero), image data
// before IEND, no unknown critical chunk. Compacts as screenPicture says.
// True for anything that does not start like a PNG.
bool pngScreen(unsigned char* data, size_t* size);

// False for GIF data that SDL_image 1.2 cannot be trusted with: an image of
// zero width or height or a side over 16383 pixels (it writes through a null
// surface), an LZW code size outside 1..11 (it shifts by it unchecked), or
// blocks cut off by the end of the data before the first image is complete (it
// reads on past the end forever). True for every other GIF and for
// anything that is not a GIF.
bool gifLooksDecodable(const unsigned char* data, size_t size);
