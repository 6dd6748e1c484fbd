// Streamed music and effect start-up:
// - Ogg Vorbis at 44100 Hz stereo streamed into the 22050 Hz device format
//   (decode, conversion, level scaling) beside the decoder's own loop (ov_read
//   into a buffer, as oggdec does), and beside the same decoding with every
//   piece converted by SDL_ConvertAudio (the converter's own cost);
// - MP3 through Mp3Stream into a mixer buffer beside libmad's own loop
//   (mad_frame_decode and mad_synth_frame with the same half-rate option);
// - dwave of a 1 s WAV kept in an NSA archive, from the command to the
//   mixer starting the channel.
// audio_s: seconds of audio handled per second of work.
#include <benchmark/benchmark.h>
#include <mad.h>
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "sound/mp3_stream.h"
#include "sound/ogg_stream.h"
#include "startup/korvane_label.h"
#include "startup/run_until_stop.h"
#include "tests/sound/audio_fixtures.h"  // header-only sound builders

using namespace audio_fixtures;

namespace {

constexpr int SECONDS = 10;
constexpr int MIXER_REQUEST = 4096 * 4;  // one device buffer of 16-bit stereo

// Music-like material: two tones, a slow tremolo and a little noise, so the
// encoders do real work.
std::string musicWav(int rate) {
    std::vector<int16_t> s;
    const int frames = rate * SECONDS;
    s.reserve(static_cast<size_t>(frames) * 2);
    uint32_t x = 7;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double v = 7000 * std::sin(2 * M_PI * 440 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t)) +
                   4000 * std::sin(2 * M_PI * 659.3 * t + 0.3);
        int noise = static_cast<int>((x = x * 1103515245 + 12345) >> 22) - 512;
        s.push_back(static_cast<int16_t>(v + noise));
        s.push_back(static_cast<int16_t>(v * 0.8 - noise));
    }
    return wavFile(s, rate, 2);
}

const std::string& ogg44100() {
    static const std::string bytes = oggFromWav(musicWav(44100));
    return bytes;
}
const std::string& mp344100() {
    static const std::string bytes = mp3FromWav(musicWav(44100));
    return bytes;
}

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Seconds of audio handled per second of work (the inverse is the work per
// second of audio).
void perAudioSecond(benchmark::State& state) {
    state.counters["audio_s"] = benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OggStreamedToDevice(benchmark::State& state) {
    const std::string& ogg = ogg44100();
    if (ogg.empty()) return state.SkipWithError("oggenc missing");
    const int level = static_cast<int>(state.range(0));
    std::vector<uint8_t> out(MIXER_REQUEST);
    bool direct = false;
    for (auto _ : state) {
        OggStream stream(bytesOf(ogg), ogg.size());
        if (!stream.open() || !stream.prepare(AUDIO_S16LSB, 2, 22050)) return state.SkipWithError("open");
        direct = stream.halvesDirectly();
        size_t total = 0;
        int n;
        while ((n = stream.decodeForMixer(out.data(), MIXER_REQUEST, level)) > 0) total += static_cast<size_t>(n);
        benchmark::DoNotOptimize(total);
    }
    // Which way the rate was halved: with the converter's taps straight into
    // the buffer, or by SDL_ConvertAudio (when the two did not agree).
    state.SetLabel(direct ? "halved directly" : "through SDL_ConvertAudio");
    perAudioSecond(state);
}
BENCHMARK(BM_OggStreamedToDevice)->Arg(100)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_OggDecoderAlone(benchmark::State& state) {
    const std::string& ogg = ogg44100();
    if (ogg.empty()) return state.SkipWithError("oggenc missing");
    std::vector<char> out(MIXER_REQUEST);
    for (auto _ : state) {
        OggMemorySource source;
        source.data = bytesOf(ogg);
        source.length = static_cast<int64_t>(ogg.size());
        OggVorbis_File file;
        if (ov_open_callbacks(&source, &file, nullptr, 0, oggMemoryCallbacks()) != 0) return state.SkipWithError("open");
        size_t total = 0;
        int bitstream;
        long n;
        while ((n = ov_read(&file, out.data(), MIXER_REQUEST, &bitstream)) > 0) total += static_cast<size_t>(n);
        ov_clear(&file);
        benchmark::DoNotOptimize(total);
    }
    perAudioSecond(state);
}
BENCHMARK(BM_OggDecoderAlone)->Unit(benchmark::kMillisecond);

// The same decoding, each piece of one mixer request (32768 source bytes)
// handed to SDL_ConvertAudio: the way the stream went before it halved the
// rate itself, and what it still does for other rates.
void BM_OggThroughSdlConverter(benchmark::State& state) {
    const std::string& ogg = ogg44100();
    if (ogg.empty()) return state.SkipWithError("oggenc missing");
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, 44100, AUDIO_S16LSB, 2, 22050) < 0) return state.SkipWithError("converter");
    const int piece = MIXER_REQUEST * 2;
    std::vector<uint8_t> work(static_cast<size_t>(piece) * static_cast<size_t>(cvt.len_mult));
    for (auto _ : state) {
        OggMemorySource source;
        source.data = bytesOf(ogg);
        source.length = static_cast<int64_t>(ogg.size());
        OggVorbis_File file;
        if (ov_open_callbacks(&source, &file, nullptr, 0, oggMemoryCallbacks()) != 0) return state.SkipWithError("open");
        size_t total = 0;
        int bitstream;
        for (bool ended = false; !ended;) {
            int got = 0;
            long n;
            while (got < piece && (n = ov_read(&file, reinterpret_cast<char*>(work.data() + got), piece - got, &bitstream)) > 0)
                got += static_cast<int>(n);
            if (got < piece) ended = true;
            if (got == 0) break;
            cvt.buf = work.data();
            cvt.len = got;
            SDL_ConvertAudio(&cvt);
            total += static_cast<size_t>(cvt.len_cvt);
        }
        ov_clear(&file);
        benchmark::DoNotOptimize(total);
    }
    perAudioSecond(state);
}
BENCHMARK(BM_OggThroughSdlConverter)->Unit(benchmark::kMillisecond);

