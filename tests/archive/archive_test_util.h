// Small builders shared by the archive tests: bit strings written by hand, files
// in memory, bitmaps and key tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace archive_test {

// Bits most significant first, e.g. bits("1", 0x41, 8): a literal flag then a byte.
class Bits {
public:
    Bits& put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (count_ % 8 == 0) bytes_.push_back('\0');
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> (count_ % 8)));
            ++count_;
        }
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int count_ = 0;
};

// An anonymous temporary FILE holding the bytes, positioned at 0, closed on
// destruction unless handed over.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : file_(tmpfile()) {
        if (file_) {
            fwrite(bytes.data(), 1, bytes.size(), file_);
            rewind(file_);
        }
    }
    ~MemoryFile() {
        if (file_) fclose(file_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    FILE* get() const { return file_; }
    FILE* release() {
        FILE* f = file_;
        file_ = nullptr;
        return f;
    }

private:
    FILE* file_;
};

// The 54-byte header of a 24-bit bottom-up bitmap, written out field by field
// (independently of the decoder's own header writer).
inline std::string bmpHeader(uint32_t w, uint32_t h, uint32_t total) {
    std::string s(54, '\0');
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    };
    s[0] = 'B';
    s[1] = 'M';
    le32(2, total);
    le32(10, 54);
    le32(14, 40);
    le32(18, w);
    le32(22, h);
    s[26] = 1;
    s[28] = 24;
    le32(34, total - 54);
    return s;
}

// A 24-bit bottom-up bitmap as the SPB decoder writes one; pixel(x, y) gives
// 0xRRGGBB for picture row y counted from the top.
template <typename PixelFn>
std::string bitmap(uint32_t w, uint32_t h, PixelFn pixel) {
    const uint32_t stride = w * 3 + (w & 3);
    std::string bmp = bmpHeader(w, h, static_cast<uint32_t>(54 + size_t(h) * stride));
    bmp.resize(54 + size_t(h) * stride, '\0');
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t rgb = pixel(x, y);
            size_t at = 54 + size_t(h - 1 - y) * stride + x * 3;
            bmp[at] = static_cast<char>(rgb);
            bmp[at + 1] = static_cast<char>(rgb >> 8);
            bmp[at + 2] = static_cast<char>(rgb >> 16);
        }
    return bmp;
}

// A scrambling key table: a fixed permutation of the byte values.
inline std::vector<uint8_t> scrambleTable() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i * 167 + 13) & 0xFF);
    return t;
}

// bytes stored so that the table maps them back: stored[i] = t^-1[plain[i]].
inline std::string scrambled(const std::string& plain, const std::vector<uint8_t>& t) {
    uint8_t inverse[256];
    for (int i = 0; i < 256; ++i) inverse[t[i]] = static_cast<uint8_t>(i);
    std::string out = plain;
    for (char& c : out) c = static_cast<char>(inverse[static_cast<uint8_t>(c)]);
    return out;
}

// Pseudo-random bytes (a fixed generator, so failures repeat).
inline std::string noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

}  // namespace archive_test
