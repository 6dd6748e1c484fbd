// scaleImage and makeStripes.
#include <algorithm>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "graphics/image_import.h"
#include "graphics/pixel.h"

namespace {

typedef uint8_t Bytes8 __attribute__((vector_size(8)));
typedef uint16_t Lanes8 __attribute__((vector_size(16)));
typedef uint16_t Lanes4 __attribute__((vector_size(8)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

// Exact n / d for 32-bit n by one multiplication: with m = ceil(2^64 / d) the
// error m x d - 2^64 stays below d, too small to reach the next integer.
class Divider {
public:
    void set(uint64_t d) {
        d_ = d;
        m_ = d > 1 ? ~uint64_t(0) / d + 1 : 0;
    }
    uint64_t divisor() const { return d_; }
    uint32_t divide(uint64_t n) const {
        if (d_ <= 1) return uint32_t(n);
        if (n > 0xFFFFFFFFu) return uint32_t(n / d_);
        return uint32_t((unsigned __int128)n * m_ >> 64);
    }

private:
    uint64_t d_ = 1;
    uint64_t m_ = 0;
};

// Truncated mean of every channel over a window of MX x MY source pixels,
// clipped to the picture, with running sums in both directions.
void boxAverage(ScaleWork& w, const ArgbView& src, int mx, int my, uint32_t* out) {
    const int sw = src.w, sh = src.h;
    w.column_sums.assign(size_t(sw) * 4, 0);
    w.column_counts.assign(size_t(sw), 0);
    uint32_t* sums = w.column_sums.data();
    uint32_t rows = 0;  // every column holds the same number of rows
    auto addRow = [&](int y, bool add) {
        const uint32_t* row = src.row(y);
        for (int x = 0; x < sw; x++) {
            uint32_t p = row[x];
            uint32_t* s = sums + size_t(x) * 4;
            if (add) {
                s[0] += p & 0xFF;
                s[1] += (p >> 8) & 0xFF;
                s[2] += (p >> 16) & 0xFF;
                s[3] += p >> 24;
            } else {
                s[0] -= p & 0xFF;
                s[1] -= (p >> 8) & 0xFF;
                s[2] -= (p >> 16) & 0xFF;
                s[3] -= p >> 24;
            }
        }
        rows = add ? rows + 1 : rows - 1;
    };
    const int up = my / 2, down = my - my / 2 - 1;
    const int left = mx / 2, right = mx - mx / 2 - 1;
    for (int y = 0; y <= down && y < sh; y++) addRow(y, true);
    Divider divider;
    for (int y = 0; y < sh; y++) {
        if (y > 0) {
            if (y + down < sh) addRow(y + down, true);
            if (y - up - 1 >= 0) addRow(y - up - 1, false);
        }
        for (int x = 0; x < sw; x++) w.column_counts[size_t(x)] = rows;
        uint64_t acc[4] = {0, 0, 0, 0};
        uint64_t columns = 0;
        for (int x = 0; x <= right && x < sw; x++) {
            for (int c = 0; c < 4; c++) acc[c] += sums[x * 4 + c];
            columns++;
        }
        uint32_t* dst = out + size_t(y) * size_t(sw);
        for (int x = 0; x < sw; x++) {
            if (x > 0) {
                int in = x + right, gone = x - left - 1;
                if (in < sw) {
                    for (int c = 0; c < 4; c++) acc[c] += sums[in * 4 + c];
                    columns++;
                }
                if (gone >= 0) {
                    for (int c = 0; c < 4; c++) acc[c] -= sums[gone * 4 + c];
                    columns--;
                }
            }
            uint64_t count = columns * rows;
            if (count != divider.divisor()) divider.set(count);
            dst[x] = divider.divide(acc[0]) | divider.divide(acc[1]) << 8 | divider.divide(acc[2]) << 16 |
                     divider.divide(acc[3]) << 24;
        }
    }
}

// floor(n / d) for every n up to 255 d, d up to 257, by a 16-bit multiply
// high and a shift: with m = ceil(2^(16+s) / d) the error e = m d - 2^(16+s)
// adds n e / 2^(16+s) to n / d, which stays below the 1 / d that separates
// n / d from the next integer as long as 255 d e < 2^(16+s). Taking s with
// 2^s < d keeps m inside 16 bits. Divisors where that fails (and 1) have none.
struct Divide16 {
    bool exact = false;
    uint16_t m = 0;
    int shift = 0;

    explicit Divide16(int d) {
        if (d < 2 || d > 257) return;
        if ((d & (d - 1)) == 0) {
            m = uint16_t(65536 / d);
            exact = true;
            return;
        }
        while ((2 << shift) < d) shift++;
        const uint64_t k = uint64_t(1) << (16 + shift);
        const uint64_t mm = (k + uint64_t(d) - 1) / uint64_t(d);
        const uint64_t e = mm * uint64_t(d) - k;
        exact = mm <= 0xFFFF && 255 * uint64_t(d) * e < k;
        m = uint16_t(mm);
    }
};

// The box average at only the work pixels bilinear sampling reads: rows y0
// and y0 + 1 of each destination row, columns x0 and x0 + 1 of each
// destination column. Column sums run down the picture in 16-bit lanes (each
// source row is added once and removed once).
//
// Across a row, when a window holds at most 257 pixels its sum fits the same
// 16-bit lanes, so the pair x0, x0 + 1 comes from mx loads of two adjacent
// column sums each, added lane by lane, and one division of all eight lanes
// (Divide16). The pairs whose windows the picture's sides cut, and windows
// of more pixels, are summed one work pixel at a time in 32-bit lanes.
// Windows of up to 257 rows and 4096 pixels: the means then come exactly
// from one float multiplication, since (sum + 1/2) / count lies at least
// 1/(2 count) from an integer, more than the few float roundings of a mean
// below 256 can move it.
class NeededBoxAverage {
public:
    typedef uint8_t U8x8 __attribute__((vector_size(8)));
    typedef uint16_t U16x8 __attribute__((vector_size(16)));
    typedef uint16_t U16x4 __attribute__((vector_size(8)));
    typedef uint32_t U32x4 __attribute__((vector_size(16)));
    typedef uint32_t U32x8 __attribute__((vector_size(32)));
    typedef int32_t I32x4 __attribute__((vector_size(16)));
    typedef float F32x4 __attribute__((vector_size(16)));

    static bool fits(int mx, int my) { return my <= 257 && int64_t(mx) * my <= 4096; }

    // starts: the left columns x0 of the sampled pairs, ascending.
    NeededBoxAverage(ScaleWork& w, const ArgbView& src, int mx, int my, const std::vector<int>& starts)
        : src_(src), mx_(mx), up_(my / 2), down_(my - my / 2 - 1), left_(mx / 2), right_(mx - mx / 2 - 1) {
        const int sw = src.w;
        const bool sixteen = int64_t(mx) * my <= 257;
        int last_single = -1;  // the last column given a window of its own
        for (int x0 : starts) {
            if (sixteen && x0 - left_ >= 0 && x0 + 1 + right_ <= sw - 1) {
                pairs_.push_back(x0);
                continue;
            }
            for (int x = x0; x <= x0 + 1 && x < sw; x++) {
                if (x <= last_single) continue;
                const Window window{x, std::max(0, x - left_), std::min(sw - 1, x + right_)};
                windows_.push_back(window);
                max_columns_ = std::max(max_columns_, window.last - window.first + 1);
                last_single = x;
            }
        }
        inverse_.assign(size_t(std::max(max_columns_, mx)) + 1, 0.0f);
        // Four 16-bit sums per column, in the engine's column-sum buffer; one
        // spare column, so two columns can be read at once at the last.
        w.column_sums.assign(size_t(sw) * 2 + 2, 0);
        sums_ = reinterpret_cast<uint8_t*>(w.column_sums.data());
        for (auto& row : rows_) row.assign(size_t(sw) + 1, 0);
    }

    // Work row y: the rows asked for never go back beyond the two kept.
    const uint32_t* row(int y) {
        for (int k = 0; k < 2; k++)
            if (row_y_[k] == y) return rows_[k].data();
        const int slot = row_y_[0] < row_y_[1] ? 0 : 1;
        slideTo(y);
        fill(rows_[slot].data());
        row_y_[slot] = y;
        return rows_[slot].data();
    }

private:
    // sums += add - remove, column by column.
    template <bool ADD, bool REMOVE> void change(const uint32_t* add, const uint32_t* remove) {
        const int sw = src_.w;
        int x = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= sw; x += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(sums_ + size_t(x) * 8);
            __m128i s0 = _mm_loadu_si128(at), s1 = _mm_loadu_si128(at + 1);
            if (ADD) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + x));
                s0 = _mm_add_epi16(s0, _mm_unpacklo_epi8(a, zero));
                s1 = _mm_add_epi16(s1, _mm_unpackhi_epi8(a, zero));
            }
            if (REMOVE) {
                const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(remove + x));
                s0 = _mm_sub_epi16(s0, _mm_unpacklo_epi8(r, zero));
                s1 = _mm_sub_epi16(s1, _mm_unpackhi_epi8(r, zero));
            }
            _mm_storeu_si128(at, s0);
            _mm_storeu_si128(at + 1, s1);
        }
