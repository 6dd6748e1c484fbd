// What actually reaches the audio device: SDL's disk driver writes the mixed
// output to a file, which is read back and measured (level, pitch, start,
// stop). The driver runs faster than real time (SDL_DISKAUDIODELAY).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/sound/audio_fixtures.h"
#include "tests/sound/sound_session.h"

using namespace audio_fixtures;
using sound_test::SoundSession;

namespace {

// What the mixer may have mixed and the driver not yet written when a change
// is made, in output frames: a few device buffers.
constexpr size_t SLACK_FRAMES = 4 * 8192;

class DeviceOutput : public ::testing::Test {
protected:
    void SetUp() override { output_path = output_dir.file("device.raw"); }

    // The device may run at another rate than the mixer (the layer below
    // converts): a 1000 Hz sine at 22050 Hz is measured once to learn it.
    bool start(const std::string& labels) {
        s.game().writeFile("reference.wav", sineWav(22050, 2, 1000, 10000, 200));
        bool ok = s.start(labels, [this] {
            setenv("SDL_DISKAUDIOFILE", output_path.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "15", 1);
        });
        if (!ok) return false;
        const size_t from = writtenFrames();
        s.engine().playSoundResource("reference.wav", PLAY_AS_WAVE, false, 1);
        EXPECT_TRUE(s.pumpUntil([this] { return s.sound().channel_sounds[1] == nullptr; }));
        settle();
        std::vector<int16_t> out = output();
        Level reference = measure(out, firstLoudFrame(out, from, 200) + 400, 2000, 1000);
        if (reference.frequency <= 0) return false;
        device_rate = static_cast<int>(std::lround(1000 / reference.frequency * 1000));
        return device_rate > 0;
    }

    // Waits until the driver has written a few buffers more: silence after
    // whatever played last.
    void settle() {
        const size_t now = writtenFrames();
        EXPECT_TRUE(s.pumpUntil([&] { return writtenFrames() > now + SLACK_FRAMES; }));
    }

    // Frames written so far.
    size_t writtenFrames() {
        struct stat st;
        return stat(output_path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) / 4 : 0;
    }

