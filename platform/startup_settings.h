// Settings read from the command line at start-up. Written only by the process
// entry (and the defaults here); read by the subsystems named beside each one.
#pragma once

#include <optional>
#include <string>

struct StartupSettings {
    std::string resource_root = "\\";                 // always ends in '\'; every file of the game
    bool cd_audio_enabled = false;                    // --cdaudio
    int cd_drive_index = 0;                           // --cdnumber
    std::optional<std::string> font_path;             // -f; none: resource_root + "default.ttf"
    std::string registry_path = "registry.txt";       // --registry
    std::string dll_emulation_path = "dll.txt";       // --dll
    bool start_fullscreen = false;                    // --fullscreen; then tracks the display
    bool keep_windowed = false;                       // --window: envdata may not go full screen
    bool force_button_shortcuts = false;              // on in this build (set by the entry)
    bool wheel_down_advances = false;                 // --enable-wheeldown-advance
    bool rescale_disabled = false;                    // on in this build (set by the entry)
    bool edit_enabled = false;                        // --edit
    std::optional<std::string> key_source_path;       // --key-exe

    // Stores path followed by one backslash, whatever path ends with.
    void setResourceRoot(const std::string& path) { resource_root = path + '\\'; }
};
