// The commands of the system menu: system calls, the right-click switch,
// full screen or window, and automatic mode.
#include <SDL.h>

#include <cstdio>

#include "input/menu_messages.h"
#include "startup/korvane_label.h"

using namespace menu_messages;

// systemcall name: the action asked for at once, as if the player had.
HandlerResult KorvaneLabel::systemcallCommand() {
    system_menu_request = systemCallNumber(script_source.readName());
    runSystemMenu();
    return Continue;
}

// rmode 0|1: whether the right click may open the system menu.
HandlerResult KorvaneLabel::rmodeCommand() {
    rmode = script_source.readNumber() == 1;
    return Continue;
}

HandlerResult KorvaneLabel::menu_windowCommand() {
    setFullscreen(false);
    return Continue;
}

HandlerResult KorvaneLabel::menu_fullCommand() {
    setFullscreen(true);
    return Continue;
}

HandlerResult KorvaneLabel::menu_automodeCommand() {
    skip_flags &= ~SKIP_ON;
    automode_on = true;
    printf(MENU_AUTOMODE_MESSAGE);
    return Continue;
}

// The 'f' key: menu_window when full screen, menu_full otherwise.
void KorvaneLabel::switchFullscreen() { setFullscreen(!start_fullscreen); }

void KorvaneLabel::setFullscreen(bool on) {
    if (start_fullscreen == on || !media_state.screen) return;
    if (!SDL_WM_ToggleFullScreen(media_state.screen)) {
        // The window system cannot toggle: the mode is set again with or
        // without the full-screen flag, and the whole screen repainted.
        SDL_Surface* screen = SDL_SetVideoMode(geometry.device_width, geometry.device_height, media_state.device_depth,
                                               SDL_SWSURFACE | (on ? SDL_FULLSCREEN : 0));
        if (!screen) return;
        media_state.screen = screen;
        graphics.screen = surface16Of(screen);
        graphics.presentRect(screenArea(), graphics.currentRefreshMode());
    }
    start_fullscreen = on;
}
