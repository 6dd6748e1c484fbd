// Fuzzes the tag parser and picture import. Input: a tag up to the first
// newline, then picture bytes. Pictures in a format the loader recognises are
// decoded through the full loader; anything else is taken as raw working-format
// pixels. Either way the result is imported, scaled and drawn.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "graphics/blend.h"
#include "graphics/image_import.h"
#include "graphics/picture_loader.h"
#include "graphics/tag_syntax.h"
#include "tests/graphics/picture_fixtures.h"

namespace {

class PlainNumbers : public TagArgumentReader {
public:
    size_t readNumber(const std::string& text, size_t pos, int* value, bool* comma) override {
        int v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && v < 100000) v = v * 10 + (text[pos++] - '0');
        *value = v;
        *comma = pos < text.size() && text[pos] == ',';
        return *comma ? pos + 1 : pos;
    }
    size_t readString(const std::string& text, size_t pos, std::string* value) override {
        *value = text.substr(pos);
        return text.size();
    }
};

uint32_t be(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}
uint32_t le(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

// The largest picture the header bytes could make the decoder allocate; 0 when
// the bytes are not one of the formats games ship. Keeps a fuzz input from
// asking the decoders for gigabytes, which is not what is being tested here.
uint64_t claimedPixels(const std::string& s) {
    if (s.size() >= 24 && s.compare(0, 4, "\x89PNG") == 0) return uint64_t(be(s, 16, 4)) * be(s, 20, 4);
    if (s.size() >= 26 && s[0] == 'B' && s[1] == 'M') {
        uint64_t w = le(s, 18, 4), h = le(s, 22, 4);
        if (h & 0x80000000u) h = 0x100000000ull - h;
        return w * h;
    }
    if (s.size() >= 10 && s.compare(0, 3, "GIF") == 0) {
        uint64_t most = uint64_t(le(s, 6, 2)) * le(s, 8, 2);
        for (size_t i = 10; i + 9 <= s.size(); i++)
            if (s[i] == ',') most = std::max<uint64_t>(most, uint64_t(le(s, i + 5, 2)) * le(s, i + 7, 2));
        return most ? most : 1;
    }
    if (s.size() >= 4 && uint8_t(s[0]) == 0xFF && uint8_t(s[1]) == 0xD8) {
        uint64_t most = 1;
        for (size_t i = 2; i + 9 <= s.size(); i++)
            if (uint8_t(s[i]) == 0xFF && (uint8_t(s[i + 1]) & 0xF0) == 0xC0)
                most = std::max<uint64_t>(most, uint64_t(be(s, i + 5, 2)) * be(s, i + 7, 2));
        return most;
    }
    return 0;
}

void draw(const SpriteInfo& sp, uint8_t zoom, uint8_t angle) {
    static uint16_t pixels[64 * 64];
    Surface16 surface{pixels, 64, 64, 64};
    blendSprite(sp, surface, -3, 5, surface.area(), 200);
    SpriteInfo t = sp;
    t.transformed = true;
    t.rect.x = 32;
    t.rect.y = 32;
    t.zoom_x = zoom * 8;
    t.zoom_y = 100;
    t.angle = angle * 7;
    t.computeTransform();
    blendTransformed(t, surface, 32, 32, ClipRect{8, 8, 40, 40}, 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t nl = input.find('\n');
    std::string tag = input.substr(0, std::min<size_t>(nl, 256));
    std::string picture = nl == std::string::npos ? std::string() : input.substr(nl + 1);
    if (picture.size() < 3) picture.resize(3, '\0');

    PlainNumbers numbers;
    TagContext ctx;
    ctx.arguments = size % 2 ? &numbers : nullptr;
    ctx.font_size_x = ctx.font_size_y = ctx.pitch_x = 20;
    SpriteInfo sp;
    sp.setTag(tag);
    parseTaggedString(sp, ctx);
    if (sp.transparency == TEXT) sp.transparency = ALPHA;

    uint64_t claimed = claimedPixels(picture);
    if (claimed > 0 && claimed <= 4u * 1024 * 1024) {
        static graphics_test::MemoryReader reader;
        static PictureLoader loader;
        reader.files.clear();
        loader.reader = &reader;
        loader.scale_num = 424;
        loader.scale_den = 640;
        if (!sp.image_file || sp.image_file->empty()) sp.image_file = std::string("fuzz.jpg");
        if (sp.transparency == MASK) sp.mask_file = std::string("mask.bmp");
        reader.files[*sp.image_file] = picture;
        if (sp.mask_file) reader.files[*sp.mask_file] = picture;
        loader.buildImage(sp);
    } else {
        // Raw pixels: two bytes of size, one of flags, then the pixels.
        int w = 1 + uint8_t(picture[0]) % 64, h = 1 + uint8_t(picture[1]) % 64;
        bool has_alpha = picture[2] & 1;
        ArgbImage pic, mask;
        if (!pic.create(w, h) || !mask.create(1 + w / 3, 1 + h / 2)) return 0;
        std::memset(pic.pixels(), 0, size_t(w) * h * 4);
        std::memcpy(pic.pixels(), picture.data() + 3, std::min(picture.size() - 3, size_t(w) * h * 4));
        std::memset(mask.pixels(), 0x5A, size_t(mask.width()) * mask.height() * 4);
        ArgbView view = pic.view(), mask_view = mask.view();
        importImage(sp, &view, picture[2] & 2 ? &mask_view : nullptr, has_alpha);
        ScaleWork work;
        int dw = 1 + uint8_t(picture[2]) % 97, dh = 1 + uint8_t(picture[1]) % 53;
        ArgbImage scaled;
        if (scaled.create(dw, dh)) scaleImage(work, view, scaled.pixels(), dw, dh);
    }
    sp.selectCell(int(size % 5));
    draw(sp, uint8_t(size), uint8_t(size >> 3));
    return 0;
}
