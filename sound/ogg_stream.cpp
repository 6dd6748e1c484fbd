/*
 * Decodes Ogg Vorbis from memory and hands it out as raw PCM or as device-format audio at a music
 * level. open() must succeed before prepare(), which sets up SDL's converter and decides whether
 * the cheaper halving filter may replace it. The filter is measured from the converter itself and
 * used only if a trial over test pieces gives identical bytes. decodeForMixer() then pulls source
 * pieces through decodeRaw(), converts them by one of the two ways and keeps any surplus in
 * pending_ for the next request.
 */
#include "sound/ogg_stream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

size_t memoryRead(void* ptr, size_t size, size_t nmemb, void* datasource) {
    auto* s = static_cast<OggMemorySource*>(datasource);
    if (size == 0 || s->position >= s->length) return 0;
    uint64_t remaining = static_cast<uint64_t>(s->length - s->position);
    // Only whole items are copied, as with fread: with 10 bytes left, 5 items of 4 bytes give 2
    // items and move the position by 8. Dividing what remains, rather than multiplying size by
    // nmemb, cannot overflow.
    uint64_t items = remaining / size;
    if (items > nmemb) items = nmemb;
    size_t bytes = static_cast<size_t>(items * size);
    memcpy(ptr, s->data + s->position, bytes);
    s->position += static_cast<int64_t>(bytes);
    return static_cast<size_t>(items);
}

int memorySeek(void* datasource, ogg_int64_t offset, int whence) {
    auto* s = static_cast<OggMemorySource*>(datasource);
    int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = s->position; break;
        case SEEK_END: base = s->length; break;
        default: return -1;
    }
    int64_t target;
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target)) return -1;
    // A target equal to the length is allowed, since the decoder seeks to the end to learn the
    // size. A refused seek leaves the position as it was.
    if (target < 0 || target > s->length) return -1;
    s->position = target;
    return 0;
}

int memoryClose(void*) { return 0; }

long memoryTell(void* datasource) { return static_cast<long>(static_cast<OggMemorySource*>(datasource)->position); }

// Decoder pieces that are holes in the data (a lost page) are passed over; a
// stream of nothing but holes still ends.
constexpr int MAX_HOLES_IN_A_ROW = 64;

// ---- Halving the rate with the converter's own taps -------------------------

#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint16 FLOAT_SAMPLES = 0x8120;  // 32-bit float, little-endian
#else
constexpr Uint16 FLOAT_SAMPLES = 0x9120;
#endif

// The converter's taps for halving source_rate, read from the converter over
// float samples (where nothing but its resampling runs): a single 1.0 among
// silence comes out as the coefficients themselves, exactly. Listed in the
// order it adds them: offsets 0, -1, -2, ... then 1, 2, ...
bool readHalfRateTaps(int source_rate, HalfRateFilter* filter) {
    SDL_AudioCVT cvt;
    memset(&cvt, 0, sizeof cvt);
    if (SDL_BuildAudioCVT(&cvt, FLOAT_SAMPLES, 1, source_rate, FLOAT_SAMPLES, 1, source_rate / 2) < 0 || !cvt.needed ||
        cvt.len_mult <= 0 || cvt.len_mult > 64)
        return false;
    constexpr int FRAMES = 512, AT = 256, REACH = 96;
    float coefficient[2 * REACH + 1] = {};
    // Output frame i is centred on source frame 2i, so an impulse at frame "at" shows up there as
    // the tap for offset at - 2i. One impulse reaches only offsets of one parity, hence two runs:
    // 256 gives the even offsets and 257 the odd ones, for example 1 at output 128 and -1 at
    // output 129.
    for (int at = AT; at <= AT + 1; ++at) {
        std::vector<float> buf(static_cast<size_t>(FRAMES) * static_cast<size_t>(cvt.len_mult), 0.0f);
        buf[static_cast<size_t>(at)] = 1.0f;
        cvt.buf = reinterpret_cast<Uint8*>(buf.data());
        cvt.len = FRAMES * static_cast<int>(sizeof(float));
        if (SDL_ConvertAudio(&cvt) < 0 || cvt.len_cvt != FRAMES / 2 * static_cast<int>(sizeof(float))) return false;
        for (int i = 0; i < FRAMES / 2; ++i) {
            const int d = at - 2 * i;
            if (buf[static_cast<size_t>(i)] == 0.0f) continue;
            if (d < -REACH || d > REACH) return false;  // a longer filter than this is not one to copy
            coefficient[d + REACH] = buf[static_cast<size_t>(i)];
        }
    }
    filter->taps = 0;
    auto add = [&](int d) {
        if (coefficient[d + REACH] == 0.0f) return true;  // adds nothing
        if (filter->taps == HalfRateFilter::MAX_TAPS) return false;
        filter->offset[filter->taps] = d;
        filter->coefficient[filter->taps] = coefficient[d + REACH];
        ++filter->taps;
        return true;
    };
    // The order is part of the result: float sums depend on the order of addition, and the output
    // has to match the converter bit for bit.
    for (int d = 0; d >= -REACH; --d)
        if (!add(d)) return false;
    for (int d = 1; d <= REACH; ++d)
        if (!add(d)) return false;
    return filter->taps > 0;
}

