// Commands that read back the text history and manage it.
#include <string>
#include <vector>

#include "graphics/tag_syntax.h"
#include "startup/korvane_label.h"
#include "text/text_messages.h"

using namespace text_messages;

namespace {

// A variable passed by reference is refused here and in isNumberTarget, whatever its other kind
// bits say.
bool isStringTarget(const VariableRef& r) { return (r.kind & VAR_REFERENCE) == 0 && (r.kind & VAR_STRING) != 0; }
bool isNumberTarget(const VariableRef& r) {
    return (r.kind & VAR_REFERENCE) == 0 && (r.kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) != 0;
}

// The number a piece of a tag starts with: an optional sign and digits.
int32_t leadingNumber(const std::string& s) {
    // "+12ab" gives 12, and an empty piece or one that starts with a letter gives 0.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Digits stop being added once v reaches INT32_MAX, so the 64-bit sum cannot overflow.
    // "-3000000000" is clamped to 2147483647 before the sign is applied and gives -2147483647.
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++)
        if (v < INT32_MAX) v = v * 10 + (s[i] - '0');
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(negative ? -v : v);
}

}  // namespace

// Gives the current page as one run of text. Dropping '\n' byte by byte cannot split a character,
// because a Shift_JIS trail byte is never below 0x40.
HandlerResult KorvaneLabel::gettextCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    std::string text = text_state.history.current().contents();
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
        if (c != '\n') shown += c;
    if (isStringTarget(target)) script_source.variableAt(target.number).setText(shown.data(), shown.size());
    return Continue;
}

HandlerResult KorvaneLabel::getlogCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    const int n = script_source.readNumber();
    // A negative index means there is no page that far back, and the script then gets an empty
    // string. Line breaks stay in the text, unlike in gettext.
    const int page = text_state.history.pageBack(n);
    const std::string text = page < 0 ? std::string() : text_state.history.page(page).contents();
    if (isStringTarget(target)) script_source.variableAt(target.number).setText(text.data(), text.size());
    return Continue;
}

HandlerResult KorvaneLabel::gettaglogCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    const int n = script_source.readNumber();
    // The clamped index is used without a test, where getlog has to check for a negative one.
    const TextPage& page = text_state.history.page(text_state.history.pageBackClamped(n));
    const std::string tag = page.tag ? *page.tag : std::string();
    if (isStringTarget(target)) script_source.variableAt(target.number).setText(tag.data(), tag.size());
    return Continue;
}

HandlerResult KorvaneLabel::checkpageCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    if (!isNumberTarget(target)) parseError(CHECKPAGE_NO_VARIABLE);
    const int n = script_source.readNumber();
    // The history is asked only for a positive n; zero or less always answers 1.
    const bool enough = n <= 0 || text_state.history.pageBack(n) >= 0;
    script_source.setInt(target, enough ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::gettagCommand() {
    // line_status is 1 only after displayText has read the name tag and called the pre-text hook,
    // so the current page's tag belongs to the line about to be shown.
    if (text_state.line_status != 1 || !inSubroutine()) parseError(GETTAG_NOT_IN_HOOK);
    // The tag's pieces between '/', two-byte characters stepped over whole.
    const std::optional<std::string>& tag = text_state.history.current().tag;
    std::vector<std::string> pieces;
    if (tag && !tag->empty()) {
        const std::string& text = *tag;
        size_t begin = 0, i = 0;
        // The loop also runs at i == size() so that the last piece is stored: "Ann/3" gives "Ann"
        // and "3", and "a/" gives "a" and an empty piece.
        while (i <= text.size()) {
            if (i == text.size() || text[i] == '/') {
                pieces.push_back(text.substr(begin, i - begin));
                begin = ++i;
                continue;
            }
            // A lead byte at the very end counts as one byte. A step of two would jump past size()
            // and lose the last piece.
            i += isSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
        }
    }
    size_t k = 0;
    bool more;
    do {
        script_source.readVariableRef();
        const VariableRef target = script_source.currentTarget();
        more = script_source.commaFollows();
        // Each variable uses up one piece, even if it is of neither kind. Variables beyond the
        // last piece get an empty string or 0, and surplus pieces are dropped.
        const std::string piece = k < pieces.size() ? pieces[k] : std::string();
        if (isStringTarget(target)) script_source.variableAt(target.number).setText(piece.data(), piece.size());
        else if (isNumberTarget(target)) script_source.setInt(target, leadingNumber(piece));
        k++;
    } while (more);
    return Continue;
}

HandlerResult KorvaneLabel::lookbackflushCommand() {
    // The flush comes first because clearCurrentPage empties whichever page is then current and
    // records it as game_page.
    text_state.history.flush();
    clearCurrentPage();
    return Continue;
}

HandlerResult KorvaneLabel::lookbackbuttonCommand() {
    // The four strings are, in order, the up arrow active and inactive, then the down arrow active
    // and inactive, as makeLogButtons picks them.
    for (int i = 0; i < 4; i++) {
        SpriteInfo& arrow = graphics.log_arrows[i];
        arrow.resetSprite();
        arrow.setTag(script_source.readStr());
        TagContext context;
        context.default_transparency = settings.default_transparency;
        ::parseTaggedString(arrow, context);
        graphics.pictures.buildImage(arrow);
    }
    return Continue;
}
