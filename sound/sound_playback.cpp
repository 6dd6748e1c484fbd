// Playing sounds and music on the mixer: the channel plan, the format steps
// of a play request, the music hooks, CD tracks, and the sound events.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sound/channel_end.h"
#include "sound/pcm_math.h"
#include "sound/sound_messages.h"
#include "sound/wav_format.h"
#include "run/run_observer.h"
#include "startup/korvane_label.h"

using namespace sound_messages;

namespace {

// The start of an ASF header: such data is never handed to the music player.
constexpr uint8_t ASF_MAGIC[4] = {0x30, 0x26, 0xB2, 0x75};

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity
// allocated.
void releaseBytes(std::vector<uint8_t>& bytes) { std::vector<uint8_t>().swap(bytes); }

// The mixer's thread: Ogg music decoded, converted and scaled straight into
// the mixer's buffer; its end told once.
void oggMusicHook(void* udata, Uint8* stream, int len) {
    auto* music = static_cast<OggMusic*>(udata);
    // Relaxed order is enough, because the level is a lone number and no other data depends on
    // when it is seen.
    int produced = music->stream->decodeForMixer(stream, len, music->level.load(std::memory_order_relaxed));
    if (produced < 0) produced = 0;
    // A short piece is filled up with silence: with len 4096 and 1000 bytes produced, the last
    // 3096 are zeroed.
    if (produced < len) memset(stream + produced, 0, static_cast<size_t>(len - produced));
    // Only an empty piece means the end, not a short one. exchange returns the earlier value, so
    // later empty calls post nothing more. The generation lets handleSoundEvent drop the event if
    // other music has started since.
    if (produced == 0 && !music->end_posted.exchange(true)) postSoundEvent(MUSIC_END_EVENT, 0, music->generation);
}

void mixAudio(uint8_t* dst, const uint8_t* src, uint32_t len, int volume) { SDL_MixAudio(dst, src, len, volume); }

// The mixer's thread: MP3 music mixed at the stream's volume; its end told once.
void mp3MusicHook(void* udata, Uint8* stream, int len) {
    auto* music = static_cast<Mp3Music*>(udata);
    // SDL_MixAudio adds to what the buffer already holds, so it has to start from zero.
    memset(stream, 0, static_cast<size_t>(len));
    if (music->stream->fillMixer(stream, len, mixAudio) == 0 && !music->end_posted.exchange(true))
        postSoundEvent(MUSIC_END_EVENT, 0, music->generation);
}



// A WAV sound the mixer converts whole to the device format: one whose
// converted samples would not fit a sound of MAX_DECODED_LENGTH bytes (a very
// low rate, say) is not handed to it. Data that is not WAV is the mixer's to judge.
bool waveFitsTheMixer(const uint8_t* bytes, size_t length, int device_rate, int device_channels) {
    WavInfo info;
    if (!parseWavHeader(bytes, length, &info)) return true;
    // Channels, bits and rate all go into the divisors below, so none of them may be zero.
    if (info.channels <= 0 || info.sample_rate <= 0 || info.bits_per_sample <= 0) return false;
    // Bits are rounded up to whole bytes: 16-bit stereo gives 2 x ((16 + 7) / 8) = 4 bytes a
    // frame.
    const uint64_t frame_bytes = static_cast<uint64_t>(info.channels) * ((info.bits_per_sample + 7) / 8);
    const uint64_t frames = info.data_length / frame_bytes;
    // The final 2 is the bytes of a 16-bit output sample. One second of 11025 Hz mono on a 44100
    // Hz stereo device gives 11025 x 44100 / 11025 x 2 x 2 = 176400 bytes. The 64-bit product is
    // formed before the division, so a rate ratio below one does not truncate to zero.
    const uint64_t converted =
        frames * static_cast<uint64_t>(device_rate) / static_cast<uint64_t>(info.sample_rate) * device_channels * 2;
    return converted <= OggStream::MAX_DECODED_LENGTH;
}

// An event posted without a count (count 0) is taken as current.
bool countIsCurrent(uint32_t count, uint32_t current) { return count == 0 || count == current; }

}  // namespace

