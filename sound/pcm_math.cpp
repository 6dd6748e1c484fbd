#include "sound/pcm_math.h"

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