#endif
        for (; x < sw; x++) {
            U16x4 sum;
            std::memcpy(&sum, sums_ + size_t(x) * 8, 8);
            Bytes4 bytes;
            if (ADD) {
                std::memcpy(&bytes, add + x, 4);
                sum += __builtin_convertvector(bytes, U16x4);
            }
            if (REMOVE) {
                std::memcpy(&bytes, remove + x, 4);
                sum -= __builtin_convertvector(bytes, U16x4);
            }
            std::memcpy(sums_ + size_t(x) * 8, &sum, 8);
        }
    }

    // The column sums hold rows y - up .. y + down, clipped.
    void slideTo(int y) {
        if (window_y_ < 0) {
            for (int r = 0; r <= down_ && r < src_.h; r++) change<true, false>(src_.row(r), nullptr);
            rows_in_ = std::min(down_, src_.h - 1) + 1;
            window_y_ = 0;
        }
        for (; window_y_ < y; window_y_++) {
            const int in = window_y_ + 1 + down_, out = window_y_ - up_;
            const bool adds = in < src_.h, removes = out >= 0;
            if (adds && removes)
                change<true, true>(src_.row(in), src_.row(out));
            else if (adds)
                change<true, false>(src_.row(in), nullptr);
            else if (removes)
                change<false, true>(nullptr, src_.row(out));
            rows_in_ += int(adds) - int(removes);
        }
    }

