// The sound state of the engine: what each mixer channel holds, the names
// and loop flags the save files keep, and the one piece of music playing.
// The levels themselves are preferences kept in the environment file
// (EnvironmentData: music_level, effect_level, voice_level).
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mp3_stream.h"
#include "sound/ogg_stream.h"

// The channel plan.
constexpr int SOUND_CHANNELS = 54;
constexpr int VOICE_CHANNEL = 0;
constexpr int FIRST_EFFECT_CHANNEL = 1;
constexpr int LAST_EFFECT_CHANNEL = 49;
constexpr int WAVE_CHANNEL = 50;        // wave, click, selection and menu voices, v<digit>
constexpr int WAV_MUSIC_CHANNEL = 51;   // music that is a WAV sound
constexpr int LOOP_BGM_INTRO_CHANNEL = 52;
constexpr int LOOP_BGM_LOOP_CHANNEL = 53;

// Format bits of a play request, tried in the order Ogg, WAV, MP3, MIDI.
constexpr int PLAY_PRELOAD_ONLY = 1;
constexpr int PLAY_AS_WAVE = 2;
constexpr int PLAY_AS_OGG = 4;
constexpr int PLAY_AS_OGG_STREAM = 8;
constexpr int PLAY_AS_MP3 = 16;
constexpr int PLAY_AS_MIDI = 32;
// Result of a request whose data matched none of the formats asked for.
constexpr int PLAY_NOT_PLAYED = 64;

// cd_track values besides track numbers.
constexpr int CD_TRACK_NONE = -1;
constexpr int CD_TRACK_MIXER_MUSIC = -2;  // the play/playonce music is the current music

// What the Ogg music hook reads on the mixer's thread: the stream and the
// music level, which the main thread may change while it plays.
struct OggMusic {
    std::unique_ptr<OggStream> stream;
    std::atomic<int> level{100};
    uint32_t generation = 0;  // told back with MUSIC_END_EVENT
    std::atomic<bool> end_posted{false};
};

// What the MP3 music hook reads on the mixer's thread.
struct Mp3Music {
    std::unique_ptr<Mp3Stream> stream;
    uint32_t generation = 0;
    std::atomic<bool> end_posted{false};
};

struct SoundState {
    SoundState() = default;
    // Detaches the music from the mixer and frees everything held.
    ~SoundState();
    SoundState(const SoundState&) = delete;
    SoundState& operator=(const SoundState&) = delete;

    Mix_Chunk* channel_sounds[SOUND_CHANNELS] = {};
    std::string wave_name;
    bool wave_loop = false;
    std::string midi_name;
    bool midi_loop = false;
    std::string music_name;
    bool music_loop = false;
    bool music_in_save = false;
    int cd_track = CD_TRACK_NONE;
    bool cd_loop = false;
    std::string loop_bgm_names[2];  // intro, loop part

    // The resource bytes of the streamed music, kept while it plays and for
    // its restart.
    std::vector<uint8_t> music_buffer;
    std::unique_ptr<OggMusic> ogg_music;
    std::unique_ptr<Mp3Music> mp3_music;
    Mix_Music* mixer_music = nullptr;
    // Counts pieces of music and CD tracks, so an end event of music that was
    // since replaced is recognised.
    uint32_t music_generation = 0;
};
