// Messages of saved games, the registry and the DLL emulation, byte for byte.
#pragma once

namespace save_messages {

// Holds printf formats and fixed texts as constants; a caller must pass arguments that match the
// conversions in number, order and type, as restoreLegacyState does with DAMAGED and the file
// name.
constexpr const char* CANNOT_WRITE = "can't open save file %s for writing\n";
constexpr const char* CANNOT_WRITE_COPY = "can't open save file %s for writing (not an error)\n";
constexpr const char* CANNOT_READ = "can't open save file %s\n";
constexpr const char* DAMAGED = "save file %s is damaged\n";
// Takes major and minor as two ints, so a version kept as 206 is split into 206 / 100 = 2 and 206
// % 100 = 6.
constexpr const char* VERSION = "Save file version is %d.%d\n";
constexpr const char* VERSION_UNKNOWN = "Save file version is unknown\n";
constexpr const char* TOO_NEW = "Save file is newer than %d.%d, please use the latest Korvane.\n";
constexpr const char* DESCRIPTION_CANNOT_READ = "readSaveStrFromFile: can't open save file %s\n";

// This group has neither conversions nor a line end, unlike the formats around it.
constexpr const char* SAVEGAME_NEGATIVE = "savegame: the specified number is less than 0.";
constexpr const char* LOADGAME_NEGATIVE = "loadgame: no < 0.";
constexpr const char* NOT_STRING_VARIABLE = "not a string variable";
constexpr const char* GETREG_NO_STRING = "getreg: no string variable.";
constexpr const char* GETRET_NO_VARIABLE = "getret: no variable.";

constexpr const char* REGISTRY_READING = "  reading Registry file for [%s] %s\n";
constexpr const char* CANNOT_OPEN_FILE = "Cannot open file [%s]\n";
// The variable number comes first, then its text.
constexpr const char* REGISTRY_FOUND = "  $%d = %s\n";
constexpr const char* KEY_NOT_FOUND = "  The key is not found.\n";
constexpr const char* DLL_READING = "  reading %s for %s\n";
constexpr const char* DLL_STR = "  getret_str = %s\n";
constexpr const char* DLL_RET = "  getret_int = %d\n";
constexpr const char* DLL_NOT_FOUND = "  The DLL is not found in %s.\n";

}  // namespace save_messages