SoundState::~SoundState() {
    // The hooks hold plain pointers to these objects, so the hook is removed before either is
    // destroyed.
    if (ogg_music || mp3_music) Mix_HookMusic(nullptr, nullptr);
    ogg_music.reset();
    mp3_music.reset();
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        if (!channel_sounds[c]) continue;
        Mix_HaltChannel(c);
        // Moves the play count on, so an end event of the halted sound no longer matches.
        advanceChannelPlays(c);
        Mix_FreeChunk(channel_sounds[c]);
        channel_sounds[c] = nullptr;
    }
    if (mixer_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(mixer_music);
    }
}

// ---- Channels -----------------------------------------------------------------

int KorvaneLabel::channelVolume(int channel) const {
    if (channel == VOICE_CHANNEL) return mixerVolume(environment.voice_level);
    if (channel == WAV_MUSIC_CHANNEL) return mixerVolume(environment.music_level);
    // The loopbgm pair falls here as well, so it follows the effect level and not the music level.
    return mixerVolume(environment.effect_level);
}

void KorvaneLabel::haltChannel(int channel) {
    // A bad or empty channel is a no-op, so callers halt without checking first.
    if (channel < 0 || channel >= SOUND_CHANNELS || !sound.channel_sounds[channel]) return;
    Mix_HaltChannel(channel);
    advanceChannelPlays(channel);
    // The mixer reads the chunk while it plays, so it is freed only after the halt. A non-null
    // entry in channel_sounds means the channel owns that chunk, hence the reset to null below.
    Mix_FreeChunk(sound.channel_sounds[channel]);
    sound.channel_sounds[channel] = nullptr;
}

void KorvaneLabel::startChannel(int channel, bool loop) {
    // The count moves on with the start under the mixer's lock, so the end of
    // this sound carries the new count and the end of the one before the old.
    SDL_LockAudio();
    // -1 repeats until the channel is halted, 0 plays once.
    Mix_PlayChannel(channel, sound.channel_sounds[channel], loop ? -1 : 0);
    advanceChannelPlays(channel);
    SDL_UnlockAudio();
}

// Takes over the chunk: it is either stored in channel_sounds or freed here. Returns 0 when the
// channel has it, started or only preloaded, and -1 for a null chunk or a bad channel.
int KorvaneLabel::playChunk(Mix_Chunk* chunk, int formats, bool loop, int channel) {
    if (!chunk) return -1;
    if (channel < 0 || channel >= SOUND_CHANNELS) {
        Mix_FreeChunk(chunk);
        return -1;
    }
    // The old sound gives way only now that its replacement is known to be good.
    haltChannel(channel);
    sound.channel_sounds[channel] = chunk;
    // A mixer volume belongs to the channel and outlasts the sound, so what chvol set for the
    // previous one is replaced here.
    Mix_Volume(channel, channelVolume(channel));
    if (!(formats & PLAY_PRELOAD_ONLY)) startChannel(channel, loop);
    return 0;
}

void KorvaneLabel::freeEffectChannels() {
    // The range begins at VOICE_CHANNEL, so a voice is freed along with the effects.
    for (int c = VOICE_CHANNEL; c <= LAST_EFFECT_CHANNEL; ++c) haltChannel(c);
}

// ---- A play request -------------------------------------------------------------

