// The screen in front of the picture decoder: hostile PNG structure, declared
// sizes beyond the pixel bound, and what the decoder is then given.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics_messages.h"
#include "graphics/picture_guard.h"
#include "graphics/picture_loader.h"
#include "graphics/tag_syntax.h"
#include "picture_fixtures.h"
#include "tests/support/game_fixture.h"

namespace {

using graphics_test::MemoryReader;

uint32_t crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::string be32(uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; i--) s += char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string chunk(const std::string& type, const std::string& data) {
    return be32(uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG split into its signature and chunks, to be rebuilt in another order.
struct PngParts {
    std::string signature;
    std::vector<std::string> chunks;  // whole chunks: length, type, data, CRC
    explicit PngParts(const std::string& png) : signature(png.substr(0, 8)) {
        for (size_t pos = 8; pos + 12 <= png.size();) {
            uint32_t n = uint32_t(uint8_t(png[pos])) << 24 | uint32_t(uint8_t(png[pos + 1])) << 16 |
                         uint32_t(uint8_t(png[pos + 2])) << 8 | uint8_t(png[pos + 3]);
            chunks.push_back(png.substr(pos, 12 + n));
            pos += 12 + n;
        }
    }
    std::string join(const std::vector<std::string>& list) const {
        std::string out = signature;
        for (const std::string& c : list) out += c;
        return out;
    }
};

std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (size_t i = 0; i < p.size(); i++) p[i] = 0xFF000000u | uint32_t(i * 0x10305);
    return p;
}

bool screened(std::string bytes, std::string* kept = nullptr) {
    size_t size = bytes.size();
    bool ok = screenPicture(reinterpret_cast<unsigned char*>(&bytes[0]), &size);
    if (kept) *kept = bytes.substr(0, size);
    return ok;
}

std::string loadMessage(const std::string& name) {
    char buf[256];
    std::snprintf(buf, sizeof buf, MSG_CANT_LOAD_FILE, name.c_str());
    return buf;
}

// Builds a record from the picture; returns what went to stderr.
std::string buildFrom(const std::string& name, const std::string& bytes, SpriteInfo& sp) {
    MemoryReader reader;
    PictureLoader loader;
    loader.reader = &reader;
    reader.files[name] = bytes;
    sp.setTag(":c;" + name);
    TagContext ctx;
    parseTaggedString(sp, ctx);
    testing::internal::CaptureStderr();
    loader.buildImage(sp);
    return testing::internal::GetCapturedStderr();
}

TEST(PictureGuard, TruncatedPngIsRefusedInsteadOfHangingTheDecoder) {
    // The first 86 bytes of a 64 x 32 PNG: a chunk runs past the end, and the
    // decoder once read on for ever, printing a CRC warning each time round.
    std::string png = korvane_test::readWholeFile(std::string(KORVANE_SOURCE_DIR) + "/tests/data/truncated-64x32.png");
    ASSERT_EQ(png.size(), 86u);
    EXPECT_FALSE(screened(png));
    SpriteInfo sp;
    EXPECT_EQ(buildFrom("cut.png", png, sp), loadMessage("cut.png"));
    EXPECT_EQ(sp.image, nullptr);
}

TEST(PictureGuard, PngStructureTheDecoderCannotBeTrustedWithIsRefused) {
    const std::string good = graphics_test::pngRgba(3, 2, pattern(3, 2));
    PngParts p(good);
    ASSERT_EQ(p.chunks.size(), 3u);  // IHDR, IDAT, IEND
    const std::string &ihdr = p.chunks[0], &idat = p.chunks[1], &iend = p.chunks[2];
    EXPECT_TRUE(screened(good));

    std::string bad_crc = good;
    bad_crc[ihdr.size() + 8 + 9] ^= 0x01;  // a byte of the image data
    std::string zero_wide = p.join({chunk("IHDR", std::string(4, '\0') + ihdr.substr(12, 9)), idat, iend});
    std::string long_length = good;
    long_length[8 + ihdr.size()] = '\x7F';  // IDAT claims more than the data holds
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"signature cut", good.substr(0, 6)},
        {"signature damaged", "\x89PNG\r\n\x1a\x0b" + good.substr(8)},
        {"no IEND", p.join({ihdr, idat})},
        {"IEND before any image data", p.join({ihdr, iend, idat, iend})},
        {"header not first", p.join({idat, ihdr, iend})},
        {"second header", p.join({ihdr, ihdr, idat, iend})},
        {"zero width", zero_wide},
        {"unknown critical chunk", p.join({ihdr, chunk("ZZZZ", "x"), idat, iend})},
        {"chunk type not letters", p.join({ihdr, chunk("a1b2", "x"), idat, iend})},
        {"CRC wrong", bad_crc},
        {"length beyond the data", long_length},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(screened(c.bytes)) << c.what;
        SpriteInfo sp;
        EXPECT_EQ(buildFrom("bad.png", c.bytes, sp), loadMessage("bad.png")) << c.what;
    }
    // Every prefix short of IEND's last byte is cut somewhere.
    for (size_t n = 4; n < good.size(); n++) EXPECT_FALSE(screened(good.substr(0, n))) << n;
    // An ancillary chunk with a wrong CRC is left out like any other.
    std::string bad_text = chunk("tEXt", "Title\0x");
    bad_text[bad_text.size() - 1] ^= 0x01;
    std::string kept;
    EXPECT_TRUE(screened(p.join({ihdr, bad_text, idat, iend}), &kept));
    EXPECT_EQ(kept, good);
    // Bytes after IEND are not the decoder's business.
    EXPECT_TRUE(screened(good + "trailing junk", &kept));
    EXPECT_EQ(kept, good);
}

