// The text display. Until it is built a text line is passed over unshown.
#include "run/run_observer.h"
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::displayText() {
    runObserver().textLine(script_source.tokenBuffer(), text_offset, pretextgosubLabel() != nullptr,
                           settings.zenkakko_mode, textgosubLabel() != nullptr);
    return Continue;
}

void KorvaneLabel::endOfText() {}

void KorvaneLabel::showTextWindow() {}

void KorvaneLabel::hideTextWindow() {}

void KorvaneLabel::hideWaitCursor() {}
