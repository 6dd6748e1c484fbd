// What the event loop needs of subsystems that are not built yet, each the
// smallest form that lets the loop run.
#include <SDL_mixer.h>

#include "startup/korvane_label.h"


// stand-in until the text history exists: it is never open.
bool KorvaneLabel::textHistoryOpen() const { return false; }

// stand-in until menu exists: menu_window when full screen, menu_full otherwise.
void KorvaneLabel::switchFullscreen() {
    if (!start_fullscreen) {
        enterFullscreen();
    } else if (media_state.screen && SDL_WM_ToggleFullScreen(media_state.screen)) {
        start_fullscreen = false;
    }
}


