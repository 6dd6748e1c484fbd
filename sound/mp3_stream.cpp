/*
 * Decodes MP3 bytes held in memory into 16-bit stereo PCM and mixes it on request. fillMixer()
 * splits a request into pieces; for each one decode() tops up output_, the mix function reads from
 * its front and consume() closes the gap. decode() calls refill() whenever libmad runs out of
 * input. Once input_ended_ or failed_ is set nothing clears it, so a stream plays through once.
 */
#include "sound/mp3_stream.h"

#include <cstring>

#include "sound/pcm_math.h"
#include "sound/sound_messages.h"

Mp3Stream::Mp3Stream(const uint8_t* data, size_t length, FILE* err) : data_(data), length_(length), err_(err) {
    mad_stream_init(&stream_);
    mad_frame_init(&frame_);
    mad_synth_init(&synth_);
}

Mp3Stream::~Mp3Stream() {
    mad_synth_finish(&synth_);
    mad_frame_finish(&frame_);
    mad_stream_finish(&stream_);
}

void Mp3Stream::setVolume(int percent) { volume_ = mp3VolumeFor(percent, volume_); }

bool Mp3Stream::refill() {
    size_t kept = 0;
    // next_frame marks the first byte libmad has not finished with, so a frame cut off at the end
    // of input_ is kept and completed by the bytes copied in behind it. With 40960 bytes held and
    // next_frame at offset 40000, 960 move to the front and up to 40000 new ones follow.
    if (stream_.next_frame) {
        kept = input_fill_ - static_cast<size_t>(stream_.next_frame - input_);
        memmove(input_, stream_.next_frame, kept);
    } else if (stream_.buffer) {
        // libmad found no frame start at all in what it was given: keep nothing.
        kept = 0;
    }
    size_t room = kept < INPUT_BUFFER_SIZE ? INPUT_BUFFER_SIZE - kept : 0;
    size_t remaining = length_ - read_position_;
    size_t got = remaining < room ? remaining : room;
    if (got == 0) return false;
    memcpy(input_ + kept, data_ + read_position_, got);
    read_position_ += got;
    input_fill_ = kept + got;
    if (read_position_ == length_) {
        // The last frame is only decoded with the guard bytes after it.
        memset(input_ + input_fill_, 0, MAD_BUFFER_GUARD);
        input_fill_ += MAD_BUFFER_GUARD;
    }
    mad_stream_buffer(&stream_, input_, input_fill_);
    return true;
}

void Mp3Stream::appendFrame() {
    const mad_pcm& pcm = synth_.pcm;
    size_t bytes = static_cast<size_t>(pcm.length) * 4;
    if (bytes > OUTPUT_BUFFER_SIZE - output_fill_) return;  // never with requests up to MAX_REQUEST
    const mad_fixed_t* left = pcm.samples[0];
    const mad_fixed_t* right = pcm.channels == 2 ? pcm.samples[1] : pcm.samples[0];
    uint8_t* out = output_ + output_fill_;
    for (unsigned i = 0; i < pcm.length; ++i) {
        int16_t l = madSampleToPcm16(left[i]);
        int16_t r = madSampleToPcm16(right[i]);
        out[0] = static_cast<uint8_t>(l);
        out[1] = static_cast<uint8_t>(static_cast<uint16_t>(l) >> 8);
        out[2] = static_cast<uint8_t>(r);
        out[3] = static_cast<uint8_t>(static_cast<uint16_t>(r) >> 8);
        out += 4;
    }
    output_fill_ += bytes;
}

int Mp3Stream::decode(int n) {
    if (n > MAX_REQUEST) n = MAX_REQUEST;
    while (!failed_ && output_fill_ < static_cast<size_t>(n)) {
        if (need_input_) {
            if (input_ended_ || !refill()) {
                input_ended_ = true;
                break;
            }
            need_input_ = false;
        }
        if (mad_frame_decode(&frame_, &stream_) == -1) {
            if (stream_.error == MAD_ERROR_BUFLEN) {
                need_input_ = true;
                continue;
            }
            // A recoverable error, such as lost sync over bytes that are not audio, is passed
            // over: the next call carries on further along.
            if (MAD_RECOVERABLE(stream_.error)) continue;
            fprintf(err_, sound_messages::MP3_FRAME_ERROR_FORMAT, mad_stream_errorstr(&stream_));
            failed_ = true;
            // PCM decoded but not yet mixed is dropped too, so this call returns 0 and fillMixer()
            // stops.
            output_fill_ = 0;
            break;
        }
        // Set between decoding and synthesis, because mad_synth_frame() reads the option from the
        // frame; 1152 samples at 44100 Hz then come out as 576.
        if (frame_.header.samplerate == 44100) frame_.options |= MAD_OPTION_HALFSAMPLERATE;
        else frame_.options &= ~MAD_OPTION_HALFSAMPLERATE;
        mad_synth_frame(&synth_, &frame_);
        appendFrame();
    }
    return static_cast<int>(output_fill_);
}

void Mp3Stream::consume(int n) {
    size_t k = static_cast<size_t>(n) < output_fill_ ? static_cast<size_t>(n) : output_fill_;
    memmove(output_, output_ + k, output_fill_ - k);
    output_fill_ -= k;
}

int Mp3Stream::fillMixer(uint8_t* stream, int n, MixFunction mix) {
    if (!playing_) return -1;
    int mixed = 0;
    while (mixed < n) {
        // A request of 40000 bytes is served as 18432, 18432 and 3136. What decode() holds beyond
        // the piece stays in output_ for the next one.
        int want = n - mixed < MAX_REQUEST ? n - mixed : MAX_REQUEST;
        int held = decode(want);
        if (held <= 0) break;
        int take = held < want ? held : want;
        mix(stream + mixed, output_, static_cast<uint32_t>(take), volume_);
        consume(take);
        mixed += take;
        if (take < want) break;  // the data ended
    }
    return mixed;
}
