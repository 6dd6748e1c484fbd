// Bars and number displays for status screens. Both are drawn by the
// composition above the sprites; these commands only mark what changed.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "graphics/draw_messages.h"
#include "graphics/draw_pixels.h"
#include "startup/korvane_label.h"

namespace {

int16_t coordinate16(int v) { return int16_t(std::max(INT16_MIN, std::min(v, int(INT16_MAX)))); }

// Largest bar picture made, in pixels; a larger one (only possible far to the
// left of or above the screen) is left without a picture.
constexpr int64_t MAX_BAR_AREA = int64_t(1) << 24;

// The slot of a bar or number display, or none (with a message) when the
// number is outside 0..count - 1.
template <size_t N>
std::unique_ptr<SpriteInfo>* slotOf(std::unique_ptr<SpriteInfo> (&slots)[N], const char* command, int number) {
    if (number >= 0 && number < int(N)) return &slots[number];
    std::fprintf(stderr, draw_messages::NUMBER_OUT_OF_RANGE, command, number, 0, int(N) - 1);
    return nullptr;
}

// Every existing record of the list: its area marked, then deleted.
template <size_t N> void clearAll(std::unique_ptr<SpriteInfo> (&slots)[N], UpdateRegion& dirty) {
    for (auto& slot : slots) {
        if (!slot) continue;
        dirty.addRect(slot->rect);
        slot->resetSprite();
        slot.reset();
    }
}

}  // namespace

HandlerResult KorvaneLabel::barCommand() {
    const int number = script_source.readNumber();
    const int value = script_source.readNumber();
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    const int width = scaled(script_source.readNumber());
    const int height = scaled(script_source.readNumber());
    const int maximum = script_source.readNumber();
    const RgbColor colour = readColorArgument();
    std::unique_ptr<SpriteInfo>* slot = slotOf(graphics.bars, "bar", number);
    if (!slot) return Continue;

    // 1.
    if (*slot) {
        graphics.dirty.addRect((*slot)->rect);
        (*slot)->release();
    } else {
        slot->reset(new SpriteInfo);
    }
    // 2.
    SpriteInfo& bar = **slot;
    bar.cell_count = 1;
    bar.transparency = OPAQUE;
    bar.selectCell(0);
    bar.value = value;
    bar.rect.x = coordinate16(x);
    bar.rect.y = coordinate16(y);
    bar.full_width = width;
    bar.rect.h = uint16_t(std::max(0, std::min(height, int(UINT16_MAX))));
    bar.max_value = maximum;
    bar.fill_color = Rgb{colour.r, colour.g, colour.b};
    // 3.
    int64_t w = barWidth(bar.full_width, bar.value, bar.max_value);
    if (bar.full_width <= 0 || w <= 0) return Continue;
    // 4. The picture is one colour, so it is made only as far as the right and
    // bottom screen edges; rect keeps the height the script gave.
    w = std::min<int64_t>(w, int64_t(geometry.device_width) - bar.rect.x);
    const int64_t h = std::min<int64_t>(bar.rect.h, int64_t(geometry.device_height) - bar.rect.y);
    if (w <= 0 || h <= 0 || w * h > MAX_BAR_AREA) return Continue;
    const uint16_t given_height = bar.rect.h;
    if (!bar.allocateImage(int(w), int(h))) return Continue;
    bar.rect.h = given_height;
    bar.fillImage(bar.fill_color.r, bar.fill_color.g, bar.fill_color.b, 255);
    graphics.dirty.addRect(bar.rect);
    return Continue;
}

HandlerResult KorvaneLabel::barclearCommand() {
    clearAll(graphics.bars, graphics.dirty);
    return Continue;
}

HandlerResult KorvaneLabel::prnumCommand() {
    const int number = script_source.readNumber();
    const int value = script_source.readNumber();
    const int x = scaled(script_source.readNumber());
    const int y = scaled(script_source.readNumber());
    const int char_width = script_source.readNumber();
    const int char_height = script_source.readNumber();
    const RgbColor colour = readColorArgument();
    std::unique_ptr<SpriteInfo>* slot = slotOf(graphics.number_displays, "prnum", number);
    if (!slot) return Continue;

    // 1.
    hideTextWindow();
    // 2.
    if (*slot) {
        graphics.dirty.addRect((*slot)->rect);
        (*slot)->resetSprite();
    }
    // 3.
    slot->reset(new SpriteInfo);
    SpriteInfo& display = **slot;
    display.cell_count = 1;
    display.transparency = TEXT;
    display.selectCell(0);
    display.cell_colors.assign(1, Rgb{colour.r, colour.g, colour.b});
    display.value = value;
    display.rect.x = coordinate16(x);
    display.rect.y = coordinate16(y);
    // Character sizes stay in script units, like the font sizes.
    display.glyph_width = char_width;
    display.glyph_height = char_height;
    // 4. Three full-width characters, right-aligned.
    char digits[WIDE_DIGITS_BUFFER];
    formatWideDigits(value, 3, false, digits);
    display.image_file = std::string(digits);
    // 5. Drawn as a text sprite by the text subsystem's builder; without one
    // the display has no picture yet.
    graphics.pictures.buildImage(display);
    graphics.dirty.addRect(display.rect);
    return Continue;
}

HandlerResult KorvaneLabel::prnumclearCommand() {
    clearAll(graphics.number_displays, graphics.dirty);
    return Continue;
}