int KorvaneLabel::playSoundResource(const char* name, int formats, bool loop, int channel) {
    const bool music = (formats & (PLAY_AS_OGG_STREAM | PLAY_AS_MP3 | PLAY_AS_MIDI)) != 0;
    runObserver().soundRequested(music ? "music" : channel == VOICE_CHANNEL ? "voice" : "wave", name,
                                 music ? -1 : channel, loop);
    // The observer has already been told, so a request is reported even without audio.
    if (!media_state.audio_ready) return 0;
    ArchiveReader* reader = archiveReader();
    if (!reader) return 0;
    const uint32_t length = reader->getResourceLength(name);
    if (length == 0) {
        runObserver().resourceMissing("sound", name);
        return 0;
    }

    std::vector<uint8_t> bytes;
    // stopMusic(true) leaves the data in music_buffer for a restart, and a matching length is the
    // sign of that. stopMusic(false) empties the buffer, which has length 0 and so cannot match
    // here.
    if ((formats & (PLAY_AS_OGG_STREAM | PLAY_AS_MP3)) && sound.music_buffer.size() == length) {
        bytes.swap(sound.music_buffer);  // the restart of the same music
    } else {
        bytes.resize(length);
        uint32_t got = reader->readResource(name, bytes.data(), nullptr);
        if (got == 0) return 0;
        // Trimmed to what was really read, since the decoders take the vector's size as the data
        // length.
        bytes.resize(got);
    }

    if (formats & (PLAY_AS_OGG | PLAY_AS_OGG_STREAM)) {
        int r = playOggData(formats, bytes, loop, channel);
        // On failure the bytes are untouched, so the next allowed format can try them.
        if (r == PLAY_AS_OGG || r == PLAY_AS_OGG_STREAM) return r;
    }
    // WAV is tried ahead of MP3 because playMp3Data does not examine its data and would accept a
    // WAV as well.
    if ((formats & PLAY_AS_WAVE) && playWaveData(bytes, formats, loop, channel)) return PLAY_AS_WAVE;
    if ((formats & PLAY_AS_MP3) && playMp3Data(bytes)) return PLAY_AS_MP3;
    if ((formats & PLAY_AS_MIDI) && playMidiData(bytes, loop)) return PLAY_AS_MIDI;
    return PLAY_NOT_PLAYED;
}

int KorvaneLabel::playOggData(int formats, std::vector<uint8_t>& bytes, bool loop, int channel) {
    // The stream reads from this memory while it decodes, so the bytes have to outlive it.
    auto stream = std::make_unique<OggStream>(bytes.data(), bytes.size());
    if (!stream->open()) return PLAY_NOT_PLAYED;
    if (!stream->prepare(media_state.audio_format, media_state.audio_channels, media_state.audio_frequency))
        return PLAY_NOT_PLAYED;

    if (formats & PLAY_AS_OGG) {
        // Held whole as decoded, and again as the mixer converts it.
        const uint64_t length = stream->decodedLength();
        // Both the decoded and the converted size must fit. With a length ratio of 4, the decoded
        // sound may take at most a quarter of MAX_DECODED_LENGTH.
        if (length == 0 || length > OggStream::MAX_DECODED_LENGTH ||
            length * stream->lengthRatio() > static_cast<double>(OggStream::MAX_DECODED_LENGTH))
            return PLAY_NOT_PLAYED;
        // Room is left in front for a header, so that header and samples form a WAV in memory
        // which the mixer can load and convert.
        auto* block = static_cast<uint8_t*>(malloc(static_cast<size_t>(length) + WAV_HEADER_SIZE));
        if (!block) return PLAY_NOT_PLAYED;
        size_t decoded = stream->decodeRaw(block + WAV_HEADER_SIZE, static_cast<size_t>(length));
        // Cuts a partial last frame: in stereo a frame is 4 bytes, so 1003 decoded bytes become
        // 1000.
        decoded -= decoded % static_cast<size_t>(stream->channels() * 2);
        // Written after decoding, because the header needs the byte count actually produced.
        buildWavHeader(block, stream->channels(), stream->rate(), static_cast<uint32_t>(decoded));
        Mix_Chunk* chunk =
            decoded ? Mix_LoadWAV_RW(SDL_RWFromMem(block, static_cast<int>(decoded + WAV_HEADER_SIZE)), 1) : nullptr;
        // The final 1 in the load call frees the SDL_RWops but not the memory under it. The chunk
        // holds its own converted copy, so the block can go.
        free(block);
        if (!chunk) return PLAY_NOT_PLAYED;  // the bytes stay for the other formats
        // The stream goes before the bytes it reads from.
        stream.reset();
        releaseBytes(bytes);
        playChunk(chunk, formats, loop, channel);
        return PLAY_AS_OGG;
    }

    // Streamed: the hook decodes from the bytes, which are kept as the music's.
    Mix_HookMusic(nullptr, nullptr);
    // Both old streams are destroyed while no hook is installed, so the mixer's thread cannot be
    // inside them.
    sound.ogg_music.reset();
    sound.mp3_music.reset();
    auto music = std::make_unique<OggMusic>();
    music->stream = std::move(stream);
    music->level.store(environment.music_level);
    // The new number makes an end event still queued from earlier music out of date.
    music->generation = ++sound.music_generation;
    // Swapping vectors moves ownership without moving the data, so the pointer given to the stream
    // stays valid. bytes now holds the former buffer, which the next line frees.
    sound.music_buffer.swap(bytes);
    releaseBytes(bytes);
    Mix_VolumeMusic(mixerVolume(environment.music_level));
    // Installed only when the object is complete, since the mixer's thread may call the hook at
    // once. Moving the unique_ptr below does not change the address passed here.
    Mix_HookMusic(oggMusicHook, music.get());
    sound.ogg_music = std::move(music);
    return PLAY_AS_OGG_STREAM;
}

