// What the sound subsystem prints, the files it names, and its fixed numbers.
#pragma once

namespace sound_messages {

constexpr const char MIDI_TEMP_OPEN_FAILED_FORMAT[] = "can't open temporaly MIDI file %s\n";
constexpr const char MIDI_PLAY_FAILED_FORMAT[] = "can't play MIDI file %s\n";
constexpr const char MP3_FRAME_ERROR_FORMAT[] = "unrecoverable frame level error (%s).\n";
constexpr const char AVI_DISABLED[] = "avi command is disabled.\n";
constexpr const char MPEGPLAY_DISABLED[] = "mpegplay command is disabled.\n";

// The music file handed to the mixer's music player, in the game directory.
constexpr const char MIXER_MUSIC_FILE[] = "tmp.mus";
// CD-track files played when CD audio is off, with the track number.
constexpr const char CD_TRACK_MP3_FORMAT[] = "cd\\track%2.2d.mp3";
constexpr const char CD_TRACK_OGG_FORMAT[] = "cd\\track%2.2d.ogg";
constexpr const char CD_TRACK_WAV_FORMAT[] = "cd\\track%2.2d.wav";

}  // namespace sound_messages
