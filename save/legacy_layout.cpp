/*
 * Reads a saved game in an old format from a SaveBuffer into a LegacySavedGame, with the version
 * number deciding which fields are present. The order of the reads is the format itself, so values
 * that are not kept must still be read to reach the next one. Page cells are turned into text by
 * legacyPageText on the way, while cutAtCursor and legacyEventMode are separate conversions of a
 * text and of a flags byte.
 */
#include "save/legacy_layout.h"

#include <algorithm>

namespace {

SavedText readText(SaveBuffer& b) {
    std::string s = b.readString();
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

std::string legacyPageText(const uint8_t* cells, int32_t columns, int32_t lines) {
    std::string text;
    int64_t column = 0;
    const int64_t count = int64_t(columns) * lines;
    for (int64_t i = 0; i < count; i++) {
        // A cell holds one two-byte character or up to two one-byte characters. column counts
        // half-width positions, so with 2 columns a line feed comes after 4 of them. A cell of two
        // zero bytes neither adds text nor moves column.
        const uint8_t first = cells[2 * i], second = cells[2 * i + 1];
        if (first == 0x81 && second == 0x40) {
            column += 2;  // a full-width space adds nothing
        } else {
            if (first != 0) {
                text += static_cast<char>(first);
                column++;
            }
            if (second != 0 || first >= 0x80) {
                text += static_cast<char>(second);
                column++;
            }
        }
        if (column >= 2 * int64_t(columns)) {
            text += '\n';
            column = 0;
        }
    }
    return text;
}

std::string cutAtCursor(const std::string& text, int32_t cursor_x, int32_t cursor_y) {
    size_t p = 0;
    for (int32_t line = 0; line < cursor_y && p < text.size(); line++) {
        const size_t end = text.find('\n', p);
        if (end == std::string::npos) return text;
        p = end + 1;
    }
    const int64_t keep = cursor_x < 0 ? 1 : 2 * int64_t(cursor_x) + 1;
    size_t end = text.find('\n', p);
    if (end == std::string::npos) end = text.size();
    // Earlier lines are kept whole. A cursor_x of 3 keeps at most 7 bytes of the cursor's line,
    // and the cut never goes past the end of that line.
    const size_t line_end = p + static_cast<size_t>(std::min<int64_t>(keep, int64_t(end - p)));
    return text.substr(0, line_end);
}

int legacyEventMode(uint8_t flags) {
    if (flags & 2) return 0;
    int mode = flags;
    // Bit 0x10 is removed where it is set, and 0x20 is added where it is not: 0x14 gives 0x104 in
    // the end, while 0x04 gives 0x124.
    if (mode & 0x10) mode &= ~0x10;
    else mode |= 0x20;
    if (mode & (0x4 | 0x8)) mode |= 0x100;
    return mode;
}

// False comes back for a page count or page size that is negative or more than the remaining bytes
// can hold, and for too long a chain of positions. g is then only partly filled.
bool readLegacySavedGame(SaveBuffer& b, int version, LegacySavedGame& g) {
    const int V = version;
    // 1.-3.
    g.direction = V >= 107 ? b.readInt() : 0;
    const int32_t page_count = b.readInt();
    // A page takes 16 bytes at least.
    if (page_count < 0 || static_cast<size_t>(page_count) > b.remaining() / 16) return false;
    g.pages.clear();
    for (int32_t i = 0; i < page_count; i++) {
        const int32_t columns = b.readInt(), lines = b.readInt();
        b.readInt();
        b.readInt();
        // Dividing the remaining bytes avoids a product that could overflow. The test has to come
        // before legacyPageText, which reads the cells straight from the buffer and knows nothing
        // of its size.
        if (columns < 0 || lines < 0 || (columns != 0 && static_cast<uint64_t>(lines) > b.remaining() / 2 / uint64_t(columns)))
            return false;
        const size_t bytes = 2 * size_t(columns) * size_t(lines);
        g.pages.push_back(legacyPageText(b.data() + b.position(), columns, lines));
        // Reading the cells through the pointer did not move the buffer's position, so it is moved
        // past them here.
        b.seek(b.position() + bytes);
    }
    // 4.-9.
    b.readInt();
    g.font_size_x = b.readInt();
    g.font_size_y = V >= 100 ? b.readInt() : g.font_size_x;
    g.text_left = b.readInt();
    g.text_top = b.readInt();
    g.columns = b.readInt();
    g.lines = b.readInt();
    g.cursor_x = b.readInt();
    g.cursor_y = b.readInt();
    g.pitch_x = b.readInt();
    g.pitch_y = b.readInt();
    g.wait_time = b.readInt();
    g.bold = b.readInt();
    g.shadow = b.readInt();
    g.shaded = b.readInt();
    // 10.-16.
    for (int i = 0; i < 8; i++) b.readInt();
    g.window_red = b.readInt();
    g.window_green = b.readInt();
    g.window_blue = b.readInt();
    g.window_tag = readText(b);
    g.window_left = b.readInt();
    g.window_top = b.readInt();
    g.window_width = b.readInt();
    g.window_height = b.readInt();
    g.text_wait_kind = b.readInt();
    g.no_new_line = b.readInt();
    if (V >= 103) g.erase_text_window = b.readInt();
    // 17. The chain ends at a record whose char is 0 (also at the end of the data).
    g.positions.clear();
    for (;;) {
        LegacyPosition p;
        p.label = b.readString();
        p.line = b.readInt();
        p.offset = b.readInt();
        if (V >= 105) {
            p.offset = static_cast<int32_t>(static_cast<uint32_t>(p.offset) + static_cast<uint32_t>(b.readInt()));
        } else if (V >= 102) {
            b.readInt();
            b.readInt();
        } else {
            b.readInt();
        }
        const uint8_t more = b.readChar();
        g.positions.push_back(p);
        // Tested after the record is stored, so the last record of the chain is kept and there is
        // at least one position.
        if (more == 0) break;
        if (g.positions.size() > MAX_LEGACY_POSITIONS) return false;
    }
    // 18.-22.
    g.event_flags = b.readChar();
    for (SavedVariable& v : g.variables) {
        v.number = b.readInt();
        v.text = readText(b);
    }
    g.monochrome = b.readChar();
    if (V >= 101) g.monochrome = b.readChar();
    g.monochrome_red = b.readChar();
    g.monochrome_green = b.readChar();
    g.monochrome_blue = b.readChar();
    if (V >= 101) {
        // From version 101 on the colour is stored twice and the second copy replaces the first,
        // as with monochrome above. The byte after it is read only to be passed over.
        g.monochrome_red = b.readChar();
        g.monochrome_green = b.readChar();
        g.monochrome_blue = b.readChar();
        b.readChar();
    }
    if (V >= 104) g.negative_mode = b.readChar();
    // 23.-30.
    g.background_red = b.readChar();
    g.background_green = b.readChar();
    g.background_blue = b.readChar();
    g.background = readText(b);
    g.background_is_picture = b.readChar();
    for (SavedText& t : g.figure_tags) t = readText(b);
    for (SavedSprite& s : g.sprites) {
        s.visible = b.readInt();
        s.x = b.readInt();
        s.y = b.readInt();
        b.readInt();  // the transparency mode: the tag gives it again
        s.tag = readText(b);
    }
    // The byte is taken as signed, so 0xFF becomes -1.
    g.cd_track = static_cast<int8_t>(b.readChar());
    g.play_once = b.readChar();
    g.music_name = readText(b);
    g.rmode = b.readChar();
    g.text_shown = b.readChar();
    return true;
}
