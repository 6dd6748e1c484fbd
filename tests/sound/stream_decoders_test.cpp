// The two music decoders on their own: MP3 through libmad into the output
// buffer, Ogg Vorbis from memory, converted to the device format and scaled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/mp3_stream.h"
#include "sound/ogg_stream.h"
#include "tests/sound/audio_fixtures.h"

using namespace audio_fixtures;

namespace {

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A volume of 128 leaves a sample as it is and 64 halves it, so 16000 becomes 8000. The samples go
// through memcpy because the byte buffers promise no alignment for int16_t, and a single odd byte
// at the end is left out.
void copyMix(uint8_t* dst, const uint8_t* src, uint32_t len, int volume) {
    // Scales like the mixer does, but without adding, so the test sees the samples.
    for (uint32_t i = 0; i + 1 < len; i += 2) {
        int16_t v;
        memcpy(&v, src + i, 2);
        v = static_cast<int16_t>(v * volume / 128);
        memcpy(dst + i, &v, 2);
    }
}

// Everything an MP3 stream gives, as stereo samples.
std::vector<int16_t> drainMp3(Mp3Stream& s, int request = 16384) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(static_cast<size_t>(request));
    // The guard bounds the loop, so a decoder that never reports its end makes a test fail instead
    // of hang.
    for (int guard = 0; guard < 100000; ++guard) {
        int n = s.fillMixer(buf.data(), request, copyMix);
        // Both endings stop here: 0 when the data is used up and -1 when the stream is not
        // playing.
        if (n <= 0) break;
        size_t old = out.size();
        // The byte count n becomes n / 2 samples, left and right interleaved, so callers halve the
        // size once more to get frames.
        out.resize(old + static_cast<size_t>(n) / 2);
        memcpy(out.data() + old, buf.data(), static_cast<size_t>(n));
    }
    return out;
}

// Unlike drainMp3 this takes no mix callback: the level goes into each decodeForMixer call, and
// the buffer is filled with samples already scaled.
std::vector<int16_t> drainOgg(OggStream& s, int level, int request = 16384) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(static_cast<size_t>(request));
    for (int guard = 0; guard < 100000; ++guard) {
        int n = s.decodeForMixer(buf.data(), request, level);
        if (n <= 0) break;
        size_t old = out.size();
        out.resize(old + static_cast<size_t>(n) / 2);
        memcpy(out.data() + old, buf.data(), static_cast<size_t>(n));
    }
    return out;
}

// ADD_FAILURE records the problem but does not stop the test, so each caller still asserts that
// the returned bytes are not empty before it builds a stream on them.
std::string encodedOrFail(const std::string& bytes, const char* tool) {
    if (bytes.empty()) ADD_FAILURE() << tool << " did not run: scripts/setup.sh installs it";
    return bytes;
}

}  // namespace

TEST(Mp3Stream, FramesAt44100HzComeOutAtHalfRateWithTheirPitch) {
    const std::string mp3 = encodedOrFail(mp3FromWav(sineWav(44100, 2, 1000, 16000, 1000)), "lame");
    ASSERT_FALSE(mp3.empty());
    // The stream is given a pointer into the string, so the string is kept alive for as long as
    // the stream is used.
    Mp3Stream s(bytesOf(mp3), mp3.size());
    s.setVolume(100);
    s.play();
    std::vector<int16_t> out = drainMp3(s);
    const size_t frames = out.size() / 2;
    // One second of audio at the device's 22050 Hz (the encoder adds a frame or two).
    EXPECT_GE(frames, 22050u);
    // An MP3 frame of 1152 samples leaves 576 at half rate, so up to three extra frames are
    // accepted: 22050 + 1728 = 23778.
    EXPECT_LE(frames, 22050u + 3 * 576u);
    Level level = measure(out, 2000, 11025, 22050);
    // Measured against 22050 Hz. Had the samples not been halved in number, the same tone would
    // read as about 500 Hz.
    EXPECT_NEAR(level.frequency, 1000, 10);
    EXPECT_NEAR(level.peak, 16000, 1600);
}

TEST(Mp3Stream, OtherRatesAreTakenAsTheyAre) {
    for (int rate : {22050, 32000}) {
        const std::string mp3 = encodedOrFail(mp3FromWav(sineWav(rate, 1, 500, 12000, 500)), "lame");
        ASSERT_FALSE(mp3.empty());
        Mp3Stream s(bytesOf(mp3), mp3.size());
        s.setVolume(100);
        s.play();
        std::vector<int16_t> out = drainMp3(s);
        const size_t frames = out.size() / 2;
        // The source lasts 500 ms, so at least rate / 2 frames must come out: 11025 for 22050 Hz
        // and 16000 for 32000 Hz. Nothing is resampled, which is why the frequency below is
        // measured against the source rate.
        EXPECT_GE(frames, static_cast<size_t>(rate / 2)) << rate;
        EXPECT_LE(frames, static_cast<size_t>(rate / 2 + 3 * 1152)) << rate;
        // A single-channel frame gives its sample to both sides.
        size_t mid = frames / 2;
        EXPECT_EQ(out[2 * mid], out[2 * mid + 1]);
        EXPECT_NEAR(measure(out, static_cast<size_t>(rate / 8), static_cast<size_t>(rate / 4), rate).frequency, 500, 10) << rate;
    }
}

