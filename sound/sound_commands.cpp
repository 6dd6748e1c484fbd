// The sound commands of table 1: each reads its arguments and drives the
// playback operations.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/pcm_math.h"
#include "sound/sound_messages.h"
#include "startup/korvane_label.h"

using namespace sound_messages;

namespace {

// playSoundResource tests for Ogg before WAV whatever the order of these flags. Both end as a
// chunk on a mixer channel.
constexpr int WAVE_OR_OGG = PLAY_AS_WAVE | PLAY_AS_OGG;
// Ogg music is asked for as PLAY_AS_OGG_STREAM, so it is decoded while it plays instead of being
// held whole as effects are.
constexpr int ANY_MUSIC = PLAY_AS_WAVE | PLAY_AS_OGG_STREAM | PLAY_AS_MP3 | PLAY_AS_MIDI;

}  // namespace

// Out-of-range numbers are clamped, not refused. The callers use the result directly as an index
// into channel_sounds, so it has to stay within these bounds.
int KorvaneLabel::readEffectChannel() {
    int channel = script_source.readNumber();
    if (channel < VOICE_CHANNEL) return VOICE_CHANNEL;
    if (channel > LAST_EFFECT_CHANNEL) return LAST_EFFECT_CHANNEL;
    return channel;
}

// ---- wave --------------------------------------------------------------------------

HandlerResult KorvaneLabel::waveFamily(bool loop) {
    sound.wave_loop = loop;
    haltChannel(WAVE_CHANNEL);
    // The channel is already silent at this point, so a name that cannot be played still ends the
    // previous wave.
    sound.wave_name = script_source.readStr();
    playSoundResource(sound.wave_name.c_str(), WAVE_OR_OGG, loop, WAVE_CHANNEL);
    return Continue;
}

HandlerResult KorvaneLabel::waveCommand() { return waveFamily(false); }
HandlerResult KorvaneLabel::waveloopCommand() { return waveFamily(true); }

HandlerResult KorvaneLabel::wavestopCommand() {
    haltChannel(WAVE_CHANNEL);
    sound.wave_name.clear();
    return Continue;
}

// ---- dwave ---------------------------------------------------------------------------

HandlerResult KorvaneLabel::dwaveFamily(bool loop) {
    const int channel = readEffectChannel();
    const std::string name = script_source.readStr();
    // There is no halt beforehand. playChunk stops the old sound only once the new one has loaded,
    // so a missing file leaves the channel as it was.
    playSoundResource(name.c_str(), WAVE_OR_OGG, loop, channel);
    return Continue;
}

HandlerResult KorvaneLabel::dwaveCommand() { return dwaveFamily(false); }
HandlerResult KorvaneLabel::dwaveloopCommand() { return dwaveFamily(true); }

HandlerResult KorvaneLabel::dwaveloadCommand() {
    const int channel = readEffectChannel();
    const std::string name = script_source.readStr();
    // The sound is loaded and its volume set, but it waits for dwaveplay. The loop argument has no
    // effect here, because playChunk looks at it only when it starts the channel.
    playSoundResource(name.c_str(), WAVE_OR_OGG | PLAY_PRELOAD_ONLY, false, channel);
    return Continue;
}

HandlerResult KorvaneLabel::dwaveplayFamily(bool loop) {
    const int channel = readEffectChannel();
    // The entry is null when nothing was loaded, and also after a sound has played to its end,
    // since handleSoundEvent frees it then. Playing it again needs another dwaveload.
    if (sound.channel_sounds[channel]) startChannel(channel, loop);
    return Continue;
}

HandlerResult KorvaneLabel::dwaveplayCommand() { return dwaveplayFamily(false); }
HandlerResult KorvaneLabel::dwaveplayloopCommand() { return dwaveplayFamily(true); }

HandlerResult KorvaneLabel::dwavestopCommand() {
    // Halting also frees the chunk, so a preloaded sound is gone after this too.
    haltChannel(readEffectChannel());
    return Continue;
}

// ---- Music ---------------------------------------------------------------------------

HandlerResult KorvaneLabel::playMusicCommand(bool in_save, bool loop) {
    sound.music_in_save = in_save;
    stopMusic(false);
    // Set after stopMusic(false), which resets music_loop and clears music_name.
    sound.music_loop = loop;
    const char* name = script_source.readStr();
    // An empty name just stops the current music.
    if (name[0] != '\0') {
        sound.music_name = name;
        // The streamed formats ignore the loop argument: they repeat when MUSIC_END_EVENT finds
        // music_loop set. WAV and MIDI hand it to the mixer.
        playSoundResource(sound.music_name.c_str(), ANY_MUSIC, sound.music_loop, WAV_MUSIC_CHANNEL);
    }
    return Continue;
}

// The arguments are in_save and loop: mp3 and bgmonce set neither, mp3save only the first, mp3loop
// and bgm both.
HandlerResult KorvaneLabel::mp3Command() { return playMusicCommand(false, false); }
HandlerResult KorvaneLabel::mp3saveCommand() { return playMusicCommand(true, false); }
HandlerResult KorvaneLabel::mp3loopCommand() { return playMusicCommand(true, true); }
HandlerResult KorvaneLabel::bgmCommand() { return playMusicCommand(true, true); }
HandlerResult KorvaneLabel::bgmonceCommand() { return playMusicCommand(false, false); }

