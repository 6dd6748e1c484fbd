// Test sounds made on the spot: sine waves as 16-bit PCM WAV files, and the
// same encoded as Ogg Vorbis (oggenc) and MP3 (lame), the encoders that
// scripts/setup.sh installs. Header-only, so benchmarks use it too.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace audio_fixtures {

inline void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Interleaved 16-bit samples as a WAV file.
inline std::string wavFile(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string s = "RIFF";
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    put32(s, data + 36);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<uint32_t>(channels));
    put32(s, static_cast<uint32_t>(rate));
    put32(s, static_cast<uint32_t>(rate * channels * 2));
    put16(s, static_cast<uint32_t>(channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, data);
    for (int16_t v : samples) put16(s, static_cast<uint16_t>(v));
    return s;
}

// A sine of freq Hz and the given peak, the same on every channel.
inline std::vector<int16_t> sineSamples(int rate, int channels, double freq, int amplitude, int ms) {
    const int frames = static_cast<int>(static_cast<int64_t>(rate) * ms / 1000);
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * freq * i / rate)));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

inline std::string sineWav(int rate, int channels, double freq, int amplitude, int ms) {
    return wavFile(sineSamples(rate, channels, freq, amplitude, ms), rate, channels);
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs "tool <options> -o/... in out" over a WAV in a scratch directory; the
// encoded bytes, or empty when the encoder is missing or failed.
inline std::string encode(const std::string& wav, const std::string& command_format) {
    char dir[] = "/tmp/korvane-enc-XXXXXX";
    if (!mkdtemp(dir)) return std::string();
    const std::string in = std::string(dir) + "/in.wav";
    const std::string out = std::string(dir) + "/out";
    writeFile(in, wav);
    char command[1024];
    snprintf(command, sizeof command, command_format.c_str(), in.c_str(), out.c_str());
    std::string bytes;
    if (system(command) == 0) bytes = readFile(out);
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
    return bytes;
}

// Ogg Vorbis at quality 4 (oggenc from vorbis-tools).
inline std::string oggFromWav(const std::string& wav) {
    return encode(wav, "oggenc -Q -q 4 '%s' -o '%s' >/dev/null 2>&1");
}
// MP3 at 128 kbit/s (lame).
inline std::string mp3FromWav(const std::string& wav) {
    return encode(wav, "lame --quiet -b 128 '%s' '%s' >/dev/null 2>&1");
}
// Raw interleaved 16-bit samples of any channel count as Ogg Vorbis.
inline std::string oggFromRaw(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string raw(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    char format[256];
    snprintf(format, sizeof format, "oggenc -Q -r -C %d -R %d -B 16 '%%s' -o '%%s' >/dev/null 2>&1", channels, rate);
    return encode(raw, format);
}

// The Ogg page checksum (polynomial 0x04c11db7, no reflection).
inline uint32_t oggCrc(const uint8_t* data, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The same Ogg Vorbis file claiming another sample rate in its identification
// header (first page), with the page checksum made right again.
inline std::string withOggRate(std::string ogg, uint32_t rate) {
    if (ogg.size() < 58 || ogg.compare(0, 4, "OggS") != 0) return ogg;
    const size_t segments = static_cast<uint8_t>(ogg[26]);
    size_t body = 27 + segments;
    size_t page_length = body;
    for (size_t i = 0; i < segments; ++i) page_length += static_cast<uint8_t>(ogg[27 + i]);
    // Identification header: type 1, "vorbis", version (4), channels (1), rate (4).
    const size_t rate_at = body + 1 + 6 + 4 + 1;
    for (int i = 0; i < 4; ++i) ogg[rate_at + i] = static_cast<char>((rate >> (8 * i)) & 0xFF);
    for (int i = 22; i < 26; ++i) ogg[i] = 0;
    uint32_t crc = oggCrc(reinterpret_cast<const uint8_t*>(ogg.data()), page_length);
    for (int i = 0; i < 4; ++i) ogg[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return ogg;
}

// A small PNG (8 x 8 grey) for data that is no sound at all.
inline std::string pngBytes() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x64, 0xE1,
        0x57, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x18, 0x05, 0xA3,
        0x60, 0x00, 0x00, 0x01, 0x48, 0x00, 0x01, 0xB6, 0x0C, 0x88, 0x4D, 0x00, 0x00, 0x00, 0x00, 0x49,
        0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// ---- What reached the device --------------------------------------------------

struct Level {
    int peak = 0;       // largest |sample|
    double rms = 0;     // over the span
    double frequency = 0;  // from the rising zero crossings of the left channel
};

// Measures frames [first, first + count) of interleaved 16-bit stereo at rate.
inline Level measure(const std::vector<int16_t>& stereo, size_t first, size_t count, int rate) {
    Level level;
    const size_t frames = stereo.size() / 2;
    if (first >= frames) return level;
    if (count > frames - first) count = frames - first;
    double sum = 0;
    constexpr int CROSSING_MARGIN = 300;
    bool armed = false;
    int crossings = 0;
    size_t first_cross = 0, last_cross = 0;
    for (size_t i = first; i < first + count; ++i) {
        int l = stereo[2 * i], r = stereo[2 * i + 1];
        int a = std::abs(l) > std::abs(r) ? std::abs(l) : std::abs(r);
        if (a > level.peak) level.peak = a;
        sum += double(l) * l;
        // A rising crossing counts once the wave was well below zero, so
        // coding noise around zero does not add crossings.
        if (l < -CROSSING_MARGIN) {
            armed = true;
        } else if (armed && l >= 0) {
            armed = false;
            if (crossings == 0) first_cross = i;
            last_cross = i;
            ++crossings;
        }
    }
    level.rms = count ? std::sqrt(sum / count) : 0;
    if (crossings > 1) level.frequency = double(crossings - 1) * rate / double(last_cross - first_cross);
    return level;
}

// First frame at or after from whose sample exceeds threshold (frames.size() when none).
inline size_t firstLoudFrame(const std::vector<int16_t>& stereo, size_t from, int threshold) {
    for (size_t i = from; i < stereo.size() / 2; ++i)
        if (std::abs(stereo[2 * i]) > threshold || std::abs(stereo[2 * i + 1]) > threshold) return i;
    return stereo.size() / 2;
}

}  // namespace audio_fixtures
