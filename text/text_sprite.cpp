// Text sprites: numbered sprites whose picture is drawn text, built by the
// picture loader through buildTextSprite, and the commands that make them.
#include <string>

#include "script/color.h"
#include "startup/korvane_label.h"

namespace {

// Held so that a huge font or grid cannot ask for an unbounded picture.
constexpr int MAX_TEXT_SPRITE_SIDE = 4096;

int held(int v) { return v < 1 ? 1 : v > MAX_TEXT_SPRITE_SIDE ? MAX_TEXT_SPRITE_SIDE : v; }

}  // namespace

void KorvaneLabel::buildTextSprite(SpriteInfo& sp, const TextFont* font) {
    const std::string text = sp.image_file ? *sp.image_file : std::string();
    // 1., 2.
    TextFont f = font ? *font : sentence_font;
    if (sp.glyph_width >= 0) {
        f.setVertical(0);
        f.top_x = geometry.toScript(sp.rect.x);
        f.top_y = geometry.toScript(sp.rect.y);
        if (sp.one_line) f.setLineLength(static_cast<int>(text.size()) / 2 + 1);
        f.clearPage();
        // The tag's sizes come straight from the script: held first.
        const int glyph_width = heldTextGeometry(sp.glyph_width);
        const int glyph_height = heldTextGeometry(sp.glyph_height);
        f.pitch_x = f.pitch_x - f.font_size_x + glyph_width;
        f.font_size_x = glyph_width;
        f.pitch_y = f.pitch_y - f.font_size_y + glyph_height;
        f.font_size_y = glyph_height;
        if (sp.glyph_advance >= 0) f.pitch_x = heldTextGeometry(sp.glyph_advance);
        f.ttf_font = nullptr;
        f.holdGeometry();
    }
    const auto colourOf = [&](int i) {
        return i >= 0 && i < static_cast<int>(sp.cell_colors.size()) ? sp.cell_colors[static_cast<size_t>(i)]
                                                                      : Rgb{255, 255, 255};
    };

    // 3. The area: what the text covers, or the whole text area.
    ClipRect area;
    if (sp.fit_to_text) {
        drawString(text.c_str(), colourOf(sp.cell), f, false, nullptr, &area, nullptr);
    } else {
        const TextPosition saved = f.position();
        f.moveTo(f.columns, f.lines - 1);
        area = f.textRect(TextPosition{}, geometry.scale_num, geometry.scale_den);
        f.pos_x = saved.x;
        f.pos_y = saved.y;
    }
    // 4.
    if (font) {
        f.pos_x = font->pos_x;
        f.pos_y = font->pos_y;
    }

    // 5., 6. Each cell is the text in its colour, side by side.
    const int cells = sp.cell_count > 0 ? sp.cell_count : 1;
    const int cell_w = held(area.w);
    if (!sp.allocateImage(held(cell_w * cells), held(area.h))) return;
    sp.fillImage(0, 0, 0, 0);
    f.setRubyOn(sp.draws_ruby);
    f.top_x = f.top_y = 0;
    const int shown_cell = sp.cell;
    sp.cell = 0;
    for (int i = 0; i < cells; i++) {
        f.clearPage();
        drawString(text.c_str(), colourOf(i), f, false, nullptr, nullptr, &sp);
        f.top_x += geometry.toScript(sp.rect.w);
    }
    sp.cell = shown_cell;
}

void KorvaneLabel::readCellColours(SpriteInfo& sp, const char* fallback) {
    sp.cell_colors.clear();
    while (script_source.commaFollows()) {
        uint8_t rgb[3];
        readColorOrFail(script_source, rgb, script_source.readStr());
        sp.cell_colors.push_back(Rgb{rgb[0], rgb[1], rgb[2]});
    }
    if (sp.cell_colors.empty()) {
        uint8_t rgb[3];
        readColorOrFail(script_source, rgb, fallback);
        sp.cell_colors.push_back(Rgb{rgb[0], rgb[1], rgb[2]});
    }
    sp.cell_count = static_cast<int>(sp.cell_colors.size());
}

void KorvaneLabel::makeTextSprite(int n, const std::string& text, int x, int y, TextFont& font) {
    SpriteInfo& sp = graphics.sprites[n];
    sp.setTag(text);
    sp.image_file = text;
    sp.transparency = TEXT;
    sp.rect.x = static_cast<int16_t>(toDevice(x));
    sp.rect.y = static_cast<int16_t>(toDevice(y));
    sp.opacity = 256;
    sp.shown = true;
    graphics.pictures.buildImage(sp, &font);
    graphics.dirty.addRect(sp.rect);
}

namespace {

bool validSprite(int n) { return n >= 0 && n < SPRITE_COUNT; }

}  // namespace

HandlerResult KorvaneLabel::strspCommand() {
    hideTextWindow(false);
    const int n = script_source.readNumber();
    const std::string text = script_source.readStr();
    const int x = readTextGeometry();
    const int y = readTextGeometry();
    TextFont f;
    f.backslash_newline = true;
    f.columns = readTextGeometry();
    f.lines = readTextGeometry();
    f.font_size_x = readTextGeometry();
    f.font_size_y = readTextGeometry();
    f.pitch_x = f.font_size_x + readTextGeometry();
    f.pitch_y = f.font_size_y + readTextGeometry();
    f.is_bold = script_source.readNumber() != 0;
    f.is_shadow = script_source.readNumber() != 0;
    SpriteInfo scratch;
    SpriteInfo& sp = validSprite(n) ? graphics.sprites[n] : scratch;
    sp.resetSprite();
    readCellColours(sp, "#ffffff");
    if (!validSprite(n)) return Continue;
    // The whole columns x lines area, each cell drawn in its colour.
    sp.fit_to_text = false;
    makeTextSprite(n, text, x, y, f);
    return Continue;
}

HandlerResult KorvaneLabel::logspFamily(bool own_size) {
    hideTextWindow(false);
    const int n = script_source.readNumber();
    const std::string text = script_source.readStr();
    const int x = readTextGeometry();
    const int y = readTextGeometry();
    TextFont f = sentence_font;
    f.ttf_font = nullptr;
    if (own_size) {
        const int size_x = readTextGeometry();
        const int size_y = readTextGeometry();
        const int spacing_x = readTextGeometry();
        script_source.readNumber();  // spacing_y: the line pitch follows the sentence font
        f.pitch_y += size_y - f.font_size_y;
        f.font_size_x = size_x;
        f.font_size_y = size_y;
        f.pitch_x = size_x + spacing_x;
    }
    SpriteInfo scratch;
    SpriteInfo& sp = validSprite(n) ? graphics.sprites[n] : scratch;
    if (validSprite(n) && sp.shown) graphics.dirty.addRect(sp.rect);
    sp.resetSprite();
    readCellColours(sp, "#ffffff");
    if (!validSprite(n)) return Continue;
    // Laid out as the window lays it out, ruby room included.
    f.backslash_newline = true;
    f.setRubyOn(true);
    sp.draws_ruby = true;
    makeTextSprite(n, text, x, y, f);
    return Continue;
}

HandlerResult KorvaneLabel::logspCommand() { return logspFamily(false); }
HandlerResult KorvaneLabel::logsp2Command() { return logspFamily(true); }
