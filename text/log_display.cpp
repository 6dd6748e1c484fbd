// The log display: paging back through the text history in the text window,
// in the log colour, with an up and a down button (arrows or the script's
// sprites) and the wheel; and the replay of a page into the text layer, which
// the system menu also uses to put the game's page back after any menu.
#include <string>

#include "startup/korvane_label.h"
#include "text/text_layout.h"

namespace {

// Button numbers are positive to stay apart from 0 and the negative results that showLog tests
// for.
enum : int { LOG_UP = 1, LOG_DOWN = 2 };
// What the wheel and the 'h' and 'l' keys report while the log is open.
constexpr int LOG_OLDER = -2;
constexpr int LOG_NEWER = -3;

bool isTwoByteAt(const std::string& s, size_t i) {
    return isSjisLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size() && s[i + 1] != '\0';
}

bool isPlainOneByte(char c) { return c != '\0' && c != '\n' && !isSjisLeadByte(static_cast<uint8_t>(c)); }

}  // namespace

bool KorvaneLabel::textHistoryOpen() const { return log_display_open; }

// Walks the page's logged text with the same ruby, line-break and pairing steps as the live
// display, but without waits. The layer is cleared before the index is checked, so a page out of
// range leaves it blank.
void KorvaneLabel::replayPage(int page) {
    clearTextLayer();
    if (page < 0 || page >= text_state.history.pageCount()) return;
    // The page's own copy of the window's font, from the page start: nothing
    // of the game's writing position moves.
    TextFont font = sentence_font;
    font.clearPage();
    TextState& t = text_state;
    SpriteInfo* layer = &graphics.text_layer;
    const std::string text = t.history.page(page).contents();
    const char* base = text.c_str();
    const char* group = nullptr;  // the text after the '(' of a ruby group
    // The ruby state is shared with the live text. It is cleared here and again at the end, so
    // that no group left open on either side is carried into the other.
    t.ruby_state = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            font.newLine();
            ++i;
        } else if (c == '(') {
            // Only the '(' is stepped over; the base text after it is drawn by the branches below
            // until the '/' is met. When startRuby does not set ruby_state to 1, a later '/' or
            // ')' is drawn as an ordinary character.
            startRuby(base + i + 1, font);
            group = base + i + 1;
            ++i;
        } else if (c == '/' && group && t.ruby_state == 1) {
            font.addLineOffset(t.ruby_margin);
            // ruby_end counts from the byte after the '('. In "(AB/xy)" the group starts at index
            // 1, so a ruby_end of 5 moves i to 6, the ')', and the ruby text is drawn in one go.
            i = static_cast<size_t>(group - base) + static_cast<size_t>(t.ruby_end);
            if (i < text.size() && text[i] == ')') {
                drawRuby(group + t.ruby_text_start, false, false, nullptr, layer);
                ++i;
            }
            group = nullptr;
        } else if (c == ')' && group && t.ruby_state == 1) {
            t.ruby_state = 0;
            group = nullptr;
            ++i;
        } else if (isTwoByteAt(text, i)) {
            // Such a break is not logged as '\n', so it is worked out again here from the
            // character that follows; at the end of the text that is the terminating zero. The
            // indent after a break was logged as full-width spaces and needs no step of its own.
            if (kinsokuBreak(font, reinterpret_cast<const unsigned char*>(base + i) + 2)) font.newLine();
            drawChar(base + i, font, false, false, nullptr, layer, nullptr);
            i += 2;
        } else if (isSjisLeadByte(static_cast<uint8_t>(c))) {
            ++i;  // a lead byte without its trail byte shows nothing
        } else {
            drawChar(base + i, font, false, false, nullptr, layer, nullptr);
            // As in the live display, a '(' or '/' right after a one-byte character is drawn as
            // its partner and not treated as ruby.
            const bool pair = i + 1 < text.size() && isPlainOneByte(text[i + 1]);
            if (pair) drawChar(base + i + 1, font, false, false, nullptr, layer, nullptr);
            i += pair ? 2 : 1;
        }
    }
    t.ruby_state = 0;
}

