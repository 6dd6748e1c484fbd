// Encoders for the packing tool: each produces data that the decoders of
// decoders.h turn back into exactly the input bytes. Output bytes are written
// as stored in the archive, i.e. through `inverse_key` (the inverse of the key
// table; null for none), except the bzip2 stream of NBZ, which is stored as is.
#pragma once

#include <cstdint>
#include <string>

// True when bytes are a 24-bit bottom-up bitmap laid out exactly as the SPB
// decoder writes one (54-byte header, zero padding, nothing after the pixels),
// so that SPB coding reads back byte for byte. *width and *height are its size.
bool isSpbCodableBitmap(const std::string& bytes, uint32_t* width, uint32_t* height);

// SPB data for such a bitmap.
std::string spbEncode(const std::string& bitmap, const uint8_t* inverse_key);

// LZSS data (256-byte ring from position 239, two to seventeen byte copies),
// parsed for the fewest bits.
std::string lzssEncode(const std::string& bytes, const uint8_t* inverse_key);

// NBZ data: the 4-byte big-endian length, then a bzip2 stream. False when bzip2 fails.
bool nbzEncode(const std::string& bytes, const uint8_t* inverse_key, std::string* out);