#ifdef __SSE2__
    typedef __m128i Sum;
    static Sum zeroSum() { return _mm_setzero_si128(); }
    Sum column(int c) const {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums_ + size_t(c) * 8));
        return _mm_unpacklo_epi16(v, _mm_setzero_si128());
    }
    static Sum plus(Sum a, Sum b) { return _mm_add_epi32(a, b); }
    static Sum minus(Sum a, Sum b) { return _mm_sub_epi32(a, b); }
    static __m128i means(Sum sum, float inverse) {
        __m128 m = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(0.5f)), _mm_set1_ps(inverse));
        return _mm_cvttps_epi32(m);
    }
    static uint32_t mean(Sum sum, float inverse) {
        __m128i q = means(sum, inverse);
        q = _mm_packs_epi32(q, q);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
    }

    // The pairs of one row: lanes of two adjacent columns' sums. MX is the
    // window's width when it is small enough to unroll, 0 otherwise.
    template <int MX> void fillPairs(uint32_t* out, const Divide16& divide, float inverse) const {
        const __m128i m = _mm_set1_epi16(int16_t(divide.m));
        const __m128i shift = _mm_cvtsi32_si128(divide.shift);
        const __m128i zero = _mm_setzero_si128();
        const int mx = MX ? MX : mx_;
        const uint8_t* sums = sums_ - size_t(left_) * 8;
        for (int x0 : pairs_) {
            const __m128i* first = reinterpret_cast<const __m128i*>(sums + size_t(x0) * 8);
            __m128i acc = _mm_loadu_si128(first);
            for (int k = 1; k < mx; k++)
                acc = _mm_add_epi16(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                             reinterpret_cast<const uint8_t*>(first) + size_t(k) * 8)));
            __m128i q;
            if (divide.exact) {
                q = _mm_srl_epi16(_mm_mulhi_epu16(acc, m), shift);
            } else {
                q = _mm_packs_epi32(means(_mm_unpacklo_epi16(acc, zero), inverse),
                                    means(_mm_unpackhi_epi16(acc, zero), inverse));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x0), _mm_packus_epi16(q, q));
        }
    }
