// Play requests, channels, levels, looped and streamed music, and the sound
// events, on the real mixer (dummy audio driver: it runs, nothing is heard).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/sound/audio_fixtures.h"
#include "tests/sound/sound_session.h"

using namespace audio_fixtures;
using sound_test::SoundSession;

namespace {

// At 60 ms the sound can reach its end while a test pumps events; the 5000 ms of longWav keep a
// channel busy while a test checks it.
std::string shortWav(int ms = 60) { return sineWav(22050, 2, 1000, 8000, ms); }
std::string longWav() { return sineWav(22050, 2, 1000, 8000, 5000); }

// An encoder that gave nothing is reported here by a non-fatal failure, because a fatal ASSERT
// cannot be used in a function that returns a value. The empty bytes still go back, so the test
// runs on and later checks may fail as well; the first message names the cause.
std::string encoded(const std::string& bytes, const char* tool) {
    if (bytes.empty()) ADD_FAILURE() << tool << " did not run: scripts/setup.sh installs it";
    return bytes;
}
std::string shortOgg(int ms = 150, int rate = 44100) { return encoded(oggFromWav(sineWav(rate, 2, 1000, 8000, ms)), "oggenc"); }
std::string shortMp3(int ms = 150) { return encoded(mp3FromWav(sineWav(22050, 2, 1000, 8000, ms)), "lame"); }

// Holding a sound is not the same as playing it: a preloaded sound is held while Mix_Playing gives
// 0. Tests that care about the difference check both.
bool holds(SoundSession& s, int channel) { return s.sound().channel_sounds[channel] != nullptr; }

}  // namespace

// Two kinds of failure are told apart: 0 when there are no bytes to play (an absent or empty
// file), PLAY_NOT_PLAYED when there are bytes but none of the requested formats took them.
TEST(SoundPlay, EachFormatGivesItsResultCode) {
    SoundSession s;
    const std::string ogg = shortOgg();
    std::vector<int16_t> eight_channels = sineSamples(22050, 8, 500, 8000, 200);
    // formats is a mask, so one request may allow several formats. The channel matters to the
    // check for WAVE and OGG alone; the other cases pass 0.
    struct Case { const char* file; std::string bytes; int formats; int channel; int expected; };
    // Each WAVE or OGG case has a channel of its own, so a sound left by an earlier case cannot
    // pass for its result. cut.wav ends at byte 30, inside the 44-byte header. asf.mid holds the
    // same kind of WAV bytes that m.mid plays, refused once four other bytes stand in front.
    // onehz.wav has 400000 bytes of samples at 1 Hz, which at 22050 Hz would grow to 8.82 billion.
    const Case cases[] = {
        {"a.wav", shortWav(), PLAY_AS_WAVE, 1, PLAY_AS_WAVE},
        {"a.ogg", ogg, PLAY_AS_OGG, 2, PLAY_AS_OGG},
        {"b.ogg", ogg, PLAY_AS_OGG_STREAM, 0, PLAY_AS_OGG_STREAM},
        {"a.mp3", shortMp3(), PLAY_AS_MP3, 0, PLAY_AS_MP3},
        {"m.mid", shortWav(), PLAY_AS_MIDI, 0, PLAY_AS_MIDI},  // the music player takes WAV too
        {"png.mp3", pngBytes(), PLAY_AS_MP3, 0, PLAY_AS_MP3},   // MP3 takes any data
        {"png.wav", pngBytes(), PLAY_AS_WAVE | PLAY_AS_OGG, 3, PLAY_NOT_PLAYED},
        {"cut.ogg", ogg.substr(0, 40), PLAY_AS_WAVE | PLAY_AS_OGG, 4, PLAY_NOT_PLAYED},
        {"cut.wav", shortWav().substr(0, 30), PLAY_AS_WAVE, 5, PLAY_NOT_PLAYED},
        {"asf.mid", std::string("\x30\x26\xB2\x75", 4) + shortWav(), PLAY_AS_MIDI, 0, PLAY_NOT_PLAYED},
        {"empty.wav", std::string(), PLAY_AS_WAVE | PLAY_AS_OGG, 6, 0},
        {"eight.ogg", encoded(oggFromRaw(eight_channels, 22050, 8), "oggenc"), PLAY_AS_OGG, 7, PLAY_AS_OGG},
        {"onehz.ogg", withOggRate(ogg, 1), PLAY_AS_OGG, 8, PLAY_NOT_PLAYED},
        {"onehz.wav", wavFile(std::vector<int16_t>(200000, 100), 1, 2), PLAY_AS_WAVE, 9, PLAY_NOT_PLAYED},
    };
    for (const Case& c : cases) s.game().writeFile(c.file, c.bytes);
    ASSERT_TRUE(s.start(""));
    for (const Case& c : cases) {
        EXPECT_EQ(s.engine().playSoundResource(c.file, c.formats, false, c.channel), c.expected) << c.file;
        // Streamed Ogg, MP3 and MIDI requests play as music and not on the numbered channel, so
        // there is nothing to check there for them.
        if (c.formats & (PLAY_AS_WAVE | PLAY_AS_OGG)) {
            // Both failure codes must leave the channel empty, hence the two comparisons.
            EXPECT_EQ(holds(s, c.channel), c.expected != 0 && c.expected != PLAY_NOT_PLAYED) << c.file;
        }
        // Music started by this case must not still be playing when the next one makes its
        // request.
        s.engine().stopMusic(false);
    }
    EXPECT_EQ(s.engine().playSoundResource("missing.wav", PLAY_AS_WAVE, false, 10), 0);
    EXPECT_FALSE(holds(s, 10));
}

