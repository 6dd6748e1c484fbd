// The save body's byte layout: a small state against bytes put together here
// field by field from the layout's tables, the versions' optional fields, and
// damaged bodies.
#include "save/save_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/save/save_bytes.h"

namespace {

// A small state: a few fields of each group set, everything else default.
SavedGame smallState() {
    // The numbers within a group differ where they can, such as 10, 20, 30 for the text colour, so
    // that two fields written in the wrong order change the bytes. A value changed here must be
    // changed in referenceBytes() too, which repeats them by hand.
    SavedGame g;
    g.bold = 1;
    g.text_red = 10;
    g.text_green = 20;
    g.text_blue = 30;
    g.cursor_tags[0] = ":l/3,160,2;cursor0.bmp";
    g.window_effect_number = 10;
    g.window_effect_duration = 500;
    g.text_left = 8;
    g.text_top = 16;
    g.columns = 20;
    g.lines = 3;
    g.font_size_x = g.font_size_y = 26;
    g.pitch_x = g.pitch_y = 28;
    g.window_blue = 0x33;
    g.window_green = 0x22;
    g.window_red = 0x11;
    g.wait_time = 40;
    g.window_left = 0;
    g.window_top = 300;
    g.window_right = 639;
    g.window_bottom = 479;
    g.background = "black";
    g.figure_tags[1] = "c.bmp";
    g.figure_x[1] = 200;
    g.figure_y[1] = 100;
    g.sprites[5].tag = ":a;sp.bmp";
    g.sprites[5].x = 30;
    g.sprites[5].y = 40;
    g.sprites[5].visible = 1;
    g.sprites[5].cell = 2;
    // The three variables stay three in the body without a count in front of them, so a reader
    // must already hold three records; shapedLike() provides them.
    g.variables.resize(3);
    g.variables[0].number = 7;
    g.variables[2].text = "abc";
    // One frame of each kind: a return needs only its position, while a loop needs four numbers.
    // The block's count is therefore 1 + 4 = 5, not the 2 frames.
    g.frames.push_back(SavedFrame{false, 1234, 0, 0, 1, 0});
    g.frames.push_back(SavedFrame{true, 0, 5, 10, 2, 777});
    g.music_in_save = 1;
    g.music_loop = 1;
    g.music_name = "bgm.ogg";
    g.bars[1].present = true;
    g.bars[1].value = 3;
    g.bars[1].x = 4;
    g.bars[1].y = 5;
    g.bars[1].max_width = 6;
    g.bars[1].height = 7;
    g.bars[1].max_value = 8;
    g.bars[1].blue = 1;
    g.bars[1].green = 2;
    g.bars[1].red = 3;
    g.number_displays[2].present = true;
    g.number_displays[2].value = 12;
    g.number_displays[2].x = 1;
    g.number_displays[2].y = 2;
    g.number_displays[2].size_x = 3;
    g.number_displays[2].size_y = 4;
    g.number_displays[2].red = 9;
    // The empty array in the middle leaves no trace in the body: the elements follow each other as
    // 1, 2, -3, and only the reader's own array sizes tell where one array stops.
    g.arrays = {{1, 2}, {}, {-3}};
    g.erase_text_window_always = 1;
    g.loop_bgm[0] = "intro.wav";
    g.ruby_on = 1;
    g.transformed_sprites[0].tag = "t.bmp";
    g.transformed_sprites[0].x = 50;
    g.transformed_sprites[0].scale_x = 150;
    g.transformed_sprites[0].rotation = 30;
    g.transformed_sprites[0].visible = 1;
    g.pages.push_back(SavedPage{std::string("one\n"), std::nullopt});
    g.pages.push_back(SavedPage{std::string("two\n"), std::string("tag")});
    g.line = 12;
    g.colons = 1;
    return g;
}

// The state of smallState() in the layout of a version, from the tables.
std::string referenceBytes(int version) {
    // Put together without the writer, so that a mistake in the writer cannot also be in the
    // expected bytes. i() adds four bytes, low byte first, c() one byte, and t() the text with a
    // closing zero byte.
    Bytes b;
    b.i(1).i(1).i(0).i(0).i(1);                                    // 1-5
    b.i(10).i(20).i(30);                                           // 6-8
    b.t(":l/3,160,2;cursor0.bmp").t("");                           // 9-10
    b.i(10).i(500).t("");                                          // 11-13
    b.i(8).i(16).i(20).i(3).i(26).i(26).i(28).i(28);               // 14-21
    // The window colour is four single bytes, blue first and a zero last, unlike the text colour
    // above, which is three whole ints with red first.
    b.c(0x33).c(0x22).c(0x11).c(0x00).i(40);                       // 22-26
    b.i(0).i(300).i(639).i(479).t("");                             // 27-31
    b.i(1).i(1).i(0).i(0).i(0).i(0);                               // 32-37
    b.t("black").t("").t("c.bmp").t("");                           // 38-41
    b.i(0).i(200).i(0).i(0).i(100).i(0);                           // 42-47
    b.i(0).i(0).i(0);                                              // 48-50
    if (version >= 203) b.i(-1).i(-1).i(-1);                       // 51-53
    for (int n = 0; n < 1000; n++) {                               // 54
        if (n == 5) b.t(":a;sp.bmp").i(30).i(40).i(1).i(2);
        else b.t("").i(0).i(0).i(0).i(0);
        // From 203 each of the thousand sprite records is one int longer, so reading with the
        // wrong version shifts all that follows by up to 4000 bytes.
        if (version >= 203) b.i(-1);
    }
    b.i(7).t("").i(0).t("").i(0).t("abc");                         // 55
    // The count is of ints, not frames: 1234 is the return, then 5, 10, 2, -777 the loop. The
    // loop's body offset is stored negated and last, which is what marks those four ints as a loop
    // when the block is taken from its end.
    b.i(5).i(1234).i(5).i(10).i(2).i(-777);                        // 56
    b.i(0).i(0).i(0).i(0).i(0);                                    // 57-61
    b.t("").t("").i(-1).i(0).i(0).i(0).i(1).i(1).t("bgm.ogg");     // 62-70
    b.i(1).i(1);                                                   // 71-72
    for (int n = 0; n < 100; n++) {                                // 73
        // An unused slot takes the same 28 bytes as a used one: seven ints here, six ints and four
        // colour bytes above. The -1 stands where a used bar has its x.
        if (n == 1) b.i(3).i(4).i(5).i(6).i(7).i(8).c(1).c(2).c(3).c(0);
        else b.i(0).i(-1).i(0).i(0).i(0).i(0).i(0);
    }
    for (int n = 0; n < 100; n++) {                                // 74
        if (n == 2) b.i(12).i(1).i(2).i(3).i(4).c(0).c(0).c(9).c(0);
        else b.i(0).i(-1).i(0).i(0).i(0).i(0);
    }
    b.i(1).i(0).i(1).t("");                                        // 75-76
    // Bodies before 202 have no array elements at all, not even a count.
    if (version >= 202) b.i(1).i(2).i(-3);                         // 77
    b.i(0).c(1).c(0).c(0).c(0);                                    // 78-80
    b.t("intro.wav").t("");                                        // 81-82
    if (version >= 201) b.i(1).i(-1).i(-1).t("");                  // 83-86
    if (version >= 204) {
        b.i(0);                                                    // 87
        for (int n = 0; n < 256; n++) {                            // 88
            if (n == 0) b.t("t.bmp").i(50).i(0).i(150).i(100).i(30).i(1).i(-1).i(0);
            else b.t("").i(0).i(0).i(100).i(100).i(0).i(0).i(-1).i(0);
        }
        b.i(0).i(0);                                               // 89
        // The additions of 205 and 206 lie inside the 204 block, ahead of its last four ints, so
        // they cannot be handled as a tail after it.
        if (version >= 205) b.i(1).i(0).i(0).i(0).i(0).c(0);
        if (version >= 206) b.i(0);
        b.i(160).i(320).i(480).i(480);
    }
    // Only 203 puts a byte after each page's text. From 205 the tags come together after all the
    // pages, and a page without a tag is written as an empty text.
    b.i(2).t("one\n");                                             // 90
    if (version == 203) b.c(0);
    b.t("two\n");
    if (version == 203) b.c(0);
    if (version >= 205) b.i(2).t("").t("tag");
    else if (version == 204) b.i(0).i(0);
    b.i(12).i(1);                                                  // 91-92
    return b.s;
}

// Gives the whole file, header included; callers cut the first five bytes to get the body. The
// writer runs twice, first to measure and then to write, and both passes must cover the same
// fields or the sizes differ.
std::string written(const SavedGame& g) {
    SaveBuffer buffer;
    buffer.beginSizing();
    writeSavedGame(buffer, g);
    const size_t sized = buffer.position();
    buffer.beginWriting();
    writeSavedGame(buffer, g);
    EXPECT_EQ(sized, buffer.length());
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length());
}

