// A text line of the script, shown character by character in the text window:
// the start of the line, the in-text sequences, the click and page waits, the
// end of the line, the text window and the history pages.
#include <cstdint>
#include <cstring>

#include "run/run_observer.h"
#include "script/color.h"
#include "startup/korvane_label.h"
#include "text/text_layout.h"
#include "text/text_messages.h"

using namespace text_messages;

namespace {

// Digits at p as a number (none: 0), held below a billion; p moves past them.
int readDigits(const char* text, int* offset) {
    int v = 0;
    while (text[*offset] >= '0' && text[*offset] <= '9') {
        if (v < 100000000) v = v * 10 + (text[*offset] - '0');
        ++*offset;
    }
    return v;
}

void skipBlanks(const char* text, int* offset) {
    while (text[*offset] == ' ' || text[*offset] == '\t') ++*offset;
}

// Not the end, a lead byte, '@' or '\': drawn as a one-byte character.
bool isOrdinaryOneByte(char c) {
    return c != '\0' && c != '\n' && c != '@' && c != '\\' && !isSjisLeadByte(static_cast<uint8_t>(c));
}

}  // namespace

// ---- The line ------------------------------------------------------------

HandlerResult KorvaneLabel::displayText() {
    TextState& t = text_state;
    if (t.line_status <= 1) takeTextSnapshot(true);
    // Told once a line: a line the pre-text hook interrupts comes back with line_status 1.
    if (t.line_status != 1)
        runObserver().textLine(script_source.tokenBuffer(), text_offset, pretextgosubLabel() != nullptr,
                               settings.zenkakko_mode, textgosubLabel() != nullptr);
    if (pretextgosubLabel() && t.line_status == 0 && !(settings.page_tag_mode && t.page_tag_seen)) {
        readNameTag();
        callSubroutine(pretextgosub_label.c_str(), script_source.readPosition(), true);
        t.line_status = 1;
        return Continue;
    }
    showTextWindow(true);
    t.line_status = 2;
    if (settings.page_tag_mode) t.page_tag_seen = true;
    while (processTextChar()) {
    }
    return Continue;
}

void KorvaneLabel::readNameTag() {
    const char* text = script_source.tokenBuffer();
    std::optional<std::string>& tag = text_state.history.current().tag;
    tag.reset();
    const auto at = [&](int i, uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(text[i]) == a && static_cast<uint8_t>(text[i + 1]) == b;
    };
    const bool zenkakko = settings.zenkakko_mode;
    int i = text_offset;
    if (text[i] == '[') ++i;
    else if (zenkakko && at(i, 0x81, 0x79)) i += 2;  // 【
    else return;
    const int start = i;
    int end = i;
    // An unclosed tag runs to the end of the line.
    while (text[i] != '\0') {
        if (text[i] == ']') {
            end = i++;
            break;
        }
        if (zenkakko && at(i, 0x81, 0x7A)) {  // 】
            end = i;
            i += 2;
            break;
        }
        i += (isSjisLeadByte(static_cast<uint8_t>(text[i])) && text[i + 1] != '\0') ? 2 : 1;
        end = i;
    }
    if (end > start) tag = std::string(text + start, static_cast<size_t>(end - start));
    text_offset = i;
}

