// Small pictures built in memory, in the file formats the loader decodes, and a
// resource reader that serves them by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace graphics_test {

// RGBA pixels, row by row: 0xAARRGGBB.
std::string pngRgba(int w, int h, const std::vector<uint32_t>& pixels);
// A PNG whose header claims w x h but whose data stops after the header.
std::string pngHeaderOnly(int w, int h);
// 24-bit BMP through SDL.
std::string bmp24(int w, int h, const std::vector<uint32_t>& pixels);
// A 1x1 GIF of one colour.
std::string gif1x1();
// An 8x8 baseline grey (128) JPEG; undetectable adds a stray byte that the
// decoder tolerates and format detection does not.
std::string jpegGrey8x8(bool undetectable);

class MemoryReader : public ArchiveReader {
public:
    std::map<std::string, std::string> files;
    int source_kind = SOURCE_DIRECTORY;

    int openArchive(const char*, int) override { return 0; }
    int closeArchives() override { return 0; }
    const char* getReaderKind() override { return "direct"; }
    int getEntryCount() override { return 0; }
    void registerExtension(const char*, CompressionKind) override {}
    ArchiveEntry getFileByIndex(uint32_t) override { return ArchiveEntry{}; }
    uint32_t getResourceLength(const char* name) override {
        auto it = files.find(name);
        return it == files.end() ? 0 : uint32_t(it->second.size());
    }
    uint32_t readResource(const char* name, unsigned char* buffer, int* location) override {
        auto it = files.find(name);
        if (it == files.end()) return 0;
        std::copy(it->second.begin(), it->second.end(), buffer);
        if (location) *location = source_kind;
        return uint32_t(it->second.size());
    }
};

}  // namespace graphics_test