// Records shaped as the running script would shape them before a read.
SavedGame shapedLike(const SavedGame& g) {
    // The body holds neither the number of variables nor the array sizes, so a record left
    // unshaped would take too few bytes there and read every later field from the wrong place.
    SavedGame fresh;
    fresh.variables.resize(g.variables.size());
    for (const auto& a : g.arrays) fresh.arrays.emplace_back(a.size());
    return fresh;
}

// The body comes without its header, so reading starts at position 0 and the caller has to name
// the version. False means that the body was refused.
bool readBody(const std::string& body, int version, SavedGame& g) {
    SaveBuffer buffer;
    buffer.load(body);
    return readSavedGame(buffer, version, g);
}

void expectSameState(const SavedGame& a, const SavedGame& b, bool with_tags) {
    // Compared through the writer: every field takes part.
    SavedGame x = a, y = b;
    // Only the expected side loses its tags. A tag that turned up in a state read from a version
    // without them would still show as a difference.
    if (!with_tags)
        for (SavedPage& p : x.pages) p.tag.reset();
    EXPECT_EQ(written(x), written(y));
}

TEST(SaveLayout, ASmallStateIsWrittenAsTheTablesLayItOut) {
    const std::string bytes = written(smallState());
    ASSERT_GE(bytes.size(), SAVE_HEADER_SIZE);
    EXPECT_EQ(bytes.substr(0, 5), std::string("KRV\x02\x06", 5));
    const std::string body = bytes.substr(5);
    const std::string expected = referenceBytes(206);
    // Equal sizes are required first, so the loop can index both strings.
    ASSERT_EQ(body.size(), expected.size());
    for (size_t i = 0; i < body.size(); i++)
        if (body[i] != expected[i]) {
            // One missing or extra byte makes nearly everything after it differ, so only the first
            // place is of use.
            ADD_FAILURE() << "first difference at body byte " << i;
            break;
        }
}

