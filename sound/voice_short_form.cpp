// The voice short forms. Until sound is built they are accepted and their
// arguments passed over.
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::voiceShortForm() { return skipArguments(); }
