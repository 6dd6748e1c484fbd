// Commands that set up the text window and the sentence font, move the
// writing position, and show, hide and clear the window.
#include <climits>
#include <string>

#include "graphics/tag_syntax.h"
#include "script/color.h"
#include "startup/korvane_label.h"

namespace {

int16_t clamp16(int v) { return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
uint16_t clampSize(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v); }

}  // namespace

HandlerResult KorvaneLabel::setwindowFamily(bool keep_history) {
    TextFont& f = sentence_font;
    // 1. The size may change: the font is opened again for the next character.
    f.ttf_font = nullptr;
    f.top_x = readTextGeometry();
    f.top_y = readTextGeometry();
    f.columns = readTextGeometry();
    f.lines = readTextGeometry();
    f.font_size_x = readTextGeometry();
    f.font_size_y = readTextGeometry();
    f.pitch_x = readTextGeometry() + f.font_size_x;
    f.pitch_y = readTextGeometry() + f.font_size_y;
    f.wait_time = script_source.readNumber();
    f.is_bold = script_source.readNumber() != 0;
    f.is_shadow = script_source.readNumber() != 0;

    // 2. The window: a darkened rectangle or a picture.
    SpriteInfo& window = graphics.window_layer;
    graphics.dirty.addRect(window.rect);
    const std::string backdrop = script_source.readStr();
    if (backdrop[0] == '#') {
        uint8_t rgb[3];
        readColorOrFail(script_source, rgb, backdrop.c_str());
        f.window_transparent = true;
        f.window_color = Rgb{rgb[0], rgb[1], rgb[2]};
        const int x1 = toDevice(script_source.readNumber());
        const int y1 = toDevice(script_source.readNumber());
        const int x2 = toDevice(script_source.readNumber());
        const int y2 = toDevice(script_source.readNumber());
        window.rect = Rect16{clamp16(x1), clamp16(y1), clampSize(x2 - x1 + 1), clampSize(y2 - y1 + 1)};
    } else {
        f.window_transparent = false;
        window.setTag(backdrop);
        TagContext context;
        context.default_transparency = settings.default_transparency;
        ::parseTaggedString(window, context);
        graphics.pictures.buildImage(window);
        window.rect.x = clamp16(toDevice(script_source.readNumber()));
        window.rect.y = clamp16(toDevice(script_source.readNumber()));
        f.window_color = Rgb{255, 255, 255};
    }

    // 3., 4.
    if (!keep_history) text_state.history.flush();
    clearCurrentPage();
    text_state.indent_count = 0;
    text_state.line_status = 0;
    text_state.page_tag_seen = false;
    graphics.display_state = 0;
    graphics.dirty.addRect(window.rect);
    refreshScreen();
    return Continue;
}

HandlerResult KorvaneLabel::setwindowCommand() { return setwindowFamily(false); }
HandlerResult KorvaneLabel::setwindow3Command() { return setwindowFamily(true); }

HandlerResult KorvaneLabel::setwindow2Command() {
    const std::string backdrop = script_source.readStr();
    SpriteInfo& window = graphics.window_layer;
    if (backdrop[0] == '#') {
        uint8_t rgb[3];
        readColorOrFail(script_source, rgb, backdrop.c_str());
        sentence_font.window_transparent = true;
        sentence_font.window_color = Rgb{rgb[0], rgb[1], rgb[2]};
    } else {
        sentence_font.window_transparent = false;
        // Loaded where the window already is.
        const Rect16 at = window.rect;
        window.setTag(backdrop);
        TagContext context;
        context.default_transparency = settings.default_transparency;
        ::parseTaggedString(window, context);
        graphics.pictures.buildImage(window);
        window.rect.x = at.x;
        window.rect.y = at.y;
    }
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    refreshScreen();
    return Continue;
}

HandlerResult KorvaneLabel::textspeedCommand() {
    sentence_font.wait_time = script_source.readNumber();
    return Continue;
}