TEST(SaveLayout, EachVersionReadsTheFieldsItHolds) {
    for (int version : {200, 201, 202, 203, 204, 205, 206}) {
        SavedGame expected = smallState();
        // The elements become 0 but the sizes stay, because the state being read got its arrays
        // from shapedLike() and an old body leaves them at zero.
        if (version < 202)
            for (auto& a : expected.arrays) std::fill(a.begin(), a.end(), 0);
        if (version < 201) {
            expected.ruby_on = 0;
        }
        // Fields that an older version lacks must keep their defaults. The fields added in 203
        // need no such step, since smallState() leaves them at their defaults.
        if (version < 204) expected.transformed_sprites = SavedGame().transformed_sprites;
        SavedGame read = shapedLike(smallState());
        ASSERT_TRUE(readBody(referenceBytes(version), version, read)) << version;
        expectSameState(expected, read, version >= 205);
        EXPECT_EQ(read.line, 12) << version;
        EXPECT_EQ(read.colons, 1) << version;
        ASSERT_EQ(read.frames.size(), 2u) << version;
        EXPECT_FALSE(read.frames[0].loop);
        EXPECT_EQ(read.frames[0].return_offset, 1234);
        EXPECT_TRUE(read.frames[1].loop);
        EXPECT_EQ(read.frames[1].body_offset, 777);
        EXPECT_EQ(read.frames[1].step, 2);
    }
}

TEST(SaveLayout, CallStackEntriesAreToldApartFromTheEnd) {
    // The loops have body offsets 0 and 40: the first is stored as 0, the second as -40. So a last
    // int of 0 or below means a loop, and one above 0 a return.
    const SavedFrame ret50{false, 50, 0, 0, 1, 0}, ret60{false, 60, 0, 0, 1, 0};
    const SavedFrame loop0{true, 0, 1, 2, 3, 0}, loop40{true, 0, 1, 2, 3, 40};
    // A return at a position of 0 or below cannot be told from a loop's end.
    const SavedFrame bad_return{false, -40, 0, 0, 1, 0};
    struct Case {
        std::vector<SavedFrame> frames;
        bool ok;
        std::vector<int32_t> offsets;  // read back, oldest first: return or body offset
    } cases[] = {
        {{}, true, {}},
        {{ret50, ret60}, true, {50, 60}},
        {{loop0}, true, {0}},
        {{ret50, loop40, ret60}, true, {50, 40, 60}},
        {{loop40, loop0}, true, {40, 0}},
        {{ret50, ret60, bad_return}, false, {}},
    };
    // The refused case is stored as 50, 60, -40 with a count of 3. Taken from the end, -40 looks
    // like a loop, which needs four ints where only three exist.
    for (const Case& c : cases) {
        SavedGame g;
        g.frames = c.frames;
        g.line = 99;
        SavedGame read;
        const bool ok = readBody(written(g).substr(5), 206, read);
        EXPECT_EQ(ok, c.ok) << c.frames.size();
        if (!ok) continue;
        ASSERT_EQ(read.frames.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); i++) {
            const SavedFrame& f = read.frames[i];
            EXPECT_EQ(f.loop ? f.body_offset : f.return_offset, c.offsets[i]) << i;
            EXPECT_EQ(f.loop, c.frames[i].loop);
        }
        EXPECT_EQ(read.line, 99);  // the position after the block is right
    }
}

