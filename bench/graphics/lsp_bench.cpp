// The picture half of lsp: a 640 x 480 PNG with an alpha channel, stored in an
// NSA archive built here with the archive writer, becomes a sprite on the
// 424 x 318 device screen. Each step is measured on its own, in the order the
// picture loader runs them (read, decode, import into the working format,
// scale, import into the record), and then the whole of buildImage.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/nsa_reader.h"
#include "graphics/image_import.h"
#include "graphics/picture_loader.h"
#include "graphics/sprite_info.h"

namespace {

// The device size is the picture's times 424 / 640: 480 * 424 / 640 = 318, with no remainder.
constexpr int PW = 640, PH = 480, DW = 424, DH = 318;
const char* const NAME = "chara\\girl.png";

// Appends the highest byte first, as PNG requires: 640 becomes 00 00 02 80.
void be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s += char((v >> (8 * i)) & 0xFF);
}

// Writes length, type, data and checksum. The length counts the data alone, while the CRC covers
// type and data, which is why the two are joined first. The type must have four characters.
void chunk(std::string& png, const char* type, const std::string& data) {
    be32(png, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A standing picture as games ship it: a figure of soft gradients and some
// grain, opaque inside an ellipse with a feathered edge, transparent around
// it; rows filtered with Paeth and deflated at zlib's default level, as image
// editors write them.
std::string figurePng() {
    std::string raw;
    // prev starts as zeros because PNG filters the first row as if a row of zeros stood above it.
    std::vector<uint8_t> prev(size_t(PW) * 4, 0), row(size_t(PW) * 4);
    uint32_t grain = 12345;
    for (int y = 0; y < PH; y++) {
        for (int x = 0; x < PW; x++) {
            // A generator that wraps at 32 bits from a fixed start, so the picture is identical in
            // each run. The top three bits give noise from 0 to 7.
            grain = grain * 1103515245u + 12345u;
            const int noise = int(grain >> 29);
            // Distances are scaled so that d = 1 is the edge of an ellipse centred at 320, 264
            // with half axes of 204.8 and 240 pixels.
            const double dx = (x - PW / 2) / (PW * 0.32), dy = (y - PH * 0.55) / (PH * 0.5);
            const double d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to 0.9, then falling linearly to zero at 1.0; d = 0.95 gives about half,
            // 127.
            const int a = d < 0.9 ? 255 : d > 1.0 ? 0 : int((1.0 - d) * 10 * 255);
            uint8_t* p = &row[size_t(x) * 4];
            // The three gradients plus noise stay between 81 and 236 over the whole picture, so no
            // byte wraps.
            p[0] = uint8_t(200 - y / 4 + noise);
            p[1] = uint8_t(150 + x / 8 - y / 8 + noise);
            p[2] = uint8_t(120 + x / 6 + noise);
            p[3] = uint8_t(a);
        }
        raw += char(4);  // Paeth
        for (size_t i = 0; i < row.size(); i++) {
            // Four bytes back is the same channel of the pixel to the left; the first pixel of a
            // row has no such neighbour and uses 0.
            const int left = i >= 4 ? row[i - 4] : 0, up = prev[i], corner = i >= 4 ? prev[i - 4] : 0;
            const int p = left + up - corner, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
            // Takes the neighbour closest to left + up - corner. With left 10, up 20 and corner 12
            // the estimate is 18 and up wins. Ties must go to left, then up, then corner, because
            // the decoder repeats the same choice.
            const int predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
            // The difference is stored modulo 256: 5 with a predictor of 10 becomes 251, and the
            // decoder's addition wraps back to 5.
            raw += char(uint8_t(row[i] - predictor));
        }
        // The next row predicts from the unfiltered bytes, so row is kept here and not what was
        // added to raw.
        prev = row;
    }
    // Starts as the worst-case size for the buffer; compress2 overwrites it with the size really
    // used, to which z is then cut.
    uLongf length = compressBound(uLong(raw.size()));
    std::string z(length, '\0');
    compress2(reinterpret_cast<Bytef*>(&z[0]), &length, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
              Z_DEFAULT_COMPRESSION);
    z.resize(length);
    std::string header;
    be32(header, PW);
    be32(header, PH);
    // The explicit length is needed because the literal contains zero bytes, at which the string
    // would otherwise end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// A game directory holding arc.nsa with the picture and a few other entries,
// opened through the NSA reader; removed at the end.
class Game {
public:
    // Each failure returns early and leaves reader_ null, which ready() later reports as a skipped
    // benchmark.
    Game() {
        char dir_template[] = "/tmp/korvane-lsp-bench-XXXXXX";
        if (!mkdtemp(dir_template)) return;
        // Set only once the directory exists, so after a failed mkdtemp the destructor finds root_
        // empty and removes nothing.
        dir_ = dir_template;
        root_ = dir_ + "/";
        png_ = figurePng();
        std::vector<PackedEntry> entries;
        for (const char* other : {"bg\\room.bmp", "chara\\boy.png", "se\\door.wav"})
            entries.push_back({other, COMPRESSION_NONE, std::string(4096, 'x'), 4096});
        // Stored without compression, so the recorded original size equals the stored size and
        // reading involves no unpacking.
        entries.push_back({NAME, COMPRESSION_NONE, png_, uint32_t(png_.size())});
        std::string archive, error;
        if (!buildArchive(entries, INDEX_NSA, 0, nullptr, &archive, &error)) return;
        FILE* f = std::fopen((root_ + "arc.nsa").c_str(), "wb");
        if (!f) return;
        const bool written = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
        // fclose writes out what is still buffered and can fail as well, so both results must be
        // good before the archive is opened.
        if (std::fclose(f) != 0 || !written) return;
        reader_.reset(new NsaReader(0, root_.c_str(), nullptr));
        if (reader_->openArchive(nullptr, SOURCE_NSA) != 0) reader_.reset();
    }
    ~Game() {
        // The reader is destroyed before the archive is deleted.
        reader_.reset();
        if (!root_.empty()) {
            unlink((root_ + "arc.nsa").c_str());
            rmdir(dir_.c_str());
        }
    }
    // Null when the archive could not be built or opened; the object stays owned by Game.
    ArchiveReader* reader() const { return reader_.get(); }
    size_t pngSize() const { return png_.size(); }

private:
    std::string dir_, root_, png_;
    std::unique_ptr<NsaReader> reader_;
};

// Built at the first call and shared by all the lsp benchmarks, so the PNG is encoded and the
// archive written once per run. Its destructor removes the files at normal program exit.
Game& game() {
    static Game g;
    return g;
}

bool ready(benchmark::State& state) {
    // The null test must come first. Comparing lengths also catches an archive that opens but does
    // not hold the picture at its full size.
    if (game().reader() && game().reader()->getResourceLength(NAME) == game().pngSize()) return true;
    state.SkipWithError("the archive could not be built or read");
    return false;
}

// The file's bytes as the reader hands them to the decoder.
std::vector<unsigned char> readPicture() {
    std::vector<unsigned char> bytes(game().reader()->getResourceLength(NAME));
    int location = 0;
    // Cut to the number of bytes the reader reports, so a short read does not leave unread bytes
    // at the end.
    bytes.resize(game().reader()->readResource(NAME, bytes.data(), &location));
    return bytes;
}

// Returns null on failure; otherwise the caller frees the surface. The bytes are only borrowed
// while decoding, so a temporary vector may be passed.
SDL_Surface* decode(const std::vector<unsigned char>& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 makes SDL_image close rw, whether or not decoding succeeds.
    SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    return decoded;
}

// The working format: 32 bits, alpha on top.
struct WorkingFormat {
    WorkingFormat() {
        // The single pixel is never drawn; the surface exists to supply a pixel format to
        // SDL_ConvertSurface.
        surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    }
    ~WorkingFormat() {
        if (surface) SDL_FreeSurface(surface);
    }
    SDL_Surface* surface = nullptr;
};

// Returns an empty image when the conversion or the allocation fails, which callers test with
// empty(). The decoded surface remains the caller's.
ArgbImage toWorking(SDL_Surface* decoded, const WorkingFormat& format) {
    ArgbImage picture;
    SDL_Surface* working = SDL_ConvertSurface(decoded, format.surface->format, SDL_SWSURFACE);
    if (!working) return picture;
    if (picture.create(working->w, working->h)) {
        // Copied row by row, since an SDL surface's pitch may be larger than four bytes per pixel
        // times the width.
        for (int y = 0; y < working->h; y++)
            std::memcpy(picture.row(y), static_cast<const uint8_t*>(working->pixels) + size_t(y) * working->pitch,
                        size_t(working->w) * 4);
    }
    SDL_FreeSurface(working);
    return picture;
}

void setBytes(benchmark::State& state) {
    state.counters["png_bytes"] = double(game().pngSize());
}

void BM_LspRead(benchmark::State& state) {
    if (!ready(state)) return;
    // Allocated once, so the loop times the length lookup and the read without an allocation.
    std::vector<unsigned char> bytes(game().reader()->getResourceLength(NAME));
    for (auto _ : state) {
        const uint32_t length = game().reader()->getResourceLength(NAME);
        int location = 0;
        benchmark::DoNotOptimize(game().reader()->readResource(NAME, bytes.data(), &location));
        benchmark::DoNotOptimize(length);
    }
    setBytes(state);
}
BENCHMARK(BM_LspRead);

void BM_LspDecode(benchmark::State& state) {
    if (!ready(state)) return;
    const std::vector<unsigned char> bytes = readPicture();
    for (auto _ : state) {
        SDL_Surface* decoded = decode(bytes);
        if (!decoded) {
            state.SkipWithError("the picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(decoded->pixels);
        // Freed inside the loop, so the release is timed as well; otherwise each iteration would
        // hold on to another decoded picture.
        SDL_FreeSurface(decoded);
    }
    setBytes(state);
}
BENCHMARK(BM_LspDecode);

// Into the 32-bit working format at the picture's own size.
void BM_LspImportToWorkingFormat(benchmark::State& state) {
    if (!ready(state)) return;
    SDL_Surface* decoded = decode(readPicture());
    WorkingFormat format;
    if (!decoded || !format.surface) {
        state.SkipWithError("the picture did not decode");
        if (decoded) SDL_FreeSurface(decoded);
        return;
    }
    for (auto _ : state) {
        // The image is created and destroyed in each iteration, so the time includes the
        // conversion, the copy and their allocations.
        ArgbImage picture = toWorking(decoded, format);
        benchmark::DoNotOptimize(picture.pixels());
    }
    SDL_FreeSurface(decoded);
}
BENCHMARK(BM_LspImportToWorkingFormat);

void BM_LspScale(benchmark::State& state) {
    if (!ready(state)) return;
    SDL_Surface* decoded = decode(readPicture());
    WorkingFormat format;
    // A failed decode gives an empty picture, so the single check below covers both steps.
    ArgbImage picture = decoded ? toWorking(decoded, format) : ArgbImage();
    // The picture holds its own copy of the pixels, so the surface can go before the loop starts.
    if (decoded) SDL_FreeSurface(decoded);
    ArgbImage scaled;
    if (picture.empty() || !scaled.create(DW, DH)) {
        state.SkipWithError("the picture did not decode");
        return;
    }
    ScaleWork work;
    for (auto _ : state) {
        scaleImage(work, picture.view(), scaled.pixels(), DW, DH);
        benchmark::DoNotOptimize(scaled.pixels()[0]);
    }
}
BENCHMARK(BM_LspScale);

// The scaled picture into the sprite's RGB565 image and alpha bytes.
void BM_LspImportToSprite(benchmark::State& state) {
    if (!ready(state)) return;
    SDL_Surface* decoded = decode(readPicture());
    WorkingFormat format;
    ArgbImage picture = decoded ? toWorking(decoded, format) : ArgbImage();
    if (decoded) SDL_FreeSurface(decoded);
    ArgbImage scaled;
    if (picture.empty() || !scaled.create(DW, DH)) {
        state.SkipWithError("the picture did not decode");
        return;
    }
    ScaleWork work;
    // Scaled once in advance, so the loop measures only the import of a 424 x 318 picture.
    scaleImage(work, picture.view(), scaled.pixels(), DW, DH);
    const ArgbView view = scaled.view();
    SpriteInfo sprite;
    sprite.transparency = ALPHA;
    sprite.cell_count = 1;
    for (auto _ : state) {
        // The same sprite is imported into again each time, so later iterations start from a
        // sprite that already has an image.
        importImage(sprite, &view, nullptr, true);
        benchmark::DoNotOptimize(sprite.alpha);
    }
}
BENCHMARK(BM_LspImportToSprite);

// Everything above through the picture loader, as lsp runs it.
void BM_LspBuildImage(benchmark::State& state) {
    if (!ready(state)) return;
    PictureLoader loader;
    loader.reader = game().reader();
    // The loader gets the scale as a fraction, 424 / 640, which turns the 640-pixel width into the
    // DW checked in the loop.
    loader.scale_num = DW;
    loader.scale_den = PW;
    SpriteInfo sprite;
    sprite.transparency = ALPHA;
    sprite.cell_count = 1;
    sprite.image_file = std::string(NAME);
    for (auto _ : state) {
        loader.buildImage(sprite);
        // Checked in each iteration, so a build that yields no image or another width ends the
        // benchmark with an error instead of a misleading time.
        if (!sprite.image || sprite.rect.w != DW) {
            state.SkipWithError("the sprite has no picture of the device size");
            return;
        }
        benchmark::DoNotOptimize(sprite.alpha);
    }
    setBytes(state);
}
BENCHMARK(BM_LspBuildImage);

}  // namespace
