// The text display's start-up, resets and game start, and what composition
// asks of it.
#include "graphics/tag_syntax.h"
#include "input/button_looks.h"
#include "startup/korvane_label.h"
#include "text/text_messages.h"

using namespace text_messages;

namespace {

Rgb rgbOf(const RgbColor& c) { return Rgb{c.r, c.g, c.b}; }

// The sentence font as a reset of the game leaves it.
void resetSentenceFont(TextFont& f) {
    // reset clears position, offsets and flags but leaves the handle, sizes, pitches and grid
    // alone, so those are set here. A line of 23 cells at pitch 26 spans 598 game pixels, from x =
    // 21 to 619.
    f.reset();
    f.ttf_font = nullptr;
    f.font_size_x = f.font_size_y = 26;
    f.top_x = 21;
    f.top_y = 16;
    f.columns = 23;
    f.lines = 16;
    f.pitch_x = 26;
    f.pitch_y = 28;
    f.wait_time = 20;
    f.window_color = Rgb{153, 153, 153};
}

void resetMenuFont(TextFont& f) {
    f.reset();
    // Dropping the handle makes the next drawChar open a font for the new size. Sizes, pitches and
    // window colour set here last until applyDefinedTextSettings replaces them.
    f.ttf_font = nullptr;
    f.font_size_x = f.font_size_y = 26;
    f.top_x = 0;
    f.top_y = 16;
    f.columns = 32;
    f.lines = 23;
    f.pitch_x = 26;
    f.pitch_y = 28;
    f.window_color = Rgb{204, 204, 204};
}

}  // namespace

// Has to run before text is drawn: drawGlyph converts two-byte characters through this table, and
// opening a font needs the path.
void KorvaneLabel::prepareText() {
    text_state.sjis.fill();
    text_state.font_file = fontFilePath(*this);
    graphics.context = &text_context;
    // The callback captures this object by pointer, so it must not be called after the object is
    // gone.
    graphics.pictures.text_sprite_builder = [this](SpriteInfo& sprite, const TextFont* font) {
        buildTextSprite(sprite, font);
    };
}

void KorvaneLabel::resetTextState() {
    TextState& t = text_state;
    // definereset (still in the definition section) resets the other two fonts as well.
    if (exec_phase == ExecPhase::Define) {
        resetMenuFont(menu_font);
        ruby_font.reset();
    }
    // The sentence font is reset in either phase, while the menu font keeps its defined settings
    // once the definition section is over.
    resetSentenceFont(sentence_font);
    t.line_status = 0;
    t.page_tag_seen = false;
    t.textgosub_kind = 0;
    t.slash_continues = false;
    t.indent_count = 0;
    t.chars_since_wait = 0;
    t.erase_text_window = 1;
    t.ruby_state = 0;
    // windowTransparent and windowColor follow this choice, so after a reset they answer for the
    // sentence font.
    t.current_font = CurrentFont::Sentence;
    // Zero means no wait, and textWaitShowsCursor then returns false.
    text_wait_kind = 0;

    SpriteInfo& window = graphics.window_layer;
    window.resetSprite();
    // The window is one device pixel larger than the screen each way: a width of 640 gives 641. It
    // is set after resetSprite so that the reset cannot undo it.
    window.rect = Rect16{0, 0, static_cast<uint16_t>(geometry.device_width + 1),
                         static_cast<uint16_t>(geometry.device_height + 1)};
    graphics.display_state = 0;
    graphics.text_refresh_mode = DEFAULT_TEXT_REFRESH_MODE;

    t.history.flush();
    clearCurrentPage();
}

void KorvaneLabel::applyDefinedTextSettings() {
    sentence_font.on_color = rgbOf(settings.sentence_on_color);
    sentence_font.off_color = rgbOf(settings.sentence_off_color);
    const MenuWindowSettings& w = settings.menu_window;
    // The comparison must come before the sizes are overwritten. With unchanged sizes the open
    // handle is kept.
    if (menu_font.font_size_x != w.font_size_x || menu_font.font_size_y != w.font_size_y)
        menu_font.ttf_font = nullptr;
    menu_font.font_size_x = w.font_size_x;
    menu_font.font_size_y = w.font_size_y;
    menu_font.pitch_x = w.pitch_x;
    menu_font.pitch_y = w.pitch_y;
    menu_font.is_bold = w.is_bold;
    menu_font.is_shadow = w.is_shadow;
    menu_font.window_color = rgbOf(w.window_color);
    menu_font.on_color = rgbOf(settings.menu_on_color);
    menu_font.off_color = rgbOf(settings.menu_off_color);
    menu_font.nofile_color = rgbOf(settings.menu_nofile_color);
    // Comes last so that the values just copied are bounded too: a pitch of 20000 becomes 16383.
    menu_font.holdGeometry();
}