TEST(SoundPlay, WithoutAnAudioDeviceEveryRequestGivesZeroAndNothingChanges) {
    // SDL has no driver of this name, so the audio device cannot open; the engine itself must
    // still start and run scripts.
    SoundSession s("nosuchdriver");
    s.game().writeFile("a.wav", shortWav());
    s.game().writeFile("a.ogg", shortOgg());
    s.game().writeFile("a.mp3", shortMp3());
    ASSERT_TRUE(s.start("*t\ndwave 1,\"a.wav\"\nbgm \"a.ogg\"\nloopbgm \"a.wav\",\"a.wav\"\nplay \"a.wav\"\nend\n"));
    EXPECT_FALSE(s.engine().media().audio_ready);
    for (int formats : {PLAY_AS_WAVE, PLAY_AS_OGG, PLAY_AS_OGG_STREAM, PLAY_AS_MP3, PLAY_AS_MIDI})
        EXPECT_EQ(s.engine().playSoundResource("a.ogg", formats, true, 1), 0);
    s.run("t");
    for (int c = 0; c < SOUND_CHANNELS; ++c) EXPECT_FALSE(holds(s, c)) << c;
    EXPECT_FALSE(s.sound().ogg_music || s.sound().mp3_music || s.sound().mixer_music);
    EXPECT_TRUE(s.sound().music_buffer.empty());
    // tmp.mus is what a mixer music request writes before playing; the PLAY_AS_MIDI request above
    // must give up before that step.
    EXPECT_FALSE(s.game().exists("tmp.mus"));
}

TEST(SoundChannels, ChannelArgumentsAreHeldWithin0To49AtTheirLevels) {
    SoundSession s;
    s.game().writeFile("s.wav", longWav());
    // 60 is held to 49 and -1 to 0. The wave command has channel 50 to itself, just above the
    // range a script can name. The levels are set first, so each sound takes its volume as it
    // starts.
    ASSERT_TRUE(s.start("*t\nvoicevol 25\nsevol 75\ndwave 60,\"s.wav\"\ndwave -1,\"s.wav\"\nwave \"s.wav\"\nend\n"));
    s.run("t");
    EXPECT_TRUE(holds(s, 49));
    EXPECT_TRUE(holds(s, 0));
    EXPECT_TRUE(holds(s, 50));
    // A volume of -1 asks SDL_mixer for the current value and changes nothing.
    EXPECT_EQ(Mix_Volume(49, -1), 96);  // 75 x 128 / 100
    EXPECT_EQ(Mix_Volume(0, -1), 32);   // channel 0 is the voice
    EXPECT_EQ(Mix_Volume(50, -1), 96);
    EXPECT_EQ(s.sound().wave_name, "s.wav");
}