TEST(Mp3Stream, VolumeScalesWhatIsMixedAndIgnoresBadPercentages) {
    const std::string mp3 = encodedOrFail(mp3FromWav(sineWav(22050, 2, 1000, 16000, 300)), "lame");
    ASSERT_FALSE(mp3.empty());
    Mp3Stream full(bytesOf(mp3), mp3.size());
    full.setVolume(100);
    full.play();
    Mp3Stream half(bytesOf(mp3), mp3.size());
    EXPECT_EQ(half.volume(), 64);  // the initial volume
    // Percentages outside the range must leave the volume alone and not be clamped: clamping would
    // end at 0 after the -3, not at 64.
    half.setVolume(150);
    half.setVolume(-3);
    EXPECT_EQ(half.volume(), 64);
    half.setVolume(50);
    half.play();
    Level a = measure(drainMp3(full), 1000, 4000, 22050);
    Level b = measure(drainMp3(half), 1000, 4000, 22050);
    // The tolerance grows with the signal, since MP3 is lossy: for a peak of 16000 it is 16000 /
    // 50 + 2 = 322 around 8000.
    EXPECT_NEAR(b.peak, a.peak / 2, a.peak / 50 + 2);
}

TEST(Mp3Stream, RequestsLargerThanTheOutputBufferAreFilledInPieces) {
    const std::string mp3 = encodedOrFail(mp3FromWav(sineWav(22050, 2, 1000, 16000, 2000)), "lame");
    ASSERT_FALSE(mp3.empty());
    Mp3Stream a(bytesOf(mp3), mp3.size());
    a.setVolume(100);
    a.play();
    Mp3Stream b(bytesOf(mp3), mp3.size());
    b.setVolume(100);
    b.play();
    // 64 KiB at once is almost three output buffers.
    std::vector<int16_t> big = drainMp3(a, 65536);
    std::vector<int16_t> small = drainMp3(b, 4096);
    // The request size may only change how the samples are cut up, so both runs must agree sample
    // for sample.
    EXPECT_EQ(big, small);
    // Two seconds at 22050 Hz are 44100 frames, or 88200 single samples. This also rules out two
    // equal but empty results.
    EXPECT_GT(big.size(), 2u * 44100);
}

TEST(Mp3Stream, NotPlayingGivesMinusOneAndDataThatIsNoMp3EndsAtOnce) {
    const std::string png = pngBytes();
    Mp3Stream s(bytesOf(png), png.size());
    uint8_t buf[4096];
    // Before play() the answer is -1 whatever the data is, which lets a caller tell a stopped
    // stream from a finished one.
    EXPECT_EQ(s.fillMixer(buf, sizeof buf, copyMix), -1);
    s.play();
    EXPECT_EQ(s.fillMixer(buf, sizeof buf, copyMix), 0);
    // Asking again after the end must give 0 again and not start over.
    EXPECT_EQ(s.fillMixer(buf, sizeof buf, copyMix), 0);

    Mp3Stream empty(nullptr, 0);
    empty.play();
    EXPECT_EQ(empty.fillMixer(buf, sizeof buf, copyMix), 0);

    // Noise: whatever looks like a frame header decodes, and then the data ends.
    std::vector<uint8_t> noise(200000);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed seed gives the same noise on every run. The
    // shift takes bits 16 to 23, as the low bits of such a generator repeat quickly.
    for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    Mp3Stream n(noise.data(), noise.size());
    n.play();
    std::vector<int16_t> out = drainMp3(n);
    // The exact amount does not matter, only that decoding ends. A stream that kept giving data
    // until the guard in drainMp3 stopped it would go far beyond these 4,000,000 samples.
    EXPECT_LT(out.size(), 200000u * 20);
}

TEST(Mp3Stream, ATruncatedFileEndsWithWhatItHolds) {
    const std::string mp3 = encodedOrFail(mp3FromWav(sineWav(22050, 2, 1000, 16000, 1000)), "lame");
    ASSERT_FALSE(mp3.empty());
    // The 7 extra bytes make it likely that the cut falls inside a frame and not on its border.
    const std::string cut = mp3.substr(0, mp3.size() / 2 + 7);
    Mp3Stream s(bytesOf(cut), cut.size());
    s.setVolume(100);
    s.play();
    std::vector<int16_t> out = drainMp3(s);
    // Half of one second is about 11025 frames; the limits of 7350 and 14700 leave room for uneven
    // frame sizes and a lost last frame.
    EXPECT_GT(out.size() / 2, 22050u / 3);
    EXPECT_LT(out.size() / 2, 22050u * 2 / 3);
}

