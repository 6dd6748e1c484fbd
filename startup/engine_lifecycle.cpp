// Construction, start-up, and the commands that start and stop the game.
#include <cstdio>
#include <ctime>

#include "startup/init_messages.h"
#include "sound/channel_end.h"
#include "startup/korvane_label.h"

using namespace init_messages;

// The hooks set here capture this, which stays valid because the engine object can be neither
// copied nor moved.
KorvaneLabel::KorvaneLabel() {
    startup = this;
    // Script and parse errors leave through the same path as `end`.
    script_source.setFatalExit([this] { exitProcess(-1); });
    remaining_text_lines = [this] { return sentence_font.remainingLines(); };
    reader_changed = [this](ArchiveReader* reader) { graphics.pictures.reader = reader; };
    graphics.pictures.file_log = [this](const char* name) {
        if (settings.file_log_enabled) file_log.add(name);
    };
    // Seeds by the second, so runs differ; seedRandom replaces the seed when a repeatable run is
    // wanted.
    random.seed(static_cast<uint32_t>(time(nullptr)));
}

// The order matters: the game is opened first because its script gives the resolution, and SDL
// must be up before the video mode, the audio device and the surfaces. Steps that return -1 end
// start-up; the joystick, the audio device and the CD drive may be missing and start-up goes on.
int KorvaneLabel::initEngine() {
    const MediaStreams io{stdout, stderr};
    if (key_source_path) createKeyTable(*key_source_path);
    if (openGame() != 0) return -1;
    geometry = baseGeometry(script_source.scriptResolution());

    if (!startSdl(io)) return -1;
    if (cd_audio_enabled && !startCdrom(io)) return -1;
    startJoystick(media_state, io);
    SDL_ShowCursor(SDL_DISABLE);
    if (!startFontRenderer(io)) return -1;
    if (!setVideoMode(media_state, geometry, start_fullscreen, io)) return -1;
    // The last pixel row, 317 on a screen 318 high. setVideoMode has just replaced the geometry
    // with the device's, so this cannot be computed earlier.
    settings.underline_position = geometry.device_height - 1;
    prepareText();
    setCaptions(media_state, DEFAULT_CAPTION);
    openAudio(media_state, io);
    setSoundEventClock(&clock);
    if (!createWorkSurfaces(media_state, geometry) || !attachGraphics()) return -1;
    // A missing drive or disc is only reported, while a CD-ROM subsystem that fails to start has
    // already ended start-up above.
    if (cd_audio_enabled) openCdDrive(media_state, cd_drive_index, io);
    clearSoundState();
    media_state.start_time = nowTicks();
    timer_base = media_state.start_time;

    // Runs the script command directly: it resets everything and jumps to the define label, so
    // nextToken then reads from there.
    defineresetCommand();
    nextToken();
    text_font = openStartFont();
    if (!text_font) return -1;
    loadEnvironment();
    return 0;
}

bool KorvaneLabel::attachGraphics() {
    graphics.screen = surface16Of(media_state.screen);
    graphics.update_display = [this](const ClipRect& r) {
        SDL_UpdateRect(media_state.screen, r.x, r.y, r.w, r.h);
        engineClock().framePresented();
    };
    graphics.pictures.scale_num = geometry.scale_num;
    graphics.pictures.scale_den = geometry.scale_den;
    graphics.pictures.rescale_disabled = rescale_disabled;
    // Fails when the screen has no pixels or the composition does not accept the four work
    // surfaces, which must therefore exist before this call.
    return graphics.screen.pixels &&
           graphics.useSurfaces(surface16Of(media_state.composite), surface16Of(media_state.scene_without_text),
                                surface16Of(media_state.effect_source), surface16Of(media_state.effect_target));
}

// Goes further than reset: the script source, logs, settings and archive reader start afresh too.
// The globals are loaded after resetGameState, so that reset cannot touch what they bring in.
HandlerResult KorvaneLabel::defineresetCommand() {
    script_source.resetAll();
    file_log.clear();
    resetParser();
    readLogFile(label_log, resource_root);
    settings.reset(geometry.device_height);
    openPlainReader();
    resetGameState();
    loadGlobals();
    jumpToLabel("define");
    return Continue;
}

// Ends the define phase. Only the game variables are reset directly here; resetGameState is not
// called, so it does not stop sounds or clear the display set up so far.
HandlerResult KorvaneLabel::gameCommand() {
    exec_phase = ExecPhase::Game;
    // The click-wait cursors are loaded here, so their files belong in the file log.
    if (settings.file_log_enabled)
        for (const char* name : CLICK_WAIT_CURSOR_FILES) file_log.add(name);
    startGameText();
    script_source.resetGameVariables();
    jumpToLabel("start");
    return Continue;
}

// The phase, settings and globals stay as they are; only the state of the running game is cleared
// before it starts again.
HandlerResult KorvaneLabel::resetCommand() {
    resetGameState();
    jumpToLabel("start");
    return Continue;
}

void KorvaneLabel::resetGameState() {
    script_source.resetGameVariables();
    clearCallStack();
    resetSoundState();
    // The skip modes of the game stop; one-page skipping is the player's preference.
    skip_flags &= ONE_PAGE;
    resetTextState();
    resetButtonState();
    resetDisplayState();
}

// exitProcess does not return, so no handler result is needed. Saving has to happen in shutdown
// first; the fatal error hook calls exitProcess without it.
HandlerResult KorvaneLabel::endCommand() {
    shutdown();
    exitProcess(0);
}

HandlerResult KorvaneLabel::captionCommand() {
    setCaptions(media_state, script_source.readStr());
    return Continue;
}

void KorvaneLabel::savePersistentData() {
    saveEnvironment();
    saveGlobals();
    saveLogs();
    saveReadHistory();
}

// Saves before the sound and the drive are stopped. closeCdDrive clears its pointer and ignores a
// null one, so the drive is closed only once even if this runs again.
void KorvaneLabel::shutdown() {
    savePersistentData();
    shutdownSound();
    closeCdDrive(media_state);
}
