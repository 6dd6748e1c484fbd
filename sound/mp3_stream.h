// Streamed MP3 music through libmad: frames are decoded from bytes held in
// memory into a small output buffer, as the mixer asks for them. Frames at
// 44100 Hz are synthesised at half rate (the device's 22050 Hz); other rates
// are taken as they are.
//
// Runs on the mixer's thread once installed; the main thread only creates,
// starts, stops and destroys it (after detaching it from the mixer).
#pragma once

#include <mad.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class Mp3Stream {
public:
    static constexpr size_t INPUT_BUFFER_SIZE = 40960;
    static constexpr size_t OUTPUT_BUFFER_SIZE = 23040;
    // Bytes a single frame can add: 1152 stereo samples.
    static constexpr size_t MAX_FRAME_OUTPUT = 1152 * 4;
    // Largest request decode() takes, so one more frame always fits.
    static constexpr int MAX_REQUEST = static_cast<int>(OUTPUT_BUFFER_SIZE - MAX_FRAME_OUTPUT);

    // Mixes len bytes of 16-bit stereo from src into dst at a volume 0..128.
    using MixFunction = void (*)(uint8_t* dst, const uint8_t* src, uint32_t len, int volume);

    // Reads from data (not owned; must outlive the stream). Does not look at it.
    Mp3Stream(const uint8_t* data, size_t length, FILE* err = stderr);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // A percentage: above 100 or below 0 it is ignored; otherwise the volume
    // becomes percent x 128 / 100.
    void setVolume(int percent);
    int volume() const { return volume_; }
    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    size_t totalLength() const { return length_; }

    // Mixes up to n bytes into the mixer's buffer: the number mixed, 0 when the
    // music is over (end of data or an unrecoverable frame error), -1 when it
    // is not playing.
    int fillMixer(uint8_t* stream, int n, MixFunction mix);

    // Decodes until the output holds at least n bytes (n <= MAX_REQUEST) or the
    // data ends: the bytes held, 0 once nothing is left.
    int decode(int n);
    const uint8_t* output() const { return output_; }
    // Drops the first n output bytes, moving the rest to the front.
    void consume(int n);

private:
    // Moves the unconsumed input to the front and reads more; false at the end.
    bool refill();
    void appendFrame();

    const uint8_t* data_;
    size_t length_;
    size_t read_position_ = 0;
    FILE* err_;

    mad_stream stream_;
    mad_frame frame_;
    mad_synth synth_;
    bool need_input_ = true;
    bool input_ended_ = false;
    bool failed_ = false;

    uint8_t input_[INPUT_BUFFER_SIZE + MAD_BUFFER_GUARD];
    size_t input_fill_ = 0;
    uint8_t output_[OUTPUT_BUFFER_SIZE];
    size_t output_fill_ = 0;

    int volume_ = 64;
    std::atomic<bool> playing_{false};  // read by the mixer's thread
};