void mixLikeTheMixer(uint8_t* dst, const uint8_t* src, uint32_t len, int volume) { SDL_MixAudio(dst, src, len, volume); }

void BM_Mp3StreamedToDevice(benchmark::State& state) {
    const std::string& mp3 = mp344100();
    if (mp3.empty()) return state.SkipWithError("lame missing");
    std::vector<uint8_t> out(MIXER_REQUEST);
    for (auto _ : state) {
        Mp3Stream stream(bytesOf(mp3), mp3.size());
        stream.setVolume(100);
        stream.play();
        size_t total = 0;
        int n;
        while ((n = stream.fillMixer(out.data(), MIXER_REQUEST, mixLikeTheMixer)) > 0) total += static_cast<size_t>(n);
        benchmark::DoNotOptimize(total);
    }
    perAudioSecond(state);
}
BENCHMARK(BM_Mp3StreamedToDevice)->Unit(benchmark::kMillisecond);

// libmad's own loop over the whole file, the same half-rate synthesis, the
// samples taken to 16 bits.
void BM_Mp3LibmadAlone(benchmark::State& state) {
    const std::string& mp3 = mp344100();
    if (mp3.empty()) return state.SkipWithError("lame missing");
    std::vector<uint8_t> input(mp3.begin(), mp3.end());
    input.resize(input.size() + MAD_BUFFER_GUARD, 0);
    for (auto _ : state) {
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
        mad_stream_options(&stream, MAD_OPTION_HALFSAMPLERATE);
        mad_stream_buffer(&stream, input.data(), input.size());
        int64_t sum = 0;
        for (;;) {
            if (mad_frame_decode(&frame, &stream) == -1) {
                if (MAD_RECOVERABLE(stream.error)) continue;
                break;
            }
            mad_synth_frame(&synth, &frame);
            for (unsigned i = 0; i < synth.pcm.length; ++i) sum += (synth.pcm.samples[0][i] >> 13) + (synth.pcm.samples[1][i] >> 13);
        }
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
        benchmark::DoNotOptimize(sum);
    }
    perAudioSecond(state);
}
BENCHMARK(BM_Mp3LibmadAlone)->Unit(benchmark::kMillisecond);

// ---- dwave from an NSA archive ---------------------------------------------------

struct DwaveGame {
    char dir[64] = "/tmp/korvane-bench-XXXXXX";
    std::unique_ptr<KorvaneLabel> engine;
    bool ready = false;

    DwaveGame() {
        if (!mkdtemp(dir)) return;
        std::vector<PackedEntry> entries(1);
        entries[0].name = "wav\\se.wav";
        entries[0].data = sineWav(22050, 2, 1000, 8000, 1000);
        entries[0].decoded_length = static_cast<uint32_t>(entries[0].data.size());
        std::string archive, error;
        if (!buildArchive(entries, INDEX_NSA, 0, nullptr, &archive, &error)) return;
        writeFile(std::string(dir) + "/arc.nsa", archive);
        writeFile(std::string(dir) + "/0.txt", "*define\nnsa\ngame\n*start\nend\n*t\ndwave 1,\"wav\\se.wav\"\nend\n");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine = std::make_unique<KorvaneLabel>();
        engine->setResourceRoot(dir);
        engine->font_path = std::string("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
        int result = -1;
        runUntilStop(*engine, [&] {
            result = engine->initEngine();
            // The definition section: nsa opens the archive.
            engine->jumpToLabel("define");
            step("game");
        });
        ready = result == 0 && engine->media().audio_ready;
    }

    // Runs commands of the current label up to the word stop (not run).
    void step(const char* stop) {
        for (int guard = 0; guard < 100; ++guard) {
            engine->nextToken();
            const char* token = engine->scriptSource().tokenBuffer();
            if (token[0] == '\n') continue;
            if (token[0] == '\0' || strcmp(token, stop) == 0) return;
            if (engine->Parseline() == NoMatch) engine->dispatchEngineCommand();
        }
    }
};

void BM_DwaveFromNsaArchive(benchmark::State& state) {
    static DwaveGame game;
    if (!game.ready) return state.SkipWithError("the engine did not start");
    for (auto _ : state) {
        game.engine->jumpToLabel("t");
        game.step("end");
        benchmark::DoNotOptimize(game.engine->soundState().channel_sounds[1]);
    }
}
BENCHMARK(BM_DwaveFromNsaArchive)->Unit(benchmark::kMicrosecond);

}  // namespace