TEST(PictureGuard, DecoderIsGivenOnlyTheChunksItReadsSoWarningsCannotRepeat) {
    const std::string good = graphics_test::pngRgba(4, 3, pattern(4, 3));
    PngParts p(good);
    // Fifty gamma chunks (the library warns about every duplicate), text with
    // a keyword it warns about, and chunks of its own after the data.
    std::vector<std::string> list{p.chunks[0]};
    for (int i = 0; i < 50; i++) list.push_back(chunk("gAMA", be32(10000)));
    list.push_back(chunk("tEXt", std::string(100, ' ') + '\0' + "text"));
    list.push_back(p.chunks[1]);
    list.push_back(chunk("tIME", std::string("\x07\xE4\x01\x01\x00\x00\x00", 7)));
    list.push_back(p.chunks[2]);
    std::string noisy = p.join(list);

    // Given the data as it is, the library complains about it line after line.
    testing::internal::CaptureStderr();
    SDL_RWops* rw = SDL_RWFromMem(&noisy[0], int(noisy.size()));
    SDL_Surface* raw = IMG_Load_RW(rw, 1);
    std::string raw_err = testing::internal::GetCapturedStderr();
    ASSERT_NE(raw, nullptr);
    EXPECT_GE(std::count(raw_err.begin(), raw_err.end(), '\n'), 49) << raw_err;

    std::string kept;
    ASSERT_TRUE(screened(noisy, &kept));
    EXPECT_EQ(kept, good);
    SpriteInfo sp;
    EXPECT_EQ(buildFrom("noisy.png", noisy, sp), "");
    ASSERT_NE(sp.image, nullptr);
    // The same picture the library made of the whole data: the chunks left out
    // change nothing it decodes.
    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    SDL_Surface* working = SDL_ConvertSurface(raw, format->format, SDL_SWSURFACE);
    SDL_FreeSurface(format);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            uint32_t px = static_cast<uint32_t*>(working->pixels)[y * working->pitch / 4 + x];
            EXPECT_EQ(sp.image->row(y)[x], argbTo565(px)) << x << "," << y;
        }
    SDL_FreeSurface(working);
    SDL_FreeSurface(raw);

    // Only the first palette and transparency before the image data are kept.
    std::vector<std::string> late{p.chunks[0], chunk("tRNS", std::string(6, '\0')), chunk("tRNS", std::string(6, '\1')),
                                  p.chunks[1], chunk("PLTE", std::string(3, '\0')), p.chunks[2]};
    ASSERT_TRUE(screened(p.join(late), &kept));
    EXPECT_EQ(kept, p.join({late[0], late[1], late[3], late[5]}));
}

