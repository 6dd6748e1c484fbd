// Messages and fixed texts of the text display. Games' test suites and
// players' reports quote these bytes: change none of them.
#pragma once

namespace text_messages {

constexpr const char FONT_OPEN_FAILED_FORMAT[] = "can't open font file: %s\n";
constexpr const char SLASH_NOT_AT_END[] = "'new line' must follow '/'.";
constexpr const char CHECKPAGE_NO_VARIABLE[] = "checkpage: no variable.";
constexpr const char GETTAG_NOT_IN_HOOK[] = "gettag: not in a subroutine, i.e. pretextgosub";

// The click-wait cursors the game section starts with.
constexpr const char* const DEFAULT_CURSOR_TAGS[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};
constexpr const char* const DEFAULT_CURSOR_FILES[2] = {"cursor0.bmp", "cursor1.bmp"};
// The log display's arrows unless lookbackbutton names others: up on, up
// off, down on, down off.
constexpr const char* const DEFAULT_LOG_ARROWS[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};

// A full-width space: indents, and the padding of page-tag lines.
constexpr const char FULL_WIDTH_SPACE[] = "\x81\x40";

}  // namespace text_messages
