/*
 * Does the pixel and geometry arithmetic behind the drawing commands on surfaces and records
 * handed in by the caller, keeping no state of its own. Copies and fills clip in 64-bit arithmetic
 * before touching a row, and the copies report the rectangle they wrote. For a drawing through a
 * given matrix, setGivenMatrix must succeed first, because areaFromInverse works from the inverse
 * it stores.
 */
#include "graphics/draw_pixels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

int clampToInt(int64_t v) { return int(std::max<int64_t>(INT_MIN, std::min<int64_t>(v, INT_MAX))); }

uint8_t clampByte(int v) { return uint8_t(std::max(0, std::min(v, 255))); }

}  // namespace

void fillSurface(const Surface16& surface, uint16_t pixel) {
    for (int y = 0; y < surface.h; y++) std::fill(surface.row(y), surface.row(y) + surface.w, pixel);
}

ClipRect copySurfaceRect(const ReadSurface16& source, const Surface16& dest, int64_t dx, int64_t dy, int64_t sx,
                       int64_t sy, int64_t w, int64_t h) {
    if (!source.pixels || !dest.pixels || w <= 0 || h <= 0) return {};
    // Source columns x0..x1-1 and rows y0..y1-1 land at x + ox, y + oy.
    const int64_t ox = dx - sx, oy = dy - sy;
    // The clipping is done in source coordinates. With dx = -3 and sx = 0, ox is -3 and x0 becomes
    // 3, so source column 3 lands on destination column 0.
    const int64_t x0 = std::max({sx, int64_t(0), -ox});
    const int64_t y0 = std::max({sy, int64_t(0), -oy});
    const int64_t x1 = std::min({sx + w, int64_t(source.w), int64_t(dest.w) - ox});
    const int64_t y1 = std::min({sy + h, int64_t(source.h), int64_t(dest.h) - oy});
    if (x0 >= x1 || y0 >= y1) return {};
    // Rows are copied with memcpy, so source and dest must not overlap in memory.
    for (int64_t y = y0; y < y1; y++)
        std::memcpy(dest.row(int(y + oy)) + (x0 + ox), source.row(int(y)) + x0, size_t(x1 - x0) * 2);
    return {int(x0 + ox), int(y0 + oy), int(x1 - x0), int(y1 - y0)};
}

ClipRect scaleSheetRect(const Surface16& sheet, const Surface16& dest, int dx, int dy, int dw, int dh, int sx,
                        int sy, int sw, int sh, std::vector<int32_t>& columns) {
    if (!sheet.pixels || !dest.pixels || dw == 0 || dh == 0) return {};
    // A negative size runs back from dx: dx = 10 and dw = -4 cover columns 6 to 9. With sw = 4 and
    // sx = 0 these take source columns 4, 3, 2 and 1, which mirrors the picture. The sums are
    // 64-bit so that dx + dw cannot overflow.
    const int64_t left = std::max<int64_t>(std::min<int64_t>(dx, int64_t(dx) + dw), 0);
    const int64_t right = std::min<int64_t>(std::max<int64_t>(dx, int64_t(dx) + dw), dest.w);
    const int64_t top = std::max<int64_t>(std::min<int64_t>(dy, int64_t(dy) + dh), 0);
    const int64_t bottom = std::min<int64_t>(std::max<int64_t>(dy, int64_t(dy) + dh), dest.h);
    if (left >= right || top >= bottom) return {};

    // The source column of each destination column, -1 outside the sheet.
    const int n = int(right - left);
    // Every row uses the same column map, so the division is done once per column rather than once
    // per pixel.
    columns.resize(size_t(n));
    for (int i = 0; i < n; i++) {
        const int64_t c = (left + i - dx) * int64_t(sw) / dw + sx;
        columns[size_t(i)] = c >= 0 && c < sheet.w ? int32_t(c) : -1;
    }
    // Taken after the resize, which may move the vector's storage.
    const int32_t* map = columns.data();
    for (int64_t y = top; y < bottom; y++) {
        uint16_t* out = dest.row(int(y)) + left;
        const int64_t r = (y - dy) * int64_t(sh) / dh + sy;
        if (r < 0 || r >= sheet.h) {
            std::memset(out, 0, size_t(n) * 2);
            continue;
        }
        const uint16_t* in = sheet.row(int(r));
        for (int i = 0; i < n; i++) out[i] = map[i] < 0 ? 0 : in[map[i]];
    }
    return {int(left), int(top), n, int(bottom - top)};
}

