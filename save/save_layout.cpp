/*
 * Converts between a SavedGame and the bytes of a save, and recognises which layout a file has.
 * One field list, visitBody, serves both directions: a FieldWriter stores each field and a
 * FieldReader fills it, so the order of calls there is the file format itself. Call stack and page
 * history need checks on reading and have a function per direction. The reader's version decides
 * which fields are expected, and its ok flag turns false when a count or the call stack cannot be
 * right. Descriptions lie behind the body and are handled apart from it.
 */
#include "save/save_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Both directions through one list of fields: visitBody names each field
// once, the writer stores it and the reader fills it. Fields that only some
// versions hold are asked for with from(version).
class FieldWriter {
public:
    // Lets visitBody store values back into the record on reading only; the writer works on a
    // record its caller holds const.
    static constexpr bool reading = false;
    explicit FieldWriter(SaveBuffer& buffer) : b(buffer) {}
    // The writer includes the fields of every version, so what it writes is always the newest
    // layout.
    bool from(int) const { return true; }
    void num(int32_t& v) { b.writeInt(v); }
    void byte(uint8_t& v) { b.writeChar(v); }
    void text(SavedText& t) {
        if (t) b.writeString(t->c_str());  // up to a NUL, as it reads back
        else b.writeChar(0);
    }
    // Stands for a field the engine keeps no value for: the writer stores v, while the reader
    // skips the same width and ignores what was there.
    void fixed(int32_t v) { b.writeInt(v); }
    void fixedByte(uint8_t v) { b.writeChar(v); }
    SaveBuffer& b;
    bool ok = true;
};

class FieldReader {
public:
    static constexpr bool reading = true;
    FieldReader(SaveBuffer& buffer, int v) : b(buffer), version(v) {}
    bool from(int v) const { return version >= v; }
    void num(int32_t& v) { v = b.readInt(); }
    void byte(uint8_t& v) { v = b.readChar(); }
    void text(SavedText& t) {
        std::string s = b.readString();
        // No text and an empty text are both stored as a single NUL, so both come back as none.
        if (s.empty()) t.reset();
        else t = std::move(s);
    }
    void fixed(int32_t) { b.readInt(); }
    void fixedByte(uint8_t) { b.readChar(); }
    SaveBuffer& b;
    int version;
    bool ok = true;
};

// Call stack: n, then the entries oldest first. A return is one positive int,
// a loop four ints ending in minus its body offset (0 or below), so the block
// is told apart from its end backwards.
void visitFrames(FieldWriter& io, std::vector<SavedFrame>& frames) {
    int32_t n = 0;
    // n counts ints and not frames: one return and one loop make 5.
    for (const SavedFrame& f : frames) n += f.loop ? 4 : 1;
    io.num(n);
    for (SavedFrame& f : frames) {
        if (!f.loop) {
            // Must be above 0, since a value of 0 or below would be read back as the end of a
            // loop.
            io.num(f.return_offset);
            continue;
        }
        io.num(f.variable);
        io.num(f.end);
        io.num(f.step);
        // A body at offset 0 stays 0, which still is not positive and so still marks a loop.
        int32_t negated = -f.body_offset;
        io.num(negated);
    }
}

void visitFrames(FieldReader& io, std::vector<SavedFrame>& frames) {
    frames.clear();
    const int32_t n = io.b.readInt();
    // Checked before the vector is allocated, so a damaged count cannot ask for more memory than
    // the file could fill. Dividing the remaining bytes avoids an overflow that 4 * n might have.
    if (n < 0 || static_cast<size_t>(n) > io.b.remaining() / 4) {
        io.ok = false;
        return;
    }
    const size_t start = io.b.position();
    std::vector<int32_t> ints(static_cast<size_t>(n));
    for (int32_t& v : ints) v = io.b.readInt();
    // Only the last int of an entry tells its kind, hence the walk from the end. With 120, 7, 10,
    // 1, -300 the -300 closes a loop (variable 7, end 10, step 1, body at 300) and k drops from 5
    // to 1; then 120 is a return. Read forwards, 120 and 7 would look alike.
    for (size_t k = ints.size(); k > 0;) {
        SavedFrame f;
        // Tested first because negating INT32_MIN overflows.
        if (ints[k - 1] == INT32_MIN) {
            io.ok = false;  // a body offset that no script has
            return;
        }
        if (ints[k - 1] > 0) {
            f.return_offset = ints[k - 1];
            k -= 1;
        } else {
            // A loop end with fewer than three ints before it cannot be a whole entry.
            if (k < 4) {
                io.ok = false;
                return;
            }
            f.loop = true;
            f.variable = ints[k - 4];
            f.end = ints[k - 3];
            f.step = ints[k - 2];
            f.body_offset = -ints[k - 1];
            k -= 4;
        }
        frames.push_back(f);
    }
    // The walk collected the newest entry first; the record wants the oldest first.
    std::reverse(frames.begin(), frames.end());
    io.b.seek(start + 4 * static_cast<size_t>(n));
}