// The tag is parsed before the image is built from it. x and y are game pixels and are stored as
// 16-bit device pixels.
void KorvaneLabel::loadCursor(int n, const std::string& tag, int x, int y, bool absolute) {
    SpriteInfo& cursor = graphics.cursors[n];
    cursor.resetSprite();
    cursor.setTag(tag);
    // The sentence font's current sizes and pitch go into the parse, so a later change of that
    // font does not reach a cursor that is already loaded.
    TagContext context;
    context.default_transparency = settings.default_transparency;
    context.font_size_x = sentence_font.font_size_x;
    context.font_size_y = sentence_font.font_size_y;
    context.pitch_x = sentence_font.pitch_x;
    ::parseTaggedString(cursor, context);
    graphics.pictures.buildImage(cursor);
    cursor.rect.x = static_cast<int16_t>(toDevice(x));
    cursor.rect.y = static_cast<int16_t>(toDevice(y));
    cursor.absolute = absolute;
    cursor.shown = true;
}

// The pictures the game section starts with are the game's own choice to
// ship: one it does not have is left out without a message.
void KorvaneLabel::startGameText() {
    ArchiveReader* reader = graphics.pictures.reader;
    // With no reader, or a length of zero or less, the picture counts as absent.
    const auto present = [reader](const char* name) { return reader && reader->getResourceLength(name) > 0; };
    for (int i = 0; i < 4; i++) {
        SpriteInfo& arrow = graphics.log_arrows[i];
        // An arrow that already has a tag is left as it is, so the default does not replace one
        // set earlier.
        if (arrow.tag || !present(DEFAULT_LOG_ARROWS[i])) continue;
        arrow.setTag(DEFAULT_LOG_ARROWS[i]);
        TagContext context;
        context.default_transparency = settings.default_transparency;
        ::parseTaggedString(arrow, context);
        graphics.pictures.buildImage(arrow);
    }
    for (int i = 0; i < 2; i++) {
        // The cursor is cleared even when its default file is absent, so no earlier picture stays
        // behind.
        graphics.cursors[i].resetSprite();
        if (present(DEFAULT_CURSOR_FILES[i])) loadCursor(i, DEFAULT_CURSOR_TAGS[i], 0, 0, false);
    }
    // The history is built to its page count before resetTextState flushes it, and the defined
    // settings go in ahead of that reset.
    text_state.history.build(settings.max_kaisou_page);
    applyDefinedTextSettings();
    resetTextState();
}

// ---- Composition's view -------------------------------------------------------

namespace {

// Any choice other than Sentence gives the menu font. The result refers to the engine's own font,
// not a copy.
const TextFont& currentFontOf(const TextFont& sentence, const TextFont& menu, CurrentFont which) {
    return which == CurrentFont::Sentence ? sentence : menu;
}

}  // namespace

void TextDisplayContext::drawButtons(const Surface16& surface, const ClipRect& clip) {
    drawButtonLooks(engine_->buttonState().button_list, surface, clip);
}

bool TextDisplayContext::windowTransparent() const {
    return currentFontOf(engine_->sentence_font, engine_->menu_font, engine_->text_state.current_font)
        .window_transparent;
}

Rgb TextDisplayContext::windowColor() const {
    return currentFontOf(engine_->sentence_font, engine_->menu_font, engine_->text_state.current_font).window_color;
}

bool TextDisplayContext::currentFontIsSentence() const {
    return engine_->text_state.current_font == CurrentFont::Sentence;
}

int TextDisplayContext::textWaitKind() const { return engine_->text_wait_kind; }

// Any kind of wait other than zero shows a cursor.
bool TextDisplayContext::textWaitShowsCursor() const { return engine_->text_wait_kind != 0; }

bool TextDisplayContext::textgosubSet() const { return engine_->textgosubLabel() != nullptr; }

// Uses the sentence font even while the menu font is current, and converts the next glyph's corner
// to device pixels.
IntPoint TextDisplayContext::writingPosition() const {
    const TextFont& f = engine_->sentence_font;
    return IntPoint{engine_->geometry.toDevice(f.glyphX()), engine_->geometry.toDevice(f.glyphY())};
}
