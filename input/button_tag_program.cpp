/*
 * Turns a tag string into a list of steps, then applies such a list to the numbered sprites. The
 * parser checks only the form of the text; sprite numbers are held against the sprite set when the
 * steps run. Running changes sprites and marks rectangles at once, but sounds are only collected
 * for the caller to play.
 */
#include "input/button_tag_program.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int MAX_TAG_CHANNEL = 49;
// Small enough that v * 10 plus a digit stays inside int64_t and the result, negated or not, fits
// an int.
constexpr int64_t NUMBER_LIMIT = 1000000000;  // digits beyond this saturate

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// In Shift-JIS the second byte can be a plain letter (0x83 0x70 ends in 'p'), so the parser has to
// know where such a pair begins.
bool isLeadByte(unsigned char c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

// Digits at pos, with a '-' first when signed_ok; false (pos unchanged) when
// there are none.
bool readNumber(const std::string& s, size_t& pos, int* value, bool signed_ok) {
    size_t p = pos;
    bool negative = false;
    if (signed_ok && p < s.size() && s[p] == '-') {
        negative = true;
        ++p;
    }
    if (p >= s.size() || !isDigit(s[p])) return false;
    int64_t v = 0;
    while (p < s.size() && isDigit(s[p])) {
        v = std::min(NUMBER_LIMIT, v * 10 + (s[p] - '0'));
        ++p;
    }
    *value = int(negative ? -v : v);
    pos = p;
    return true;
}

// A ',' and a number after it; false (pos unchanged) when not both are there.
bool readCommaNumber(const std::string& s, size_t& pos, int* value, bool signed_ok) {
    // The comma is given back when no number follows: "p3,c5" shows sprite 3 at cell 0, then the
    // loop passes over the comma and hides sprite 5.
    if (pos >= s.size() || s[pos] != ',') return false;
    size_t p = pos + 1;
    if (!readNumber(s, p, value, signed_ok)) return false;
    pos = p;
    return true;
}

// Holds at the ends of the range instead of wrapping: 40000 becomes 32767, not a negative
// position.
int16_t toInt16(int64_t v) { return int16_t(std::max<int64_t>(INT16_MIN, std::min<int64_t>(INT16_MAX, v))); }

int scaled(int v, const TagProgramTarget& t) {
    return t.scale_den ? int(int64_t(v) * t.scale_num / t.scale_den) : 0;
}

void markRect(const TagProgramTarget& t, const SpriteInfo& sp) {
    if (t.dirty) t.dirty->addRect(sp.rect);
}

}  // namespace

std::vector<TagStep> parseTagProgram(const std::string& s) {
    std::vector<TagStep> steps;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char byte = static_cast<unsigned char>(s[i]);
        // A lead byte at the very end puts i one past the size, which the loop condition still
        // catches.
        if (isLeadByte(byte)) {  // a two-byte character is never a letter of the program
            i += 2;
            continue;
        }
        const char letter = lowered(s[i++]);
        TagStep step;
        switch (letter) {
            case 'c':  // c n | c n-m
                if (!readNumber(s, i, &step.sprite, false)) break;
                step.kind = TagStep::HIDE;
                step.last = step.sprite;
                // last already equals sprite here, so "c5-" without a second number hides just
                // sprite 5.
                if (i < s.size() && s[i] == '-') {
                    size_t p = i + 1;
                    if (readNumber(s, p, &step.last, false)) i = p;
                }
                steps.push_back(step);
                break;
            case 'p':  // p n | p n,c
                if (!readNumber(s, i, &step.sprite, false)) break;
                step.kind = TagStep::SHOW;
                readCommaNumber(s, i, &step.cell, false);
                steps.push_back(step);
                break;
            case 's': {  // s ch,(file)
                if (!readNumber(s, i, &step.channel, false)) break;
                if (i + 1 >= s.size() || s[i] != ',' || s[i + 1] != '(') break;
                const size_t close = s.find(')', i + 2);
                // The rest of the string is given up, or the letters of the file name would run as
                // steps.
                if (close == std::string::npos) {
                    i = s.size();
                    break;
                }
                step.kind = TagStep::PLAY;
                step.channel = std::min(step.channel, MAX_TAG_CHANNEL);
                // For "s1,(a.wav)" i is 2 and close is 9: five characters from 4 on, and reading
                // goes on at 10.
                step.file = s.substr(i + 2, close - (i + 2));
                i = close + 1;
                steps.push_back(step);
                break;
            }
            case 'm':  // m n,x,y | m n,x
                if (!readNumber(s, i, &step.sprite, false)) break;
                if (!readCommaNumber(s, i, &step.x, true)) break;
                step.kind = TagStep::MOVE;
                step.has_y = readCommaNumber(s, i, &step.y, true);
                steps.push_back(step);
                break;
            default: break;
        }
    }
    return steps;
}

std::vector<TagSound> runTagProgram(const std::vector<TagStep>& steps, const TagProgramTarget& t) {
    std::vector<TagSound> sounds;
    auto valid = [&](int n) { return t.sprites && n >= 0 && n < t.sprite_count; };
    for (const TagStep& step : steps) {
        switch (step.kind) {
            case TagStep::HIDE: {
                const int first = std::max(step.sprite, 0);
                // Clamped to the set rather than checked, so "c0-999999" hides what exists without
                // a long loop.
                const int last = std::min(step.last, t.sprite_count - 1);
                for (int n = first; t.sprites && n <= last; n++) {
                    SpriteInfo& sp = t.sprites[n];
                    if (!sp.shown) continue;
                    sp.shown = false;
                    markRect(t, sp);
                }
                break;
            }
            case TagStep::SHOW: {
                if (!valid(step.sprite)) break;
                SpriteInfo& sp = t.sprites[step.sprite];
                const int before = sp.cell;
                sp.selectCell(step.cell);
                // Compares the cell the sprite ended up with, not the one asked for; a shown
                // sprite that kept its cell needs no redraw.
                if (sp.shown && sp.cell == before) break;
                sp.shown = true;
                markRect(t, sp);
                break;
            }
            case TagStep::MOVE: {
                if (!valid(step.sprite)) break;
                SpriteInfo& sp = t.sprites[step.sprite];
                // Must come before the position changes: markRect takes the rectangle as it is at
                // the call.
                markRect(t, sp);
                sp.rect.x = toInt16(scaled(step.x, t));
                if (step.has_y) sp.rect.y = toInt16(scaled(step.y, t));
                sp.shown = true;
                markRect(t, sp);
                break;
            }
            case TagStep::PLAY: sounds.push_back(TagSound{step.channel, step.file}); break;
        }
    }
    return sounds;
}
