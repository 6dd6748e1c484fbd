// The text display. Until it is built a text line is passed over unshown.
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::displayText() { return Continue; }

void KorvaneLabel::endOfText() {}

void KorvaneLabel::showTextWindow() {}

void KorvaneLabel::hideTextWindow() {}

void KorvaneLabel::hideWaitCursor() {}