TEST(SoundChannels, LevelsAreRememberedAppliedToWhatHoldsASoundAndReadBack) {
    SoundSession s;
    s.game().writeFile("s.wav", longWav());
    // The sections run one after another in the same session, so each starts from the levels and
    // sounds the one before left. After load, channels 0, 3, 50, 52 and 53 hold sounds: voice,
    // effect, wave, loop intro and loop part.
    ASSERT_TRUE(s.start(
        "*load\ndwave 0,\"s.wav\"\ndwave 3,\"s.wav\"\nwave \"s.wav\"\nloopbgm \"s.wav\",\"s.wav\"\nend\n"
        "*levels\nsevol 50\nvoicevol 20\nbgmvol 30\ngetsevol %1\ngetvoicevol %2\ngetbgmvol %3\ngetmp3vol %4\nend\n"
        "*odd\nmp3vol 130\nsevol -5\nvoicevol 250\ngetmp3vol %5\ngetsevol %6\ngetvoicevol %7\nend\n"
        "*chvol\nchvol 3,10\nchvol 7,10\nchvol 99,40\nend\n"));
    s.run("load");
    s.run("levels");
    ScriptSource& vars = s.engine().scriptSource();
    EXPECT_EQ(vars.variableAt(1).number, 50);
    EXPECT_EQ(vars.variableAt(2).number, 20);
    EXPECT_EQ(vars.variableAt(3).number, 30);
    // bgmvol set this: the two commands and their getters share one music level.
    EXPECT_EQ(vars.variableAt(4).number, 30);
    EXPECT_EQ(Mix_Volume(3, -1), 64);
    // The loopbgm pair follows the effect level: 50 x 128 / 100 is 64, where the music level of 30
    // would give 38.
    EXPECT_EQ(Mix_Volume(52, -1), 64);
    EXPECT_EQ(Mix_Volume(53, -1), 64);
    EXPECT_EQ(Mix_Volume(50, -1), 128);  // the wave sound keeps its volume until its next sound
    // 20 x 128 / 100 is 25.6, truncated.
    EXPECT_EQ(Mix_Volume(0, -1), 25);
    EXPECT_EQ(s.engine().environmentData().effect_level, 50);

    // Levels are not limited: the mixer limits them; a negative one is silence.
    s.run("odd");
    EXPECT_EQ(vars.variableAt(5).number, 130);
    EXPECT_EQ(vars.variableAt(6).number, -5);
    EXPECT_EQ(vars.variableAt(7).number, 250);
    // The level must be turned into 0 before it reaches Mix_Volume, which takes a negative volume
    // as a question and would leave the old 64 in place.
    EXPECT_EQ(Mix_Volume(3, -1), 0);
    // 250 x 128 / 100 is 320, which SDL_mixer cuts to its maximum of 128.
    EXPECT_EQ(Mix_Volume(0, -1), 128);

    // chvol sets a held channel's volume only; the level itself is not kept.
    s.run("chvol");
    // 10 x 128 / 100 is 12.8, truncated.
    EXPECT_EQ(Mix_Volume(3, -1), 12);
    EXPECT_FALSE(holds(s, 7));
    EXPECT_EQ(s.engine().environmentData().effect_level, -5);
}

// Replacing a sound halts the old one, and the news of that end is handled only after the new one
// has taken the channel. Freeing by channel number alone would then take the new sound away.
TEST(SoundChannels, AnEndOfASoundSinceReplacedDoesNotFreeItsSuccessor) {
    SoundSession s;
    s.game().writeFile("a.wav", longWav());
    s.game().writeFile("b.wav", longWav());
    ASSERT_TRUE(s.start("*t\ndwave 1,\"a.wav\"\ndwave 1,\"b.wav\"\ndwaveload 2,\"a.wav\"\ndwaveload 2,\"b.wav\"\nend\n"));
    s.run("t");
    s.pumpQueued();  // the halts of a.wav told their channels' ends
    EXPECT_TRUE(holds(s, 1));
    EXPECT_EQ(Mix_Playing(1), 1);
    EXPECT_TRUE(holds(s, 2));
    // The preloaded successor is silent, so a channel that is not playing is no proof that its
    // sound has finished; b.wav must stay held here.
    EXPECT_EQ(Mix_Playing(2), 0);
}