bool KorvaneLabel::playWaveData(std::vector<uint8_t>& bytes, int formats, bool loop, int channel) {
    if (!waveFitsTheMixer(bytes.data(), bytes.size(), media_state.audio_frequency, media_state.audio_channels))
        return false;
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    // playChunk refuses a null chunk, so a failed load also returns false and leaves the bytes for
    // the next format.
    if (playChunk(chunk, formats, loop, channel) != 0) return false;
    releaseBytes(bytes);
    return true;
}

bool KorvaneLabel::playMp3Data(std::vector<uint8_t>& bytes) {
    Mix_HookMusic(nullptr, nullptr);
    sound.ogg_music.reset();
    sound.mp3_music.reset();
    // The data has to be in its final place before the stream is built on it, and stay there until
    // the stream is destroyed.
    sound.music_buffer.swap(bytes);
    releaseBytes(bytes);
    auto music = std::make_unique<Mp3Music>();
    music->stream = std::make_unique<Mp3Stream>(sound.music_buffer.data(), sound.music_buffer.size());
    music->generation = ++sound.music_generation;
    // The volume is set before the hook goes in, so the first piece mixed already has the right
    // level.
    music->stream->setVolume(environment.music_level);
    music->stream->play();
    Mix_HookMusic(mp3MusicHook, music.get());
    sound.mp3_music = std::move(music);
    return true;
}

bool KorvaneLabel::playMidiData(const std::vector<uint8_t>& bytes, bool loop) {
    // The size test keeps memcmp from reading past the end of very short data.
    if (bytes.size() >= sizeof ASF_MAGIC && memcmp(bytes.data(), ASF_MAGIC, sizeof ASF_MAGIC) == 0) return false;
    const std::string path = resource_root + MIXER_MUSIC_FILE;
    // The mixer's player is given a file, not memory, so the data goes to MIXER_MUSIC_FILE, where
    // playMixerMusic loads it.
    if (!platformWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) {
        fprintf(stderr, MIDI_TEMP_OPEN_FAILED_FORMAT, MIXER_MUSIC_FILE);
        return false;
    }
    return playMixerMusic(loop) == 0;
}

int KorvaneLabel::playMixerMusic(bool loop) {
    // The previous music is halted and freed first; if the load below fails, mixer_music stays
    // null.
    if (sound.mixer_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(sound.mixer_music);
        sound.mixer_music = nullptr;
    }
    const std::string path = resource_root + MIXER_MUSIC_FILE;
    sound.mixer_music = Mix_LoadMUS(platformHostPath(path.c_str()).c_str());
    if (!sound.mixer_music) return -1;
    // The music player takes the level itself, not scaled to its range.
    Mix_VolumeMusic(environment.music_level);
    Mix_PlayMusic(sound.mixer_music, loop ? -1 : 0);
    // Replaces any earlier track number, which playCommandFamily would otherwise compare with the
    // next one asked for.
    sound.cd_track = CD_TRACK_MIXER_MUSIC;
    return 0;
}

// ---- CD tracks and stopping --------------------------------------------------------