TEST(SaveLayout, DamagedBodiesReadWithoutReachingPastTheData) {
    const std::string body = written(smallState()).substr(5);
    // Cut anywhere: what is missing reads as 0 or none, and the counts that
    // claim more than is left are refused.
    for (size_t cut : {size_t(0), size_t(3), size_t(100), size_t(5000), body.size() / 2, body.size() - 9,
                       body.size() - 1}) {
        SavedGame read = shapedLike(smallState());
        // The result is not checked, since whether a cut body is refused depends on where the cut
        // falls.
        readBody(body.substr(0, cut), 206, read);
        if (cut < 8) {
            EXPECT_EQ(read.bold, 0) << cut;
        }
        // This is the last field of the body, so every cut damages it. Even with just one byte
        // gone, the three bytes left of the 1 must read as 0, not as a partial number.
        EXPECT_EQ(read.colons, 0) << cut;
    }
    // The offset of a count field: found from the reference layout.
    const size_t stack_count = referenceBytes(206).find(std::string("\x05\0\0\0\xd2\x04\0\0", 8));
    // Counted back from the end: 8 bytes for line and colons, then 4 for "tag", 1 for the empty
    // tag, 4 for the tag count, 5 for each page text and 4 for the page count itself, 31 in all.
    const size_t pages_count = body.size() - 8 - (4 + 1 + 4 + 5 + 5 + 4);
    ASSERT_NE(stack_count, std::string::npos);
    ASSERT_EQ(body.substr(pages_count, 4), std::string("\x02\0\0\0", 4));
    // A negative count, the largest one, and one whose size in bytes, 0x40000000 * 4, would wrap
    // to 0 in 32 bits and seem to fit.
    for (int32_t bad : {-1, 0x7FFFFFFF, 0x40000000}) {
        std::string damaged = body;
        Bytes v;
        v.i(bad);
        damaged.replace(stack_count, 4, v.s);
        SavedGame read = shapedLike(smallState());
        EXPECT_FALSE(readBody(damaged, 206, read)) << "call stack count " << bad;
        // Starting again from the whole body leaves the page count as the only damage, so the
        // refusal cannot come from the call stack.
        damaged = body;
        damaged.replace(pages_count, 4, v.s);
        read = shapedLike(smallState());
        EXPECT_FALSE(readBody(damaged, 206, read)) << "page count " << bad;
    }
}

TEST(SaveLayout, TheHeaderOrTheFirstFieldsTellTheVersion) {
    // With a header the version is the fourth byte times 100 plus the fifth, so 2 and 6 give 206.
    // The explicit lengths keep the zero byte of the 3.0 header in the string.
    struct Case {
        std::string bytes;
        int version;
        bool header, unknown;
    } cases[] = {
        {std::string("KRV\x02\x06", 5) + "rest", 206, true, false},
        {std::string("KRV\x01\x07", 5), 107, true, false},
        {std::string("KRV\x03\0", 5), 300, true, false},
        // Headerless: the fixed 1, the ignored 0 and white text make a 2.06 body.
        {Bytes().i(1).i(0).i(1).i(0).i(1).i(255).i(255).i(255).s, 206, false, true},
        {Bytes().i(1).i(0).i(1).i(0).i(1).i(255).i(255).i(254).s, 0, false, false},
        {Bytes().i(0).i(0).s, 0, false, false},
        {"KR", 0, false, false},
    };
    for (const Case& c : cases) {
        const SaveFileFormat f = recogniseSaveFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(f.version, c.version) << c.bytes.size();
        EXPECT_EQ(f.header, c.header);
        EXPECT_EQ(f.unknown, c.unknown);
        EXPECT_EQ(f.body_start, c.header ? SAVE_HEADER_SIZE : 0u);
    }
}

TEST(SaveLayout, TheDescriptionIsTheQuotedTextBeforeTheFinalAsterisk) {
    std::string with = "body";
    // The text is added in place: the opening quote lands at 4, the closing one at 14 and the
    // asterisk at 15, the last byte, where descriptionOf() looks for it.
    appendDescription(with, "chapter 1");
    EXPECT_EQ(with, "body\"chapter 1\"*");
    struct Case {
        std::string bytes;
        std::optional<std::string> description;
    } cases[] = {
        {with, std::string("chapter 1")},
        {"x\"\"*", std::string("")},
        {"\"\"*", std::nullopt},        // the opening quote must lie after position 0
        {"abc\"*", std::nullopt},       // no opening quote
        {"ab\"c\"", std::nullopt},      // no asterisk
        {"abc*", std::nullopt},
        {"\"*", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descriptionOf(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.description)
            << c.bytes;
}

}  // namespace