TEST(SoundChannels, APreloadedSoundPlaysOnceAndIsGoneWhenItFinished) {
    SoundSession s;
    s.game().writeFile("s.wav", shortWav());
    ASSERT_TRUE(s.start("*load\ndwaveload 2,\"s.wav\"\nend\n*play\ndwaveplay 2\nend\n"));
    s.run("load");
    EXPECT_TRUE(holds(s, 2));
    EXPECT_EQ(Mix_Playing(2), 0);
    s.run("play");
    EXPECT_EQ(Mix_Playing(2), 1);
    // The sound is freed when its end event is handled, not at the moment it falls silent, so the
    // test has to pump.
    ASSERT_TRUE(s.pumpUntil([&] { return !holds(s, 2); }));
    // With the channel empty, a second dwaveplay finds nothing to start.
    s.run("play");
    EXPECT_EQ(Mix_Playing(2), 0);
}

TEST(SoundChannels, StopCommandsHaltTheirChannels) {
    SoundSession s;
    s.game().writeFile("s.wav", longWav());
    ASSERT_TRUE(s.start("*load\ndwaveloop 4,\"s.wav\"\nwaveloop \"s.wav\"\nend\n"
                        "*stop\ndwavestop 4\nwavestop\nend\n"
                        "*stop2\nstop\nend\n"));
    s.run("load");
    EXPECT_EQ(Mix_Playing(4), 1);
    EXPECT_TRUE(s.sound().wave_loop);
    s.run("stop");
    EXPECT_FALSE(holds(s, 4));
    EXPECT_FALSE(holds(s, 50));
    EXPECT_EQ(Mix_Playing(4), 0);
    EXPECT_EQ(s.sound().wave_name, "");
    s.run("load");
    s.run("stop2");
    EXPECT_FALSE(holds(s, 50));
    EXPECT_TRUE(holds(s, 4));  // stop leaves the effect channels alone
}

TEST(SoundChannels, VoiceShortFormsPlayTheirFiles) {
    SoundSession s;
    s.game().writeFile("wav/12.wav", longWav());
    s.game().writeFile("voice/3.wav", longWav());
    // v12 reads wav/12.wav and plays on the wave channel 50; dv3 reads voice/3.wav and plays on
    // channel 0, the voice.
    ASSERT_TRUE(s.start("*t\nv12\ndv3\nend\n"));
    s.run("t");
    EXPECT_TRUE(holds(s, 50));
    EXPECT_TRUE(holds(s, 0));
    EXPECT_EQ(Mix_Playing(50), 1);
    EXPECT_EQ(Mix_Playing(0), 1);
}

TEST(SoundChannels, ResetFreesEveryEffectChannelAndStopsTheMusic) {
    SoundSession s;
    s.game().writeFile("s.wav", longWav());
    s.game().writeFile("m.ogg", shortOgg(2000));
    // bgm and loopbgm run side by side: the stream is still there after the loop pair starts, so
    // the reset has both kinds of music to clear.
    ASSERT_TRUE(s.start("*t\ndwave 0,\"s.wav\"\ndwave 49,\"s.wav\"\nwaveloop \"s.wav\"\nbgm \"m.ogg\"\nloopbgm \"s.wav\",\"s.wav\"\nend\n"));
    s.run("t");
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
    s.engine().resetGameState();
    for (int c = 0; c < SOUND_CHANNELS; ++c) EXPECT_FALSE(holds(s, c)) << c;
    EXPECT_FALSE(s.sound().ogg_music);
    EXPECT_EQ(s.sound().music_name, "");
    EXPECT_EQ(s.sound().wave_name, "");
    EXPECT_EQ(s.sound().loop_bgm_names[0], "");
}

