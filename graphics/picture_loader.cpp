/*
 * Turns a picture name into the pixels of a sprite record. buildImage asks loadPicture for
 * working-format pixels; loadPicture has readPictureFile fetch and decode the bytes, converts the
 * result to 32-bit pixels, copies them out of SDL and scales them, and importImage then fills the
 * record. The encoded bytes usually sit in one read buffer reused from load to load, so decoding
 * has to finish before the next read. A failure travels up as a null surface or an empty image,
 * which leaves the record without a picture.
 */
#include "graphics/picture_loader.h"

#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "graphics/graphics_messages.h"
#include "graphics/picture_guard.h"
#include "run/run_observer.h"

unsigned char* ReadBuffer::acquire(uint32_t length, std::unique_ptr<unsigned char[]>& temporary) {
    // The count starts at 10 with nothing summed, so early averages are low: a first file of
    // 100000 bytes adds 120000, the average is 120000 / 11 = 10909, and that file still gets a
    // temporary buffer.
    read_bytes_estimate += uint32_t(uint64_t(length) * 6 / 5);
    read_count += 1;
    uint32_t average = read_bytes_estimate / read_count;
    if (read_buffer_size < average) {
        // Growing discards the old block, so a pointer from an earlier call does not survive this
        // one.
        read_buffer.reset();
        read_buffer_size = average;
    }
    if (length > read_buffer_size) {
        temporary.reset(new (std::nothrow) unsigned char[length]);
        return temporary.get();
    }
    // Allocated on first use or after growth. If that fails, the size is kept and the next call
    // tries again.
    if (!read_buffer) read_buffer.reset(new (std::nothrow) unsigned char[read_buffer_size ? read_buffer_size : 1]);
    return read_buffer.get();
}

PictureLoader::PictureLoader() {
    // This surface is never drawn to; it only lends its pixel format to SDL_ConvertSurface.
    image_format_ = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                         0xFF000000);
}

PictureLoader::~PictureLoader() {
    if (image_format_) SDL_FreeSurface(image_format_);
}

// The caller owns the returned surface and must free it.
SDL_Surface* PictureLoader::readPictureFile(const std::string& name, int* source_kind) {
    uint32_t length = reader ? reader->getResourceLength(name.c_str()) : 0;
    if (length == 0) {
        std::fprintf(stderr, MSG_CANT_FIND_FILE, name.c_str());
        runObserver().resourceMissing("picture", name.c_str());
        return nullptr;
    }
    if (file_log) file_log(name.c_str());
    std::unique_ptr<unsigned char[]> temporary;
    unsigned char* buffer = read_buffer.acquire(length, temporary);
    SDL_Surface* picture = nullptr;
    if (buffer) {
        // screenPicture may shrink got as it compacts the data, and it runs before the stream is
        // opened, so the stream covers only the bytes that remain.
        size_t got = reader->readResource(name.c_str(), buffer, source_kind);
        // What the decoder would loop, crash or spend gigabytes on is refused here.
        SDL_RWops* rw = screenPicture(buffer, &got) ? SDL_RWFromMem(buffer, int(got)) : nullptr;
        if (rw) {
            // The 0 leaves the stream open, because the JPEG retry below may need it; it is closed
            // once after both attempts. The stream reads straight from buffer, which must outlive
            // it.
            picture = IMG_Load_RW(rw, 0);
            size_t dot = name.rfind('.');
            std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
            if (!picture && (ext == "JPG" || ext == "jpg")) {
                std::fprintf(stderr, MSG_FORCE_JPG, name.c_str());
                // The failed attempt may have moved the read position, so the retry starts again
                // from the first byte.
                SDL_RWseek(rw, 0, RW_SEEK_SET);
                picture = IMG_LoadJPG_RW(rw);
            }
            SDL_RWclose(rw);
        }
    }
    // Formats whose headers are not screened are held to the same bound.
    if (picture && uint64_t(picture->w) * uint64_t(picture->h) > MAX_PICTURE_PIXELS) {
        SDL_FreeSurface(picture);
        picture = nullptr;
    }
    if (!picture) std::fprintf(stderr, MSG_CANT_LOAD_FILE, name.c_str());
    return picture;
}

