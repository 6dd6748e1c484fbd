// The RIFF WAVE layout of 16-bit PCM sounds: the 44-byte header put in front
// of a decoded Ogg sound, and reading one back (fmt and data chunks).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t WAV_HEADER_SIZE = 44;

// Writes the 44-byte header (little-endian) for 16-bit PCM.
void buildWavHeader(uint8_t* out, int channels, int sample_rate, uint32_t data_length);

struct WavInfo {
    int format = 0;  // 1: PCM
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    size_t data_offset = 0;  // first byte of the samples
    size_t data_length = 0;  // within the given bytes
};

// Finds the fmt and data chunks of a RIFF WAVE file. False when the bytes are
// not one or the chunks do not lie within them; a data chunk longer than the
// bytes is cut to what is there.
bool parseWavHeader(const uint8_t* bytes, size_t length, WavInfo* info);
