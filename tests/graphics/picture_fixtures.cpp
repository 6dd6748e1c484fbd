#include "picture_fixtures.h"

#include <SDL.h>

namespace graphics_test {

namespace {

uint32_t crc32(const std::string& data) {
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s += char((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    be32(png, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, crc32(body));
}

std::string ihdr(int w, int h) {
    std::string d;
    be32(d, uint32_t(w));
    be32(d, uint32_t(h));
    d += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    return d;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

}  // namespace

std::string pngRgba(int w, int h, const std::vector<uint32_t>& pixels) {
    std::string raw;
    for (int y = 0; y < h; y++) {
        raw += '\0';  // no filter
        for (int x = 0; x < w; x++) {
            uint32_t p = pixels[size_t(y) * w + x];
            raw += char((p >> 16) & 0xFF);
            raw += char((p >> 8) & 0xFF);
            raw += char(p & 0xFF);
            raw += char(p >> 24);
        }
    }
    // zlib stream of stored blocks.
    std::string z("\x78\x01", 2);
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z += raw.substr(pos, n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, b << 16 | a);

    std::string png = PNG_SIGNATURE;
    chunk(png, "IHDR", ihdr(w, h));
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

std::string pngHeaderOnly(int w, int h) {
    std::string png = PNG_SIGNATURE;
    chunk(png, "IHDR", ihdr(w, h));
    return png;
}

std::string bmp24(int w, int h, const std::vector<uint32_t>& pixels) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
            uint32_t v = pixels[size_t(y) * w + x];
            // Byte order of a 24-bit surface with these masks on a little-endian host.
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        }
    SDL_UnlockSurface(s);
    std::vector<char> buf(size_t(w) * h * 4 + 1024);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
    SDL_SaveBMP_RW(s, rw, 0);
    int size = int(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buf.data(), size_t(size));
}

std::string gif1x1() {
    // Header, 2-colour table (red, black), one image of code size 2 holding
    // index 0.
    return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                       ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       35);
}

std::string jpegGrey8x8(bool undetectable) {
    std::string j("\xFF\xD8", 2);
    // A stray byte before the first marker: the decoder skips it with a
    // warning, format detection gives up on it.
    if (undetectable) j += '\x00';
    // Quantisation table 0: all ones.
    j += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    // Frame: 8 bits, 8x8, one component (id 1, 1x1, table 0).
    j += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    // DC table 0 and AC table 0, each one code of length 1: category 0 / EOB.
    std::string counts(16, '\0');
    counts[0] = 1;
    j += std::string("\xFF\xC4\x00\x14\x00", 5) + counts + std::string("\x00", 1);
    j += std::string("\xFF\xC4\x00\x14\x10", 5) + counts + std::string("\x00", 1);
    // Scan of one component, then the data: DC 0, EOB, padded with ones.
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    j += '\x3F';
    j += std::string("\xFF\xD9", 2);
    return j;
}

}  // namespace graphics_test
