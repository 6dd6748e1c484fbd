// Ogg Vorbis from a block of memory through the integer decoder's vorbisfile
// interface: decoded whole (for a sound on a channel) or piece by piece for
// the mixer's music hook, converted to the device format and scaled by the
// music level.
#pragma once

#include <SDL.h>
#include <tremor/ivorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/pcm_math.h"

// The memory block the decoder reads through its four callbacks.
struct OggMemorySource {
    const uint8_t* data = nullptr;  // not owned
    int64_t length = 0;
    int64_t position = 0;
};
// The callbacks: read copies at most what remains; seek takes the three
// origins and refuses a position before the start or past the end; close does
// nothing; tell gives the position.
ov_callbacks oggMemoryCallbacks();

class OggStream {
public:
    // Largest whole decoding held as one sound (bytes of PCM).
    static constexpr uint64_t MAX_DECODED_LENGTH = 256u << 20;

    OggStream(const uint8_t* data, size_t length);
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // Opens the decoder and reads the stream information; false when the
    // bytes are not Ogg Vorbis the decoder can read.
    bool open();
    int channels() const { return channels_; }
    int rate() const { return rate_; }

    // The converter from (signed 16-bit, the file's channels and rate) to the
    // device format, mult2, and the decoded length. False when no converter
    // between the two exists.
    bool prepare(Uint16 device_format, int device_channels, int device_rate);
    bool converting() const { return cvt_.needed != 0; }
    // A source at twice the device rate is halved here, with the converter's
    // own taps and arithmetic (checked against it when prepared), straight
    // into the mixer's buffer: the same bytes, without the converter's
    // general resampling loop.
    bool halvesDirectly() const { return halves_; }
    int mult1() const { return mult1_; }
    int mult2() const { return mult2_; }
    // Device bytes per source byte.
    double lengthRatio() const { return cvt_.len_ratio; }
    // Total PCM frames x channels x 2 bytes (0 when the decoder cannot tell).
    uint64_t decodedLength() const { return decoded_length_; }

    // The file's own samples (no conversion, no scaling) into out: the bytes
    // decoded, at most n.
    size_t decodeRaw(uint8_t* out, size_t n);
    // n bytes of device-format audio for the mixer (taken in whole samples),
    // scaled by level (percent): the bytes produced, 0 once the music has
    // ended. Each piece decoded for a request is converted on its own, as one
    // call of the converter; what does not fit is handed out next time.
    int decodeForMixer(uint8_t* out, int n, int level);

private:
    OggMemorySource source_;
    OggVorbis_File file_;
    bool opened_ = false;
    int channels_ = 0;
    int rate_ = 0;
    int frame_bytes_ = 0;  // of the source
    SDL_AudioCVT cvt_;
    int mult1_ = 10;
    int mult2_ = 10;
    int device_rate_ = 0;
    uint64_t decoded_length_ = 0;
    std::vector<uint8_t> work_;     // the converter's work buffer
    std::vector<uint8_t> pending_;  // converted bytes (before the level) that did not fit the last request
    size_t pending_start_ = 0;
    bool ended_ = false;
    bool halves_ = false;
    HalfRateFilter filter_;
    std::vector<int16_t> piece_;    // decoded source samples of one piece
    std::vector<float> scratch_;
};
