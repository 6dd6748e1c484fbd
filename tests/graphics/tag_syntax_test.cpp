/*
 * Feeds image tags to parseTaggedString and checks the sprite fields it fills: transparency, cell
 * timing, file and mask names, and text sizes and colours. Most tests go through the parse helper,
 * which stores the tag on a SpriteInfo, runs the parser and catches what it prints. Tests that
 * parse several tags into one sprite also show that old values don't survive. Text sprites get
 * their numbers and strings from a TagArgumentReader, for which a small fake stands in here.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/graphics_messages.h"
#include "graphics/tag_syntax.h"

namespace {

// A marker for the table only; the loop swaps it for the context's default before comparing, so
// the parser never sees it.
constexpr int COPY_DEFAULT = -100;  // "the default transparency" in the table below


// Stderr is captured on every call, so expected messages stay out of the test log even when err is
// null. GoogleTest allows one stderr capture at a time, so don't call this inside another.
void parse(SpriteInfo& sp, const std::string& tag, const TagContext& ctx, std::string* err = nullptr) {
    sp.setTag(tag);
    testing::internal::CaptureStderr();
    parseTaggedString(sp, ctx);
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
}

TEST(TagSyntax, OptionCellAndFileParts) {
    struct Case {
        const char* tag;
        int transparency;
        int cells;
        std::vector<int> durations;
        int repeat;
        bool animating;
        const char* file;
    } cases[] = {
        {":c;bg.bmp", OPAQUE, 1, {}, 0, false, "bg.bmp"},
        {":l/3,160,2;cursor0.bmp", TOP_LEFT, 3, {160, 160, 160}, 2, true, "cursor0.bmp"},
        {":a/2,<100,300>,0;x.png", ALPHA, 2, {100, 300}, 0, true, "x.png"},
        {"/2,100,3;x.bmp", COPY_DEFAULT, 2, {100, 100}, 3, false, "x.bmp"},
        {":r;a.png", TOP_RIGHT, 1, {}, 0, false, "a.png"},
        {":  c;spaced.bmp", OPAQUE, 1, {}, 0, false, "spaced.bmp"},
        {":z;odd.bmp", COPY_DEFAULT, 1, {}, 0, false, "odd.bmp"},
        {":cjunk/2,5,1;j.bmp", OPAQUE, 2, {5, 5}, 1, true, "j.bmp"},
        {"plain\\dir/file.bmp", COPY_DEFAULT, 1, {}, 0, false, ""},  // '/' starts a cell part
        {"nothing.bmp", COPY_DEFAULT, 1, {}, 0, false, "nothing.bmp"},
    };
    for (const Case& c : cases) {
        SpriteInfo sp;
        TagContext ctx;
        ctx.default_transparency = OPAQUE;
        parse(sp, c.tag, ctx);
        int expected_transparency = c.transparency == COPY_DEFAULT ? OPAQUE : c.transparency;
        EXPECT_EQ(sp.transparency, expected_transparency) << c.tag;
        // This row leaves its file column empty and is compared with the whole tag here; the
        // continue skips the cell checks below.
        if (std::string(c.tag).find("plain") == 0) {
            // A tag without ':' is the file name, unless a '/' begins it.
            EXPECT_EQ(*sp.image_file, "plain\\dir/file.bmp") << c.tag;
            continue;
        }
        EXPECT_EQ(sp.cell_count, c.cells) << c.tag;
        EXPECT_EQ(sp.cell_durations, c.durations) << c.tag;
        // Rows without durations have no cell part, so their repeat column is not compared.
        if (!c.durations.empty()) {
            EXPECT_EQ(sp.repeat_mode, c.repeat) << c.tag;
        }
        EXPECT_EQ(sp.animating, c.animating) << c.tag;
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(sp.image_file.has_value()) << c.tag;
        EXPECT_EQ(*sp.image_file, c.file) << c.tag;
    }
}

TEST(TagSyntax, ColourKeyAndPaletteOptions) {
    SpriteInfo sp;
    parse(sp, ":#FF8001;k.bmp", TagContext{});
    EXPECT_EQ(sp.transparency, COLOR_KEY);
    // Three different bytes, so swapped colour channels would show.
    EXPECT_EQ(sp.key_color, (Rgb{0xFF, 0x80, 0x01}));
    EXPECT_EQ(*sp.image_file, "k.bmp");

    parse(sp, ":!12;p.bmp", TagContext{});
    EXPECT_EQ(sp.transparency, PALETTE);
    EXPECT_EQ(sp.palette_index, 12);
    EXPECT_EQ(*sp.image_file, "p.bmp");
}

TEST(TagSyntax, MaskFileNeedsItsSemicolon) {
    SpriteInfo sp;
    parse(sp, ":mmask.bmp;pic.bmp", TagContext{});
    EXPECT_EQ(sp.transparency, MASK);
    EXPECT_EQ(*sp.mask_file, "mask.bmp");
    EXPECT_EQ(*sp.image_file, "pic.bmp");

    // With no semicolon the whole option yields no mask, and the image name is set but empty. The
    // sprite still held mask.bmp from the parse above, so this also needs the old mask cleared.
    parse(sp, ":mmask.bmp", TagContext{});
    EXPECT_FALSE(sp.mask_file.has_value());
    EXPECT_EQ(*sp.image_file, "");

    // The first semicolon ends the empty mask name; the later one belongs to the image name.
    parse(sp, ":m;a.bmp;b.bmp", TagContext{});
    EXPECT_EQ(*sp.mask_file, "");
    EXPECT_EQ(*sp.image_file, "a.bmp;b.bmp");
}

TEST(TagSyntax, ZeroCellsPrintsAndStoresNoFile) {
    SpriteInfo sp;
    std::string err;
    parse(sp, "/0,100,0;x.bmp", TagContext{}, &err);
    EXPECT_EQ(err, MSG_ZERO_CELLS);
    EXPECT_EQ(sp.cell_count, 0);
    EXPECT_FALSE(sp.image_file.has_value());
}

// The count is too large for a 32-bit int, yet must end in the zero-cell message instead of a
// wrapped or huge count.
TEST(TagSyntax, AbsurdCellCountIsRefusedLikeZero) {
    SpriteInfo sp;
    std::string err;
    parse(sp, "/99999999999999,1,0;x.bmp", TagContext{}, &err);
    EXPECT_EQ(err, MSG_ZERO_CELLS);
    EXPECT_FALSE(sp.image_file.has_value());
}

TEST(TagSyntax, ParseClearsWhatThePreviousTagLeft) {
    SpriteInfo sp;
    parse(sp, ":mm.bmp;/3,10,0;a.bmp", TagContext{});
    // The last of three cells, out of range for the single cell of the next tag unless the parse
    // resets it.
    sp.cell = 2;
    parse(sp, "b.bmp", TagContext{});
    EXPECT_FALSE(sp.mask_file.has_value());
    EXPECT_TRUE(sp.cell_durations.empty());
    EXPECT_EQ(sp.cell, 0);
    EXPECT_EQ(sp.cell_count, 1);
    EXPECT_FALSE(sp.animating);
}

// Calls the parser directly because the helper would set a tag; 7 is just a value that a reset
// would change.
TEST(TagSyntax, MissingTagDoesNothing) {
    SpriteInfo sp;
    sp.cell_count = 7;
    parseTaggedString(sp, TagContext{});
    EXPECT_EQ(sp.cell_count, 7);
}

// Reads numbers the way the script would: a variable "%n" stands for n x 10.
class FakeScriptReader : public TagArgumentReader {
public:
    // Returns where reading goes on: past the comma if one follows, otherwise at the first
    // character after the digits. For "%2,20" at 0 it stores 20 and returns 3. Without digits it
    // stores 0. pos may equal the text's length but not exceed it, or substr throws.
    size_t readNumber(const std::string& text, size_t pos, int* value, bool* comma) override {
        bool var = pos < text.size() && text[pos] == '%';
        if (var) pos++;
        size_t end = pos;
        while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) end++;
        *value = std::atoi(text.substr(pos, end - pos).c_str()) * (var ? 10 : 1);
        *comma = end < text.size() && text[end] == ',';
        numbers_read++;
        return *comma ? end + 1 : end;
    }
    // Takes all the remaining text; the prefix lets a test tell a string read through the script
    // from one copied out of the tag.
    size_t readString(const std::string& text, size_t pos, std::string* value) override {
        *value = "value of " + text.substr(pos);
        return text.size();
    }
    int numbers_read = 0;
};

TEST(TagSyntax, TextSpriteReadsSizesThroughTheScriptAndColours) {
    FakeScriptReader script;
    TagContext ctx;
    ctx.arguments = &script;
    SpriteInfo sp;
    // "%2" reads as 20, so the advance is 20 + 2 = 22. Two colours make two cells, and "Start"
    // arrives without the reader's prefix, so it was taken literally.
    parse(sp, ":s/%2,20,2;#FFFFFF#FF0000Start", ctx);
    EXPECT_EQ(sp.transparency, TEXT);
    EXPECT_EQ(sp.glyph_width, 20);
    EXPECT_EQ(sp.glyph_height, 20);
    EXPECT_EQ(sp.glyph_advance, 22);
    EXPECT_EQ(sp.cell_count, 2);
    ASSERT_EQ(sp.cell_colors.size(), 2u);
    EXPECT_EQ(sp.cell_colors[0], (Rgb{255, 255, 255}));
    EXPECT_EQ(sp.cell_colors[1], (Rgb{255, 0, 0}));
    EXPECT_EQ(*sp.image_file, "Start");

    // A fourth number after a comma is read and ignored.
    script.numbers_read = 0;
    parse(sp, ":s/10,12,0,5;#000000Go", ctx);
    EXPECT_EQ(script.numbers_read, 4);
    EXPECT_EQ(sp.glyph_advance, 10);
    EXPECT_EQ(*sp.image_file, "Go");

    // Sizes at the ends of the integer range wrap instead of overflowing.
    parse(sp, ":s/2147483647,1,1;#000000Go", ctx);
    EXPECT_EQ(sp.glyph_advance, INT32_MIN);
}

// The three context values differ so that a mix-up shows. The pitch becomes the advance as it
// stands, not added to the width.
TEST(TagSyntax, TextSpriteWithoutSizesTakesTheSentenceFont) {
    FakeScriptReader script;
    TagContext ctx;
    ctx.arguments = &script;
    ctx.font_size_x = 26;
    ctx.font_size_y = 27;
    ctx.pitch_x = 28;
    SpriteInfo sp;
    parse(sp, ":s;#00FF00$name", ctx);
    EXPECT_EQ(sp.glyph_width, 26);
    EXPECT_EQ(sp.glyph_height, 27);
    EXPECT_EQ(sp.glyph_advance, 28);
    EXPECT_EQ(sp.cell_count, 1);
    EXPECT_EQ(*sp.image_file, "value of $name");
    EXPECT_EQ(script.numbers_read, 0);
}

// Cells are counted from the colours, so none means zero, and the text "Plain" is not kept.
TEST(TagSyntax, TextSpriteWithoutColoursHasNoCells) {
    SpriteInfo sp;
    parse(sp, ":s/10,10,0;Plain", TagContext{});
    EXPECT_EQ(sp.cell_count, 0);
    EXPECT_EQ(*sp.image_file, "");
}

TEST(TagSyntax, BrokenTagsStayInsideTheTag) {
    // Every prefix of these tags ends somewhere awkward; the sanitizers report
    // any read past the end.
    const char* tags[] = {
        ":a/2,<100,300>,0;x.png", ":#12", ":s/1,2,3,4;#FFFFFF#00", ":l/3,<5>,1;a", ":m", ":!",
        "/2", "/2,", "/2,<", ":s/", ":mmask;/2,<1,2>,3;z",
    };
    FakeScriptReader script;
    for (const char* tag : tags) {
        std::string full = tag;
        // Runs from the empty string to the full tag, both included.
        for (size_t n = 0; n <= full.size(); n++) {
            // Each prefix is parsed without a reader and with one, since numbers may be read
            // differently in the two cases.
            for (TagArgumentReader* reader : {static_cast<TagArgumentReader*>(nullptr),
                                              static_cast<TagArgumentReader*>(&script)}) {
                TagContext ctx;
                ctx.arguments = reader;
                SpriteInfo sp;
                parse(sp, full.substr(0, n), ctx);
                EXPECT_LE(sp.cell_durations.size(), size_t(MAX_CELL_COUNT));
                if (sp.image_file) {
                    // A name cut from the tag can't be longer than it. Text from the fake's
                    // readString could be, by its nine-character prefix, so a tag with a "$"
                    // string would not fit this check.
                    EXPECT_LE(sp.image_file->size(), n);
                }
            }
        }
    }
}

}  // namespace
