// Messages of the drawing, capture and video commands, byte for byte.
#pragma once

namespace draw_messages {

// Standard output.
constexpr const char* SCREENSHOT_NOT_SUPPORTED = "savescreenshot: file %s is not supported.\n";
// These texts are used as printf formats, so their conversions must match the caller's arguments
// in number, order and type.
constexpr const char* SCREENSHOT_OUTSIDE =
    "savescreenshot: file %s lies outside the game directory; nothing is written.\n";
// %u needs an unsigned int, so the caller converts the name's size_t length.
constexpr const char* SCREENSHOT_TOO_LONG =
    "savescreenshot: a file name of %u bytes is longer than 255; nothing is written.\n";

// Standard error.
constexpr const char* SCREENSHOT_NONE = "savescreenshot: no screenshot has been taken; %s is not written.\n";
constexpr const char* SCREENSHOT_WRITE_FAILED = "savescreenshot: can't write file %s; the old file is kept.\n";
// %lld needs long long, so the caller casts its int64_t sizes.
constexpr const char* SCREENSHOT_TOO_LARGE = "getscreenshot: a screenshot of %lld x %lld is too large; none is kept.\n";
// Takes the command's name, the number given, then the lowest and highest number allowed.
constexpr const char* NUMBER_OUT_OF_RANGE = "%s: number %d is outside %d..%d; the command is ignored.\n";
constexpr const char* AVI_DISABLED = "avi command is disabled.\n";
constexpr const char* MPEGPLAY_DISABLED = "mpegplay command is disabled.\n";
// The leading space is part of the text.
constexpr const char* MOVIE_POS = " [movie pos] is not supported yet!!\n";
constexpr const char* MOVIE_ASYNC = " [movie async] is not supported yet!!\n";
constexpr const char* MOVIE_STOP = " [movie stop] is not supported yet!!\n";

}  // namespace draw_messages
