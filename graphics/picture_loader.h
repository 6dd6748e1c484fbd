// Reading pictures through the resource reader, decoding them with SDL_image
// and turning them into records.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_reader.h"
#include "graphics/image_import.h"
#include "graphics/sprite_info.h"
#include "graphics/surface.h"

// The buffer pictures are read into: it grows toward 6/5 of the running mean
// picture size; larger files get a buffer of their own.
struct ReadBuffer {
    std::unique_ptr<unsigned char[]> read_buffer;
    uint32_t read_buffer_size = 0;
    uint32_t read_bytes_estimate = 0;
    uint32_t read_count = 10;

    // A buffer of at least length bytes: the kept one, or temporary when the file
    // is larger. Null when the memory cannot be had.
    unsigned char* acquire(uint32_t length, std::unique_ptr<unsigned char[]>& temporary);
};

struct TextFont;  // the text subsystem's font and layout record

// Draws a text sprite's picture (allocateImage, then the text blended in with
// blendGlyphIntoSprite). The text subsystem supplies it; until it does, text
// sprites stay without a picture. font: the TextFont to use, none for
// sentence_font.
using TextSpriteBuilder = std::function<void(SpriteInfo& sprite, const TextFont* font)>;

class PictureLoader {
public:
    PictureLoader();
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    ArchiveReader* reader = nullptr;
    int scale_num = 1;
    int scale_den = 1;
    bool rescale_disabled = false;
    // Called with every picture name read while the file log is on.
    std::function<void(const char* name)> file_log;
    TextSpriteBuilder text_sprite_builder;
    ReadBuffer read_buffer;
    ScaleWork* scale_work = nullptr;  // the engine's; a private one when none

    // font: the TextFont for text sprites, none for sentence_font.
    void buildImage(SpriteInfo& sprite, const TextFont* font = nullptr);
    // A working-format picture, scaled to the device; empty when none.
    ArgbImage loadPicture(const std::optional<std::string>& name, bool* has_alpha);
    // A decoded picture in whatever format it came; null on failure.
    SDL_Surface* readPictureFile(const std::string& name, int* source_kind);

private:
    SDL_Surface* image_format_ = nullptr;  // 1x1, A 0xFF000000 R 0xFF0000 G 0xFF00 B 0xFF
    ScaleWork own_scale_work_;
    ArgbImage rescale(ArgbImage picture, int source_kind);
};

// A view of a 16-bit SDL surface's pixels (software surfaces need no lock).
Surface16 surface16Of(SDL_Surface* surface);