// Text history: P pages, then (from 2.05) P again and the pages' tags.
void visitPages(FieldWriter& io, std::vector<SavedPage>& pages) {
    int32_t p = static_cast<int32_t>(pages.size());
    io.num(p);
    for (SavedPage& page : pages) io.text(page.text);
    io.num(p);
    for (SavedPage& page : pages) io.text(page.tag);
}

// A count of texts no longer than the bytes left (each takes one at least).
bool readTextCount(FieldReader& io, int32_t* count) {
    *count = io.b.readInt();
    // Refusing the count here keeps the resize and loops that follow within the size of the file.
    if (*count < 0 || static_cast<size_t>(*count) > io.b.remaining()) {
        io.ok = false;
        return false;
    }
    return true;
}

void visitPages(FieldReader& io, std::vector<SavedPage>& pages) {
    pages.clear();
    int32_t p = 0;
    if (!readTextCount(io, &p)) return;
    pages.resize(static_cast<size_t>(p));
    for (SavedPage& page : pages) {
        io.text(page.text);
        // Version 2.03 has one more byte after each page text; left unread, it would be taken for
        // the start of the next page.
        if (io.version == 203) io.b.readChar();
    }
    if (io.from(205)) {
        int32_t tags = 0;
        if (!readTextCount(io, &tags)) return;
        // Every tag is read even when there are more of them than pages, because the line and
        // colon fields follow directly. Surplus tags are dropped, and pages beyond the last tag
        // have none.
        for (int32_t i = 0; i < tags; i++) {
            SavedText tag;
            io.text(tag);
            if (i < p) pages[static_cast<size_t>(i)].tag = std::move(tag);
        }
    } else if (io.from(204)) {
        // Version 2.04 holds two ints here in place of the tags; earlier versions hold nothing.
        io.fixed(0);
        io.fixed(0);
    }
}

