// Save files of the older layout (header versions 1.00 to 1.99, and the
// headerless version 0): read, never written. Positions of pictures and of
// the text window are script coordinates, as in the current layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/save_layout.h"

constexpr int LEGACY_VARIABLES = 200;
// Subroutine returns a chain may hold: far more than any game of that age nested.
constexpr size_t MAX_LEGACY_POSITIONS = 65536;

// One entry of the position chain: a label, a line counted from its header
// and an offset into that line.
struct LegacyPosition {
    std::string label;
    int32_t line = 0;
    int32_t offset = 0;
};

struct LegacySavedGame {
    int32_t direction = 0;
    // Page texts as the history holds them (line ends added); [0] is the page
    // being written, the others older pages, oldest first.
    std::vector<std::string> pages;
    int32_t font_size_x = 0, font_size_y = 0;
    int32_t text_left = 0, text_top = 0, columns = 0, lines = 0;
    int32_t cursor_x = 0, cursor_y = 0;  // characters and lines
    int32_t pitch_x = 0, pitch_y = 0, wait_time = 0;
    int32_t bold = 0, shadow = 0, shaded = 0;
    int32_t window_red = 0, window_green = 0, window_blue = 0;
    SavedText window_tag;
    int32_t window_left = 0, window_top = 0, window_width = 0, window_height = 0;
    int32_t text_wait_kind = 0;
    int32_t no_new_line = 0;
    int32_t erase_text_window = 1;
    // Subroutine returns, oldest first, then the current position last.
    std::vector<LegacyPosition> positions;
    uint8_t event_flags = 0;
    std::vector<SavedVariable> variables = std::vector<SavedVariable>(LEGACY_VARIABLES);
    uint8_t monochrome = 0;
    uint8_t monochrome_red = 0, monochrome_green = 0, monochrome_blue = 0;
    uint8_t negative_mode = 0;
    uint8_t background_red = 0, background_green = 0, background_blue = 0;
    SavedText background;
    uint8_t background_is_picture = 0;  // 0: a plain picture of the colour
    SavedText figure_tags[3];
    std::vector<SavedSprite> sprites = std::vector<SavedSprite>(SAVED_SPRITES);
    int8_t cd_track = -1;
    uint8_t play_once = 0;
    SavedText music_name;
    uint8_t rmode = 1;
    uint8_t text_shown = 0;
};

// The body of a version (0, or 100 .. 199) from the buffer's position.
// Missing ints and chars read as 0, missing texts as none; false when a count
// claims more than the file holds.
bool readLegacySavedGame(SaveBuffer& buffer, int version, LegacySavedGame& game);

// A page's character cells (2 bytes each, columns x lines) as history text.
std::string legacyPageText(const uint8_t* cells, int32_t columns, int32_t lines);
// The page text kept above the cursor: the lines before its line and, on
// that line, at most 2 * cursor_x + 1 bytes.
std::string cutAtCursor(const std::string& text, int32_t cursor_x, int32_t cursor_y);
// The event mode of the flags byte.
int legacyEventMode(uint8_t flags);
