// The body of a saved game as plain records, and the one field list that both
// writes and reads it. Positions and sizes are in script coordinates here: the
// engine converts device pixels on the way in and out.
//
// The layout is stored in players' files: changing the order or the encoding
// of any field breaks every existing save file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "save/save_buffer.h"

using SavedText = std::optional<std::string>;  // none is written as the single NUL

// The version this engine writes: major 2, minor 6.
constexpr int SAVE_MAJOR_VERSION = 2;
constexpr int SAVE_MINOR_VERSION = 6;
constexpr int SAVE_VERSION = SAVE_MAJOR_VERSION * 100 + SAVE_MINOR_VERSION;
constexpr size_t SAVE_HEADER_SIZE = 5;
constexpr int SAVED_SPRITES = 1000;
constexpr int SAVED_TRANSFORMED_SPRITES = 256;
constexpr int SAVED_BARS = 100;
constexpr int SAVED_NUMBER_DISPLAYS = 100;
// Bodies longer than this are not save files of any game.
constexpr size_t MAX_SAVE_FILE_SIZE = size_t(64) << 20;

struct SavedSprite {
    SavedText tag;
    int32_t x = 0, y = 0;
    int32_t visible = 0;
    int32_t cell = 0;
};

struct SavedTransformedSprite {
    SavedText tag;
    int32_t x = 0, y = 0;
    int32_t scale_x = 100, scale_y = 100;
    int32_t rotation = 0;
    int32_t visible = 0;
    int32_t transparency = -1;  // -1: opaque
    int32_t blend_mode = 0;
};

struct SavedBar {
    bool present = false;
    int32_t value = 0, x = 0, y = 0, max_width = 0, height = 0, max_value = 0;
    uint8_t blue = 0, green = 0, red = 0;
};

struct SavedNumberDisplay {
    bool present = false;
    int32_t value = 0, x = 0, y = 0, size_x = 0, size_y = 0;
    uint8_t blue = 0, green = 0, red = 0;
};

struct SavedVariable {
    int32_t number = 0;
    SavedText text;
};

// A call-stack entry, oldest first in SavedGame::frames.
struct SavedFrame {
    bool loop = false;
    // subroutine: where the caller goes on (> 0); for a call made at a text
    // wait, where the rest of its line begins (save/held_text.h)
    int32_t return_offset = 0;
    int32_t variable = 0, end = 0, step = 1;
    int32_t body_offset = 0;    // loop: the position after the loop head
};

struct SavedPage {
    SavedText text;
    SavedText tag;
};

struct SavedGame {
    int32_t bold = 0, shadow = 0;
    int32_t rmode = 1;
    int32_t text_red = 255, text_green = 255, text_blue = 255;
    SavedText cursor_tags[2];  // click wait, new page
    int32_t window_effect_number = 0, window_effect_duration = 0;
    SavedText window_effect_image;
    int32_t text_left = 0, text_top = 0, columns = 0, lines = 0;
    int32_t font_size_x = 0, font_size_y = 0, pitch_x = 0, pitch_y = 0;
    uint8_t window_blue = 0, window_green = 0, window_red = 0;
    uint8_t window_is_image = 0;  // 0x00 a coloured shade, 0xFF a picture
    int32_t wait_time = -1;
    int32_t window_left = 0, window_top = 0, window_right = -1, window_bottom = -1;
    SavedText window_tag;
    int32_t cursor_after_text[2] = {1, 1};
    int32_t cursor_x[2] = {0, 0}, cursor_y[2] = {0, 0};
    SavedText background;
    SavedText figure_tags[3];
    int32_t figure_x[3] = {0, 0, 0}, figure_y[3] = {0, 0, 0};
    std::vector<SavedSprite> sprites = std::vector<SavedSprite>(SAVED_SPRITES);
    std::vector<SavedVariable> variables;  // 0 .. global border - 1
    std::vector<SavedFrame> frames;
    int32_t monochrome = 0;
    int32_t monochrome_blue = 0, monochrome_green = 0, monochrome_red = 0;
    int32_t negative_mode = 0;
    SavedText midi_name, wave_name;
    int32_t cd_track = -1;
    int32_t midi_loop = 0, wave_loop = 0, cd_loop = 0, music_loop = 0, music_in_save = 0;
    SavedText music_name;
    int32_t erase_text_window = 1;  // above 0
    std::vector<SavedBar> bars = std::vector<SavedBar>(SAVED_BARS);
    std::vector<SavedNumberDisplay> number_displays = std::vector<SavedNumberDisplay>(SAVED_NUMBER_DISPLAYS);
    SavedText btndef;
    // One vector per declared array, sized by its element count before reading.
    std::vector<std::vector<int32_t>> arrays;
    uint8_t erase_text_window_always = 0;  // the mode is 2
    SavedText loop_bgm[2];
    int32_t ruby_on = 0, ruby_size_x = -1, ruby_size_y = -1;
    SavedText ruby_font;
    std::vector<SavedTransformedSprite> transformed_sprites =
        std::vector<SavedTransformedSprite>(SAVED_TRANSFORMED_SPRITES);
    std::vector<SavedPage> pages;  // oldest first, the page being written excluded
    int32_t line = 0;    // from the top of the script
    int32_t colons = 0;  // ':' between that line's start and the position
};

// What the header of a loaded file says.
struct SaveFileFormat {
    int version = 0;          // major * 100 + minor; 0 for the headerless old layout
    bool header = false;      // the file starts with the letters and the version
    bool unknown = false;     // no header, but a current body (read as SAVE_VERSION)
    size_t body_start = 0;
};
SaveFileFormat recogniseSaveFile(const uint8_t* bytes, size_t length);

// The header then the body (version SAVE_VERSION), in the buffer's current
// pass (sizing or writing).
void writeSavedGame(SaveBuffer& buffer, const SavedGame& game);
// A body of version 200 .. SAVE_VERSION from the buffer's position. game's
// variables and arrays must have their sizes already (the running script's
// global border and declarations). Missing ints and chars read as 0, missing
// texts as none. False when a count in the file claims more than the file
// holds or a call-stack entry is malformed: game is then partly filled and
// must be dropped.
bool readSavedGame(SaveBuffer& buffer, int version, SavedGame& game);

// The description at the end of a save file: '"' text '"' '*'.
void appendDescription(std::string& bytes, const char* description);
std::optional<std::string> descriptionOf(const uint8_t* bytes, size_t length);
