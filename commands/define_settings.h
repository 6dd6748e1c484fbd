// What the definition section configures. The commands of the "define"
// label only record values here; the subsystems that use them (text, menus,
// effects, sound, input) read them. Every field's initialiser is its value
// after a definition-section reset (definereset); reset() restores them.
//
// The sound levels, the font name and the kidokumode flag are not here: they
// are preferences kept in the environment file (EnvironmentData).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct RgbColor {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RgbColor& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A transition as the script defines it: number, algorithm, time, mask picture.
struct EffectEntry {
    int id = 0;          // 2..255 for user effects
    int kind = 1;
    int duration = 0;    // milliseconds
    std::string image;   // image tag of the mask picture; empty: none
};

// One entry of the right-click menu.
struct RmenuEntry {
    std::string label;  // Shift_JIS text shown
    int system_call;    // systemCallNumber of its name; -1 when unknown
};

// The system menus' font and window (menusetwindow).
struct MenuWindowSettings {
    int font_size_x = 26, font_size_y = 26;
    int pitch_x = 26, pitch_y = 28;  // size plus spacing
    bool is_bold = true, is_shadow = true;
    RgbColor window_color{204, 204, 204};
};

// Transparency modes transmode chooses among (the picture records use them).
constexpr int TRANSMODE_ALPHA = 1;
constexpr int TRANSMODE_LEFTUP = 2;
constexpr int TRANSMODE_COPY = 3;
constexpr int TRANSMODE_RIGHTUP = 7;

struct DefineSettings {
    // Archives.
    int nsa_variant = 0;                       // 0 nsa, 1 ns2, 2 ns3
    std::optional<std::string> nsa_directory;  // nsadir, with a final '\'

    // Text and text window.
    int default_speed[3] = {40, 20, 10};  // ms per character: slow, normal, fast
    int page_per_line = 0;                // linepage 1, linepage2 2
    int clickstr_lines = 0;
    RgbColor sentence_on_color{255, 255, 255};
    RgbColor sentence_off_color{170, 170, 170};
    int shade_distance_x = 1, shade_distance_y = 1;  // device pixels
    int underline_position = 0;                      // device pixels; device_height - 1 after reset
    bool ruby_enabled = false;
    int ruby_size_x = -1, ruby_size_y = -1;  // -1: half the base size
    std::optional<std::string> ruby_font_name;
    bool zenkakko_mode = false;
    bool page_tag_mode = false;
    bool window_under_sprites = false;
    int window_chip_sprite = -1;
    int figure_z = 499;
    int default_transparency = TRANSMODE_LEFTUP;

    // Menus and input.
    std::vector<RmenuEntry> rmenu;
    int rmenu_width = 0;        // widest entry in two-byte characters (bytes / 2 + 1)
    bool rmenu_enabled = true;  // roff turns it off
    std::string save_menu_text, load_menu_text, save_slot_text;
    int save_slot_count = 9;
    MenuWindowSettings menu_window;
    RgbColor menu_on_color{255, 255, 255};
    RgbColor menu_off_color{170, 170, 170};
    RgbColor menu_nofile_color{85, 85, 153};
    std::vector<std::string> menu_select_voices = std::vector<std::string>(7);
    std::vector<std::string> select_voices = std::vector<std::string>(3);
    std::vector<std::string> click_voices = std::vector<std::string>(2);
    int lookback_sprite_up = -1, lookback_sprite_down = -1;
    RgbColor lookback_color{255, 255, 0};
    int max_kaisou_page = 17;  // pages kept plus one
    std::string version_text;
    bool wheel_enabled = false;
    bool esc_space_enabled = false;
    bool automode_allowed = false;
    bool mode_saya = false;

    // Effects.
    std::vector<EffectEntry> effect_list;  // in definition order
    EffectEntry window_effect{0, 1, 0, std::string()};
    int effect_blank = 10;
    bool effect_cut = false;

    // Logs, global variables, read history.
    bool label_log_enabled = false;  // labellog
    bool file_log_enabled = false;   // filelog
    bool globals_enabled = false;    // globalon
    bool kidoku_skip = false;        // kidokuskip

    DefineSettings();
    // Back to the values above; the underline sits on the last device row.
    void reset(int device_height);
    // The first user effect defined with this number, nullptr when none.
    const EffectEntry* findEffect(int id) const;
};

// System actions by name (rmenu entries, systemcall): the number, or -1
// after "Unsupported system call %s\n" on out.
int systemCallNumber(const char* name, FILE* out = stdout);
// transmode word to its mode; -1 for a word that is not one of them.
int transmodeValue(const char* word);
