// Sound's entry points used by the rest of the engine. Until sound is built
// the voice short forms are accepted and their arguments passed over, and
// sound events and click voices do nothing.
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::voiceShortForm() { return skipArguments(); }

void KorvaneLabel::handleSoundEvent(const SDL_Event&) {}

void KorvaneLabel::playClickVoice() {}