// Uses the history's current page as the browsing position, while game_page keeps the place of the
// page being played. Each turn of the loop rebuilds the buttons, redraws the page and waits for
// one result.
void KorvaneLabel::showLog() {
    TextHistory& history = text_state.history;
    text_state.current_font = CurrentFont::Sentence;
    history.setCurrent(history.current().prev);
    if (history.current().length == 0) {
        hideLogSprites();
        leaveSystemMenu(true);
        return;
    }
    log_display_open = true;
    for (;;) {
        makeLogButtons();
        updateHoveredButton(mouse_x, mouse_y);
        const Rgb colour = sentence_font.color;
        const RgbColor& log = settings.lookback_color;
        // replayPage copies sentence_font, so the log colour is lent to it for the call and taken
        // back at once; the game's own text keeps its colour.
        sentence_font.color = Rgb{log.r, log.g, log.b};
        replayPage(history.currentIndex());
        sentence_font.color = colour;
        graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
        refreshDirty();

        event_mode = BUTTON_WAIT;
        waitOnce(-1);
        const int r = current_button;
        const TextPage& shown = history.current();
        if (r == 0) continue;
        // The wheel and keys can ask for an older page even when there is no up button, so the
        // oldest page has to be checked here too.
        if (r == LOG_OLDER && history.currentIndex() == history.startIndex()) continue;
        if (r == -1) break;
        if (r == LOG_NEWER) {
            // Going forward from the newest logged page would reach the page being played, so it
            // closes the log instead.
            if (shown.next == text_state.game_page) break;
            history.setCurrent(shown.next);
            continue;
        }
        if (r < LOG_NEWER) break;
        // Only LOG_OLDER and positive button numbers get this far.
        history.setCurrent(r == LOG_OLDER || r == LOG_UP ? shown.prev : shown.next);
    }
    log_display_open = false;
    event_mode = 0;
    deleteAllButtons();
    hideLogSprites();
    leaveSystemMenu(true);
}

void KorvaneLabel::makeLogButtons() {
    deleteAllButtons();
    const TextHistory& history = text_state.history;
    const TextPage& shown = history.current();
    const ClipRect window = windowRect();
    // An empty previous page counts as none, and at the start index prev is not followed any
    // further.
    const bool older = history.page(shown.prev).length > 0 && history.currentIndex() != history.startIndex();
    const bool newer = shown.next != text_state.game_page;
    struct Side {
        bool present;
        int number;
        int sprite_no;
        const SpriteInfo& active;
        const SpriteInfo& inactive;
        ClipRect hit;
        bool bottom;
    };
    const Side sides[2] = {
        {older, LOG_UP, settings.lookback_sprite_up, graphics.log_arrows[0], graphics.log_arrows[1],
         ClipRect{window.x, window.y, window.w, window.h / 3}, false},
        {newer, LOG_DOWN, settings.lookback_sprite_down, graphics.log_arrows[2], graphics.log_arrows[3],
         ClipRect{window.x, window.y + window.h * 2 / 3, window.w, window.h / 3}, true},
    };
    // Each side ends up as a script sprite or an arrow picture, and its hit area is a third of the
    // window rather than the picture. With a window at y 100 and 300 high, up takes 100 to 399's
    // first third, 100 to 199, and down takes 300 to 399.
    for (const Side& side : sides) {
        const bool has_sprite = side.sprite_no >= 0 && side.sprite_no < SPRITE_COUNT;
        if (!side.present) {
            if (has_sprite) {
                // Hiding the sprite is not enough: its rectangle must be marked dirty for the
                // screen to be composed again without it.
                graphics.sprites[side.sprite_no].shown = false;
                graphics.dirty.addRect(graphics.sprites[side.sprite_no].rect);
            }
            continue;
        }
        if (has_sprite) {
            if (ButtonEntry* entry = addSpriteButton(SPRITE_BUTTON, side.sprite_no, side.number, 0))
                entry->select_rect = side.hit;
            continue;
        }
        auto entry = std::make_unique<ButtonEntry>();
        entry->kind = ARROW_BUTTON;
        entry->number = side.number;
        entry->select_rect = side.hit;
        entry->picture = side.active;
        entry->off_picture = side.inactive;
        const int w = side.active.rect.w, h = side.active.rect.h;
        // The arrow sits against the right edge: a window at x 10, 600 wide, puts an arrow 20 wide
        // at x 590.
        const int x = window.x + window.w - w;
        const int y = side.bottom ? window.y + window.h - h : window.y;
        // Both pictures are the entry's own and are placed by the active arrow's size; the
        // rectangles in graphics.log_arrows do not move.
        for (SpriteInfo* picture : {&entry->picture, &entry->off_picture}) {
            picture->rect.x = static_cast<int16_t>(x);
            picture->rect.y = static_cast<int16_t>(y);
        }
        entry->image_rect = ClipRect{x, y, w, h};
        entry->show = SHOW_OFF_PICTURE;
        graphics.dirty.addRect(x, y, w, h);
        addButton(std::move(entry));
    }
}

void KorvaneLabel::hideLogSprites() {
    for (const int n : {settings.lookback_sprite_up, settings.lookback_sprite_down}) {
        // A number outside the sprite range means that side uses an arrow picture and has no
        // sprite to hide.
        if (n < 0 || n >= SPRITE_COUNT) continue;
        graphics.sprites[n].shown = false;
        graphics.dirty.addRect(graphics.sprites[n].rect);
    }
}
