#include "sound/pcm_math.h"

#include <algorithm>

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

// The converter's two ways back to 16 bits (see HalfRateFilter).
inline int32_t inGroupsOfEight(float s) {
    if (s < -1.0f) s = -1.0f;
    else if (s > 1.0f) s = 1.0f;
    // Adding and taking away 1.5 x 2^23 rounds to nearest, ties to even, in
    // the default rounding mode; |s x 32767| is far below 2^22.
    constexpr float ROUNDER = 12582912.0f;
    float r = (s * 32767.0f + ROUNDER) - ROUNDER;
    return static_cast<int32_t>(r);
}
inline int32_t oneByOne(float s) {
    if (s >= 1.0f) return 32767;
    if (s <= -1.0f) return -32768;
    return static_cast<int32_t>(s * 32767.0f);
}

}  // namespace

size_t halveRate(const HalfRateFilter& filter, const int16_t* in, size_t frames, int16_t* out, int level,
                 std::vector<float>& scratch) {
    const size_t out_frames = frames / 2;
    const int channels = filter.channels;
    if (out_frames == 0 || channels <= 0 || filter.taps <= 0 || filter.taps > HalfRateFilter::MAX_TAPS) return 0;
    if (level < 0) level = 0;
    if (level > 65535) level = 65535;

    // Source frame 2k lands in even[k + pad], 2k + 1 in odd[k + pad]; frames
    // outside the piece are silence.
    int low = 0, high = 0;
    for (int t = 0; t < filter.taps; ++t) {
        int k = halfDown(filter.offset[t]);
        if (k < low) low = k;
        if (k > high) high = k;
    }
    const size_t pad = static_cast<size_t>(-low);
    const size_t span = pad + out_frames + static_cast<size_t>(high) + 1;
    scratch.resize(2 * span + out_frames);
    float* even = scratch.data();
    float* odd = even + span;
    float* sum = odd + span;

    const int device_channels = filter.deviceChannels();
    const size_t samples = out_frames * static_cast<size_t>(device_channels);
    const size_t grouped = samples - samples % 8;
    constexpr float ONE_OVER_32768 = 1.0f / 32768.0f;

    for (int c = 0; c < channels; ++c) {
        std::fill(even, even + 2 * span, 0.0f);
        const int16_t* src = in + c;
        const size_t pairs = frames / 2;
        for (size_t k = 0; k < pairs; ++k) {
            even[pad + k] = static_cast<float>(src[(2 * k) * static_cast<size_t>(channels)]) * ONE_OVER_32768;
            odd[pad + k] = static_cast<float>(src[(2 * k + 1) * static_cast<size_t>(channels)]) * ONE_OVER_32768;
        }
        if (frames % 2) even[pad + pairs] = static_cast<float>(src[(frames - 1) * static_cast<size_t>(channels)]) * ONE_OVER_32768;

        std::fill(sum, sum + out_frames, 0.0f);
        for (int t = 0; t < filter.taps; ++t) {
            const int d = filter.offset[t];
            const float* x = ((d % 2) ? odd : even) + static_cast<ptrdiff_t>(pad) + halfDown(d);
            const float coefficient = filter.coefficient[t];
            for (size_t i = 0; i < out_frames; ++i) sum[i] += x[i] * coefficient;
        }

        // Device channel c, or both for a single source channel.
        const int first = filter.mono_to_stereo ? 0 : c;
        const int last = filter.mono_to_stereo ? 1 : c;
        for (int oc = first; oc <= last; ++oc) {
            int16_t* dst = out + oc;
            // Frames whose sample of this channel lies before the last samples % 8.
            const size_t split = grouped > static_cast<size_t>(oc)
                                     ? (grouped - static_cast<size_t>(oc) + static_cast<size_t>(device_channels) - 1) /
                                           static_cast<size_t>(device_channels)
                                     : 0;
            const size_t step = static_cast<size_t>(device_channels);
            if (level == 100) {
                for (size_t i = 0; i < split; ++i) dst[i * step] = static_cast<int16_t>(inGroupsOfEight(sum[i]));
                for (size_t i = split; i < out_frames; ++i) dst[i * step] = static_cast<int16_t>(oneByOne(sum[i]));
            } else {
                for (size_t i = 0; i < split; ++i) dst[i * step] = scaleSample(inGroupsOfEight(sum[i]), level);
                for (size_t i = split; i < out_frames; ++i) dst[i * step] = scaleSample(oneByOne(sum[i]), level);
            }
        }
    }
    return out_frames;
}