// Pieces of every kind of length (below eight samples, a group of eight and
// some over, long ones) over full-scale noise and a square past both ends of
// the range: each must come out of the filter as it comes out of the
// converter.
bool sameAsTheConverter(const HalfRateFilter& filter, SDL_AudioCVT cvt) {
    static const int PIECES[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 31, 33, 34, 63, 100, 257, 1001, 2048, 4099};
    const int channels = filter.channels;
    const size_t device_frame = static_cast<size_t>(filter.deviceChannels()) * 2;
    std::vector<float> scratch;
    uint32_t x = 0x2545F491;
    for (int frames : PIECES) {
        const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        std::vector<int16_t> in(samples);
        for (size_t i = 0; i < samples; ++i) {
            x = x * 1664525u + 1013904223u;
            // The signal changes every 24 frames: of three runs, the first and last are noise and
            // the middle one is held at a limit. Frames 24 to 47 sit at INT16_MIN and frames 96 to
            // 119 at INT16_MAX, which drives the filter into clipping.
            const size_t run = (i / static_cast<size_t>(channels)) / 24;
            if (run % 3 == 1) in[i] = (run / 3) % 2 ? INT16_MAX : INT16_MIN;
            else in[i] = static_cast<int16_t>(x >> 16);
        }
        std::vector<uint8_t> work(samples * 2 * static_cast<size_t>(cvt.len_mult) + 16);
        memcpy(work.data(), in.data(), samples * 2);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(samples * 2);
        if (SDL_ConvertAudio(&cvt) < 0) return false;
        const size_t expected = static_cast<size_t>(frames / 2) * device_frame;
        if (static_cast<size_t>(cvt.len_cvt) != expected) return false;
        std::vector<int16_t> ours(expected / 2 + 1);
        // Level 100 leaves the samples unscaled, so they can be compared with the converter's
        // bytes directly.
        halveRate(filter, in.data(), static_cast<size_t>(frames), ours.data(), 100, scratch);
        if (expected && memcmp(ours.data(), work.data(), expected) != 0) return false;
    }
    return true;
}

