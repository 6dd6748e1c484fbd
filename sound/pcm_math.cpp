#include "sound/pcm_math.h"

#include <algorithm>
#include <cstring>

int mixerVolume(int level) {
    if (level <= 0) return 0;
    // Levels are not limited; one above what the mixer takes is limited by it.
    return static_cast<int>(static_cast<int64_t>(level) * 128 / 100);
}

void scaleSamples(int16_t* samples, size_t count, int level) {
    if (level == 100) return;
    if (level < 0) level = 0;
    // Past this every sample but 0 is at the limit anyway; below it the
    // product fits 32 bits.
    if (level > 65535) level = 65535;
    for (size_t i = 0; i < count; ++i) {
        int32_t v = static_cast<int32_t>(samples[i]) * level / 100;
        if (v > INT16_MAX) v = INT16_MAX;
        else if (v < INT16_MIN) v = INT16_MIN;
        samples[i] = static_cast<int16_t>(v);
    }
}

int oggMult2(double length_ratio) {
    double m = length_ratio * 10.0;
    if (!(m >= 1.0)) return 1;  // also NaN
    if (m > 1e9) return 1000000000;
    return static_cast<int>(m);
}

size_t oggSourceBytes(size_t output_bytes, int mult1, int mult2, int source_frame_bytes) {
    if (mult2 <= 0 || source_frame_bytes <= 0) return 0;
    uint64_t bytes = static_cast<uint64_t>(output_bytes) * static_cast<uint64_t>(mult1) / static_cast<uint64_t>(mult2);
    return static_cast<size_t>(bytes - bytes % static_cast<uint64_t>(source_frame_bytes));
}

int mp3VolumeFor(int percent, int current_volume) {
    if (percent > 100 || percent < 0) return current_volume;
    return percent * 128 / 100;
}

size_t oggPieceBytes(size_t output_bytes, int mult1, int mult2, int source_frame_bytes, int source_rate, int device_rate) {
    if (mult2 <= 0 || source_frame_bytes <= 0) return 0;
    const uint64_t frame = static_cast<uint64_t>(source_frame_bytes);
    const uint64_t bytes = static_cast<uint64_t>(output_bytes) * static_cast<uint64_t>(mult1) / static_cast<uint64_t>(mult2);
    if (bytes == 0) return 0;
    uint64_t least = 1;
    if (device_rate > 0 && source_rate > device_rate)
        least = (static_cast<uint64_t>(source_rate) + static_cast<uint64_t>(device_rate) - 1) / static_cast<uint64_t>(device_rate);
    const uint64_t frames = bytes / frame;
    return static_cast<size_t>((frames < least ? least : frames) * frame);
}

