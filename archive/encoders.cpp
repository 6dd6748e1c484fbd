#include "archive/encoders.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/decoders.h"

namespace {

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// Bits most significant first, as the bit reader takes them.
class BitWriter {
public:
    explicit BitWriter(const uint8_t* inverse_key) : key_(inverse_key) {}
    void put(uint32_t value, int n) {
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            emit(static_cast<uint8_t>(acc_ >> count_));
        }
    }
    void byte(uint8_t b) { put(b, 8); }
    std::string finish() {
        if (count_ > 0) emit(static_cast<uint8_t>(acc_ << (8 - count_)));
        count_ = 0;
        return std::move(out_);
    }

private:
    void emit(uint8_t b) { out_.push_back(static_cast<char>(key_ ? key_[b] : b)); }
    const uint8_t* key_;
    uint64_t acc_ = 0;
    int count_ = 0;
    std::string out_;
};

// The code k the decoder turns into c + delta (delta in -128..127).
uint32_t spbDifferenceCode(int delta) { return delta > 0 ? uint32_t(2 * delta - 1) : uint32_t(-2 * delta); }

void encodeSpbPlane(BitWriter& out, const std::vector<uint8_t>& values) {
    size_t count = values.size();
    uint8_t c = values[0];
    out.byte(c);
    size_t i = 1;
    while (i < count) {
        uint8_t group[4];
        // Values past the end are dropped by the decoder; repeating the last one costs least.
        for (int g = 0; g < 4; ++g) group[g] = i + g < count ? values[i + g] : (g ? group[g - 1] : c);
        uint32_t codes[4];
        uint32_t widest = 0;
        uint8_t prev = c;
        for (int g = 0; g < 4; ++g) {
            codes[g] = spbDifferenceCode(static_cast<int8_t>(uint8_t(group[g] - prev)));
            prev = group[g];
            if (codes[g] > widest) widest = codes[g];
        }
        if (widest == 0) {
            out.put(0, 3);
        } else {
            int m = 1;
            while (m < 8 && widest >= (1u << m)) ++m;
            if (m <= 2) {
                out.put(7, 3);
                out.put(uint32_t(m - 1), 1);
            } else {
                out.put(uint32_t(m - 2), 3);  // m = 8: literals
            }
            for (int g = 0; g < 4; ++g) {
                if (m == 8)
                    out.byte(group[g]);
                else
                    out.put(codes[g], m);
            }
        }
        c = group[3];
        i += 4;
    }
}

}  // namespace

bool isSpbCodableBitmap(const std::string& bytes, uint32_t* width, uint32_t* height) {
    if (bytes.size() < BMP_HEADER_SIZE) return false;
    uint32_t w = le32(bytes, 18), h = le32(bytes, 22);
    if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return false;
    uint32_t total = spbBitmapLength(w, h);
    if (total == 0 || bytes.size() != total) return false;
    uint8_t header[BMP_HEADER_SIZE];
    writeBmpHeader(header, w, h, total);
    if (memcmp(header, bytes.data(), BMP_HEADER_SIZE) != 0) return false;
    const size_t stride = size_t(w) * 3 + (w & 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t p = 0; p < (w & 3); ++p)
            if (bytes[BMP_HEADER_SIZE + y * stride + w * 3 + p] != 0) return false;
    *width = w;
    *height = h;
    return true;
}

std::string spbEncode(const std::string& bitmap, const uint8_t* inverse_key) {
    uint32_t w = 0, h = 0;
    if (!isSpbCodableBitmap(bitmap, &w, &h)) return std::string();
    BitWriter out(inverse_key);
    out.put(w >> 8, 8);
    out.put(w & 0xFF, 8);
    out.put(h >> 8, 8);
    out.put(h & 0xFF, 8);
    const size_t stride = size_t(w) * 3 + (w & 3);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(bitmap.data()) + BMP_HEADER_SIZE;
    std::vector<uint8_t> values(size_t(w) * h);
    for (int p = 0; p < 3; ++p) {
        size_t n = 0;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = pixels + size_t(h - 1 - y) * stride + p;
            if ((y & 1) == 0)
                for (uint32_t x = 0; x < w; ++x) values[n++] = row[x * 3];
            else
                for (uint32_t x = w; x-- > 0;) values[n++] = row[x * 3];
        }
        encodeSpbPlane(out, values);
    }
    return out.finish();
}

