/*
 * Sorts screenshot names given by scripts into acceptable and refused ones, and builds the path
 * for a name. The two steps are separate: screenshotPath checks nothing, so a name has to be
 * classified first.
 */
#include "graphics/draw_paths.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Compares whole components, so "a/../b" matches but "a..b" does not.
bool hasParentComponent(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) end++;
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

ScreenshotName classifyScreenshotName(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (dot == std::string::npos || (extension != "BMP" && extension != "bmp")) return ScreenshotName::NotBmp;
    if (name.size() > MAX_SCREENSHOT_NAME) return ScreenshotName::TooLong;
    // name[0] exists here: a name without a dot, the empty one included, has already returned
    // NotBmp.
    if (isSeparator(name[0]) || (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':') ||
        hasParentComponent(name))
        return ScreenshotName::Outside;
    return ScreenshotName::Bmp;
}

std::string screenshotPath(const std::string& resource_root, const std::string& name) {
    std::string path = resource_root;
    // No separator is inserted, so resource_root must already end in one.
    for (char c : name) path.push_back(c == '/' ? '\\' : c);
    return path;
}