ArgbImage PictureLoader::rescale(ArgbImage picture, int source_kind) {
    if (scale_num == scale_den || picture.empty()) return picture;
    if (rescale_disabled && source_kind != SOURCE_DIRECTORY) return picture;
    // The product is taken in 64 bits before dividing, and scale_den must not be zero. At 1/4 a
    // 640 x 2 picture comes to 160 x 0, and the zero side is raised to 1 so that thin pictures do
    // not vanish.
    int w = int(int64_t(scale_num) * picture.width() / scale_den);
    int h = int(int64_t(scale_num) * picture.height() / scale_den);
    ArgbImage scaled;
    if (!scaled.create(w > 0 ? w : 1, h > 0 ? h : 1)) return ArgbImage();
    scaleImage(scale_work ? *scale_work : own_scale_work_, picture.view(), scaled.pixels(), scaled.width(),
               scaled.height());
    return scaled;
}

ArgbImage PictureLoader::loadPicture(const std::optional<std::string>& name, bool* has_alpha) {
    if (!name || name->empty()) return ArgbImage();
    // Stripes count as coming from a directory, so they are scaled even when rescale_disabled is
    // set. has_alpha is not written on this path; the caller sets it beforehand.
    if ((*name)[0] == '>') return rescale(makeStripes(*name), SOURCE_DIRECTORY);

    int source_kind = SOURCE_DIRECTORY;
    SDL_Surface* decoded = readPictureFile(*name, &source_kind);
    if (!decoded) return ArgbImage();
    // Read before the conversion, since the working format has an alpha mask whatever the source
    // had.
    if (has_alpha) *has_alpha = decoded->format->Amask != 0;

    ArgbImage picture;
    SDL_Surface* working = image_format_ ? SDL_ConvertSurface(decoded, image_format_->format, SDL_SWSURFACE)
                                         : nullptr;
    SDL_FreeSurface(decoded);
    if (!working) {
        std::fprintf(stderr, MSG_CANT_LOAD_FILE, name->c_str());
        return picture;
    }
    if (picture.create(working->w, working->h)) {
        SDL_LockSurface(working);
        // Copied row by row because SDL's pitch is in bytes and may include padding, while
        // ArgbImage rows are packed.
        for (int y = 0; y < working->h; y++)
            std::memcpy(picture.row(y), static_cast<const uint8_t*>(working->pixels) + size_t(y) * working->pitch,
                        size_t(working->w) * 4);
        SDL_UnlockSurface(working);
    }
    SDL_FreeSurface(working);
    return rescale(std::move(picture), source_kind);
}

void PictureLoader::buildImage(SpriteInfo& sp, const TextFont* font) {
    // The old picture goes first, so every early return below leaves the record with none.
    sp.dropImage();
    sp.absolute = true;
    if (sp.transparency == TEXT) {
        if (text_sprite_builder) text_sprite_builder(sp, font);
        return;
    }
    bool has_alpha = false;
    ArgbImage picture = loadPicture(sp.image_file, &has_alpha);
    ArgbImage mask;
    if (sp.transparency == MASK) mask = loadPicture(sp.mask_file, nullptr);
    if (picture.empty()) return;
    ArgbView pic = picture.view(), mask_view = mask.view();
    // Both views borrow from picture and mask, which live until this call returns. A mask that did
    // not load is passed as null.
    importImage(sp, &pic, mask.empty() ? nullptr : &mask_view, has_alpha);
}

Surface16 surface16Of(SDL_Surface* s) {
    if (!s || s->format->BytesPerPixel != 2) return Surface16{};
    // SDL counts pitch in bytes and Surface16 in pixels, hence the halving.
    return Surface16{static_cast<uint16_t*>(s->pixels), s->w, s->h, s->pitch / 2};
}