TEST(OggMemory, SeekTakesEveryOriginAndRefusesOutsideTheBlock) {
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OggMemorySource src;
    src.data = data;
    src.length = 10;
    ov_callbacks cb = oggMemoryCallbacks();
    struct Case { int64_t offset; int whence; int result; long position; };
    const Case cases[] = {
        {4, SEEK_SET, 0, 4}, {3, SEEK_CUR, 0, 7}, {-2, SEEK_END, 0, 8}, {0, SEEK_END, 0, 10},
        {1, SEEK_END, -1, 10}, {-11, SEEK_CUR, -1, 10}, {-1, SEEK_SET, -1, 10}, {INT64_MAX, SEEK_CUR, -1, 10},
        {0, SEEK_SET, 0, 0},
    };
    // The cases share one source and depend on their order, since each starts where the one before
    // left off: 4, then 4 + 3 = 7, then 10 - 2 = 8. Position 10, just past the last byte, is
    // allowed. A refused seek returns -1 and leaves the position at 10, even for INT64_MAX, where
    // adding it to the position would overflow.
    for (const Case& c : cases) {
        EXPECT_EQ(cb.seek_func(&src, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
        EXPECT_EQ(cb.tell_func(&src), c.position);
    }
    uint8_t out[16];
    EXPECT_EQ(cb.seek_func(&src, 7, SEEK_SET), 0);
    EXPECT_EQ(cb.read_func(out, 1, 16, &src), 3u);  // at most what remains
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(cb.read_func(out, 1, 16, &src), 0u);
    EXPECT_EQ(cb.close_func(&src), 0);
}

TEST(OggStream, DecodedWholeGivesEverySampleOfTheFile) {
    const std::string ogg = encodedOrFail(oggFromWav(sineWav(44100, 2, 1000, 16000, 500)), "oggenc");
    ASSERT_FALSE(ogg.empty());
    OggStream s(bytesOf(ogg), ogg.size());
    ASSERT_TRUE(s.open());
    EXPECT_EQ(s.channels(), 2);
    EXPECT_EQ(s.rate(), 44100);
    // prepare comes after open, because the conversion depends on the channels and rate read from
    // the headers.
    ASSERT_TRUE(s.prepare(AUDIO_S16LSB, 2, 22050));
    EXPECT_TRUE(s.converting());
    // The two factors stand for the rate change: 44100 to 22050 is 10 to 5.
    EXPECT_EQ(s.mult1(), 10);
    EXPECT_EQ(s.mult2(), 5);
    // The length is that of the file's own format, before conversion: half a second at 44100 Hz is
    // 22050 frames of 4 bytes, or 88200 bytes.
    EXPECT_EQ(s.decodedLength(), 22050u * 4);
    // The 100 spare bytes show that decodeRaw stops at the end of the audio and not at the end of
    // the buffer.
    std::vector<uint8_t> pcm(s.decodedLength() + 100);
    EXPECT_EQ(s.decodeRaw(pcm.data(), pcm.size()), s.decodedLength());
}

TEST(OggStream, StreamedIsConvertedToTheDeviceRateAndScaledByTheLevel) {
    const std::string ogg = encodedOrFail(oggFromWav(sineWav(44100, 2, 1000, 16000, 1000)), "oggenc");
    ASSERT_FALSE(ogg.empty());
    OggStream full(bytesOf(ogg), ogg.size());
    ASSERT_TRUE(full.open() && full.prepare(AUDIO_S16LSB, 2, 22050));
    std::vector<int16_t> a = drainOgg(full, 100);
    OggStream half(bytesOf(ogg), ogg.size());
    ASSERT_TRUE(half.open() && half.prepare(AUDIO_S16LSB, 2, 22050));
    std::vector<int16_t> b = drainOgg(half, 50);
    // One second at 22050 Hz, whatever the request sizes were.
    EXPECT_NEAR(static_cast<double>(a.size() / 2), 22050, 64);
    // The level may change only the loudness. Equal sizes also make the two peaks below
    // comparable, as they are measured over the same stretch.
    ASSERT_EQ(a.size(), b.size());
    Level la = measure(a, 2000, 11025, 22050);
    Level lb = measure(b, 2000, 11025, 22050);
    EXPECT_NEAR(la.frequency, 1000, 5);
    EXPECT_NEAR(la.peak, 16000, 1200);
    EXPECT_NEAR(lb.peak, la.peak / 2, 2);

    // Odd request sizes give the same audio: nothing is lost or doubled between requests.
    OggStream odd(bytesOf(ogg), ogg.size());
    ASSERT_TRUE(odd.open() && odd.prepare(AUDIO_S16LSB, 2, 22050));
    // 1004 bytes are 251 stereo frames, an odd count, where the default request holds 4096. The
    // result is compared by length and pitch, not sample by sample as for MP3.
    std::vector<int16_t> c = drainOgg(odd, 100, 1004);
    EXPECT_NEAR(static_cast<double>(c.size()), static_cast<double>(a.size()), 64);
    EXPECT_NEAR(measure(c, 2000, 11025, 22050).frequency, 1000, 5);
}

TEST(OggStream, EightChannelsAreMixedDownAndOneHertzEndsAtOnce) {
    const std::string eight =
        encodedOrFail(oggFromRaw(sineSamples(22050, 8, 500, 8000, 300), 22050, 8), "oggenc");
    ASSERT_FALSE(eight.empty());
    OggStream s8(bytesOf(eight), eight.size());
    ASSERT_TRUE(s8.open());
    EXPECT_EQ(s8.channels(), 8);
    ASSERT_TRUE(s8.prepare(AUDIO_S16LSB, 2, 22050));
    std::vector<int16_t> out = drainOgg(s8, 100);
    // 300 ms at 22050 Hz are 6615 stereo frames; had the eight channels not been reduced to two,
    // the count would be about four times that.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 22050 * 0.3, 64);

    const std::string base = encodedOrFail(oggFromWav(sineWav(22050, 2, 500, 8000, 300)), "oggenc");
    ASSERT_FALSE(base.empty());
    const std::string one_hz = withOggRate(base, 1);
    OggStream s1(bytesOf(one_hz), one_hz.size());
    ASSERT_TRUE(s1.open());
    EXPECT_EQ(s1.rate(), 1);
    ASSERT_TRUE(s1.prepare(AUDIO_S16LSB, 2, 22050));
    uint8_t buf[16384];
    // The rate of 1 Hz is accepted by open and prepare, and only decoding shows the effect: it
    // returns 0, the normal end, instead of failing or looping.
    EXPECT_EQ(s1.decodeForMixer(buf, sizeof buf, 100), 0);
}

TEST(OggStream, BrokenDataIsRefusedOrEndsEarly) {
    // A sine with noise, so the audio takes many pages after the headers.
    std::vector<int16_t> samples = sineSamples(22050, 2, 500, 8000, 3000);
    uint32_t x = 99;
    // The shift leaves 12 bits, 0 to 4095, and the remainder brings that to 0 to 1999. Added to a
    // sine of amplitude 8000 it stays below 10000, well inside int16_t.
    for (int16_t& v : samples) v = static_cast<int16_t>(v + static_cast<int>((x = x * 1103515245 + 12345) >> 20) % 2000);
    const std::string ogg = encodedOrFail(oggFromWav(wavFile(samples, 22050, 2)), "oggenc");
    ASSERT_FALSE(ogg.empty());
    const std::string png = pngBytes();
    // Nothing at all, another file type, and data that stops before the headers are complete must
    // all be refused by open, before prepare is reached.
    for (const std::string& bad : {std::string(), png, ogg.substr(0, 30), ogg.substr(0, 200), std::string("OggS")}) {
        OggStream s(bytesOf(bad), bad.size());
        EXPECT_FALSE(s.open()) << bad.size();
    }
    // Cut in the middle of the audio: opens, decodes the first part, then ends.
    const std::string half = ogg.substr(0, ogg.size() / 2);
    OggStream cut(bytesOf(half), half.size());
    ASSERT_TRUE(cut.open());
    ASSERT_TRUE(cut.prepare(AUDIO_S16LSB, 2, 22050));
    std::vector<int16_t> out = drainOgg(cut, 100);
    // Half of three seconds is about 33075 frames. The limits are 16537 and 49612, as half the
    // bytes need not hold exactly half the audio.
    EXPECT_GT(out.size() / 2, 3 * 22050u / 4);
    EXPECT_LT(out.size() / 2, 3 * 22050u * 3 / 4);
    // Audio pages with flipped bytes: whatever decodes, then the end.
    std::string corrupt = ogg;
    // Starting a third of the way in keeps the headers whole. XOR with a nonzero value changes
    // every byte it touches.
    for (size_t i = corrupt.size() / 3; i < corrupt.size(); i += 97) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    OggStream c(bytesOf(corrupt), corrupt.size());
    // Either outcome of open and prepare is accepted here. If they succeed, the output may not
    // exceed the original 66150 frames by more than 4096, the size of one request.
    if (c.open() && c.prepare(AUDIO_S16LSB, 2, 22050)) {
        EXPECT_LE(drainOgg(c, 100).size() / 2, 3 * 22050u + 4096);
    }
}
