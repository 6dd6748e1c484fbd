// Streamed Ogg music against SDL's converter itself: every piece the stream
// decodes is what SDL_ConvertAudio gives for that piece, byte for byte, at
// every level and request size, whichever way the stream gets there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/ogg_stream.h"
#include "sound/pcm_math.h"
#include "tests/sound/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The stream as a plain loop over SDL's converter: each request asks the
// decoder for request x mult1 / mult2 source bytes, converts them as one piece
// with SDL_ConvertAudio, hands out what fits and keeps the rest for the next
// request; the level is applied to what is handed out.
std::vector<uint8_t> throughSdlConverter(const std::string& ogg, int request, int level) {
    std::vector<uint8_t> all;
    OggMemorySource source;
    source.data = bytesOf(ogg);
    source.length = static_cast<int64_t>(ogg.size());
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, oggMemoryCallbacks()) != 0) return all;
    vorbis_info* info = ov_info(&file, -1);
    const int frame = info->channels * 2;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(info->channels), static_cast<int>(info->rate), AUDIO_S16LSB,
                          2, 22050) < 0) {
        ov_clear(&file);
        return all;
    }
    const int mult2 = oggMult2(cvt.len_ratio);
    std::vector<uint8_t> pending, work;
    bool ended = false;
    for (;;) {
        std::vector<uint8_t> out(pending);
        if (out.size() > static_cast<size_t>(request)) out.resize(static_cast<size_t>(request));
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(out.size()));
        while (out.size() < static_cast<size_t>(request) && !ended) {
            size_t piece = oggPieceBytes(static_cast<size_t>(request) - out.size(), OGG_MULT1, mult2, frame,
                                         static_cast<int>(info->rate), 22050);
            work.assign(piece * static_cast<size_t>(cvt.len_mult), 0);
            size_t got = 0;
            int bitstream = 0;
            while (got < piece) {
                long n = ov_read(&file, reinterpret_cast<char*>(work.data() + got), static_cast<int>(piece - got), &bitstream);
                if (n == OV_HOLE) continue;
                if (n <= 0) {
                    ended = true;
                    break;
                }
                got += static_cast<size_t>(n);
            }
            if (got == 0) break;
            cvt.buf = work.data();
            cvt.len = static_cast<int>(got);
            SDL_ConvertAudio(&cvt);
            size_t room = static_cast<size_t>(request) - out.size();
            size_t fit = std::min(room, static_cast<size_t>(cvt.len_cvt));
            out.insert(out.end(), work.begin(), work.begin() + static_cast<long>(fit));
            pending.assign(work.begin() + static_cast<long>(fit), work.begin() + cvt.len_cvt);
        }
        if (out.empty()) break;
        scaleSamples(reinterpret_cast<int16_t*>(out.data()), out.size() / 2, level);
        all.insert(all.end(), out.begin(), out.end());
    }
    ov_clear(&file);
    return all;
}

std::vector<uint8_t> drain(const std::string& ogg, int request, int level, bool* direct = nullptr) {
    std::vector<uint8_t> all;
    OggStream s(bytesOf(ogg), ogg.size());
    if (!s.open() || !s.prepare(AUDIO_S16LSB, 2, 22050)) return all;
    if (direct) *direct = s.halvesDirectly();
    std::vector<uint8_t> buf(static_cast<size_t>(request));
    for (int guard = 0; guard < 1000000; ++guard) {
        int n = s.decodeForMixer(buf.data(), request, level);
        if (n <= 0) break;
        all.insert(all.end(), buf.begin(), buf.begin() + n);
    }
    return all;
}

// Where two outputs part, for a readable failure.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a == b) return "";
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    char text[160];
    snprintf(text, sizeof text, "sizes %zu and %zu, first difference at byte %zu", a.size(), b.size(), i);
    return text;
}

// Two tones with a little noise, as music.
std::string musicOgg(int rate, int channels, int ms) {
    std::vector<int16_t> s = sineSamples(rate, channels, 440, 9000, ms);
    std::vector<int16_t> t = sineSamples(rate, channels, 2637, 5000, ms);
    uint32_t x = 3;
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(s[i] + t[i] + static_cast<int>((x = x * 1103515245 + 12345) >> 23) - 256);
    return oggFromWav(wavFile(s, rate, channels));
}

// A full-scale square: the decoded samples overshoot, and the converter's
// result goes past both ends of the 16-bit range.
std::string squareOgg(int rate, int ms) {
    const int frames = rate * ms / 1000;
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        int16_t v = (i / 50) % 2 ? 32767 : -32768;
        s.push_back(v);
        s.push_back(static_cast<int16_t>(-v - 1));
    }
    return oggFromWav(wavFile(s, rate, 2));
}

}  // namespace

TEST(OggConversion, StreamedBytesAreTheConvertersForEveryPiece) {
    struct Input { const char* name; std::string ogg; bool halved_directly; };
    const Input inputs[] = {
        {"44100 stereo", musicOgg(44100, 2, 1200), true},
        {"44100 mono", musicOgg(44100, 1, 700), true},
        {"44100 square", squareOgg(44100, 500), true},
        {"48000 stereo", musicOgg(48000, 2, 700), false},
        {"11025 stereo", musicOgg(11025, 2, 700), false},
    };
    for (const Input& in : inputs) {
        ASSERT_FALSE(in.ogg.empty()) << "oggenc did not run: scripts/setup.sh installs it";
        // The mixer's own request (4096 frames), smaller and larger ones, one
        // frame, and two that end in half a frame, so a converted piece does
        // not fit and its rest is handed out by the next request.
        for (int request : {16384, 4096, 1004, 4, 65536, 1002, 6}) {
            for (int level : {100, 80, 250, 0}) {
                bool direct = false;
                std::vector<uint8_t> ours = drain(in.ogg, request, level, &direct);
                std::vector<uint8_t> sdl = throughSdlConverter(in.ogg, request, level);
                ASSERT_GT(sdl.size(), 10000u) << in.name;
                EXPECT_EQ(firstDifference(ours, sdl), "") << in.name << ", request " << request << ", level " << level;
                EXPECT_EQ(direct, in.halved_directly) << in.name;
            }
        }
    }
}

TEST(OggConversion, RequestsEndingInHalfAFrameGoOnToTheEndOfTheMusic) {
    const std::string ogg = oggFromWav(sineWav(44100, 2, 1000, 16000, 1500));
    ASSERT_FALSE(ogg.empty());
    const size_t whole = drain(ogg, 16384, 100).size();
    for (int request : {1002, 2}) {
        std::vector<uint8_t> bytes = drain(ogg, request, 100);
        // Every request but the last is filled. Each piece is converted on its
        // own and one of an odd number of frames gives its last frame up (1002
        // bytes ask for 501), so a few frames in a hundred may be missing.
        EXPECT_GT(bytes.size(), whole - whole / 100) << request;
        EXPECT_LE(bytes.size(), whole) << request;
        std::vector<int16_t> samples(bytes.size() / 2);
        memcpy(samples.data(), bytes.data(), samples.size() * 2);
        Level level = measure(samples, 2000, 11025, 22050);
        EXPECT_NEAR(level.frequency, 1000, 5) << request;
        EXPECT_NEAR(level.peak, 16000, 1200) << request;
    }
    // At 48000 Hz a request of one device frame still moves the music on.
    const std::string ogg48 = oggFromWav(sineWav(48000, 2, 1000, 16000, 300));
    ASSERT_FALSE(ogg48.empty());
    EXPECT_GT(drain(ogg48, 4, 100).size(), 4000u);
}