// Whether a source of (channels, rate) goes to the device by halving, and
// with which filter: worked out once per kind of source and kept.
bool halfRateFilterFor(int channels, int rate, int device_channels, const SDL_AudioCVT& cvt, HalfRateFilter* filter) {
    struct Known {
        int channels, rate, device_channels;
        bool usable;
        HalfRateFilter filter;
    };
    static std::mutex lock;
    static std::vector<Known> known;
    // Held during the measurement too, so a second caller with the same kind of source waits for
    // the answer instead of working it out again.
    std::lock_guard<std::mutex> hold(lock);
    for (const Known& k : known) {
        if (k.channels == channels && k.rate == rate && k.device_channels == device_channels) {
            *filter = k.filter;
            return k.usable;
        }
    }
    // The key has no device format because prepare() asks only for AUDIO_S16SYS. Unusable results
    // are remembered as well; once 64 kinds are stored, further ones are measured on each call.
    Known k{channels, rate, device_channels, false, HalfRateFilter()};
    k.filter.channels = channels;
    k.filter.mono_to_stereo = channels == 1 && device_channels == 2;
    k.usable = readHalfRateTaps(rate, &k.filter) && sameAsTheConverter(k.filter, cvt);
    if (known.size() < 64) known.push_back(k);
    *filter = k.filter;
    return k.usable;
}

}  // namespace

ov_callbacks oggMemoryCallbacks() { return ov_callbacks{memoryRead, memorySeek, memoryClose, memoryTell}; }

OggStream::OggStream(const uint8_t* data, size_t length) {
    source_.data = data;
    source_.length = static_cast<int64_t>(length);
    memset(&file_, 0, sizeof file_);
    memset(&cvt_, 0, sizeof cvt_);
}

OggStream::~OggStream() {
    if (opened_) ov_clear(&file_);
}

bool OggStream::open() {
    if (ov_open_callbacks(&source_, &file_, nullptr, 0, oggMemoryCallbacks()) != 0) return false;
    // Set before the stream information is checked, so that the destructor still clears the
    // decoder when open() returns false below.
    opened_ = true;
    vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) return false;
    channels_ = info->channels;
    rate_ = static_cast<int>(info->rate);
    frame_bytes_ = channels_ * 2;
    return true;
}

bool OggStream::prepare(Uint16 device_format, int device_channels, int device_rate) {
    if (!opened_ || channels_ > 255) return false;
    if (SDL_BuildAudioCVT(&cvt_, AUDIO_S16SYS, static_cast<Uint8>(channels_), rate_, device_format,
                          static_cast<Uint8>(device_channels), device_rate) < 0)
        return false;
    mult1_ = OGG_MULT1;
    // The ratio in tenths, used to turn device bytes into source bytes. Stereo at 44100 Hz for a
    // stereo 22050 Hz device has a ratio of 0.5 and gives 5, so with mult1_ at 10 a request for
    // 4096 bytes decodes 8192.
    mult2_ = oggMult2(cvt_.len_ratio);
    device_rate_ = device_rate;
    // The cheap tests come first, as halfRateFilterFor() may have to run the whole measurement. If
    // any test fails the general converter does the work.
    halves_ = cvt_.needed && device_format == AUDIO_S16SYS && device_rate > 0 && rate_ == 2 * device_rate &&
              channels_ <= 8 && (channels_ == device_channels || (channels_ == 1 && device_channels == 2)) &&
              halfRateFilterFor(channels_, rate_, device_channels, cvt_, &filter_);
    ogg_int64_t total = ov_pcm_total(&file_, -1);
    decoded_length_ = total > 0 ? static_cast<uint64_t>(total) * static_cast<uint64_t>(frame_bytes_) : 0;
    return true;
}

size_t OggStream::decodeRaw(uint8_t* out, size_t n) {
    size_t done = 0;
    int holes = 0;
    int bitstream = 0;
    while (done < n && !ended_) {
        size_t want = n - done;
        if (want > (1u << 30)) want = 1u << 30;
        long got = ov_read(&file_, reinterpret_cast<char*>(out + done), static_cast<int>(want), &bitstream);
        // ov_read() may return less than asked, so the loop goes on until n bytes are there. A
        // hole is skipped up to 63 times in a row; the 64th falls through and ends the stream, as
        // does any other error or a plain 0.
        if (got == OV_HOLE && ++holes < MAX_HOLES_IN_A_ROW) continue;
        if (got <= 0) {
            ended_ = true;
            break;
        }
        holes = 0;
        done += static_cast<size_t>(got);
    }
    return done;
}

