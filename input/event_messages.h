// Messages and captions of the event loop, the waits and the edit mode.
// Games' test suites compare standard output byte for byte.
#pragma once

namespace event_messages {

constexpr const char SKIP_ON_MESSAGE[] = "toggle skip to true\n";
constexpr const char ONE_PAGE_MESSAGE[] = "toggle draw one page flag to %s\n";  // "true" / "false"
constexpr const char AUTOMODE_ON_MESSAGE[] = "change to automode\n";
constexpr const char INPUT_DEFAULT_MESSAGE[] = "*** inputCommand(): $%d is set to the default value: %s\n";
constexpr const char INPUT_NO_STRING_VARIABLE[] = "input: no string variable.";
constexpr const char TRAP_NOT_SUPPORTED[] = "trapCommand: [%s] is not supported\n";

// Edit mode captions.
constexpr const char EDIT_CAPTION_PREFIX[] = "[EDIT MODE]  ";
constexpr const char EDIT_MENU_CAPTION[] = "MP3 vol (m)  SE vol (s)  Voice vol (v)  Numeric variable (n)";
constexpr const char EDIT_VARIABLE_INDEX_CAPTION[] = "%sVariable Index?  %%%lld";  // prefix, the number
// prefix, item, current value, "-" or "", the number typed
constexpr const char EDIT_VALUE_CAPTION[] = "%sCurrent %s=%d  New value? %s%lld";
constexpr const char EDIT_VARIABLE_ITEM[] = "%%%d";
constexpr const char EDIT_MUSIC_ITEM[] = "MP3 Volume";
constexpr const char EDIT_VOICE_ITEM[] = "Voice Volume";
constexpr const char EDIT_EFFECT_ITEM[] = "Sound effect Volume";
// Shown for a moment when edit mode ends, before the game's caption returns.
constexpr const char EDIT_LEFT_CAPTION[] = "Korvane";
constexpr int EDIT_LEFT_CAPTION_MS = 100;

}  // namespace event_messages