#else
    typedef U32x4 Sum;
    static Sum zeroSum() { return U32x4{0, 0, 0, 0}; }
    Sum column(int c) const {
        U16x4 v;
        std::memcpy(&v, sums_ + size_t(c) * 8, 8);
        return __builtin_convertvector(v, U32x4);
    }
    static Sum plus(Sum a, Sum b) { return a + b; }
    static Sum minus(Sum a, Sum b) { return a - b; }
    static U32x4 means(Sum sum, float inverse) {
        const F32x4 m = (__builtin_convertvector(I32x4(sum), F32x4) + 0.5f) * inverse;
        return U32x4(__builtin_convertvector(m, I32x4));
    }
    static uint32_t mean(Sum sum, float inverse) {
        const U32x4 q = means(sum, inverse);
        return q[0] | q[1] << 8 | q[2] << 16 | q[3] << 24;
    }

    template <int MX> void fillPairs(uint32_t* out, const Divide16& divide, float inverse) const {
        const int mx = MX ? MX : mx_;
        const uint8_t* sums = sums_ - size_t(left_) * 8;
        for (int x0 : pairs_) {
            const uint8_t* first = sums + size_t(x0) * 8;
            U16x8 acc, v;
            std::memcpy(&acc, first, 16);
            for (int k = 1; k < mx; k++) {
                std::memcpy(&v, first + size_t(k) * 8, 16);
                acc += v;
            }
            U16x8 q;
            if (divide.exact) {
                q = U16x8(__builtin_convertvector(__builtin_convertvector(acc, U32x8) * uint32_t(divide.m) >> 16,
                                                  U16x8) >>
                          divide.shift);
            } else {
                const U32x8 wide = __builtin_convertvector(acc, U32x8);
                const U32x4 lo = means(__builtin_shufflevector(wide, wide, 0, 1, 2, 3), inverse);
                const U32x4 hi = means(__builtin_shufflevector(wide, wide, 4, 5, 6, 7), inverse);
                q = __builtin_convertvector(__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
            }
            const U8x8 px = __builtin_convertvector(q, U8x8);
            std::memcpy(out + x0, &px, 8);
        }
    }
#endif

    // The window of each work pixel summed on its own, found once for all rows.
    struct Window {
        int x, first, last;
    };

    void fill(uint32_t* out) {
        for (size_t k = 1; k < inverse_.size(); k++) inverse_[k] = 1.0f / float(int(k) * rows_in_);
        if (!pairs_.empty()) {
            const Divide16 divide(mx_ * rows_in_);
            const float inverse = inverse_[size_t(mx_)];
            switch (mx_) {
                case 2: fillPairs<2>(out, divide, inverse); break;
                case 3: fillPairs<3>(out, divide, inverse); break;
                case 4: fillPairs<4>(out, divide, inverse); break;
                default: fillPairs<0>(out, divide, inverse); break;
            }
        }
        Sum acc = zeroSum();
        int from = 0, to = -1;  // the columns acc holds
        for (const Window& w : windows_) {
            if (w.first == from + 1 && w.last == to + 1) {
                acc = plus(minus(acc, column(from)), column(w.last));
            } else if (w.first != from || w.last != to) {
                acc = column(w.first);
                for (int c = w.first + 1; c <= w.last; c++) acc = plus(acc, column(c));
            }
            from = w.first;
            to = w.last;
            out[w.x] = mean(acc, inverse_[size_t(w.last - w.first + 1)]);
        }
    }

    const ArgbView& src_;
    const int mx_, up_, down_, left_, right_;
    std::vector<int> pairs_;       // x0 of the pairs summed in 16-bit lanes, ascending
    std::vector<Window> windows_;  // by ascending column, each once
    int max_columns_ = 1;
    std::vector<float> inverse_;  // 1 / (columns x rows), by the number of columns
    uint8_t* sums_ = nullptr;
    int window_y_ = -1;
    int rows_in_ = 0;
    std::vector<uint32_t> rows_[2];
    int row_y_[2] = {-1, -1};
};

}  // namespace