void KorvaneLabel::playCdTrack() {
    if (cd_audio_enabled) {
        SDL_CD* drive = media_state.cd_drive;
        if (!drive) return;
        SDL_CDStatus(drive);  // fills in the track list
        // Scripts count tracks from 1 and the drive's list from 0, so "*1" is entry 0.
        const int track = sound.cd_track - 1;
        if (track < 0 || track >= drive->numtracks) return;
        SDL_CDPlayTracks(drive, track, 0, 1, 0);
        // The length is in CD frames, 75 to a second. Dividing first drops a part second: 15040
        // frames give 200 seconds, or 200000 ms.
        const Uint32 ms = drive->track[track].length / CD_FPS * 1000;
        ++sound.music_generation;
        // If the timer does not start, the end event is posted directly, so the track's end is
        // still handled.
        if (!clock.startTimer(SOUND_TIMER, ms, CD_TRACK_END_EVENT)) clock.postTimerEvent(SOUND_TIMER, CD_TRACK_END_EVENT);
        return;
    }
    char name[32];
    snprintf(name, sizeof name, CD_TRACK_MP3_FORMAT, sound.cd_track);
    // The file forms are tried as MP3, Ogg, then WAV. The number is padded to two digits, so track
    // 7 is asked for as track07.
    if (playSoundResource(name, PLAY_AS_MP3, sound.cd_loop, VOICE_CHANNEL) == PLAY_AS_MP3) return;
    snprintf(name, sizeof name, CD_TRACK_OGG_FORMAT, sound.cd_track);
    if (playSoundResource(name, PLAY_AS_OGG_STREAM, sound.cd_loop, VOICE_CHANNEL) == PLAY_AS_OGG_STREAM) return;
    snprintf(name, sizeof name, CD_TRACK_WAV_FORMAT, sound.cd_track);
    // A WAV track repeats inside the mixer, while the two streamed forms repeat through
    // MUSIC_END_EVENT and cd_loop.
    playSoundResource(name, PLAY_AS_WAVE, sound.cd_loop, WAV_MUSIC_CHANNEL);
}

// With keep, the name, loop flag, data and track number survive, so that handleSoundEvent can
// start the same music again. Without it they are all cleared.
void KorvaneLabel::stopMusic(bool keep) {
    ++sound.music_generation;  // an end event still queued is of music that no longer plays
    if (cd_audio_enabled && media_state.cd_drive) {
        clock.stopTimer(SOUND_TIMER);
        CDstatus status = SDL_CDStatus(media_state.cd_drive);
        if (status == CD_PLAYING || status == CD_PAUSED) SDL_CDStop(media_state.cd_drive);
    }
    if (sound.mp3_music) {
        sound.mp3_music->stream->stop();
        Mix_HookMusic(nullptr, nullptr);  // waits for the mixer's thread to leave the hook
        sound.mp3_music.reset();
    }
    if (sound.ogg_music) {
        Mix_HaltMusic();
        Mix_HookMusic(nullptr, nullptr);
        sound.ogg_music.reset();
    }
    haltChannel(WAV_MUSIC_CHANNEL);
    if (!keep) {
        sound.music_name.clear();
        sound.music_loop = false;
        // Released only after both streams, which read from this buffer, are gone.
        releaseBytes(sound.music_buffer);
    }
    if (sound.mixer_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(sound.mixer_music);
        sound.mixer_music = nullptr;
    }
    if (!keep) {
        sound.midi_name.clear();
        sound.midi_loop = false;
        // Lets the same track be started again after a stop; otherwise playCommandFamily would
        // take it for the current music.
        sound.cd_track = CD_TRACK_NONE;
    }
}

// ---- Events, click voices, levels ---------------------------------------------------

void KorvaneLabel::handleSoundEvent(const SDL_Event& event) {
    switch (event.type) {
        case MUSIC_END_EVENT:
            if (!countIsCurrent(countOfEvent(event), sound.music_generation)) return;
            // With real CD audio a track repeats through CD_TRACK_END_EVENT, so cd_loop counts
            // here only when tracks are played from files.
            if (sound.music_loop || (sound.cd_loop && !cd_audio_enabled)) {
                stopMusic(true);
                // An empty name means the music came from a CD track, which playCdTrack finds
                // again by cd_track.
                if (!sound.music_name.empty())
                    playSoundResource(sound.music_name.c_str(), PLAY_AS_OGG_STREAM | PLAY_AS_MP3, true, VOICE_CHANNEL);
                else
                    playCdTrack();
            } else {
                stopMusic(false);
            }
            return;
        case CD_TRACK_END_EVENT:
            // The drive's track end comes from the clock's sound timer; the
            // end of an earlier track's timer is told apart by the clock.
            if (cd_audio_enabled && media_state.cd_drive && !clock.acceptTimerEvent(SOUND_TIMER, event)) return;
            if (sound.cd_loop) {
                stopMusic(true);
                playCdTrack();
            } else {
                stopMusic(false);
            }
            return;
        case CHANNEL_END_EVENT: {
            const int channel = channelOfEvent(event);
            if (channel < 0 || channel >= SOUND_CHANNELS) return;
            // Without this test a late end event of a replaced sound would free the chunk now on
            // the channel.
            if (countOfEvent(event) != 0 && !channelEndIsCurrent(event)) return;
            if (sound.channel_sounds[channel]) {
                Mix_FreeChunk(sound.channel_sounds[channel]);
                sound.channel_sounds[channel] = nullptr;
            }
            // The end of the intro starts the preloaded loop part. If that part did not load, its
            // channel is empty and nothing follows.
            if (channel == LOOP_BGM_INTRO_CHANNEL && !sound.loop_bgm_names[1].empty() &&
                sound.channel_sounds[LOOP_BGM_LOOP_CHANNEL])
                startChannel(LOOP_BGM_LOOP_CHANNEL, true);
            return;
        }
        default:
            return;
    }
}