    std::vector<int16_t> output() {
        const std::string bytes = readFile(output_path);
        std::vector<int16_t> samples(bytes.size() / 2);
        memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // Runs a label, waits until channel is free again, and measures the
    // sound that started after the label ran: from 20 ms into it, for ms.
    Level playAndMeasure(const char* label, const std::function<bool()>& finished, int ms = 150) {
        const size_t from = writtenFrames();
        s.run(label);
        EXPECT_TRUE(s.pumpUntil(finished)) << label;
        settle();
        std::vector<int16_t> out = output();
        const size_t start = firstLoudFrame(out, from, 200);
        EXPECT_LT(start, out.size() / 2) << label << ": nothing reached the device";
        return measure(out, start + static_cast<size_t>(device_rate / 50), static_cast<size_t>(device_rate) * ms / 1000,
                       device_rate);
    }

    korvane_test::TempDir output_dir;
    std::string output_path;
    int device_rate = 0;
    SoundSession s{"disk"};
};

std::string encoded(const std::string& bytes, const char* tool) {
    if (bytes.empty()) ADD_FAILURE() << tool << " did not run: scripts/setup.sh installs it";
    return bytes;
}

}  // namespace

TEST_F(DeviceOutput, EffectAndVoiceLevelsScaleWhatIsHeard) {
    s.game().writeFile("sine.wav", sineWav(22050, 2, 1000, 16000, 300));
    ASSERT_TRUE(start("*full\ndwave 1,\"sine.wav\"\nend\n"
                      "*half\nsevol 50\ndwave 1,\"sine.wav\"\nend\n"
                      "*voice\nvoicevol 25\ndwave 0,\"sine.wav\"\nend\n"
                      "*wave\nwave \"sine.wav\"\nend\n"));
    auto freed = [this](int c) { return [this, c] { return s.sound().channel_sounds[c] == nullptr; }; };
    Level full = playAndMeasure("full", freed(1));
    EXPECT_NEAR(full.peak, 16000, 200);
    EXPECT_NEAR(full.frequency, 1000, 5);
    Level half = playAndMeasure("half", freed(1));
    EXPECT_NEAR(half.peak, 8000, 150);
    Level voice = playAndMeasure("voice", freed(0));
    EXPECT_NEAR(voice.peak, 4000, 100);
    Level wave = playAndMeasure("wave", freed(50));  // channel 50 at the effect level
    EXPECT_NEAR(wave.peak, 8000, 150);
}

TEST_F(DeviceOutput, StreamedOggAndMp3AreConvertedToTheDeviceAndFollowTheMusicLevel) {
    s.game().writeFile("m.ogg", encoded(oggFromWav(sineWav(44100, 2, 1000, 16000, 600)), "oggenc"));
    s.game().writeFile("m.mp3", encoded(mp3FromWav(sineWav(44100, 2, 1000, 16000, 600)), "lame"));
    ASSERT_TRUE(start("*ogg\nbgmonce \"m.ogg\"\nend\n*ogg_half\nbgmvol 50\nbgmonce \"m.ogg\"\nend\n"
                      "*mp3\nbgmvol 100\nmp3 \"m.mp3\"\nend\n*mp3_half\nmp3vol 50\nmp3 \"m.mp3\"\nend\n"));
    auto ogg_over = [this] { return !s.sound().ogg_music; };
    auto mp3_over = [this] { return !s.sound().mp3_music; };
    Level ogg = playAndMeasure("ogg", ogg_over, 300);
    EXPECT_NEAR(ogg.frequency, 1000, 5);  // 44100 Hz converted to 22050: the same pitch
    EXPECT_NEAR(ogg.peak, 16000, 1200);
    Level ogg_half = playAndMeasure("ogg_half", ogg_over, 300);
    EXPECT_NEAR(ogg_half.peak, ogg.peak / 2.0, ogg.peak * 0.04);
    Level mp3 = playAndMeasure("mp3", mp3_over, 300);
    EXPECT_NEAR(mp3.frequency, 1000, 5);  // synthesised at half rate
    EXPECT_NEAR(mp3.peak, 16000, 1600);
    Level mp3_half = playAndMeasure("mp3_half", mp3_over, 300);
    EXPECT_NEAR(mp3_half.peak, mp3.peak / 2.0, mp3.peak * 0.04);
}

TEST_F(DeviceOutput, ALoopedSoundRepeatsUntilStopAndThenIsSilent) {
    s.game().writeFile("sine.wav", sineWav(22050, 2, 1000, 12000, 100));
    s.game().writeFile("quiet.wav", wavFile(std::vector<int16_t>(22050 * 2 * 8 / 10, 0), 22050, 2));
    ASSERT_TRUE(start("*loop\nwaveloop \"sine.wav\"\ndwave 2,\"quiet.wav\"\nend\n"
                      "*stop\nstop\ndwave 3,\"quiet.wav\"\nend\n"));
    const size_t before = writtenFrames();
    s.run("loop");
    ASSERT_TRUE(s.pumpUntil([this] { return s.sound().channel_sounds[2] == nullptr; }));
    const size_t stopped_at = writtenFrames();
    s.run("stop");
    ASSERT_TRUE(s.pumpUntil([this] { return s.sound().channel_sounds[3] == nullptr; }));
    std::vector<int16_t> out = output();
    const size_t start = firstLoudFrame(out, before, 200);
    ASSERT_LT(start, stopped_at);
    // Four times the sound's length, without a gap.
    Level looping = measure(out, start + 100, static_cast<size_t>(device_rate) * 4 / 10 - 200, device_rate);
    EXPECT_NEAR(looping.frequency, 1000, 5);
    EXPECT_GT(looping.rms, 12000 * 0.6);
    // After the stop (and the buffers the mixer may have had in hand), silence.
    const size_t quiet_from = stopped_at + SLACK_FRAMES;
    ASSERT_GT(out.size() / 2, quiet_from + static_cast<size_t>(device_rate) / 10);
    EXPECT_EQ(firstLoudFrame(out, quiet_from, 0), out.size() / 2);
}

TEST_F(DeviceOutput, TheLoopPartOfLoopBgmFollowsTheIntro) {
    s.game().writeFile("intro.wav", sineWav(22050, 2, 500, 10000, 200));
    s.game().writeFile("loop.wav", sineWav(22050, 2, 2000, 10000, 100));
    ASSERT_TRUE(start("*t\nloopbgm \"intro.wav\",\"loop.wav\"\nend\n"));
    const size_t before = writtenFrames();
    s.run("t");
    ASSERT_TRUE(s.pumpUntil([this] { return s.sound().channel_sounds[52] == nullptr; }));
    // Let the loop part go round a few times.
    const size_t intro_end = writtenFrames();
    ASSERT_TRUE(s.pumpUntil([&] { return writtenFrames() > intro_end + SLACK_FRAMES + static_cast<size_t>(device_rate); }));
    std::vector<int16_t> out = output();
    const size_t start = firstLoudFrame(out, before, 200);
    const size_t rate = static_cast<size_t>(device_rate);
    EXPECT_NEAR(measure(out, start + 200, rate / 10, device_rate).frequency, 500, 5);
    // The loop part follows within a device buffer and goes on.
    Level loop = measure(out, start + rate * 2 / 10 + SLACK_FRAMES / 2, rate / 2, device_rate);
    EXPECT_NEAR(loop.frequency, 2000, 10);
    EXPECT_GT(loop.rms, 10000 * 0.6);
}