HandlerResult KorvaneLabel::playstopCommand() {
    stopMusic(false);
    return Continue;
}
HandlerResult KorvaneLabel::mp3stopCommand() { return playstopCommand(); }
HandlerResult KorvaneLabel::bgmstopCommand() { return playstopCommand(); }

HandlerResult KorvaneLabel::playCommandFamily(bool loop) {
    const std::string name = script_source.readStr();
    if (name[0] == '*') {
        // Stored before the test for the same track, so repeating the current track number changes
        // its looping without restarting it.
        sound.cd_loop = loop;
        // "*3" gives track 3; a star with no digits after it gives 0.
        const int track = atoi(name.c_str() + 1);
        if (track == sound.cd_track) return Continue;  // already the current music
        stopMusic(false);
        // Has to follow stopMusic(false), which sets cd_track to CD_TRACK_NONE.
        sound.cd_track = track;
        playCdTrack();
        return Continue;
    }
    stopMusic(false);
    sound.midi_name = name;
    sound.midi_loop = loop;
    // Any other result counts as a failure, including the 0 returned when audio is not ready or
    // the resource is missing.
    if (playSoundResource(sound.midi_name.c_str(), PLAY_AS_MIDI, loop, VOICE_CHANNEL) != PLAY_AS_MIDI)
        fprintf(stderr, MIDI_PLAY_FAILED_FORMAT, name.c_str());
    return Continue;
}

HandlerResult KorvaneLabel::playCommand() { return playCommandFamily(true); }
HandlerResult KorvaneLabel::playonceCommand() { return playCommandFamily(false); }

HandlerResult KorvaneLabel::stopCommand() {
    // The loopbgm pair is not touched here; loopbgmstop ends it.
    stopMusic(false);
    haltChannel(WAVE_CHANNEL);
    sound.wave_name.clear();
    return Continue;
}

// ---- Looped music on 52 and 53 -----------------------------------------------------------

HandlerResult KorvaneLabel::loopbgmCommand() {
    sound.loop_bgm_names[0] = script_source.readStr();
    sound.loop_bgm_names[1] = script_source.readStr();
    // A new pair replaces the old one whole, even when a part of it is missing.
    haltChannel(LOOP_BGM_INTRO_CHANNEL);
    haltChannel(LOOP_BGM_LOOP_CHANNEL);
    // The loop part is loaded first and held silent, so it is ready when the intro ends.
    // handleSoundEvent then starts it, repeating; if the intro does not play, nothing starts it.
    playSoundResource(sound.loop_bgm_names[1].c_str(), WAVE_OR_OGG | PLAY_PRELOAD_ONLY, false, LOOP_BGM_LOOP_CHANNEL);
    playSoundResource(sound.loop_bgm_names[0].c_str(), WAVE_OR_OGG, false, LOOP_BGM_INTRO_CHANNEL);
    return Continue;
}

HandlerResult KorvaneLabel::loopbgmstopCommand() {
    haltChannel(LOOP_BGM_INTRO_CHANNEL);
    haltChannel(LOOP_BGM_LOOP_CHANNEL);
    // The second name keeps its text. What keeps the loop part from starting is its channel, which
    // is now empty.
    sound.loop_bgm_names[0].clear();
    return Continue;
}

// ---- Levels ----------------------------------------------------------------------------

HandlerResult KorvaneLabel::chvolCommand() {
    const int channel = readEffectChannel();
    const int level = script_source.readNumber();
    // The level is not stored: playChunk sets the channel's volume afresh for the next sound. A
    // level of 50 gives 50 x 128 / 100 = 64.
    if (sound.channel_sounds[channel]) Mix_Volume(channel, mixerVolume(level));
    return Continue;
}

HandlerResult KorvaneLabel::sevolCommand() {
    setEffectLevel(script_source.readNumber());
    return Continue;
}

HandlerResult KorvaneLabel::voicevolCommand() {
    setVoiceLevel(script_source.readNumber());
    return Continue;
}

HandlerResult KorvaneLabel::mp3volCommand() {
    setMusicLevel(script_source.readNumber());
    return Continue;
}
HandlerResult KorvaneLabel::bgmvolCommand() { return mp3volCommand(); }

HandlerResult KorvaneLabel::getmp3volCommand() {
    // Reading the reference makes the variable the current target, which setInt then writes, so it
    // has to come first.
    script_source.readVariableRef();
    script_source.setInt(script_source.currentTarget(), environment.music_level);
    return Continue;
}
HandlerResult KorvaneLabel::getbgmvolCommand() { return getmp3volCommand(); }

HandlerResult KorvaneLabel::getsevolCommand() {
    script_source.readVariableRef();
    script_source.setInt(script_source.currentTarget(), environment.effect_level);
    return Continue;
}

HandlerResult KorvaneLabel::getvoicevolCommand() {
    script_source.readVariableRef();
    script_source.setInt(script_source.currentTarget(), environment.voice_level);
    return Continue;
}