void KorvaneLabel::playClickVoice() {
    const std::vector<std::string>& voices = settings.click_voices;
    const std::string* voice = nullptr;
    // Kind 2 takes the second voice and kind 1 the first. The size is checked before indexing, and
    // an empty entry plays nothing.
    if (text_wait_kind == 2 && voices.size() > 1 && !voices[1].empty()) voice = &voices[1];
    else if (text_wait_kind == 1 && !voices.empty() && !voices[0].empty()) voice = &voices[0];
    if (voice) playSoundResource(voice->c_str(), PLAY_AS_WAVE | PLAY_AS_OGG, false, WAVE_CHANNEL);
}

void KorvaneLabel::setMusicLevel(int level) {
    environment.music_level = level;
    if (sound.mp3_music) sound.mp3_music->stream->setVolume(level);
    // The hook reads the level once per buffer, so the change is heard from the next one it fills.
    if (sound.ogg_music) sound.ogg_music->level.store(level, std::memory_order_relaxed);
}

void KorvaneLabel::setVoiceLevel(int level) {
    environment.voice_level = level;
    // An empty channel needs nothing, because playChunk applies the stored level when the next
    // voice is loaded.
    if (sound.channel_sounds[VOICE_CHANNEL]) Mix_Volume(VOICE_CHANNEL, mixerVolume(level));
}

void KorvaneLabel::setEffectLevel(int level) {
    environment.effect_level = level;
    const int volume = mixerVolume(level);
    for (int c = FIRST_EFFECT_CHANNEL; c <= LAST_EFFECT_CHANNEL; ++c)
        if (sound.channel_sounds[c]) Mix_Volume(c, volume);
    // The loopbgm pair lies outside the loop above but follows the same level, as in
    // channelVolume.
    for (int c : {LOOP_BGM_INTRO_CHANNEL, LOOP_BGM_LOOP_CHANNEL})
        if (sound.channel_sounds[c]) Mix_Volume(c, volume);
}

int KorvaneLabel::playAvi(const char*) {
    fputs(AVI_DISABLED, stderr);
    return 0;
}

int KorvaneLabel::playMpeg(const char*) {
    fputs(MPEGPLAY_DISABLED, stderr);
    return 0;
}

// ---- Start, reset, shutdown ------------------------------------------------------------

void KorvaneLabel::resetSoundState() {
    stopMusic(false);
    haltChannel(WAVE_CHANNEL);
    sound.wave_name.clear();
    sound.wave_loop = false;
    haltChannel(LOOP_BGM_INTRO_CHANNEL);
    haltChannel(LOOP_BGM_LOOP_CHANNEL);
    sound.loop_bgm_names[0].clear();
    sound.loop_bgm_names[1].clear();
    freeEffectChannels();
    // stopMusic leaves cd_loop and music_in_save alone, so a full reset clears them itself.
    sound.cd_loop = false;
    sound.music_in_save = false;
}

void KorvaneLabel::clearSoundState() { resetSoundState(); }

// Only music is stopped here; chunks still on channels are halted and freed by the SoundState
// destructor.
void KorvaneLabel::shutdownSound() { stopMusic(false); }
