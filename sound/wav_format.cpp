/*
 * Converts between sound properties and RIFF WAVE bytes, one byte at a time, so the result is
 * little-endian on every host and no pointer has to be aligned. Writing fills a fixed header meant
 * to stand directly before the samples; reading walks the chunks from byte 12 until it meets the
 * samples. Both directions rest on the four small put and get helpers.
 */
#include "sound/wav_format.h"

#include <cstring>

namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

}  // namespace

void buildWavHeader(uint8_t* out, int channels, int sample_rate, uint32_t data_length) {
    memcpy(out, "RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 1000 bytes of samples give 1036.
    put32(out + 4, data_length + 36);
    memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, static_cast<uint32_t>(channels));
    put32(out + 24, static_cast<uint32_t>(sample_rate));
    // Bytes per second at two bytes a sample: 22050 Hz stereo gives 22050 * 2 * 2 = 88200.
    put32(out + 28, static_cast<uint32_t>(sample_rate) * static_cast<uint32_t>(channels) * 2);
    put16(out + 32, static_cast<uint32_t>(channels) * 2);
    put16(out + 34, 16);
    memcpy(out + 36, "data", 4);
    put32(out + 40, data_length);
}

bool parseWavHeader(const uint8_t* bytes, size_t length, WavInfo* info) {
    if (length < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    bool have_format = false;
    size_t pos = 12;
    // pos never exceeds length here, so the unsigned subtraction cannot wrap.
    while (length - pos >= 8) {
        const uint8_t* chunk = bytes + pos;
        size_t size = get32(chunk + 4);
        size_t body = pos + 8;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || length - body < 16) return false;
            info->format = static_cast<int>(get16(bytes + body));
            info->channels = static_cast<int>(get16(bytes + body + 2));
            info->sample_rate = static_cast<int>(get32(bytes + body + 4));
            info->bits_per_sample = static_cast<int>(get16(bytes + body + 14));
            have_format = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            // The samples end the walk, so a fmt chunk must come before them.
            if (!have_format) return false;
            info->data_offset = body;
            info->data_length = size < length - body ? size : length - body;
            return true;
        }
        if (size > length - body) return false;
        pos = body + size + (size & 1);  // chunks are padded to even lengths
        // An odd last chunk without its pad byte puts pos one past the end; going on would wrap
        // length - pos to a huge value.
        if (pos > length) return false;
    }
    return false;
}