void scaleImage(ScaleWork& w, const ArgbView& src, uint32_t* dest, int dw, int dh) {
    if (dw <= 0 || dh <= 0 || src.w <= 0 || src.h <= 0) return;
    const int sw = src.w, sh = src.h;
    const int mx = std::max(1, sw / dw), my = std::max(1, sh / dh);

    // Per destination column: the left source column and its 1/8 weights as
    // lanes [8-fx x4, fx x4]. The right neighbour of the last column is itself.
    const size_t columns = size_t(dw);
    std::vector<int> col_x(columns);
    std::vector<Lanes8> col_w(columns);
    for (int j = 0; j < dw; j++) {
        int64_t sx = int64_t(j) * sw * 8 / dw;
        int x0 = int(sx >> 3);
        uint16_t fx = uint16_t(sx & 7);
        // Reading the pair (x0, x0+1) at once needs x0+1 inside the row; at the
        // last column the pair steps back and the weights swap sides.
        if (x0 + 1 >= sw) {
            col_w[size_t(j)] = sw == 1 || x0 == 0 ? Lanes8{8, 8, 8, 8, 0, 0, 0, 0}
                                                  : Lanes8{0, 0, 0, 0, 8, 8, 8, 8};
            col_x[size_t(j)] = sw == 1 ? 0 : x0 - 1;
        } else {
            uint16_t l = uint16_t(8 - fx);
            col_w[size_t(j)] = Lanes8{l, l, l, l, fx, fx, fx, fx};
            col_x[size_t(j)] = x0;
        }
    }

    // When nothing is averaged the work picture would equal the source, so the
    // source is sampled directly. Small windows average only what is sampled;
    // windows whose sums could pass 32 bits average the whole picture.
    ArgbView pic = src;
    std::vector<int> starts;
    std::unique_ptr<NeededBoxAverage> box;
    if (mx > 1 || my > 1) {
        if (NeededBoxAverage::fits(mx, my)) {
            for (int x0 : col_x)
                if (starts.empty() || starts.back() != x0) starts.push_back(x0);
            box.reset(new NeededBoxAverage(w, src, mx, my, starts));
        } else {
            // The whole work picture, one spare row and one spare pixel.
            size_t need = size_t(sw) * 4 * (size_t(sh) + 1) + 4;
            if (w.work.size() < need) w.work.resize(need);
            uint32_t* work = reinterpret_cast<uint32_t*>(w.work.data());
            boxAverage(w, src, mx, my, work);
            pic = {work, sw, sh, sw};
        }
    }

    for (int i = 0; i < dh; i++) {
        int64_t sy = int64_t(i) * sh * 8 / dh;
        int y0 = int(sy >> 3);
        uint16_t fy = uint16_t(sy & 7);
        int y1 = y0 + 1 < sh ? y0 + 1 : y0;
        const uint32_t* r0 = box ? box->row(y0) : pic.row(y0);
        const uint32_t* r1 = box ? box->row(y1) : pic.row(y1);
        const uint16_t top = uint16_t(8 - fy);
        uint32_t* out = dest + size_t(i) * size_t(dw);
        if (sw == 1) {
            // One column: both neighbours are the same pixel.
            for (int j = 0; j < dw; j++) {
                Bytes4 a, b;
                std::memcpy(&a, r0, 4);
                std::memcpy(&b, r1, 4);
                Lanes4 v = __builtin_convertvector(a, Lanes4) * top + __builtin_convertvector(b, Lanes4) * fy;
                v = (v * 8) >> 6;
                Bytes4 px = __builtin_convertvector(v, Bytes4);
                std::memcpy(out + j, &px, 4);
            }
            continue;
        }
        for (int j = 0; j < dw; j++) {
            // Vertical first, then horizontal: the sum of the four products is
            // the same integer, and the single shift at the end keeps it exact.
            Bytes8 a, b;
            std::memcpy(&a, r0 + col_x[size_t(j)], 8);
            std::memcpy(&b, r1 + col_x[size_t(j)], 8);
            Lanes8 v = __builtin_convertvector(a, Lanes8) * top + __builtin_convertvector(b, Lanes8) * fy;
            v *= col_w[size_t(j)];
            Lanes4 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3);
            Lanes4 hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
            Lanes4 sum = (lo + hi) >> 6;
            Bytes4 px = __builtin_convertvector(sum, Bytes4);
            std::memcpy(out + j, &px, 4);
        }
    }

    // The corners stay exact: importImage takes transparency keys from them.
    const uint32_t* s_top = src.row(0);
    const uint32_t* s_bottom = src.row(sh - 1);
    uint32_t* d_top = dest;
    uint32_t* d_bottom = dest + size_t(dh - 1) * size_t(dw);
    d_top[0] = s_top[0];
    d_top[dw - 1] = s_top[sw - 1];
    d_bottom[0] = s_bottom[0];
    d_bottom[dw - 1] = s_bottom[sw - 1];
}

