// The voice short forms: a command word v followed by digits plays
// wav\<digits>.wav on channel 50; dv followed by digits plays
// voice\<digits>.wav on channel 0.
#include <string>

#include "dispatch/command_table.h"
#include "sound/sound_messages.h"
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::voiceShortForm() {
    const char* word = script_source.tokenBuffer();
    const bool voice = ::voiceShortForm(word) == VoiceShortForm::Voice;
    const std::string name = std::string(voice ? "wav" : "voice") + '\\' + (word + (voice ? 1 : 2)) + ".wav";
    playSoundResource(name.c_str(), PLAY_AS_WAVE | PLAY_AS_OGG, false, voice ? WAVE_CHANNEL : VOICE_CHANNEL);
    return Continue;
}