// Fields carry no names or lengths in the file, so adding, removing or moving one shifts all that
// follow. A field that only newer files hold needs a from() test with its version. Arrays,
// variables and sprites are taken as long as the record has them, so the caller sizes those
// vectors before reading.
template <typename IO> void visitBody(IO& io, SavedGame& g) {
    io.fixed(1);                                     // 1
    io.num(g.bold);                                  // 2
    io.num(g.shadow);                                // 3
    io.fixed(0);                                     // 4
    io.num(g.rmode);                                 // 5
    io.num(g.text_red);                              // 6-8
    io.num(g.text_green);
    io.num(g.text_blue);
    io.text(g.cursor_tags[0]);                       // 9
    io.text(g.cursor_tags[1]);                       // 10
    io.num(g.window_effect_number);                  // 11
    io.num(g.window_effect_duration);                // 12
    io.text(g.window_effect_image);                  // 13
    io.num(g.text_left);                             // 14-17
    io.num(g.text_top);
    io.num(g.columns);
    io.num(g.lines);
    io.num(g.font_size_x);                           // 18-19
    io.num(g.font_size_y);
    io.num(g.pitch_x);                               // 20-21
    io.num(g.pitch_y);
    // Stored blue first, unlike the text colour above, which goes red, green, blue.
    io.byte(g.window_blue);                          // 22-24
    io.byte(g.window_green);
    io.byte(g.window_red);
    io.byte(g.window_is_image);                      // 25
    io.num(g.wait_time);                             // 26
    io.num(g.window_left);                           // 27-30
    io.num(g.window_top);
    io.num(g.window_right);
    io.num(g.window_bottom);
    io.text(g.window_tag);                           // 31
    io.num(g.cursor_after_text[0]);                  // 32-33
    io.num(g.cursor_after_text[1]);
    io.num(g.cursor_x[0]);                           // 34-37
    io.num(g.cursor_x[1]);
    io.num(g.cursor_y[0]);
    io.num(g.cursor_y[1]);
    io.text(g.background);                           // 38
    for (SavedText& t : g.figure_tags) io.text(t);   // 39-41
    for (int32_t& x : g.figure_x) io.num(x);         // 42-44
    for (int32_t& y : g.figure_y) io.num(y);         // 45-47
    for (int i = 0; i < 3; i++) io.fixed(0);         // 48-50
    if (io.from(203))
        for (int i = 0; i < 3; i++) io.fixed(-1);    // 51-53
    for (SavedSprite& s : g.sprites) {               // 54
        io.text(s.tag);
        io.num(s.x);
        io.num(s.y);
        io.num(s.visible);
        io.num(s.cell);
        // One more int per sprite since 2.03; older files go straight on to the next tag.
        if (io.from(203)) io.fixed(-1);
    }
    for (SavedVariable& v : g.variables) {           // 55
        io.num(v.number);
        io.text(v.text);
    }
    visitFrames(io, g.frames);                       // 56
    // After a rejected call stack the position no longer matches the fields, so nothing further is
    // read.
    if (!io.ok) return;
    io.num(g.monochrome);                            // 57
    io.num(g.monochrome_blue);                       // 58-60
    io.num(g.monochrome_green);
    io.num(g.monochrome_red);
    io.num(g.negative_mode);                         // 61
    io.text(g.midi_name);                            // 62
    io.text(g.wave_name);                            // 63
    io.num(g.cd_track);                              // 64
    io.num(g.midi_loop);                             // 65
    io.num(g.wave_loop);                             // 66
    io.num(g.cd_loop);                               // 67
    io.num(g.music_loop);                            // 68
    io.num(g.music_in_save);                         // 69
    io.text(g.music_name);                           // 70
    io.num(g.erase_text_window);                     // 71
    io.fixed(1);                                     // 72
    for (SavedBar& bar : g.bars) {                   // 73
        // Presence has no field of its own: an absent bar is written as value 0 at x -1, and on
        // reading a value other than 0 makes it present. A bar of value 0 thus reads back as
        // absent.
        int32_t value = bar.present ? bar.value : 0;
        int32_t x = bar.present ? bar.x : -1;
        io.num(value);
        io.num(x);
        io.num(bar.y);
        io.num(bar.max_width);
        io.num(bar.height);
        io.num(bar.max_value);
        io.byte(bar.blue);
        io.byte(bar.green);
        io.byte(bar.red);
        io.fixedByte(0);
        // The locals are copied back only when reading; the writer must leave the record
        // untouched.
        if (IO::reading) {
            bar.value = value;
            bar.x = x;
            bar.present = value != 0;
        }
    }
    for (SavedNumberDisplay& d : g.number_displays) {  // 74
        // Follows the rule of the bars: value 0 and x -1 stand for absent.
        int32_t value = d.present ? d.value : 0;
        int32_t x = d.present ? d.x : -1;
        io.num(value);
        io.num(x);
        io.num(d.y);
        io.num(d.size_x);
        io.num(d.size_y);
        io.byte(d.blue);
        io.byte(d.green);
        io.byte(d.red);
        io.fixedByte(0);
        if (IO::reading) {
            d.value = value;
            d.x = x;
            d.present = value != 0;
        }
    }
    io.fixed(1);                                     // 75
    io.fixed(0);
    io.fixed(1);
    io.text(g.btndef);                               // 76
    if (io.from(202))
        for (std::vector<int32_t>& elements : g.arrays)  // 77
            for (int32_t& e : elements) io.num(e);
    io.fixed(0);                                     // 78
    io.byte(g.erase_text_window_always);             // 79
    for (int i = 0; i < 3; i++) io.fixedByte(0);     // 80
    io.text(g.loop_bgm[0]);                          // 81
    io.text(g.loop_bgm[1]);                          // 82
    if (io.from(201)) {
        io.num(g.ruby_on);                           // 83
        io.num(g.ruby_size_x);                       // 84-85
        io.num(g.ruby_size_y);
        io.text(g.ruby_font);                        // 86
    }
    if (io.from(204)) {
        io.fixed(0);                                 // 87
        for (SavedTransformedSprite& s : g.transformed_sprites) {  // 88
            io.text(s.tag);
            io.num(s.x);
            io.num(s.y);
            io.num(s.scale_x);
            io.num(s.scale_y);
            io.num(s.rotation);
            io.num(s.visible);
            io.num(s.transparency);
            io.num(s.blend_mode);
        }
        io.fixed(0);                                 // 89
        io.fixed(0);
        // Version 2.05 adds five ints and a byte here, 21 bytes, and 2.06 one int more; the four
        // ints after them are in every file from 2.04.
        if (io.from(205)) {
            io.fixed(1);
            for (int i = 0; i < 4; i++) io.fixed(0);
            io.fixedByte(0);
        }
        if (io.from(206)) io.fixed(0);
        io.fixed(160);
        io.fixed(320);
        io.fixed(480);
        io.fixed(480);
    }
    visitPages(io, g.pages);                         // 90
    // The last two fields lie behind the pages, so they cannot be found once a page count is
    // refused.
    if (!io.ok) return;
    io.num(g.line);                                  // 91
    io.num(g.colons);                                // 92
}

}  // namespace