std::string lzssEncode(const std::string& input, const uint8_t* inverse_key) {
    // The ring starts as 239 zeros with the writes beginning after them, so the
    // history is the input preceded by 239 zeros; the 17 ring bytes before those
    // are undefined and never referred to.
    constexpr size_t PRELUDE = 239, WINDOW = 256, MIN_MATCH = 2, MAX_MATCH = 17, MAX_CHAIN = 64;
    // The input is parsed a block at a time (copies never cross a block's end),
    // so that the work arrays stay small whatever the file's size.
    constexpr size_t BLOCK = 1 << 20;
    const size_t n = input.size();
    std::vector<uint8_t> data(PRELUDE + n, 0);
    std::copy(input.begin(), input.end(), data.begin() + PRELUDE);
    const size_t total = data.size();

    // Chains of earlier positions with the same two leading bytes; only the last
    // 256 matter, so the links live in a ring of 512.
    std::vector<int64_t> head(65536, -1);
    int64_t previous[512];
    size_t inserted = 0;  // every position below this is in the chains
    auto hash = [&](size_t q) { return (size_t(data[q]) << 8) | data[q + 1]; };
    auto insertUpTo = [&](size_t q) {
        for (; inserted < q && inserted + 1 < total; ++inserted) {
            size_t h = hash(inserted);
            previous[inserted & 511] = head[h];
            head[h] = static_cast<int64_t>(inserted);
        }
    };

    std::vector<uint8_t> best_length, choice;
    std::vector<uint16_t> best_distance;
    std::vector<uint64_t> cost;
    BitWriter out(inverse_key);
    for (size_t start = 0; start < n; start += BLOCK) {
        const size_t m = std::min(BLOCK, n - start);
        best_length.assign(m, 0);
        best_distance.assign(m, 0);
        // Longest match (and its distance) at every position of the block.
        for (size_t i = 0; i < m; ++i) {
            const size_t q = PRELUDE + start + i;
            insertUpTo(q);
            if (q + 1 >= total) break;
            const size_t limit = std::min(MAX_MATCH, m - i);
            size_t best = 0, best_d = 0, chain = 0;
            for (int64_t c = head[hash(q)]; c >= 0 && q - size_t(c) <= WINDOW && chain < MAX_CHAIN;
                 c = previous[c & 511], ++chain) {
                size_t len = 0;
                while (len < limit && data[size_t(c) + len] == data[q + len]) ++len;
                if (len > best) {
                    best = len;
                    best_d = q - size_t(c);
                    if (len == limit) break;
                }
            }
            if (best >= MIN_MATCH) {
                best_length[i] = static_cast<uint8_t>(best);
                best_distance[i] = static_cast<uint16_t>(best_d);
            }
        }

        // Fewest bits to the block's end from every position: a literal costs 9
        // bits, a copy of any length up to the longest match 13.
        cost.assign(m + 1, 0);
        choice.assign(m, 0);  // 0: literal, else copy length
        for (size_t i = m; i-- > 0;) {
            cost[i] = 9 + cost[i + 1];
            for (size_t len = MIN_MATCH; len <= best_length[i]; ++len) {
                if (13 + cost[i + len] < cost[i]) {
                    cost[i] = 13 + cost[i + len];
                    choice[i] = static_cast<uint8_t>(len);
                }
            }
        }

        for (size_t i = 0; i < m;) {
            if (choice[i] == 0) {
                out.put(1, 1);
                out.byte(static_cast<uint8_t>(input[start + i]));
                ++i;
            } else {
                // Ring position of the source: the write position minus the distance.
                uint32_t position = static_cast<uint32_t>((PRELUDE + start + i - best_distance[i]) & 0xFF);
                out.put(0, 1);
                out.put(position, 8);
                out.put(choice[i] - MIN_MATCH, 4);
                i += choice[i];
            }
        }
    }
    return out.finish();
}

bool nbzEncode(const std::string& bytes, const uint8_t* inverse_key, std::string* out) {
    uint32_t length = static_cast<uint32_t>(bytes.size());
    unsigned int capacity = static_cast<unsigned int>(bytes.size() + bytes.size() / 100 + 600);
    std::string stream(capacity, '\0');
    int rc = BZ2_bzBuffToBuffCompress(&stream[0], &capacity, const_cast<char*>(bytes.data()),
                                      static_cast<unsigned int>(bytes.size()), 9, 0, 0);
    if (rc != BZ_OK) return false;
    stream.resize(capacity);
    uint8_t prefix[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
    out->clear();
    for (uint8_t b : prefix) out->push_back(static_cast<char>(inverse_key ? inverse_key[b] : b));
    *out += stream;
    return true;
}
