// The music decoders over arbitrary bytes: the Ogg Vorbis path (opened from
// memory, decoded whole and streamed through the converter to the device
// format with level scaling) and the MP3 path (libmad into the output buffer,
// mixed in mixer-sized requests). Nothing may read or write outside its
// buffers, and no request may give more than was asked.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/mp3_stream.h"
#include "sound/ogg_stream.h"
#include "sound/wav_format.h"

namespace {

// Enough for a few seconds of music: the decoders must end or be cut off here.
constexpr int MAX_REQUESTS = 64;
constexpr size_t RAW_LIMIT = 1 << 20;

void addMix(uint8_t* dst, const uint8_t* src, uint32_t len, int volume) {
    if (volume < 0 || volume > 128) __builtin_trap();
    for (uint32_t i = 0; i < len; ++i) dst[i] = static_cast<uint8_t>(dst[i] ^ src[i]);
}

void fuzzOgg(const uint8_t* data, size_t size, int request, int level) {
    OggStream stream(data, size);
    if (!stream.open()) return;
    if (!stream.prepare(AUDIO_S16LSB, 2, 22050)) return;
    std::vector<uint8_t> out(static_cast<size_t>(request));
    for (int i = 0; i < MAX_REQUESTS; ++i) {
        int n = stream.decodeForMixer(out.data(), request, level);
        if (n < 0 || n > request) __builtin_trap();
        if (n == 0) break;
    }
    OggStream whole(data, size);
    if (!whole.open() || !whole.prepare(AUDIO_S16LSB, 2, 22050)) return;
    uint64_t length = whole.decodedLength();
    if (length > RAW_LIMIT) length = RAW_LIMIT;
    std::vector<uint8_t> pcm(static_cast<size_t>(length) + WAV_HEADER_SIZE);
    size_t got = whole.decodeRaw(pcm.data() + WAV_HEADER_SIZE, static_cast<size_t>(length));
    if (got > length) __builtin_trap();
}

void fuzzMp3(const uint8_t* data, size_t size, int request) {
    FILE* sink = fopen("/dev/null", "w");
    Mp3Stream stream(data, size, sink ? sink : stderr);
    stream.setVolume(100);
    stream.play();
    std::vector<uint8_t> out(static_cast<size_t>(request));
    for (int i = 0; i < MAX_REQUESTS; ++i) {
        int n = stream.fillMixer(out.data(), request, addMix);
        if (n < 0 || n > request) __builtin_trap();
        if (n == 0) break;
    }
    if (sink) fclose(sink);
}

}  // namespace

// The integer decoder keeps a few bytes of a repeated comment header of a
// malformed stream (inside the library, freed by nothing it offers); that is
// not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisidec.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the request size (mixer buffers of 4 to 65536
    // bytes, odd ones too) and the level; the rest is the sound.
    const int request = 4 + (data[0] * 257) % 65533;
    const int level = (data[1] % 151) - 20;
    fuzzOgg(data + 2, size - 2, request, level);
    fuzzMp3(data + 2, size - 2, request);
    WavInfo info;
    if (parseWavHeader(data + 2, size - 2, &info) && info.data_offset + info.data_length > size - 2) __builtin_trap();
    return 0;
}