HandlerResult KorvaneLabel::tateyokoCommand() {
    sentence_font.setVertical(script_source.readNumber() != 0 ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::locateCommand() {
    const int col = readTextGeometry();
    const int line = readTextGeometry();
    sentence_font.moveTo(col, line);
    return Continue;
}

HandlerResult KorvaneLabel::indentCommand() {
    text_state.indent_count = readTextGeometry();
    return Continue;
}

HandlerResult KorvaneLabel::erasetextwindowCommand() {
    text_state.erase_text_window = script_source.readNumber();
    graphics.dirty.addRect(graphics.window_layer.rect);
    return Continue;
}

// The window-chip sprite (windowchip) goes with the text window.
namespace {

SpriteInfo* windowChip(GraphicsState& g, int n) {
    return n >= 0 && n < SPRITE_COUNT ? &g.sprites[n] : nullptr;
}

}  // namespace

HandlerResult KorvaneLabel::textonCommand() {
    if (SpriteInfo* chip = windowChip(graphics, settings.window_chip_sprite)) {
        chip->shown = true;
        graphics.dirty.addRect(chip->rect);
    }
    showTextWindow(true);
    return Continue;
}

HandlerResult KorvaneLabel::textoffCommand() {
    if (SpriteInfo* chip = windowChip(graphics, settings.window_chip_sprite)) {
        chip->shown = false;
        graphics.dirty.addRect(chip->rect);
    }
    graphics.composeScreen(graphics.scene_without_text, nullptr, REFRESH_SCENE);
    hideTextWindow(true);
    return Continue;
}

HandlerResult KorvaneLabel::texthideCommand() {
    graphics.text_refresh_mode = REFRESH_SCENE | REFRESH_WINDOW;
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    refreshScreen();
    return Continue;
}

HandlerResult KorvaneLabel::textshowCommand() {
    graphics.text_refresh_mode = REFRESH_SCENE | REFRESH_WINDOW | REFRESH_TEXT;
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    refreshScreen();
    return Continue;
}

HandlerResult KorvaneLabel::textclearCommand() {
    newPage(false);
    return Continue;
}

HandlerResult KorvaneLabel::texecCommand() {
    if (text_state.textgosub_kind == 2) newPage(true);
    return Continue;
}

HandlerResult KorvaneLabel::brCommand() {
    showTextWindow(true);
    sentence_font.newLine();
    text_state.history.append('\n');
    return Continue;
}

HandlerResult KorvaneLabel::puttextCommand() {
    showTextWindow(false);
    const std::string text = script_source.readStr();
    script_source.setTokenBuffer(text.c_str());
    text_offset = 0;
    while (processTextChar()) {
    }
    return Continue;
}

HandlerResult KorvaneLabel::drawtextCommand() {
    blendSprite(graphics.text_layer, graphics.drawComposite(), 0, 0, graphics.composite().area(), 256);
    return Continue;
}

// ---- Wait cursors and the writing position --------------------------------------

HandlerResult KorvaneLabel::setcursorCommand() {
    const int n = script_source.readNumber();
    const std::string tag = script_source.readStr();
    const int x = script_source.readNumber();
    const int y = script_source.readNumber();
    if (n == 0 || n == 1) loadCursor(n, tag, x, y, false);
    return Continue;
}

HandlerResult KorvaneLabel::abssetcursorCommand() {
    const int n = script_source.readNumber();
    const std::string tag = script_source.readStr();
    const int x = script_source.readNumber();
    const int y = script_source.readNumber();
    if (n == 0 || n == 1) loadCursor(n, tag, x, y, true);
    return Continue;
}

HandlerResult KorvaneLabel::getcursorposCommand() {
    script_source.readVariableRef();
    const VariableRef x = script_source.currentTarget();
    script_source.readVariableRef();
    const VariableRef y = script_source.currentTarget();
    script_source.setInt(x, sentence_font.glyphX() - sentence_font.ruby_offset_x);
    script_source.setInt(y, sentence_font.glyphY() - sentence_font.ruby_offset_y);
    return Continue;
}

int KorvaneLabel::readTextGeometry() { return heldTextGeometry(script_source.readNumber()); }
