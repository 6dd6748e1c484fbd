// Level and sample arithmetic, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/pcm_math.h"
#include "sound/wav_format.h"

TEST(SoundLevels, MixerVolumeIsLevelTimes128Over100Truncated) {
    struct Case { int level, volume; };
    const Case cases[] = {{0, 0}, {1, 1}, {50, 64}, {79, 101}, {99, 126}, {100, 128}, {150, 192}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(mixerVolume(c.level), c.volume) << c.level;
}

TEST(SoundLevels, ScalingMultipliesByLevelOver100AndHoldsTheRange) {
    std::vector<int16_t> s = {1000, -1000, 32767, -32768, 3, -3};
    std::vector<int16_t> half = s;
    scaleSamples(half.data(), half.size(), 50);
    EXPECT_EQ(half, (std::vector<int16_t>{500, -500, 16383, -16384, 1, -1}));

    std::vector<int16_t> loud = s;
    scaleSamples(loud.data(), loud.size(), 200);
    EXPECT_EQ(loud, (std::vector<int16_t>{2000, -2000, 32767, -32768, 6, -6}));

    std::vector<int16_t> same = s;
    scaleSamples(same.data(), same.size(), 100);
    EXPECT_EQ(same, s);

    std::vector<int16_t> negative = s;
    scaleSamples(negative.data(), negative.size(), -40);
    EXPECT_EQ(negative, std::vector<int16_t>(s.size(), 0));
}

TEST(SoundLevels, Mp3VolumeIgnoresPercentagesOutside0To100) {
    EXPECT_EQ(mp3VolumeFor(50, 64), 64);
    EXPECT_EQ(mp3VolumeFor(100, 64), 128);
    EXPECT_EQ(mp3VolumeFor(0, 64), 0);
    EXPECT_EQ(mp3VolumeFor(101, 77), 77);
    EXPECT_EQ(mp3VolumeFor(-1, 77), 77);
}

TEST(OggRequestSize, SourceBytesFollowMult1OverMult2InWholeFrames) {
    struct Case { double ratio; int mult2; size_t out; int frame; size_t source; };
    const Case cases[] = {
        {0.5, 5, 16384, 4, 32768},        // 44100 stereo to 22050 stereo
        {1.0, 10, 16384, 4, 16384},
        {4.0, 40, 16384, 2, 4096},        // 11025 mono
        {0.114844, 1, 1000, 16, 10000},   // 48000, 8 channels: ratio below 0.1 still asks
        {22050.0, 220500, 16384, 4, 0},   // 1 Hz: nothing to decode
        {0.689, 6, 16384, 4, 27304},      // 32000: 27306 rounded down to whole frames
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oggMult2(c.ratio), c.mult2) << c.ratio;
        EXPECT_EQ(oggSourceBytes(c.out, OGG_MULT1, c.mult2, c.frame), c.source) << c.ratio;
    }
    EXPECT_EQ(oggMult2(0.0), 1);
}

TEST(OggRequestSize, APieceIsNeverTooShortToGiveADeviceFrame) {
    struct Case { size_t out; int mult2, frame, rate; size_t piece; };
    const Case cases[] = {
        {16384, 5, 4, 44100, 32768},  // as oggSourceBytes
        {2, 5, 4, 44100, 8},          // half a device frame left: two source frames, not one (which gives none)
        {4, 4, 4, 48000, 12},         // 8 bytes would be two frames of 48000 Hz: under one of 22050
        {4, 20, 4, 11025, 4},         // 2 bytes asked of a lower rate: one whole frame
        {16384, 220500, 4, 1, 0},     // 1 Hz: not a byte asked, nothing decoded
        {0, 5, 4, 44100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oggPieceBytes(c.out, OGG_MULT1, c.mult2, c.frame, c.rate, 22050), c.piece) << c.out << " " << c.rate;
}

namespace {

HalfRateFilter filterOf(std::vector<std::pair<int, float>> taps, int channels, bool mono_to_stereo = false) {
    HalfRateFilter f;
    for (auto& t : taps) {
        f.offset[f.taps] = t.first;
        f.coefficient[f.taps] = t.second;
        ++f.taps;
    }
    f.channels = channels;
    f.mono_to_stereo = mono_to_stereo;
    return f;
}

std::vector<int16_t> halved(const HalfRateFilter& f, const std::vector<int16_t>& in, int level = 100) {
    const size_t frames = in.size() / static_cast<size_t>(f.channels);
    std::vector<int16_t> out(frames / 2 * static_cast<size_t>(f.deviceChannels()), 12345);
    std::vector<float> scratch;
    EXPECT_EQ(halveRate(f, in.data(), frames, out.data(), level, scratch), frames / 2);
    return out;
}

}  // namespace

TEST(HalfRate, SamplesBeforeTheLastOddGroupAreRoundedAndHeldAtMinus32767) {
    // One tap: output frame i is source frame 2i. 16384 is 0.5, x 32767 a tie
    // (rounded to even 16384, truncated 16383); -32768 is -1 (-32767 in groups
    // of eight, -32768 one by one).
    const HalfRateFilter f = filterOf({{0, 1.0f}}, 1);
    std::vector<int16_t> in;
    for (int i = 0; i < 10; ++i) {
        in.push_back(i % 2 ? int16_t(-32768) : int16_t(16384));
        in.push_back(7);  // odd frames are not taken by this tap
    }
    // 10 output samples: the first 8 in a group, the last 2 one by one.
    EXPECT_EQ(halved(f, in), (std::vector<int16_t>{16384, -32767, 16384, -32767, 16384, -32767, 16384, -32767, 16383, -32768}));
}

TEST(HalfRate, TapsReachIntoSilenceAtBothEndsAndAddInOrder) {
    // out[i] = x[2i] - x[2i - 1] / 2 + x[2i + 1] / 4 (of 1.0 = 32768).
    const HalfRateFilter f = filterOf({{0, 1.0f}, {-1, -0.5f}, {1, 0.25f}}, 2);
    // Stereo, 5 frames (the last frame is dropped: 2 output frames). The right
    // channel is the left one negated.
    std::vector<int16_t> in;
    for (int16_t v : {8192, 4096, 16384, 2048, 1024}) {
        in.push_back(v);
        in.push_back(static_cast<int16_t>(-v));
    }
    // Frame 0: 8192 - 0 (silence before) + 4096 / 4 = 9216 -> 0.28125 x 32767 = 9215.72 (one by one: 9215).
    // Frame 1: 16384 - 2048 + 512 = 14848 -> 14847.55 -> 14847. 4 samples: all one by one.
    EXPECT_EQ(halved(f, in), (std::vector<int16_t>{9215, -9215, 14847, -14847}));
    // At level 50 each result is halved as the level scaling does.
    EXPECT_EQ(halved(f, in, 50), (std::vector<int16_t>{4607, -4607, 7423, -7423}));
    // Past the end there is silence: a single output frame sees nothing of frame 2.
    EXPECT_EQ(halved(f, {8192, -8192, 4096, -4096, 30000, 30000}), (std::vector<int16_t>{9215, -9215}));
}

TEST(HalfRate, ASingleChannelGoesToBothDeviceChannelsAndShortPiecesGiveNothing) {
    const HalfRateFilter f = filterOf({{0, 1.0f}}, 1, true);
    std::vector<int16_t> in(16);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 1000);
    // 8 frames out, 16 samples: every sample in a group of eight (rounded).
    std::vector<int16_t> out = halved(f, in);
    ASSERT_EQ(out.size(), 16u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
        EXPECT_EQ(out[2 * i], static_cast<int16_t>(std::lround(2000.0 * i * 32767 / 32768)));
    }
    std::vector<int16_t> one = {5};
    std::vector<float> scratch;
    int16_t untouched = 99;
    EXPECT_EQ(halveRate(f, one.data(), 1, &untouched, 100, scratch), 0u);
    EXPECT_EQ(untouched, 99);
}