int OggStream::decodeForMixer(uint8_t* out, int n, int level) {
    // Whole samples only.
    const size_t wanted = n > 0 ? static_cast<size_t>(n) - static_cast<size_t>(n) % 2 : 0;
    int16_t* samples = reinterpret_cast<int16_t*>(out);
    if (!converting()) {
        size_t produced = decodeRaw(out, wanted);
        scaleSamples(samples, produced / 2, level);
        return static_cast<int>(produced);
    }
    // Converted bytes left over from the last request come first.
    size_t held = pending_.size() - pending_start_;
    size_t produced = held < wanted ? held : wanted;
    if (produced) {
        memcpy(out, pending_.data() + pending_start_, produced);
        scaleSamples(samples, produced / 2, level);
        pending_start_ += produced;
    }
    while (produced < wanted && !ended_) {
        // A piece is never smaller than the source frames needed for one output frame, so it can
        // overshoot. With stereo halved and 2 bytes of room, the estimate is 4 source bytes,
        // raised to two frames or 8 bytes; these convert to 4 bytes, of which 2 wait in pending_.
        const size_t piece = oggPieceBytes(wanted - produced, mult1_, mult2_, frame_bytes_, rate_, device_rate_);
        if (piece == 0) break;
        const size_t room = wanted - produced;
        const uint8_t* converted;
        size_t converted_bytes;
        if (halves_) {
            piece_.resize(piece / 2);
            const size_t frames = decodeRaw(reinterpret_cast<uint8_t*>(piece_.data()), piece) / static_cast<size_t>(frame_bytes_);
            if (frames == 0) break;
            converted_bytes = frames / 2 * static_cast<size_t>(filter_.deviceChannels()) * 2;
            if (converted_bytes <= room) {
                // The usual case: straight into the mixer's buffer, the level on the way.
                halveRate(filter_, piece_.data(), frames, samples + produced / 2, level, scratch_);
                produced += converted_bytes;
                continue;
            }
            // Overwriting pending_ loses nothing: the loop is reached only after its old content
            // has been handed out in full. The surplus is stored at level 100, so that it takes
            // the level in force when it is played.
            pending_.resize(converted_bytes);
            halveRate(filter_, piece_.data(), frames, reinterpret_cast<int16_t*>(pending_.data()), 100, scratch_);
            converted = pending_.data();
        } else {
            // SDL converts in place and may need len_mult times the input size along the way. The
            // buffer only grows, which spares later requests an allocation.
            size_t work_size = piece * static_cast<size_t>(cvt_.len_mult);
            if (work_.size() < work_size) work_.resize(work_size);
            size_t got = decodeRaw(work_.data(), piece);
            if (got == 0) break;
            cvt_.buf = work_.data();
            cvt_.len = static_cast<int>(got);
            // A failed conversion ends the music: what was produced so far is returned, and later
            // requests get 0.
            if (SDL_ConvertAudio(&cvt_) < 0) {
                ended_ = true;
                break;
            }
            converted = work_.data();
            converted_bytes = static_cast<size_t>(cvt_.len_cvt);
        }
        size_t copy = converted_bytes < room ? converted_bytes : room;
        memcpy(out + produced, converted, copy);
        scaleSamples(samples + produced / 2, copy / 2, level);
        produced += copy;
        if (halves_) {
            // The halving path converted straight into pending_, so skipping the part just copied
            // is enough; the other path has to copy its surplus out of work_, which the next piece
            // overwrites.
            pending_start_ = copy;
        } else {
            pending_.assign(work_.data() + copy, work_.data() + converted_bytes);
            pending_start_ = 0;
        }
    }
    return static_cast<int>(produced);
}
