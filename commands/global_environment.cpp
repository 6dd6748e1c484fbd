// The environment file "envdata": the player's preferences across runs.
#include <cstdio>

#include "startup/korvane_label.h"

void KorvaneLabel::loadEnvironment() {
    environment.one_page = false;
    environment.preference_flag_1 = true;
    environment.preference_flag_2 = true;
    environment.preference_text.clear();
    environment.speed_index = 1;
    environment.kidokumode = true;
    environment.font_name.clear();
    skip_flags &= ~ONE_PAGE;
    if (!loadGameFileIntoBuffer(save_buffer, resource_root, ENVIRONMENT_FILE)) {
        applyMissingEnvironment(environment);
        return;
    }
    environment.fullscreen = false;
    readEnvironment(save_buffer, environment);
    if (environment.fullscreen && !keep_windowed) enterFullscreen();
    if (environment.one_page) skip_flags |= ONE_PAGE;
}

void KorvaneLabel::saveEnvironment() {
    EnvironmentData current = environment;
    current.fullscreen = start_fullscreen;
    current.one_page = (skip_flags & ONE_PAGE) != 0;
    save_buffer.beginSizing();
    writeEnvironment(save_buffer, current);
    save_buffer.beginWriting();
    writeEnvironment(save_buffer, current);
    // The preferences are a convenience: a game directory that cannot take
    // them still plays, but the player is told they were not kept.
    if (!writeBufferToGameFile(save_buffer, resource_root, ENVIRONMENT_FILE))
        fprintf(stderr, ENVIRONMENT_WRITE_FAILED_MESSAGE);
}

void KorvaneLabel::enterFullscreen() {
    if (start_fullscreen || !media_state.screen) return;
    if (SDL_WM_ToggleFullScreen(media_state.screen)) start_fullscreen = true;
}