// Looks only at the opening bytes and changes nothing. A file with neither letters nor the look of
// a current body comes back with both flags unset, which readSaveSlot takes as version 0.
SaveFileFormat recogniseSaveFile(const uint8_t* bytes, size_t length) {
    SaveFileFormat format;
    if (length >= SAVE_HEADER_SIZE && bytes[0] == 'K' && bytes[1] == 'R' && bytes[2] == 'V') {
        format.header = true;
        // Major and minor are one byte each: 2 and 6 give 206.
        format.version = bytes[3] * 100 + bytes[4];
        format.body_start = SAVE_HEADER_SIZE;
        return format;
    }
    // Without the letters: a current body starts with the fixed 1, the
    // ignored 0 and a white text colour; anything else is the old layout.
    SaveBuffer b;
    // 32 bytes are the eight ints tested below. A shorter file reads the missing ones as 0 and so
    // fails the test for 255.
    b.load(bytes, std::min<size_t>(length, 32));
    int32_t ints[8];
    for (int32_t& v : ints) v = b.readInt();
    if (ints[0] == 1 && ints[3] == 0 && ints[5] == 255 && ints[6] == 255 && ints[7] == 255) {
        format.unknown = true;
        format.version = SAVE_VERSION;
    }
    return format;
}

// Writes the five header bytes and then the body. readSavedGame expects the body alone, so its
// caller has to seek past the header first.
void writeSavedGame(SaveBuffer& buffer, const SavedGame& game) {
    for (char c : {'K', 'R', 'V'}) buffer.writeChar(static_cast<uint8_t>(c));
    buffer.writeChar(SAVE_MAJOR_VERSION);
    buffer.writeChar(SAVE_MINOR_VERSION);
    FieldWriter io(buffer);
    // The writer only reads the record.
    visitBody(io, const_cast<SavedGame&>(game));
}

bool readSavedGame(SaveBuffer& buffer, int version, SavedGame& game) {
    FieldReader io(buffer, version);
    visitBody(io, game);
    // False means a refused count or call stack. A body that merely ends early still gives true,
    // with its missing fields read as zero or none.
    return io.ok;
}

// Day becomes "Day"* behind the body. The body reader stops at its last field and never reaches
// it. The description must not be null.
void appendDescription(std::string& bytes, const char* description) {
    bytes += '"';
    bytes += description;
    bytes += '"';
    bytes += '*';
}

std::optional<std::string> descriptionOf(const uint8_t* bytes, size_t length) {
    // More than 3 bytes keep p - 2 at 1 or above, so the indexes below cannot wrap.
    if (length <= 3) return std::nullopt;
    const size_t p = length - 1;
    if (bytes[p] != '*' || bytes[p - 1] != '"') return std::nullopt;
    // Goes back from the closing quote to the nearest earlier one. In 20 bytes ending in "Day"* p
    // is 19, the closing quote is at 18 and q stops at 14, giving 18 - 15 = 3 characters. Two
    // adjacent quotes give an empty description, which differs from none. Ending at 1 keeps the
    // unsigned q from wrapping.
    for (size_t q = p - 2; q >= 1; q--) {
        if (bytes[q] == '"') return std::string(reinterpret_cast<const char*>(bytes) + q + 1, p - 1 - (q + 1));
    }
    return std::nullopt;
}