void keyColourGradient(SpriteInfo& sp, Rgb first, Rgb last, Rgb key, int opacity) {
    // The alpha bytes are rewritten along with the pixels, so a record lacking either is left
    // alone.
    if (!sp.image || !sp.alpha) return;
    const OwnedSurface16& img = *sp.image;
    const uint16_t k = rgbTo565(key);
    auto rowHasKey = [&](int y) {
        const uint16_t* row = img.row(y);
        return std::find(row, row + img.w, k) != row + img.w;
    };
    int top = 0, bottom = img.h - 1;
    while (top < img.h && !rowHasKey(top)) top++;
    // Past this point row top holds the key, so the search for bottom stops there at the latest.
    if (top == img.h) return;  // no row holds the key: nothing changes
    while (bottom > top && !rowHasKey(bottom)) bottom--;

    const uint8_t a = clampByte(opacity);
    for (int i = top; i <= bottom; i++) {
        // Interpolates linearly between the end rows: from 0 to 100 over rows 10 to 14, row 12
        // gets 50. A single row takes the first colour, which also avoids dividing by zero.
        auto component = [&](int c1, int c2) {
            return top == bottom ? c1 : c1 + (i - top) * (c2 - c1) / (bottom - top);
        };
        const uint16_t colour = rgbTo565(uint32_t(component(first.r, last.r)), uint32_t(component(first.g, last.g)),
                                         uint32_t(component(first.b, last.b)));
        uint16_t* row = img.row(i);
        // Alpha rows are img.w bytes long with no padding, whatever the spacing of the image rows.
        uint8_t* alpha = sp.alpha + size_t(i) * size_t(img.w);
        for (int x = 0; x < img.w; x++)
            if (row[x] == k) {
                row[x] = colour;
                alpha[x] = a;
            }
    }
}

// The shift divides by 256, not 255, so even a tint of 255 turns entry 255 into 254.
void makeMonochromeTable(Rgb tint, Rgb table[256]) {
    for (int i = 0; i < 256; i++)
        table[i] = Rgb{uint8_t((i * tint.r) >> 8), uint8_t((i * tint.g) >> 8), uint8_t((i * tint.b) >> 8)};
}

// Multiplies before dividing to keep precision: 200 x 1 / 3 gives 66. The result can be negative
// when one input is, so callers must check it.
int64_t barWidth(int full_width, int value, int max_value) {
    if (max_value == 0) return 0;
    return int64_t(full_width) * value / max_value;
}

// Amplitude 100 with duration 50 gives 400. The product is formed in 64 bits and capped, so the
// cast back to int loses nothing.
int shakeDuration(int amplitude, int duration) {
    return int(std::max<int64_t>(duration, std::min<int64_t>(int64_t(amplitude) * 4, INT_MAX)));
}

// The sprite's matrix is stored before the determinant is tested, so a refused matrix is kept too.
// For [2000, 0; 0, 1000] det is 2000 and the inverse is [500, 0; 0, 1000].
bool setGivenMatrix(SpriteInfo& sp, SpriteTransform& t, int m00, int m01, int m10, int m11) {
    sp.matrix[0][0] = m00;
    sp.matrix[0][1] = m01;
    sp.matrix[1][0] = m10;
    sp.matrix[1][1] = m11;
    // Each product is at most 2^62 in size, so the difference fits.
    const int64_t det = (int64_t(m00) * m11 - int64_t(m10) * m01) / 1000;
    // The division by 1000 truncates, so small matrices count as singular as well: [30, 0; 0, 30]
    // gives 900 / 1000 = 0.
    if (det == 0) return false;
    // det may be as small as 1, so a quotient can exceed the int range and is clamped. The negated
    // entries are widened first because -INT_MIN does not fit in an int.
    t.inverse[0][0] = clampToInt(int64_t(m11) * 1000 / det);
    t.inverse[0][1] = clampToInt(-int64_t(m01) * 1000 / det);
    t.inverse[1][0] = clampToInt(-int64_t(m10) * 1000 / det);
    t.inverse[1][1] = clampToInt(int64_t(m00) * 1000 / det);
    return true;
}