std::string le16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string pngDeclaring(uint32_t w, uint32_t h) {
    PngParts p(graphics_test::pngRgba(1, 1, {0xFF00FF00}));
    return p.join({chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5)), p.chunks[1], p.chunks[2]});
}

std::string gifDeclaring(unsigned w, unsigned h) {
    std::string gif = graphics_test::gif1x1();
    gif.replace(24, 4, le16(w) + le16(h));  // the image descriptor's sides
    return gif;
}

std::string bmpDeclaring(int32_t w, int32_t h) {
    std::string bmp = graphics_test::bmp24(2, 2, pattern(2, 2));
    bmp.replace(18, 8, le32(uint32_t(w)) + le32(uint32_t(h)));
    return bmp;
}

std::string jpegDeclaring(unsigned w, unsigned h) {
    std::string j = graphics_test::jpegGrey8x8(false);
    size_t sof = j.find("\xFF\xC0");
    j[sof + 5] = char(h >> 8);
    j[sof + 6] = char(h & 0xFF);
    j[sof + 7] = char(w >> 8);
    j[sof + 8] = char(w & 0xFF);
    return j;
}

TEST(PictureGuard, DeclaredSizesAreReadFromEveryFormatsHeader) {
    const struct {
        const char* what;
        std::string bytes;
        uint64_t w, h;
    } cases[] = {
        {"png", pngDeclaring(16000, 16000), 16000, 16000},
        {"gif", gifDeclaring(16383, 16383), 16383, 16383},
        {"bmp", bmpDeclaring(5000, 4000), 5000, 4000},
        {"bmp top down", bmpDeclaring(300, -200), 300, 200},
        {"jpeg", jpegDeclaring(8, 8), 8, 8},
        {"jpeg with a stray byte", graphics_test::jpegGrey8x8(true), 8, 8},
    };
    for (const auto& c : cases) {
        uint64_t w = 0, h = 0;
        ASSERT_TRUE(pictureDeclaredSize(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &w, &h))
            << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
    }
    uint64_t w, h;
    EXPECT_FALSE(pictureDeclaredSize(reinterpret_cast<const unsigned char*>("plain text"), 10, &w, &h));
}

TEST(PictureGuard, PicturesDeclaringMoreThanTheBoundAreRefusedBeforeDecoding) {
    // Tiny files that would each have the decoder allocate gigabytes: a
    // 40-byte GIF of 16383 x 16383, a PNG of 16000 x 16000 whose structure is
    // sound, and the like in BMP and JPEG. Just over the bound is refused too.
    const struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"huge.gif", gifDeclaring(16383, 16383)},
        {"huge.png", pngDeclaring(16000, 16000)},
        {"over.png", pngDeclaring(4096, 4097)},
        {"huge.bmp", bmpDeclaring(20000, -20000)},
        {"huge.jpg", jpegDeclaring(60000, 60000)},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(screened(c.bytes)) << c.name;
        SpriteInfo sp;
        EXPECT_EQ(buildFrom(c.name, c.bytes, sp), loadMessage(c.name)) << c.name;
        EXPECT_EQ(sp.image, nullptr) << c.name;
    }
    // At the bound the screen lets the data through (here the decoder then
    // finds the image data too short); long thin pictures stay well within it.
    EXPECT_TRUE(screened(pngDeclaring(4096, 4096)));
    EXPECT_TRUE(screened(gifDeclaring(4096, 4096)));
    EXPECT_TRUE(screened(bmpDeclaring(16000, 1000)));
    static_assert(MAX_PICTURE_PIXELS == 4096u * 4096u, "the bound the comments state");
}

}  // namespace
