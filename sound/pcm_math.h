// Sample and level arithmetic of the sound paths: no SDL, no decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A level in percent as the mixer takes it (0..128 for 0..100): L x 128 / 100,
// truncating. Negative levels give 0: the mixer would take a negative volume
// as "leave it as it is".
int mixerVolume(int level);

// Every 16-bit sample x becomes x x level / 100, held within the 16-bit range;
// a negative level is 0 (silence).
void scaleSamples(int16_t* samples, size_t count, int level);

// One sample of scaleSamples: level already within 0..65535.
inline int16_t scaleSample(int32_t x, int level) {
    int32_t v = x * level / 100;
    if (v > INT16_MAX) v = INT16_MAX;
    else if (v < INT16_MIN) v = INT16_MIN;
    return static_cast<int16_t>(v);
}

// The two integers that size an Ogg request: mult1 is 10, mult2 is the
// converter's length ratio times 10, truncated (at least 1).
constexpr int OGG_MULT1 = 10;
int oggMult2(double length_ratio);

// Source bytes to decode for output_bytes of converted output:
// output_bytes x mult1 / mult2, rounded down to whole source frames.
size_t oggSourceBytes(size_t output_bytes, int mult1, int mult2, int source_frame_bytes);

// The piece to decode for output_bytes: oggSourceBytes, but when that asks for
// any bytes at all, never fewer frames than give one device frame (one frame,
// or source_rate / device_rate rounded up for a higher source rate), so a
// short remainder of a request still moves the music on instead of being
// decoded into nothing. 0 bytes (a rate so low that the request needs less
// than one byte of it) stays 0.
size_t oggPieceBytes(size_t output_bytes, int mult1, int mult2, int source_frame_bytes, int source_rate, int device_rate);

// Halving the sample rate of 16-bit audio exactly as the device converter
// does it for a source at twice the device rate, so either gives the same
// bytes for the same piece. The converter works on one piece at a time, as
// floats (sample / 32768), with silence on both sides of the piece: output
// frame i of each channel is 0.0f plus source sample 2i + offset[t] times
// coefficient[t], added in the order of the taps. It ends with floor(frames / 2)
// frames. Back to 16 bits, the converter takes the samples of a piece in
// groups of eight while eight remain, each held within -1..1, times 32767,
// rounded to nearest (even on a tie), and the last (samples % 8) one by one:
// 1 and more give 32767, -1 and less -32768, others times 32767 truncated.
// Being exact takes single-precision sums without fused multiply-adds, as the
// default x86-64 code is: OggStream compares the result with the converter's
// before it uses it.
struct HalfRateFilter {
    static constexpr int MAX_TAPS = 32;
    int taps = 0;
    int offset[MAX_TAPS] = {};
    float coefficient[MAX_TAPS] = {};
    int channels = 0;         // of the source: 1..8
    bool mono_to_stereo = false;  // a single source channel given to both device channels
    int deviceChannels() const { return mono_to_stereo ? 2 : channels; }
};

// Converts one piece of frames source frames (interleaved) into
// floor(frames / 2) device frames at out, applying level (percent) as
// scaleSamples does unless it is 100. scratch is working space the call sizes.
// Returns the device frames written.
size_t halveRate(const HalfRateFilter& filter, const int16_t* in, size_t frames, int16_t* out, int level,
                 std::vector<float>& scratch);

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