namespace {
constexpr int MAX_STRIPES_SIDE = 16383;
constexpr int64_t MAX_STRIPES_PIXELS = int64_t(1) << 24;
}  // namespace

ArgbImage makeStripes(const std::string& d) {
    size_t pos = 1;  // after '>'
    auto digitsUntilComma = [&]() {
        int v = 0;
        while (pos < d.size() && d[pos] != ',' && d[pos] != '\n') {
            if (d[pos] >= '0' && d[pos] <= '9' && v < 100000) v = v * 10 + (d[pos] - '0');
            pos++;
        }
        if (pos < d.size() && d[pos] == ',') pos++;
        return v;
    };
    int width = digitsUntilComma();
    int height = digitsUntilComma();
    auto skipBlanks = [&]() {
        while (pos < d.size() && (d[pos] == ' ' || d[pos] == '\t')) pos++;
    };
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    std::vector<uint32_t> colours;
    skipBlanks();
    while (pos + 7 <= d.size() && d[pos] == '#') {
        uint32_t rgb = 0;
        for (size_t i = 1; i <= 6; i++) rgb = rgb << 4 | uint32_t(hex(d[pos + i]));
        colours.push_back(0xFF000000u | rgb);
        pos += 7;
        skipBlanks();
    }
    ArgbImage out;
    // A picture no surface could hold is no picture, rather than gigabytes
    // of stripes.
    if (width > MAX_STRIPES_SIDE || height > MAX_STRIPES_SIDE ||
        int64_t(width) * height > MAX_STRIPES_PIXELS)
        return out;
    if (!out.create(width, height)) return out;
    size_t n = colours.size();
    for (int y = 0; y < height; y++) {
        uint32_t* row = out.row(y);
        if (n == 0) {
            std::fill(row, row + width, 0xFF000000u);
            continue;
        }
        for (size_t j = 0; j < n; j++) {
            int from = int(int64_t(j) * width / int64_t(n));
            int to = j + 1 == n ? width : int(int64_t(j + 1) * width / int64_t(n));
            std::fill(row + from, row + to, colours[j]);
        }
    }
    return out;
}
