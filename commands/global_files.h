// The two files that carry state from one run to the next: the global
// variables ("gloval.sav", read also as "global.sav") and the player's
// preferences ("envdata"). Both are built in the save buffer and written whole;
// both are read whole and as far as they hold fields (a field past the end
// reads as 0 or no text).
//
// Players' files rely on these layouts: changing them breaks existing files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/save_buffer.h"

constexpr const char* GLOBALS_FILE = "gloval.sav";
constexpr const char* GLOBALS_FALLBACK_FILE = "global.sav";
constexpr const char* ENVIRONMENT_FILE = "envdata";
constexpr const char* ENVIRONMENT_WRITE_FAILED_MESSAGE = "can't write envdata\n";
constexpr const char* GLOBALS_WRITE_FAILED_MESSAGE = "can't open gloval.sav for writing\n";
// "ＭＳ ゴシック" in Shift_JIS: the font name when the file gives none.
constexpr const char* ENVIRONMENT_DEFAULT_FONT_NAME =
    "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr int GLOBAL_VARIABLE_END = 4096;  // the file walks global_border up to this, exclusive

// One variable as the file holds it; an empty text is no text.
struct GlobalValue {
    int32_t number = 0;
    std::string text;
};

// Variables global_border .. 4095 in increasing order; values.size() of them.
void writeGlobalValues(SaveBuffer& buffer, const std::vector<GlobalValue>& values);
// count variables from the loaded buffer; those past its end are 0 and no text.
std::vector<GlobalValue> readGlobalValues(SaveBuffer& buffer, int count);
// Number of variables the file holds for a border (0 when the border is past the end).
int globalValueCount(int global_border);

// The preferences kept in "envdata", with the values that hold before it is read.
struct EnvironmentData {
    bool fullscreen = false;        // 1: switch to full screen (unless --window)
    bool preference_flag_1 = true;  // stored and restored only
    int32_t speed_index = 1;        // which default_speed entry applies
    bool one_page = false;          // ONE_PAGE of skip_flags
    std::string font_name;          // empty: none
    bool preference_flag_2 = true;  // stored and restored only
    std::string preference_text;    // stored and restored only
    int32_t voice_level = 100;      // percent
    int32_t effect_level = 100;
    int32_t music_level = 100;
    bool kidokumode = true;         // skip stops at unread text
};

// The fourteen fields, in file order.
void writeEnvironment(SaveBuffer& buffer, const EnvironmentData& env);
// Applies the fields of the loaded buffer to env (as they apply when read:
// 0 turns a flag off, 1 turns full screen or one-page skipping on, a missing
// font name becomes ENVIRONMENT_DEFAULT_FONT_NAME). A speed index outside
// 0..2 becomes 1 and levels are kept within 0..100, so a damaged file cannot
// select a speed that does not exist or a volume the mixer cannot take.
void readEnvironment(SaveBuffer& buffer, EnvironmentData& env);
// What holds when there is no file to read.
void applyMissingEnvironment(EnvironmentData& env);

// File access in the game directory (resource_root ends in '\').
// Writes go through a temporary file renamed over the old one; false on failure.
bool writeBufferToGameFile(const SaveBuffer& buffer, const std::string& resource_root, const char* name);
// Loads the file whole into the buffer; false when it cannot be read.
bool loadGameFileIntoBuffer(SaveBuffer& buffer, const std::string& resource_root, const char* name);
