// Sample and level arithmetic of the sound paths: no SDL, no decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// A level in percent as the mixer takes it (0..128 for 0..100): L x 128 / 100,
// truncating. Negative levels give 0: the mixer would take a negative volume
// as "leave it as it is".
int mixerVolume(int level);

// Every 16-bit sample x becomes x x level / 100, held within the 16-bit range;
// a negative level is 0 (silence).
void scaleSamples(int16_t* samples, size_t count, int level);

// The two integers that size an Ogg request: mult1 is 10, mult2 is the
// converter's length ratio times 10, truncated (at least 1).
constexpr int OGG_MULT1 = 10;
int oggMult2(double length_ratio);

// Source bytes to decode for output_bytes of converted output:
// output_bytes x mult1 / mult2, rounded down to whole source frames.
size_t oggSourceBytes(size_t output_bytes, int mult1, int mult2, int source_frame_bytes);

// libmad's fixed-point sample (28 fraction bits) clipped to -2^28 .. 2^28 - 1,
// bits 28..13 taken as a signed 16-bit value.
inline int16_t madSampleToPcm16(int32_t fixed) {
    constexpr int32_t ONE = 1 << 28;
    if (fixed >= ONE) fixed = ONE - 1;
    else if (fixed < -ONE) fixed = -ONE;
    return static_cast<int16_t>(fixed >> 13);
}

// The volume an MP3 stream takes for a percentage: percent x 128 / 100, or
// the current volume unchanged for a percentage above 100 or below 0.
int mp3VolumeFor(int percent, int current_volume);