TEST(LoopBgm, TheLoopPartStartsRepeatingWhenTheIntroEnds) {
    SoundSession s;
    s.game().writeFile("intro.wav", shortWav());
    s.game().writeFile("loop.wav", shortWav(100));
    ASSERT_TRUE(s.start("*t\nloopbgm \"intro.wav\",\"loop.wav\"\nend\n*stop\nloopbgmstop\nend\n"));
    s.run("t");
    EXPECT_EQ(Mix_Playing(52), 1);
    EXPECT_TRUE(holds(s, 53));
    // The loop part is loaded along with the intro but waits silently, so it can start without
    // reading a file.
    EXPECT_EQ(Mix_Playing(53), 0);
    // Handling the intro's end frees channel 52 and starts channel 53 in one go, which is why the
    // next check needs no more pumping.
    ASSERT_TRUE(s.pumpUntil([&] { return !holds(s, 52); }));
    EXPECT_EQ(Mix_Playing(53), 1);
    // Repeating: it still plays after several of its own lengths.
    ASSERT_FALSE(s.pumpUntil([] { return false; }, 400));
    EXPECT_EQ(Mix_Playing(53), 1);
    EXPECT_TRUE(holds(s, 53));
    s.run("stop");
    EXPECT_FALSE(holds(s, 53));
    EXPECT_EQ(s.sound().loop_bgm_names[0], "");
    // loopbgmstop clears the first name alone; the second stays as it was.
    EXPECT_EQ(s.sound().loop_bgm_names[1], "loop.wav");
}

TEST(LoopBgm, AMissingLoopPartLeavesOnlyTheIntro) {
    SoundSession s;
    s.game().writeFile("intro.wav", shortWav());
    s.game().writeFile("loop.wav", longWav());
    // The first pair loads a real loop part on channel 53. If the second request left it there,
    // the end of the new intro would start the wrong sound.
    ASSERT_TRUE(s.start("*first\nloopbgm \"intro.wav\",\"loop.wav\"\nend\n*t\nloopbgm \"intro.wav\",\"nothing.wav\"\nend\n"));
    s.run("first");
    s.run("t");
    EXPECT_FALSE(holds(s, 53));  // the earlier pair's loop part went with it
    ASSERT_TRUE(s.pumpUntil([&] { return !holds(s, 52); }));
    // Anything the intro's end may have queued is handled before channel 53 is checked.
    s.pumpQueued();
    EXPECT_EQ(Mix_Playing(53), 0);
    EXPECT_FALSE(holds(s, 53));
}

TEST(Music, StreamedOggRestartsFromTheKeptBytesWhenItLoops) {
    SoundSession s;
    s.game().writeFile("m.ogg", shortOgg(150));
    ASSERT_TRUE(s.start("*t\nbgm \"m.ogg\"\nend\n"));
    s.run("t");
    ASSERT_TRUE(s.sound().ogg_music != nullptr);
    EXPECT_TRUE(s.sound().music_in_save);
    EXPECT_TRUE(s.sound().music_loop);
    // The address is compared after the restart: the same one shows the buffer was kept and not
    // filled anew elsewhere.
    const uint8_t* bytes = s.sound().music_buffer.data();
    // The generation changes whenever music starts, so a new value is the sign that the loop came
    // round.
    const uint32_t generation = s.sound().music_generation;
    // The restart takes the kept bytes: the file, now garbage of the same
    // length, is not read again.
    s.game().writeFile("m.ogg", std::string(s.sound().music_buffer.size(), 'x'));
    ASSERT_TRUE(s.pumpUntil([&] { return s.sound().music_generation != generation; }));
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
    EXPECT_EQ(s.sound().music_buffer.data(), bytes);
    EXPECT_EQ(s.sound().music_name, "m.ogg");
}