bool areaFromInverse(const SpriteInfo& sp, SpriteTransform& t, int x, int y) {
    const double a = t.inverse[0][0], b = t.inverse[0][1];
    const double c = t.inverse[1][0], d = t.inverse[1][1];
    const double det = a * d - b * c;  // exact: both products are below 2^62
    // An inverse can be singular though its matrix was not: [2000000, 0; 0, 2000000] has entries
    // of 0.5 that truncate to 0.
    if (det == 0) {
        t.bounds = ClipRect{};
        t.drawable = false;
        return false;
    }
    // blendTransformed takes source column u = hw + (inverse row 0 . (dx, dy))
    // / 1024 and row v likewise, each term rounded down; the cell is u in 0 ..
    // w - 1. So the pixels drawn lie where the exact u is in -hw .. w - hw + 2
    // (relative to the centre), and v likewise: map that rectangle forward.
    const int hw = sp.rect.w / 2, hh = sp.rect.h / 2;
    // For a width of 5, hw is 2 and u runs from -4 to 5; subtracting hw rather than half the width
    // keeps odd sizes right.
    const double u[2] = {-hw - 2.0, sp.rect.w - hw + 2.0};
    const double v[2] = {-hh - 2.0, sp.rect.h - hh + 2.0};
    const int order[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // top-left, bottom-left, bottom-right, top-right
    // A quarter of the int range, so that the differences taken for the bounds cannot overflow.
    const double limit = INT_MAX / 4;
    // Rounds away from the centre and adds two pixels: 3.2 becomes 6 and -3.2 becomes -6. Clamping
    // comes before the conversion to int, which is undefined for values out of range.
    auto outward = [&](double offset, int centre) {
        double widened = offset < 0 ? std::floor(offset) - 2 : std::ceil(offset) + 2;
        widened = std::max(-limit, std::min(widened, limit));
        return int(std::max(-limit, std::min(double(centre) + widened, limit)));
    };
    for (int k = 0; k < 4; k++) {
        const double su = u[order[k][0]], sv = v[order[k][1]];
        // Inverts t.inverse, with 1024 undoing its fixed-point scale: for a = d = 512 and b = c =
        // 0, su = 10 lands 20 pixels from the centre.
        t.corners[k] = {outward(1024.0 * (d * su - b * sv) / det, x), outward(1024.0 * (a * sv - c * su) / det, y)};
    }
    // A mirroring map turns the corners the other way round; blendTransformed
    // expects the left edge going down.
    if (det < 0) std::swap(t.corners[1], t.corners[3]);
    int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
    for (const IntPoint& p : t.corners) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    // The maxima are inclusive, hence the + 1.
    t.bounds = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
    t.drawable = true;
    return true;
}

bool workingCopyOf(const Surface16& screen, ArgbImage& out) {
    if (!screen.pixels) return false;
    // An image that already has the screen's size is reused, so repeated captures allocate nothing
    // here.
    if ((out.width() != screen.w || out.height() != screen.h) && !out.create(screen.w, screen.h)) return false;
    for (int y = 0; y < screen.h; y++) {
        const uint16_t* in = screen.row(y);
        uint32_t* o = out.row(y);
        for (int x = 0; x < screen.w; x++) {
            const uint32_t p = in[x];
            // White, 0xFFFF, becomes 0xFFF8FCF8: the low bits lost in RGB565 stay 0.
            o[x] = 0xFF000000u | ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
        }
    }
    return true;
}

bool screenshotSize(int64_t width, int64_t height, int* out_w, int* out_h) {
    width = std::max<int64_t>(width, 1);
    height = std::max<int64_t>(height, 1);
    // The sides are tested first, so the product cannot overflow. 16383 x 1024 passes and 16383 x
    // 1025 is refused; on refusal the outputs are left unwritten.
    if (width > MAX_SCREENSHOT_SIDE || height > MAX_SCREENSHOT_SIDE || width * height > MAX_SCREENSHOT_AREA)
        return false;
    *out_w = int(width);
    *out_h = int(height);
    return true;
}