namespace {

// floor(d / 2) for either sign.
int halfDown(int d) { return d >= 0 ? d / 2 : -((1 - d) / 2); }

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The converter's two ways back to 16 bits (see HalfRateFilter): four
// samples of a group of eight, and one sample on its own.
inline Int4 inGroupsOfEight(Float4 s) {
    const Float4 low = {-1.0f, -1.0f, -1.0f, -1.0f};
    const Float4 high = {1.0f, 1.0f, 1.0f, 1.0f};
    s = s < low ? low : s;
    s = s > high ? high : s;
    // Adding and taking away 1.5 x 2^23 rounds to nearest, ties to even, in
    // the default rounding mode; |s x 32767| is far below 2^22.
    const Float4 scale = {32767.0f, 32767.0f, 32767.0f, 32767.0f};
    const Float4 rounder = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
    return __builtin_convertvector((s * scale + rounder) - rounder, Int4);
}
inline int32_t oneByOne(float s) {
    if (s >= 1.0f) return 32767;
    if (s <= -1.0f) return -32768;
    return static_cast<int32_t>(s * 32767.0f);
}

// The filter over a piece, CHUNK output frames at a time (loops of a fixed
// length over data in the first cache level, which the compiler turns into
// vector code). CHANNELS is the source channel count, or 0 for any.
template <int CHANNELS>
size_t halveRateOf(const HalfRateFilter& filter, const int16_t* in, size_t frames, int16_t* out, int level,
                   std::vector<float>& scratch) {
    constexpr size_t CHUNK = 64;
    const size_t out_frames = frames / 2;
    const size_t channels = CHANNELS ? static_cast<size_t>(CHANNELS) : static_cast<size_t>(filter.channels);
    const size_t device_channels = static_cast<size_t>(filter.deviceChannels());

    // Source frame 2k of channel c lands in even(c)[pad + k], frame 2k + 1 in
    // odd(c)[pad + k]; frames outside the piece are silence. The last chunk
    // reads up to CHUNK floats past the end.
    int low = 0, high = 0;
    for (int t = 0; t < filter.taps; ++t) {
        int k = halfDown(filter.offset[t]);
        if (k < low) low = k;
        if (k > high) high = k;
    }
    const size_t pad = static_cast<size_t>(-low);
    const size_t span = pad + out_frames + static_cast<size_t>(high) + 1 + CHUNK;
    if (scratch.size() < 2 * span * channels + CHUNK * channels) scratch.resize(2 * span * channels + CHUNK * channels);
    float* const planes = scratch.data();  // even(c) at 2c x span, odd(c) at (2c + 1) x span
    float* const sums = planes + 2 * span * channels;

    constexpr float ONE_OVER_32768 = 1.0f / 32768.0f;
    const size_t pairs = frames / 2;
    for (size_t plane = 0; plane < 2 * channels; ++plane) {
        float* p = planes + plane * span;
        std::fill(p, p + pad, 0.0f);
        std::fill(p + pad + pairs, p + span, 0.0f);
    }
    for (size_t k = 0; k < pairs; ++k) {
        const int16_t* f = in + 2 * k * channels;
        for (size_t c = 0; c < channels; ++c) {
            planes[2 * c * span + pad + k] = static_cast<float>(f[c]) * ONE_OVER_32768;
            planes[(2 * c + 1) * span + pad + k] = static_cast<float>(f[channels + c]) * ONE_OVER_32768;
        }
    }
    if (frames % 2) {
        for (size_t c = 0; c < channels; ++c)
            planes[2 * c * span + pad + pairs] = static_cast<float>(in[(frames - 1) * channels + c]) * ONE_OVER_32768;
    }

    // Where each tap reads, per channel.
    ptrdiff_t tap_start[HalfRateFilter::MAX_TAPS];
    for (int t = 0; t < filter.taps; ++t) {
        const int d = filter.offset[t];
        tap_start[t] = ((d % 2) ? static_cast<ptrdiff_t>(span) : 0) + static_cast<ptrdiff_t>(pad) + halfDown(d);
    }

    const size_t samples = out_frames * device_channels;
    const size_t grouped = samples - samples % 8;
    for (size_t i0 = 0; i0 < out_frames; i0 += CHUNK) {
        const size_t m = out_frames - i0 < CHUNK ? out_frames - i0 : CHUNK;
        for (size_t c = 0; c < channels; ++c) {
            // Four output frames side by side: each lane adds its products in
            // the taps' order, as the converter does for one frame.
            Float4 sum[CHUNK / 4];
            for (Float4& v : sum) v = Float4{0.0f, 0.0f, 0.0f, 0.0f};
            const float* base = planes + 2 * c * span + i0;
            for (int t = 0; t < filter.taps; ++t) {
                const float* x = base + tap_start[t];
                const float coefficient = filter.coefficient[t];
                const Float4 k = {coefficient, coefficient, coefficient, coefficient};
                for (size_t j = 0; j < CHUNK / 4; j += 4) {
                    Float4 v[4];
                    memcpy(v, x + 4 * j, sizeof v);
                    sum[j] += v[0] * k;
                    sum[j + 1] += v[1] * k;
                    sum[j + 2] += v[2] * k;
                    sum[j + 3] += v[3] * k;
                }
            }
            memcpy(sums + c * CHUNK, sum, sizeof sum);
        }
        // Back to 16 bits: the whole chunk as in groups of eight, then the
        // samples from the last samples % 8 on one by one.
        int32_t values[CHUNK * (CHANNELS ? CHANNELS : 8)];
        for (size_t c = 0; c < channels; ++c) {
            for (size_t j = 0; j < CHUNK / 4; ++j) {
                Float4 v;
                memcpy(&v, sums + c * CHUNK + 4 * j, sizeof v);
                Int4 w = inGroupsOfEight(v);
                memcpy(values + c * CHUNK + 4 * j, &w, sizeof w);
            }
        }
        // Interleaved; a single source channel goes to both device channels.
        const size_t first = i0 * device_channels;
        const bool tail = first + m * device_channels > grouped;
        int16_t* dst = out + first;
        if constexpr (CHANNELS == 2) {
            if (!tail) {
                // The usual case: stereo, no sample on its own.
                for (size_t j = 0; j < m; ++j) {
                    dst[2 * j] = level == 100 ? static_cast<int16_t>(values[j]) : scaleSample(values[j], level);
                    dst[2 * j + 1] = level == 100 ? static_cast<int16_t>(values[CHUNK + j]) : scaleSample(values[CHUNK + j], level);
                }
                continue;
            }
        }
        for (size_t j = 0; j < m; ++j) {
            for (size_t oc = 0; oc < device_channels; ++oc) {
                const size_t at = (filter.mono_to_stereo ? 0 : oc) * CHUNK + j;
                const size_t index = j * device_channels + oc;
                const int32_t v = tail && first + index >= grouped ? oneByOne(sums[at]) : values[at];
                dst[index] = level == 100 ? static_cast<int16_t>(v) : scaleSample(v, level);
            }
        }
    }
    return out_frames;
}

}  // namespace

size_t halveRate(const HalfRateFilter& filter, const int16_t* in, size_t frames, int16_t* out, int level,
                 std::vector<float>& scratch) {
    if (frames / 2 == 0 || filter.channels <= 0 || filter.taps <= 0 || filter.taps > HalfRateFilter::MAX_TAPS) return 0;
    if (filter.channels > 8 || (filter.mono_to_stereo && filter.channels != 1)) return 0;
    if (level < 0) level = 0;
    if (level > 65535) level = 65535;
    switch (filter.channels) {
        case 1: return halveRateOf<1>(filter, in, frames, out, level, scratch);
        case 2: return halveRateOf<2>(filter, in, frames, out, level, scratch);
        default: return halveRateOf<0>(filter, in, frames, out, level, scratch);
    }
}