TEST(Music, MusicPlayedOnceIsForgottenWhenItEnds) {
    SoundSession s;
    s.game().writeFile("m.mp3", shortMp3(150));
    ASSERT_TRUE(s.start("*t\nmp3 \"m.mp3\"\nend\n"));
    s.run("t");
    ASSERT_TRUE(s.sound().mp3_music != nullptr);
    // Unlike bgm, which sets this flag, the mp3 command leaves it off.
    EXPECT_FALSE(s.sound().music_in_save);
    ASSERT_TRUE(s.pumpUntil([&] { return !s.sound().mp3_music; }));
    EXPECT_EQ(s.sound().music_name, "");
    EXPECT_TRUE(s.sound().music_buffer.empty());
}

TEST(Music, AWavGivenToTheBgmFamilyLoopsOnChannel51AndAnEmptyNameStops) {
    SoundSession s;
    s.game().writeFile("m.wav", shortWav(100));
    // The empty name goes to mp3 although bgm started the music: the family shares one piece of
    // music, and either command can stop it.
    ASSERT_TRUE(s.start("*t\nbgm \"m.wav\"\nend\n*empty\nmp3 \"\"\nend\n"));
    s.run("t");
    EXPECT_TRUE(holds(s, 51));
    // The condition is never true, so this pumps for the full 400 ms, four lengths of the 100 ms
    // sound; a false result is the expected one.
    ASSERT_FALSE(s.pumpUntil([] { return false; }, 400));
    EXPECT_EQ(Mix_Playing(51), 1);
    EXPECT_EQ(s.sound().music_name, "m.wav");
    s.run("empty");
    EXPECT_FALSE(holds(s, 51));
    EXPECT_EQ(s.sound().music_name, "");
}

TEST(Music, MusicLevelReachesTheStreamsAtOnce) {
    SoundSession s;
    s.game().writeFile("m.mp3", shortMp3(2000));
    s.game().writeFile("m.ogg", shortOgg(2000));
    ASSERT_TRUE(s.start("*mp3\nmp3vol 50\nmp3 \"m.mp3\"\nmp3vol 25\nmp3vol 140\nend\n*ogg\nbgm \"m.ogg\"\nbgmvol 40\nend\n"));
    s.run("mp3");
    ASSERT_TRUE(s.sound().mp3_music != nullptr);
    // 25 x 128 / 100 is 32.
    EXPECT_EQ(s.sound().mp3_music->stream->volume(), 32);  // 140 is ignored by the stream
    s.run("ogg");
    ASSERT_TRUE(s.sound().ogg_music != nullptr);
    // The Ogg stream keeps the percentage itself, not the mixer volume of 51, since the level is
    // applied to the samples as they are decoded.
    EXPECT_EQ(s.sound().ogg_music->level.load(), 40);
}

TEST(CdTracks, WithoutCdAudioTheTrackFilesPlayInTheirOrder) {
    SoundSession s;
    s.game().writeFile("cd/track03.ogg", shortOgg(3000));
    s.game().writeFile("cd/track04.mp3", shortMp3(3000));
    // Track 4 exists in two formats to show the order: the MP3 is taken before the Ogg.
    s.game().writeFile("cd/track04.ogg", shortOgg(3000));
    s.game().writeFile("cd/track05.wav", longWav());
    ASSERT_TRUE(s.start("*three\nplay \"*3\"\nend\n*three_once\nplayonce \"*3\"\nend\n*stop\nplaystop\nend\n"
                        "*four\nplay \"*4\"\nend\n*five\nplay \"*5\"\nend\n"));
    s.run("three");
    EXPECT_EQ(s.sound().cd_track, 3);
    EXPECT_TRUE(s.sound().cd_loop);
    ASSERT_TRUE(s.sound().ogg_music != nullptr);
    const uint32_t generation = s.sound().music_generation;
    // The same track again only changes the loop flag.
    s.run("three_once");
    EXPECT_FALSE(s.sound().cd_loop);
    EXPECT_EQ(s.sound().music_generation, generation);
    s.run("stop");
    EXPECT_EQ(s.sound().cd_track, -1);
    EXPECT_FALSE(s.sound().ogg_music);
    // Stopping set cd_track to -1. Had it stayed at 3, this request would count as the same track
    // again and start nothing.
    s.run("three");
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
    s.run("four");
    EXPECT_TRUE(s.sound().mp3_music != nullptr);
    EXPECT_FALSE(s.sound().ogg_music);
    s.run("five");
    EXPECT_TRUE(holds(s, 51));
    EXPECT_EQ(Mix_Playing(51), 1);
}

