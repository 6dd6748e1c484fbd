#include "startup/engine_media.h"

#include <SDL_mixer.h>

#include <csignal>
#include <cstdlib>

#include "platform/platform.h"
#include "sound/channel_end.h"
#include "startup/init_messages.h"
#include "platform/startup_settings.h"

using namespace init_messages;

bool startSdl(const MediaStreams& io) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        fprintf(io.err, SDL_INIT_FAILED_FORMAT, SDL_GetError());
        return false;
    }
    // A machine without any sound system still plays the game silently: the
    // audio device step reports what is missing and start-up goes on.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    atexit(SDL_Quit);
    // SDL turns SIGINT and SIGTERM into a quit event, which is only read while
    // a command waits; a script that computes without waiting would then
    // ignore Ctrl-C and kill. The files the engine writes are replaced whole,
    // so ending at once loses nothing that was on disk.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    return true;
}

bool startCdrom(const MediaStreams& io) {
    if (SDL_InitSubSystem(SDL_INIT_CDROM) < 0) {
        fprintf(io.err, CDROM_INIT_FAILED_FORMAT, SDL_GetError());
        return false;
    }
    return true;
}

void startJoystick(MediaState& media, const MediaStreams& io) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) return;
    if (SDL_NumJoysticks() <= 0) return;
    media.joystick = SDL_JoystickOpen(0);
    if (media.joystick) fputs(JOYSTICK_READY, io.out);
}

bool startFontRenderer(const MediaStreams& io) {
    if (TTF_Init() < 0) {
        fputs(TTF_INIT_FAILED, io.err);
        return false;
    }
    return true;
}

bool setVideoMode(MediaState& media, DeviceGeometry& geometry, bool fullscreen, const MediaStreams& io) {
    media.device_depth = DEVICE_DEPTH;
    geometry = videoModeGeometry(geometry);
    Uint32 flags = SDL_SWSURFACE | (fullscreen ? SDL_FULLSCREEN : 0);
    media.screen = SDL_SetVideoMode(geometry.device_width, geometry.device_height, media.device_depth, flags);
    if (!media.screen) {
        fprintf(io.err, VIDEO_MODE_FAILED_FORMAT, geometry.device_width, geometry.device_height,
                media.device_depth, SDL_GetError());
        return false;
    }
    fprintf(io.out, DISPLAY_FORMAT, geometry.device_width, geometry.device_height, media.device_depth);
    fflush(io.out);  // seen at once even when the output is a file or a pipe
    return true;
}

void setCaptions(MediaState& media, const std::string& caption) {
    media.window_caption = caption;
    media.icon_caption = caption;
    // The window system here takes UTF-8; the script's texts are Shift_JIS.
    std::string shown;
    if (!platformSjisToUtf8(caption, &shown)) shown = caption;
    SDL_WM_SetCaption(shown.c_str(), shown.c_str());
}

void openAudio(MediaState& media, const MediaStreams& io) {
    if (Mix_OpenAudio(AUDIO_FREQUENCY, AUDIO_S16LSB, AUDIO_CHANNELS, AUDIO_BUFFER_FRAMES) < 0) {
        fprintf(io.err, AUDIO_OPEN_FAILED_FORMAT, Mix_GetError());
        media.audio_ready = false;
        return;
    }
    Mix_QuerySpec(&media.audio_frequency, &media.audio_format, &media.audio_channels);
    fprintf(io.out, AUDIO_FORMAT, media.audio_frequency, media.audio_format & 0xFF,
            media.audio_channels == 1 ? "mono" : "stereo");
    fflush(io.out);
    media.audio_ready = true;
    Mix_AllocateChannels(MIXER_CHANNELS);
    installChannelEndNotification();
}

namespace {

SDL_Surface* deviceSurface(const DeviceGeometry& g) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, g.device_width, g.device_height, DEVICE_DEPTH,
                                          0xF800, 0x07E0, 0x001F, 0);
    if (s) SDL_SetAlpha(s, 0, SDL_ALPHA_OPAQUE);
    return s;
}

}  // namespace

bool createWorkSurfaces(MediaState& media, const DeviceGeometry& geometry) {
    media.pixel_format_surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (media.pixel_format_surface) SDL_SetAlpha(media.pixel_format_surface, 0, SDL_ALPHA_OPAQUE);
    media.composite = deviceSurface(geometry);
    media.scene_without_text = deviceSurface(geometry);
    media.effect_source = deviceSurface(geometry);
    media.effect_target = deviceSurface(geometry);
    return media.pixel_format_surface && media.composite && media.scene_without_text &&
           media.effect_source && media.effect_target;
}

void openCdDrive(MediaState& media, int drive_index, const MediaStreams& io) {
    if (drive_index >= 0 && drive_index < SDL_CDNumDrives()) media.cd_drive = SDL_CDOpen(drive_index);
    else SDL_SetError("Invalid CD-ROM drive index");  // the layer was not asked, so it has no reason
    if (!media.cd_drive) {
        fprintf(io.err, CD_OPEN_FAILED_FORMAT, SDL_GetError());
        return;
    }
    if (SDL_CDStatus(media.cd_drive) <= 0) {
        fputs(CD_NO_DISC, io.err);
        SDL_CDClose(media.cd_drive);
        media.cd_drive = nullptr;
    }
}

void closeCdDrive(MediaState& media) {
    if (!media.cd_drive) return;
    SDL_CDStop(media.cd_drive);
    SDL_CDClose(media.cd_drive);
    media.cd_drive = nullptr;
}

std::string fontFilePath(const StartupSettings& settings) {
    if (settings.font_path) return *settings.font_path;
    return settings.resource_root + DEFAULT_FONT_FILE;
}

TTF_Font* openFontAtScale(const std::string& font_file, int size, const DeviceGeometry& geometry,
                          const MediaStreams& io) {
    int points = geometry.toDevice(size);
    TTF_Font* font = TTF_OpenFont(platformHostPath(font_file.c_str()).c_str(), points > 0 ? points : 1);
    if (!font) fprintf(io.err, FONT_OPEN_FAILED_FORMAT, font_file.c_str());
    return font;
}