TEST(MadSamples, ClippedTo28FractionBitsAndTakenFromBits28To13) {
    struct Case { int32_t fixed; int16_t pcm; };
    const Case cases[] = {
        {0, 0},
        {1 << 13, 1},
        {(1 << 28) - 1, 32767},
        {1 << 28, 32767},        // +1.0 is clipped just below
        {0x7FFFFFFF, 32767},
        {-(1 << 28), -32768},
        {INT32_MIN, -32768},
        {-(1 << 13), -1},
        {(1 << 27), 16384},      // 0.5
    };
    for (const Case& c : cases) EXPECT_EQ(madSampleToPcm16(c.fixed), c.pcm) << c.fixed;
}

TEST(WavHeader, TheFortyFourBytesInFrontOfADecodedSound) {
    uint8_t h[WAV_HEADER_SIZE];
    buildWavHeader(h, 2, 44100, 1000);
    const uint8_t expected[WAV_HEADER_SIZE] = {
        'R', 'I', 'F', 'F', 0x0C, 0x04, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
        4, 0, 16, 0, 'd', 'a', 't', 'a', 0xE8, 0x03, 0, 0};
    EXPECT_EQ(0, memcmp(h, expected, WAV_HEADER_SIZE));

    WavInfo info;
    std::vector<uint8_t> file(h, h + WAV_HEADER_SIZE);
    file.resize(WAV_HEADER_SIZE + 1000);
    ASSERT_TRUE(parseWavHeader(file.data(), file.size(), &info));
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.bits_per_sample, 16);
    EXPECT_EQ(info.data_offset, 44u);
    EXPECT_EQ(info.data_length, 1000u);
}

TEST(WavHeader, ReadingPassesOtherChunksAndRefusesBrokenOnes) {
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string fmt = "fmt ";
    le32(fmt, 16);
    fmt += std::string("\x01\x00\x01\x00\x22\x56\x00\x00\x44\xAC\x00\x00\x02\x00\x10\x00", 16);
    auto file = [&](const std::string& middle, uint32_t data_length, size_t data_present) {
        std::string s = "RIFF";
        le32(s, 0);
        s += "WAVE" + middle + "data";
        le32(s, data_length);
        s += std::string(data_present, '\x7f');
        return s;
    };
    auto parse = [](const std::string& s, WavInfo* info) {
        return parseWavHeader(reinterpret_cast<const uint8_t*>(s.data()), s.size(), info);
    };
    WavInfo info;
    // An odd-sized LIST chunk (padded) before fmt's neighbour.
    std::string list = "LIST";
    le32(list, 3);
    list += std::string("abc\0", 4);
    ASSERT_TRUE(parse(file(fmt + list, 10, 10), &info));
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sample_rate, 22050);
    EXPECT_EQ(info.data_length, 10u);
    // A data chunk that claims more than is there is cut to what is there.
    ASSERT_TRUE(parse(file(fmt, 1000000, 6), &info));
    EXPECT_EQ(info.data_length, 6u);
    // No fmt before data, a chunk running past the end, not RIFF at all.
    EXPECT_FALSE(parse(file("", 4, 4), &info));
    std::string runaway = "JUNK";
    le32(runaway, 0xFFFFFF00u);
    EXPECT_FALSE(parse(file(runaway, 4, 4), &info));
    EXPECT_FALSE(parse(std::string("RIFX\0\0\0\0WAVE", 12), &info));
    EXPECT_FALSE(parse(std::string("RIFF"), &info));
}