TEST(MixerMusic, PlayWritesTmpMusWholeAndTheMusicPlayerTakesIt) {
    SoundSession s;
    // WAV bytes under a .mid name: the name picks the music player, which reads the format from
    // the data.
    s.game().writeFile("m.mid", shortWav(3000));
    ASSERT_TRUE(s.start("*t\nbgmvol 50\nplay \"m.mid\"\nend\n*t2\nplayonce \"m.mid\"\nend\n"));
    s.run("t");
    // Mixer music takes a special value in cd_track in place of a track number.
    EXPECT_EQ(s.sound().cd_track, CD_TRACK_MIXER_MUSIC);
    EXPECT_EQ(s.sound().midi_name, "m.mid");
    EXPECT_TRUE(s.sound().midi_loop);
    ASSERT_TRUE(s.sound().mixer_music != nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 50);  // the player takes the level unscaled
    // The tone is computed the same way each time, so making it again gives the exact bytes to
    // compare with.
    EXPECT_EQ(s.game().readFile("tmp.mus"), shortWav(3000));
    s.run("t2");
    EXPECT_FALSE(s.sound().midi_loop);
}

TEST(CdTracks, ALoopedTrackFileStartsAgainWhenItEnds) {
    SoundSession s;
    s.game().writeFile("cd/track02.ogg", shortOgg(150));
    ASSERT_TRUE(s.start("*t\nplay \"*2\"\nend\n*once\nplayonce \"*2\"\nend\n"));
    s.run("t");
    ASSERT_TRUE(s.sound().ogg_music != nullptr);
    const uint32_t generation = s.sound().music_generation;
    ASSERT_TRUE(s.pumpUntil([&] { return s.sound().music_generation != generation; }));
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
    EXPECT_EQ(s.sound().cd_track, 2);
    // Played once, its end is the end of the music.
    s.run("once");
    // Track 2 is still running, so playonce just clears the loop flag; the end of the pass under
    // way is then final.
    ASSERT_TRUE(s.pumpUntil([&] { return !s.sound().ogg_music; }));
    EXPECT_EQ(s.sound().cd_track, -1);
}

TEST(SoundEvents, EndsOfMusicThatWasReplacedChangeNothing) {
    SoundSession s;
    s.game().writeFile("a.ogg", shortOgg(100));
    s.game().writeFile("b.ogg", shortOgg(4000));
    // Both play once, so an end taken as genuine would drop the current music, and the checks on
    // b.ogg would show it. Its 4000 ms keep its own end out of the test.
    ASSERT_TRUE(s.start("*a\nbgmonce \"a.ogg\"\nend\n*b\nbgmonce \"b.ogg\"\nend\n"));
    s.run("a");
    // The end of a.ogg, as its hook would tell it, arriving after b.ogg started.
    SDL_Event event;
    event.type = MUSIC_END_EVENT;
    event.user.code = 0;
    // The generation is the event's only tie to a.ogg and has to be read before b.ogg starts,
    // which moves it on. The handler can then tell a late end from a current one.
    event.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(s.sound().music_generation));
    event.user.data2 = nullptr;
    s.run("b");
    s.engine().handleSoundEvent(event);
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
    EXPECT_EQ(s.sound().music_name, "b.ogg");
    // Channel ends for channels outside the plan, and events of other kinds.
    SDL_Event other = event;
    other.type = CHANNEL_END_EVENT;
    // For channel ends the code is the channel number. 60 and -1 lie outside the sound table, so
    // they must be turned away before they are used as an index.
    other.user.code = 60;
    s.engine().handleSoundEvent(other);
    other.user.code = -1;
    s.engine().handleSoundEvent(other);
    // A MIDI end while an Ogg stream plays must not touch the stream.
    other.type = MIDI_END_EVENT;
    s.engine().handleSoundEvent(other);
    EXPECT_TRUE(s.sound().ogg_music != nullptr);
}
