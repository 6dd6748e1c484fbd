/*
 * Reads the game's Shift_JIS text tokens and builds a UTF-8 transcript from them. readTextLine
 * walks one token, drops the in-text sequences and hands the shown characters, the name tag and
 * the line and page ends to a Transcript. The Transcript gathers the open page in page_ and moves
 * it to done_ when the page ends or a selection comes. Texts, names and choices are converted by
 * transcriptUtf8 on their way in.
 */
#include "run/transcript.h"

#include <cctype>

#include "platform/platform.h"

namespace {

const char REPLACEMENT[] = "\xEF\xBF\xBD";

bool isLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// One character (one or two bytes) at a time, for text that does not convert whole.
std::string convertByCharacter(const std::string& sjis) {
    std::string out;
    for (size_t i = 0; i < sjis.size();) {
        const uint8_t c = static_cast<uint8_t>(sjis[i]);
        // A lead byte that ends the string has no partner, so it is tried alone. A pair that fails
        // to convert is skipped whole and gives a single U+FFFD.
        const size_t n = isLead(c) && i + 1 < sjis.size() ? 2 : 1;
        std::string part;
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else if (c == '\t' || c == '\n') out += static_cast<char>(c);
        else if (c >= 0x80 && platformSjisToUtf8(sjis.substr(i, n), &part) && !part.empty()) out += part;
        else out += REPLACEMENT;
        i += n;
    }
    return out;
}

}  // namespace

std::string transcriptUtf8(const std::string& sjis) {
    bool plain = true;
    for (char ch : sjis) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // One control byte is enough to choose the slower path, since an otherwise plain ASCII
        // string would be returned below with that byte still in it.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return convertByCharacter(sjis);
        if (c >= 0x80) plain = false;
    }
    if (plain) return sjis;
    std::string out;
    if (platformSjisToUtf8(sjis, &out)) return out;
    return convertByCharacter(sjis);
}

void Transcript::text(const std::string& sjis) { page_ += transcriptUtf8(sjis); }

void Transcript::nameTag(const std::string& sjis) { page_ += "[" + transcriptUtf8(sjis) + "] "; }

// As the text display: a line ends only where something was written since the last line start.
void Transcript::lineEnd() {
    // After a page wait at the end of a line page_ is already empty, so the line end that follows
    // puts no blank line into the next page.
    if (!page_.empty() && page_.back() != '\n') page_ += '\n';
}

void Transcript::closeParagraph() {
    if (page_.empty()) return;
    if (page_.back() != '\n') page_ += '\n';
    done_ += page_;
    done_ += '\n';
    page_.clear();
}

void Transcript::pageEnd() { closeParagraph(); }

// The open page is closed first, so that the selection stands after the text shown before it. With
// Yes and No offered and 2 taken, the lines are "* choices: 1. Yes | 2. No" and "* chose 2: No".
void Transcript::selection(const std::vector<std::string>& choices, int taken) {
    closeParagraph();
    std::string s = "* choices:";
    for (size_t i = 0; i < choices.size(); ++i)
        s += (i ? " | " : " ") + std::to_string(i + 1) + ". " + transcriptUtf8(choices[i]);
    s += '\n';
    if (taken >= 1 && static_cast<size_t>(taken) <= choices.size())
        s += "* chose " + std::to_string(taken) + ": " + transcriptUtf8(choices[taken - 1]) + "\n";
    else
        s += "* chose none\n";
    done_ += s + "\n";
}

std::string Transcript::finished() const {
    // Works on a copy and leaves page_ open, so text can still be added to the same page
    // afterwards.
    std::string out = done_;
    if (!page_.empty()) {
        out += page_;
        if (page_.back() != '\n') out += '\n';
    }
    return out;
}

int readTextLine(const char* token, int offset, bool name_tags, bool zenkakko, bool stops_at_wait,
                 Transcript* transcript) {
    const auto byte = [token](int i) { return static_cast<uint8_t>(token[i]); };
    const auto at = [&](int i, uint8_t a, uint8_t b) { return byte(i) == a && token[i + 1] != '\0' && byte(i + 1) == b; };
    const auto atEnd = [&](int i) { return token[i] == '\0' || token[i] == '\n'; };
    int i = offset;
    std::string shown;
    // Has to run before a line or page is ended and before each return, or the characters gathered
    // so far would land on the wrong page or be lost.
    const auto flush = [&]() {
        if (!shown.empty()) transcript->text(shown);
        shown.clear();
    };

    if (name_tags && (token[i] == '[' || (zenkakko && at(i, 0x81, 0x79)))) {
        i += token[i] == '[' ? 1 : 2;
        const int start = i;
        int end = i;
        while (!atEnd(i)) {
            if (token[i] == ']') {
                end = i++;
                break;
            }
            if (zenkakko && at(i, 0x81, 0x7A)) {
                end = i;
                i += 2;
                break;
            }
            // Stepping over both bytes keeps a second byte of 0x5D, as in 0x83 0x5D, from being
            // taken for the closing ']'. When no bracket closes the tag, end reaches the end of
            // the line and the whole rest becomes the name.
            i += isLead(byte(i)) && token[i + 1] != '\0' ? 2 : 1;
            end = i;
        }
        if (end > start) transcript->nameTag(std::string(token + start, static_cast<size_t>(end - start)));
    }

    bool in_ruby = false;
    for (;;) {
        while (token[i] == ' ' || token[i] == '\t') ++i;
        if (atEnd(i)) {
            flush();
            transcript->lineEnd();
            return i;
        }
        const uint8_t c = byte(i);
        // Tested before the switch because the second byte of a Shift_JIS character can be 0x40 or
        // 0x5C, the codes of '@' and '\'.
        if (isLead(c) && token[i + 1] != '\0') {
            shown.append(token + i, 2);
            i += 2;
            continue;
        }
        switch (c) {
            case '@':
            case '\\':
                ++i;
                if (c == '\\') {
                    flush();
                    transcript->pageEnd();
                }
                if (stops_at_wait) {
                    flush();
                    return i;
                }
                continue;
            case '_':
                ++i;
                if (token[i] == '@' || token[i] == '\\') ++i;  // shown without its wait: nothing to show
                continue;
            case '!':
                ++i;
                if (token[i] == 's' && token[i + 1] == 'd') {
                    i += 2;
                } else if (token[i] == 's' || token[i] == 'w' || token[i] == 'd') {
                    ++i;
                    while (std::isdigit(byte(i))) ++i;
                }
                continue;
            case '#': {
                int n = 1;
                while (n <= 6 && std::isxdigit(byte(i + n))) ++n;
                // n is 7 only when six hex digits follow: "#FF0000" is skipped whole, while "#12"
                // loses just its '#' and shows 12.
                i += n == 7 ? 7 : 1;
                continue;
            }
            case '(':
                in_ruby = true;
                shown += '(';
                ++i;
                continue;
            case ')':
                in_ruby = false;
                shown += ')';
                ++i;
                continue;
            case '/':
                if (in_ruby) {
                    shown += '/';
                    ++i;
                    continue;
                }
                // The line goes on with the next text line: no line end.
                flush();
                return i + 1;
            default:
                shown += static_cast<char>(c);
                ++i;
                continue;
        }
    }
}
