// The multimedia layer as the engine brings it up: SDL with its timer, audio
// and video, the CD-ROM drive, the joystick, the font renderer, the device
// screen and the work surfaces, the audio device and the mixer channels.
//
// Each step prints what it prints; a step whose failure ends start-up says so
// by its result, and the caller ends the process.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

#include "platform/device_scale.h"

struct StartupSettings;

struct MediaState {
    SDL_Surface* screen = nullptr;
    SDL_Surface* pixel_format_surface = nullptr;  // 1 x 1, 32-bit ARGB: the decoded-picture format
    SDL_Surface* composite = nullptr;
    SDL_Surface* scene_without_text = nullptr;
    SDL_Surface* effect_source = nullptr;
    SDL_Surface* effect_target = nullptr;
    int device_depth = DEVICE_DEPTH;

    bool audio_ready = false;
    int audio_frequency = 0;
    Uint16 audio_format = 0;
    int audio_channels = 0;

    SDL_CD* cd_drive = nullptr;
    SDL_Joystick* joystick = nullptr;
    Uint32 start_time = 0;

    std::string window_caption;
    std::string icon_caption;
};

// Messages go to out (informational) and err (failures).
struct MediaStreams {
    FILE* out;
    FILE* err;
};

// SDL with timer, audio and video; its shutdown registered for process exit.
bool startSdl(const MediaStreams& io);
// The CD-ROM subsystem (only asked for with --cdaudio).
bool startCdrom(const MediaStreams& io);
// Joystick 0 when there is one; never fails.
void startJoystick(MediaState& media, const MediaStreams& io);
bool startFontRenderer(const MediaStreams& io);
// The 424 x 318 x 16 window (or full screen); the geometry becomes the device's.
bool setVideoMode(MediaState& media, DeviceGeometry& geometry, bool fullscreen, const MediaStreams& io);
// Both captions (Shift_JIS, as the script gives them), shown by the window.
void setCaptions(MediaState& media, const std::string& caption);
// The audio device and 54 channels; without a device the engine runs silent.
void openAudio(MediaState& media, const MediaStreams& io);
// The 1 x 1 format surface and the four device-size work surfaces.
bool createWorkSurfaces(MediaState& media, const DeviceGeometry& geometry);
// The CD drive named by the index, when there is one with a disc.
void openCdDrive(MediaState& media, int drive_index, const MediaStreams& io);

// font_path when given, otherwise resource_root + "default.ttf".
std::string fontFilePath(const StartupSettings& settings);
// Opens the font at a size in script pixels, scaled to the device.
// nullptr after "can't open font file: %s\n" when it cannot be opened.
TTF_Font* openFontAtScale(const std::string& font_file, int size, const DeviceGeometry& geometry,
                          const MediaStreams& io);

// Stops and closes the CD drive (shutdown).
void closeCdDrive(MediaState& media);
