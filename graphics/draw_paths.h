// Screenshot file names from scripts: which ones may be written, and where.
#pragma once

#include <string>

// Longest screenshot name accepted, in bytes.
constexpr size_t MAX_SCREENSHOT_NAME = 255;

enum class ScreenshotName {
    Bmp,      // ends in ".bmp" or ".BMP" and stays inside the game directory
    NotBmp,   // another extension, or none
    TooLong,  // more than MAX_SCREENSHOT_NAME bytes
    Outside,  // a ".." component, a drive letter or a leading separator
};

// What a script's name is, checked in the order of the enumeration. Every '/'
// and '\' counts as a separator here, also the second byte of a two-byte
// character, so no reading of the name can climb out of the directory.
ScreenshotName classifyScreenshotName(const std::string& name);

// resource_root followed by the name with every '/' and '\' turned into '\'.
std::string screenshotPath(const std::string& resource_root, const std::string& name);