bool KorvaneLabel::processTextChar() {
    TextState& t = text_state;
    const char* text = script_source.tokenBuffer();
    skipBlanks(text, &text_offset);
    if (text[text_offset] == '\0') {
        endTextLine();
        return false;
    }
    t.slash_continues = false;
    const char* here = text + text_offset;
    const uint8_t c = static_cast<uint8_t>(*here);

    if (isSjisLeadByte(c)) {
        // A lead byte that lost its trail byte at the end of the line shows nothing.
        if (here[1] == '\0') {
            ++text_offset;
            return true;
        }
        if (kinsokuBreak(sentence_font, reinterpret_cast<const unsigned char*>(here) + 2)) {
            sentence_font.newLine();
            indentLine(sentence_font, true);
        }
        if (script_source.clickstrMatch(here, false) != 0) {
            if (sentence_font.remainingLines() <= settings.clickstr_lines) return pageWait(here);
            return clickWait(here);
        }
        text_wait_kind = 0;
        if (skipping()) {
            drawChar(here, sentence_font, false, true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
        } else {
            drawChar(here, sentence_font, true, true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
            characterWait();
        }
        t.chars_since_wait++;
        text_offset += 2;
        return true;
    }

    switch (c) {
        case '@': return clickWait(nullptr);
        case '\\': return pageWait(nullptr);
        case '_': {
            // A click-wait character shown without its wait; an '@' or '\' is swallowed.
            ++text_offset;
            int m = script_source.clickstrMatch(text + text_offset, true);
            if (m == 0) return true;
            char next = text[text_offset];
            if (next != '@' && next != '\\')
                drawCharPair(text + text_offset, sentence_font, !skipping(), true, &graphics.drawComposite(),
                             &graphics.text_layer, nullptr);
            text_offset += m;
            return true;
        }
        case '!': {
            const char kind = here[1];
            if (kind == 's' && here[2] == 'd') {
                sentence_font.wait_time = -1;
                text_offset += 3;
                return true;
            }
            if (kind == 's' || kind == 'w' || kind == 'd') {
                text_offset += 2;
                int ms = readDigits(text, &text_offset);
                skipBlanks(text, &text_offset);
                if (kind == 's') {
                    sentence_font.wait_time = ms;
                } else if (!skipping()) {
                    key_click_latch = false;
                    event_mode = kind == 'w' ? ANIMATE : ANIMATE | CLICK_ENDS;
                    waitEvent(ms);
                }
                return true;
            }
            ++text_offset;
            return true;
        }
        case '#': {
            uint8_t rgb[3];
            readColorOrFail(script_source, rgb, here);
            sentence_font.color = ruby_font.color = Rgb{rgb[0], rgb[1], rgb[2]};
            text_offset += 7;
            return true;
        }
        case '(':
            t.history.append('(');
            startRuby(here + 1, sentence_font);
            t.ruby_group = text_offset + 1;
            text_offset += 1;
            return true;
        case ')':
            if (t.ruby_state != 1) break;
            t.history.append(')');
            t.ruby_state = 0;
            text_offset += 1;
            return true;
        case '/':
            if (t.ruby_state == 1) {
                t.history.append('/');
                sentence_font.addLineOffset(t.ruby_margin);
                text_offset = t.ruby_group + t.ruby_end;
                if (text[text_offset] == ')') {
                    drawRuby(text + t.ruby_group + t.ruby_text_start, !skipping(), true, &graphics.drawComposite(),
                             &graphics.text_layer);
                    t.history.append(')');
                    ++text_offset;
                }
                return true;
            }
            // The text of this line goes on with the next text line, on the same window line.
            t.slash_continues = true;
            ++text_offset;
            skipBlanks(text, &text_offset);
            if (text[text_offset] != '\0') parseError(SLASH_NOT_AT_END);
            return true;
        default: break;
    }

    // An ordinary one-byte character, drawn together with the next one when
    // that is one too.
    text_wait_kind = 0;
    const bool pair = isOrdinaryOneByte(here[1]);
    drawCharPair(here, sentence_font, !skipping(), true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
    text_offset += pair ? 2 : 1;
    t.chars_since_wait++;
    if (!skipping()) characterWait();
    return true;
}

void KorvaneLabel::characterWait() {
    event_mode = ANIMATE | CLICK_ENDS;
    waitEvent(sentence_font.wait_time == -1 ? settings.default_speed[static_cast<unsigned>(environment.speed_index) % 3]
                                            : sentence_font.wait_time);
}

// The wait of '@' and '\' after the text before it: automatic mode ends it on
// time, so does autoclick; otherwise a click or key.
bool KorvaneLabel::textWait() {
    if (automode_on) {
        event_mode = MENU_ALLOWED | VOICE_WAIT | ANIMATE | CLICK_ENDS;
        int64_t ms = automode_time >= 0 ? automode_time : int64_t(text_state.chars_since_wait) * -int64_t(automode_time);
        return waitEvent(ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms));
    }
    if (autoclick_time > 0) {
        event_mode = ANIMATE;
        return waitEvent(autoclick_time);
    }
    event_mode = MENU_ALLOWED | ANIMATE | CLICK_ENDS;
    return waitEvent(-1);
}

bool KorvaneLabel::clickWait(const char* ch) {
    TextState& t = text_state;
    if (skip_flags & SKIP_TO_WAIT) {
        refreshScreen();
        skip_flags &= ~SKIP_TO_WAIT;
    }
    const char c = script_source.tokenBuffer()[text_offset];
    text_offset += (c == '@' || c == '\\') ? 1 : 2;

    if (((skip_flags & (SKIP_ON | ONE_PAGE)) || ctrl_keys) && !textgosubLabel()) {
        text_wait_kind = 0;
        if (ch) drawChar(ch, sentence_font, false, true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
        else refreshScreen();
        t.chars_since_wait = 0;
        event_mode = 0;
        return !waitEvent(0);
    }

    key_click_latch = false;
    if (ch) {
        drawChar(ch, sentence_font, true, true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
        t.chars_since_wait++;
    }
    if (textgosubLabel()) {
        saveoffForTextHook();
        t.textgosub_kind = 1;
        callSubroutine(textgosub_label.c_str(), script_source.readPosition(), true);
        event_mode = 0;
        waitEvent(0);
        return false;
    }
    text_wait_kind = 1;
    const bool menu_action = textWait();
    t.chars_since_wait = 0;
    if (menu_action) return false;
    key_click_latch = false;
    text_wait_kind = 0;
    return true;
}

bool KorvaneLabel::pageWait(const char* ch) {
    TextState& t = text_state;
    if (ch) {
        drawChar(ch, sentence_font, true, true, &graphics.drawComposite(), &graphics.text_layer, nullptr);
        t.chars_since_wait++;
    }
    if (skip_flags || ctrl_keys) {
        refreshScreen();
        skip_flags &= ~SKIP_TO_WAIT;
    }
    const char c = script_source.tokenBuffer()[text_offset];
    text_offset += (c == '@' || c == '\\') ? 1 : 2;

    // A page wait stops one-page skipping.
    if (((skip_flags & SKIP_ON) || ctrl_keys) && !textgosubLabel()) {
        text_wait_kind = 0;
        t.chars_since_wait = 0;
        event_mode = 0;
        if (waitEvent(0)) return false;
        newPage(true);
        return true;
    }

    key_click_latch = false;
    if (textgosubLabel()) {
        saveoffForTextHook();
        t.textgosub_kind = 2;
        callSubroutine(textgosub_label.c_str(), script_source.readPosition(), true);
        event_mode = 0;
        waitEvent(0);
        return false;
    }
    text_wait_kind = 2;
    const bool menu_action = textWait();
    t.chars_since_wait = 0;
    if (menu_action) return false;
    newPage(true);
    key_click_latch = false;
    text_wait_kind = 0;
    return true;
}

void KorvaneLabel::endTextLine() {
    TextState& t = text_state;
    if (!sentence_font.isLineStart() && !t.slash_continues) {
        if (settings.page_tag_mode && t.page_tag_seen) {
            // Later lines of a tagged page are logged as one: padded, not broken.
            const bool vertical = sentence_font.vertical != 0;
            const int pos = vertical ? sentence_font.pos_y : sentence_font.pos_x;
            const int cells = vertical ? sentence_font.lines : sentence_font.columns;
            int spaces = (2 * cells - pos + 1) / 2;
            if (spaces < 0) spaces = 0;
            TextPage& page = t.history.current();
            int room = (page.capacity() - page.length) / 2;
            for (int i = 0; i < spaces && i < room; i++) t.history.append(FULL_WIDTH_SPACE, 2);
            sentence_font.advance(2 * spaces);
        } else {
            t.history.append('\n');
        }
        sentence_font.newLine();
    }
    if (!t.slash_continues) t.line_status = 0;
    // A ruby group does not outlive its line: its positions are in this line's text.
    t.ruby_state = 0;
}

void KorvaneLabel::endOfText() { endTextLine(); }

void KorvaneLabel::indentLine(TextFont& font, bool log) {
    for (int i = 0; i < text_state.indent_count; i++) {
        if (log) text_state.history.append(FULL_WIDTH_SPACE, 2);
        font.advance(2);
    }
}

// ---- The window and the screen -------------------------------------------

ClipRect KorvaneLabel::windowRect() const { return toClip(graphics.window_layer.rect); }

void KorvaneLabel::refreshScreen() { graphics.presentDirty(graphics.currentRefreshMode(), nullptr, true, false); }

void KorvaneLabel::refreshWindow() { graphics.presentRect(windowRect(), graphics.currentRefreshMode()); }

void KorvaneLabel::showTextWindow(bool save_point) {
    if (text_state.line_status <= 1 && save_point) takeTextSnapshot(false);
    if (graphics.display_state & TEXT_SHOWN) return;
    // The screen with the window comes up through the window effect; kind 0 shows nothing yet.
    if (!runWindowEffect(true)) return;
    graphics.display_state = TEXT_SHOWN;
}

void KorvaneLabel::hideTextWindow(bool force) {
    if ((graphics.display_state & TEXT_SHOWN) && (force || text_state.erase_text_window != 0)) {
        // The picture without the text window comes back through the window effect.
        if (!runWindowEffect(false)) return;
        graphics.display_state = SCENE_CHANGED;
        return;
    }
    graphics.display_state |= SCENE_CHANGED;
}

void KorvaneLabel::hideWaitCursor() { graphics.hideWaitCursor(text_wait_kind); }

// ---- Pages ----------------------------------------------------------------

void KorvaneLabel::clearCurrentPage() {
    TextState& t = text_state;
    // rubyon and rubyoff take effect for the whole of a page, from its start.
    if (sentence_font.ruby_on != settings.ruby_enabled) sentence_font.ruby_on = settings.ruby_enabled;
    sentence_font.clearPage();
    t.history.clearCurrent(pageCapacity(sentence_font.columns, sentence_font.lines, sentence_font.vertical != 0));
    markSnapshotPending();
    t.chars_since_wait = 0;
    clearTextLayer();
    t.game_page = t.history.currentIndex();
}

// Transparent black where glyphs were drawn since the last clear: the rest
// of the layer is still clear.
void KorvaneLabel::clearTextLayer() {
    SpriteInfo& layer = graphics.text_layer;
    ClipRect& used = text_state.text_layer_used;
    if (layer.image) {
        const ClipRect r = intersect(used, layer.image->area());
        for (int y = r.y; y < r.bottom(); y++) {
            std::memset(layer.image->row(y) + r.x, 0, size_t(r.w) * 2);
            std::memset(layer.alpha + size_t(y) * size_t(layer.image->w) + r.x, 0, size_t(r.w));
        }
    }
    used = ClipRect{};
}

void KorvaneLabel::newPage(bool reset_indent) {
    TextState& t = text_state;
    t.history.advance();
    if (reset_indent) {
        t.page_tag_seen = false;
        t.indent_count = 0;
    }
    clearCurrentPage();
    refreshWindow();
}

// Where the last text hook was called: 1 at a click wait, 2 at a page wait.
int KorvaneLabel::textgosubKind() const { return text_state.textgosub_kind; }

// A speed key was pressed: the sentence font takes its delay from the speed table again.
void KorvaneLabel::sentenceSpeedChanged() { sentence_font.wait_time = -1; }
