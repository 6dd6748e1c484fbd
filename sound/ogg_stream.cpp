#include "sound/ogg_stream.h"

#include <cstring>

#include "sound/pcm_math.h"

namespace {

size_t memoryRead(void* ptr, size_t size, size_t nmemb, void* datasource) {
    auto* s = static_cast<OggMemorySource*>(datasource);
    if (size == 0 || s->position >= s->length) return 0;
    uint64_t remaining = static_cast<uint64_t>(s->length - s->position);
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
    if (target < 0 || target > s->length) return -1;
    s->position = target;
    return 0;
}

int memoryClose(void*) { return 0; }

long memoryTell(void* datasource) { return static_cast<long>(static_cast<OggMemorySource*>(datasource)->position); }

// Decoder pieces that are holes in the data (a lost page) are passed over; a
// stream of nothing but holes still ends.
constexpr int MAX_HOLES_IN_A_ROW = 64;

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
    mult2_ = oggMult2(cvt_.len_ratio);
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
    size_t produced = 0;
    const size_t wanted = n > 0 ? static_cast<size_t>(n) : 0;
    if (!converting()) {
        produced = decodeRaw(out, wanted - wanted % 2);
    } else {
        // Converted bytes left over from the last request come first.
        size_t held = pending_.size() - pending_start_;
        size_t take = held < wanted ? held : wanted;
        if (take) memcpy(out, pending_.data() + pending_start_, take);
        pending_start_ += take;
        produced = take;
        while (produced < wanted && !ended_) {
            size_t source_bytes = oggSourceBytes(wanted - produced, mult1_, mult2_, frame_bytes_);
            if (source_bytes == 0) break;
            size_t work_size = source_bytes * static_cast<size_t>(cvt_.len_mult);
            if (work_.size() < work_size) work_.resize(work_size);
            size_t got = decodeRaw(work_.data(), source_bytes);
            if (got == 0) break;
            cvt_.buf = work_.data();
            cvt_.len = static_cast<int>(got);
            if (SDL_ConvertAudio(&cvt_) < 0) {
                ended_ = true;
                break;
            }
            size_t converted = static_cast<size_t>(cvt_.len_cvt);
            size_t room = wanted - produced;
            size_t copy = converted < room ? converted : room;
            memcpy(out + produced, work_.data(), copy);
            produced += copy;
            pending_.assign(work_.data() + copy, work_.data() + converted);
            pending_start_ = 0;
        }
    }
    scaleSamples(reinterpret_cast<int16_t*>(out), produced / 2, level);
    return static_cast<int>(produced);
}
