/*
 * Turns tagged strings into sprite pictures, with files held in memory instead of on disk, and
 * checks the result. The helper puts the tag on a record, parses it into the record's fields and
 * has the loader build the image, then returns the captured stderr, so a test can judge picture
 * and message together. Further tests cover scaling, masks, the text and logging hooks, the read
 * buffer's sizing and GIFs refused for their structure. The last presents a scene into a real SDL
 * surface.
 */
#include <gtest/gtest.h>

#include "graphics/graphics_messages.h"
#include "graphics/graphics_state.h"
#include "graphics/picture_loader.h"
#include "graphics/tag_syntax.h"
#include "picture_fixtures.h"

namespace {

using graphics_test::MemoryReader;

// Opaque ARGB pixels in row order: red grows by 7 along a row, green by 5 down the rows, blue
// stays 0x40. Beyond x 36 or y 51 a product outgrows its byte and runs into the next one.
std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | 0x40;
    return p;
}

std::string format(const char* f, const std::string& name) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, name.c_str());
    return buf;
}

// The loader points at the reader beside it, so a copied Loader would still read the original's
// files. The reader is declared first and so destroyed last, after the loader that uses it.
struct Loader {
    Loader() { loader.reader = &reader; }
    // Parses and builds a record from a tag; returns what went to stderr.
    std::string build(SpriteInfo& sp, const std::string& tag) {
        sp.setTag(tag);
        TagContext ctx;
        parseTaggedString(sp, ctx);
        testing::internal::CaptureStderr();
        loader.buildImage(sp);
        return testing::internal::GetCapturedStderr();
    }
    MemoryReader reader;
    PictureLoader loader;
};

TEST(PictureLoader, MissingPictureReportsAndLeavesNoImage) {
    Loader l;
    SpriteInfo sp;
    EXPECT_EQ(l.build(sp, ":c;nothing.bmp"), format(MSG_CANT_FIND_FILE, "nothing.bmp"));
    EXPECT_EQ(sp.image, nullptr);
    // An empty name is no name: nothing is looked up.
    EXPECT_EQ(l.build(sp, ":mmask.bmp"), "");
}

TEST(PictureLoader, DecodesBmpPngAndGif) {
    Loader l;
    l.reader.files["p.bmp"] = graphics_test::bmp24(5, 3, pattern(5, 3));
    std::vector<uint32_t> rgba = pattern(4, 2);
    rgba[1] = 0x80FFFFFF;
    l.reader.files["p.png"] = graphics_test::pngRgba(4, 2, rgba);
    l.reader.files["p.gif"] = graphics_test::gif1x1();

    SpriteInfo bmp;
    EXPECT_EQ(l.build(bmp, ":c;p.bmp"), "");
    ASSERT_NE(bmp.image, nullptr);
    EXPECT_EQ(bmp.image->w, 5);
    // The bottom right pixel, 2 x 5 + 4 = 14 in the pattern, with red 28 and green 10; a flipped
    // picture would give another colour.
    EXPECT_EQ(bmp.image->row(2)[4], argbTo565(pattern(5, 3)[14]));

    SpriteInfo png;
    EXPECT_EQ(l.build(png, ":a;p.png"), "");
    ASSERT_NE(png.image, nullptr);
    EXPECT_EQ(png.image->w, 4);  // has an alpha channel: not split
    EXPECT_EQ(png.alpha[1], 0x80);
    EXPECT_EQ(png.alpha[0], 0xFF);

    SpriteInfo gif;
    EXPECT_EQ(l.build(gif, ":c;p.gif"), "");
    ASSERT_NE(gif.image, nullptr);
    EXPECT_EQ(gif.image->row(0)[0], 0xF800);
}

TEST(PictureLoader, AlphaTagOnPictureWithoutChannelSplitsIt) {
    Loader l;
    l.reader.files["half.bmp"] = graphics_test::bmp24(8, 2, pattern(8, 2));
    SpriteInfo sp;
    l.build(sp, ":a;half.bmp");
    ASSERT_NE(sp.image, nullptr);
    EXPECT_EQ(sp.image->w, 4);
    // The right half of the file is the mask, so its first pixel is column 4, with red 28 and blue
    // 0x40. Opacity is 255 less the blue, here 191: dark mask pixels are the opaque ones.
    EXPECT_EQ(sp.alpha[0], 255 - 0x40);
}

TEST(PictureLoader, JpegThatDetectionMissesIsForcedByItsName) {
    Loader l;
    l.reader.files["ok.jpg"] = graphics_test::jpegGrey8x8(false);
    SpriteInfo sp;
    EXPECT_EQ(l.build(sp, ":c;ok.jpg"), "");
    ASSERT_NE(sp.image, nullptr);
    EXPECT_EQ(sp.image->row(7)[7], rgbTo565(128, 128, 128));

    // Data that detection does not recognise, but that decodes as JPEG.
    for (const char* name : {"cut.jpg", "cut.JPG"}) {
        l.reader.files[name] = graphics_test::jpegGrey8x8(true);
        SpriteInfo forced;
        std::string err = l.build(forced, std::string(":c;") + name);
        EXPECT_EQ(err.find(format(MSG_FORCE_JPG, name)), 0u) << err;
        EXPECT_EQ(err.find("can't load"), std::string::npos) << err;
        ASSERT_NE(forced.image, nullptr) << name;
        EXPECT_EQ(forced.image->row(0)[0], rgbTo565(128, 128, 128));
    }
    // The name test takes .jpg in capitals or small letters but not .jpeg, so the same bytes are
    // refused here.
    l.reader.files["cut.jpeg"] = graphics_test::jpegGrey8x8(true);
    SpriteInfo other;
    EXPECT_EQ(l.build(other, ":c;cut.jpeg"), format(MSG_CANT_LOAD_FILE, "cut.jpeg"));
    EXPECT_EQ(other.image, nullptr);
}

TEST(PictureLoader, CorruptAndTruncatedPicturesNeverCrash) {
    const std::string pictures[] = {
        graphics_test::bmp24(3, 3, pattern(3, 3)),
        graphics_test::pngRgba(3, 3, pattern(3, 3)),
        graphics_test::gif1x1(),
        graphics_test::jpegGrey8x8(false),
    };
    for (const std::string& full : pictures) {
        // Each length up to 64 is tried, then every seventh: 63, 64, 71, 78. That way no cut
        // within the first bytes, where the headers lie, is passed over.
        for (size_t n = 1; n < full.size(); n += (n < 64 ? 1 : 7)) {
            for (int flip = 0; flip < 2; flip++) {
                std::string bytes = full.substr(0, n);
                if (flip) bytes[n / 2] = char(bytes[n / 2] ^ 0x5A);
                Loader l;
                l.reader.files["x.jpg"] = bytes;
                SpriteInfo sp;
                std::string err = l.build(sp, ":l;x.jpg");
                // Either a picture or the message; never a crash.
                if (!sp.image) {
                    EXPECT_NE(err.find(format(MSG_CANT_LOAD_FILE, "x.jpg")), std::string::npos) << n;
                } else {
                    EXPECT_GT(sp.image->w, 0);
                }
            }
        }
    }
}

TEST(PictureLoader, HugeClaimedSizesFailCleanly) {
    Loader l;
    // 16384 x 16384 is 268435456 pixels, sixteen times MAX_PICTURE_PIXELS.
    l.reader.files["big.png"] = graphics_test::pngHeaderOnly(16384, 16384);
    SpriteInfo sp;
    std::string err = l.build(sp, ":c;big.png");
    EXPECT_NE(err.find(format(MSG_CANT_LOAD_FILE, "big.png")), std::string::npos) << err;
    EXPECT_EQ(sp.image, nullptr);
}

TEST(PictureLoader, LongThinPicturesLoadAndScale) {
    Loader l;
    l.loader.scale_num = 424;
    l.loader.scale_den = 640;
    l.reader.files["wide.png"] = graphics_test::pngRgba(16383, 1, std::vector<uint32_t>(16383, 0xFF00FF00));
    l.reader.files["tall.png"] = graphics_test::pngRgba(1, 16384, std::vector<uint32_t>(16384, 0xFF0000FF));
    SpriteInfo wide, tall;
    EXPECT_EQ(l.build(wide, ":c;wide.png"), "");
    EXPECT_EQ(l.build(tall, ":c;tall.png"), "");
    ASSERT_NE(wide.image, nullptr);
    // Sizes are cut to whole pixels: 16383 x 424 / 640 = 10853.7 becomes 10853, and the tall
    // picture's 10854.4 becomes 10854.
    EXPECT_EQ(wide.image->w, 16383 * 424 / 640);
    EXPECT_EQ(wide.image->h, 1);  // 1 x 424 / 640 = 0 becomes 1
    EXPECT_EQ(wide.image->row(0)[5000], 0x07E0);
    ASSERT_NE(tall.image, nullptr);
    EXPECT_EQ(tall.image->h, 16384 * 424 / 640);
    EXPECT_EQ(tall.image->row(100)[0], 0x001F);
}

TEST(PictureLoader, PicturesTooWideForASurfaceRowFailCleanly) {
    // A 32-bit row of 16384 pixels is longer than a surface row may be.
    Loader l;
    // 16384 x 4 = 65536 bytes, one more than 16 bits can count, where the 16383 pixels of the test
    // above took 65532. The area is far below the picture bound, so it is the row length that
    // stops this one.
    l.reader.files["wider.png"] = graphics_test::pngRgba(16384, 1, std::vector<uint32_t>(16384, 0xFF00FF00));
    SpriteInfo sp;
    EXPECT_EQ(l.build(sp, ":c;wider.png"), format(MSG_CANT_LOAD_FILE, "wider.png"));
    EXPECT_EQ(sp.image, nullptr);
}

TEST(PictureLoader, RescalesLooseFilesAndArchiveFilesUnlessDisabled) {
    struct Case {
        int source;
        bool disabled;
        int expected_w;
    } cases[] = {
        {SOURCE_DIRECTORY, false, 424}, {SOURCE_DIRECTORY, true, 424},
        {SOURCE_NSA, false, 424},       {SOURCE_NSA, true, 320},
    };
    // Only the archive file heeds rescale_disabled; a loose file is scaled either way. 320 x 424 /
    // 320 = 424 and 240 x 424 / 320 = 318.
    for (const Case& c : cases) {
        Loader l;
        l.loader.scale_num = 424;
        l.loader.scale_den = 320;
        l.loader.rescale_disabled = c.disabled;
        l.reader.source_kind = c.source;
        l.reader.files["bg.bmp"] = graphics_test::bmp24(320, 240, pattern(320, 240));
        SpriteInfo sp;
        l.build(sp, ":c;bg.bmp");
        ASSERT_NE(sp.image, nullptr);
        EXPECT_EQ(sp.image->w, c.expected_w) << c.source << " " << c.disabled;
        EXPECT_EQ(sp.image->h, c.expected_w == 424 ? 318 : 240);
    }
}

TEST(PictureLoader, StripesAreScaledLikeLooseFiles) {
    Loader l;
    l.loader.scale_num = 424;
    l.loader.scale_den = 320;
    l.loader.rescale_disabled = true;
    SpriteInfo sp;
    EXPECT_EQ(l.build(sp, ":c;>100,10,#FF0000#0000FF"), "");
    ASSERT_NE(sp.image, nullptr);
    // 100 x 424 / 320 = 132.5 becomes 132, and 13.25 becomes 13, although rescaling is disabled.
    // The two colours meet near column 66, well clear of the columns looked at below.
    EXPECT_EQ(sp.image->w, 132);
    EXPECT_EQ(sp.image->h, 13);
    EXPECT_EQ(sp.image->row(5)[10], 0xF800);
    EXPECT_EQ(sp.image->row(5)[120], 0x001F);
}

TEST(PictureLoader, MaskPictureComesThroughTheReader) {
    Loader l;
    l.reader.files["pic.bmp"] = graphics_test::bmp24(4, 2, std::vector<uint32_t>(8, 0xFFFFFF));
    // The mask is smaller than the picture and repeats across and down: its column 1 serves
    // columns 1 and 3 of both rows. Black gives 255 and full blue gives 0.
    l.reader.files["m.bmp"] = graphics_test::bmp24(2, 1, {0x000000, 0x0000FF});
    SpriteInfo sp;
    EXPECT_EQ(l.build(sp, ":mm.bmp;pic.bmp"), "");
    ASSERT_NE(sp.image, nullptr);
    EXPECT_EQ(sp.alpha[0], 255);
    EXPECT_EQ(sp.alpha[1], 0);
    EXPECT_EQ(sp.alpha[2], 255);
    EXPECT_EQ(sp.alpha[7], 0);
}

TEST(PictureLoader, FileLogHearsEveryPictureRead) {
    Loader l;
    std::vector<std::string> logged;
    l.loader.file_log = [&](const char* name) { logged.push_back(name); };
    l.reader.files["a.bmp"] = graphics_test::bmp24(1, 1, {0});
    SpriteInfo sp;
    l.build(sp, ":c;a.bmp");
    l.build(sp, ":c;b.bmp");  // missing: not logged
    EXPECT_EQ(logged, (std::vector<std::string>{"a.bmp"}));
}

TEST(PictureLoader, TextSpritesGoToTheTextBuilder) {
    Loader l;
    int calls = 0;
    l.loader.text_sprite_builder = [&](SpriteInfo& sp, const TextFont*) {
        calls++;
        // allocateImage also sets absolute, so the flag cleared below comes back true.
        sp.allocateImage(2, 2);
    };
    SpriteInfo sp;
    sp.absolute = false;
    l.build(sp, ":s/10,10,0;#FFFFFFHi");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sp.absolute);
    EXPECT_NE(sp.image, nullptr);
}

// Each file adds 6/5 of its size to the estimate, 1000 giving 1200 and 50 giving 60, and one to a
// count that starts at 10. The kept size follows estimate / count upward, and a lower mean does
// not shrink it.
TEST(ReadBuffer, GrowsTowardTheMeanAndUsesOneOffBuffersForLargerFiles) {
    ReadBuffer b;
    std::unique_ptr<unsigned char[]> temporary;
    // First file: estimate 1200, count 11, average 109: the file is larger.
    unsigned char* first = b.acquire(1000, temporary);
    // The caller's pointer owns the one-off buffer, so the returned address is good only until
    // temporary is reset or reused.
    EXPECT_EQ(first, temporary.get());
    EXPECT_EQ(b.read_buffer_size, 1200u / 11);
    EXPECT_EQ(b.read_count, 11u);
    // A small file uses the kept buffer, allocated now.
    temporary.reset();
    unsigned char* small = b.acquire(50, temporary);
    EXPECT_EQ(small, b.read_buffer.get());
    EXPECT_EQ(temporary.get(), nullptr);
    EXPECT_EQ(b.read_bytes_estimate, 1200u + 60u);
    EXPECT_EQ(b.read_buffer_size, 1200u / 11);  // average 105 is below it
    // Many large files raise the size; the kept buffer is replaced.
    for (int i = 0; i < 40; i++) b.acquire(5000, temporary);
    // The mean is now (1260 + 40 x 6000) / 52 = 4639. That is still short of 5000, so these reads
    // took one-off buffers and none brought the kept one back.
    EXPECT_GT(b.read_buffer_size, 3000u);
    EXPECT_EQ(b.read_buffer.get(), nullptr);
    EXPECT_NE(b.acquire(10, temporary), nullptr);
}

}  // namespace

namespace {

TEST(PictureLoader, GifsTheDecoderCannotTakeAreRefusedBeforeDecoding) {
    std::vector<std::string> gifs;
    // Field 0 is the width at bytes 24 and 25, field 1 the height at 26 and 27, low byte first.
    // The side is 1 to begin with, so clearing the low byte makes it 0.
    for (int field : {0, 1}) {
        std::string gif = graphics_test::gif1x1();
        // Image descriptor at 19: separator, x, y, width, height.
        gif[size_t(24 + 2 * field)] = '\0';
        gifs.push_back(gif);
        gif[size_t(24 + 2 * field)] = '\x40';  // 16385 wide or high
        gif[size_t(25 + 2 * field)] = '\x40';
        gifs.push_back(gif);
    }
    // An extension whose sub-blocks run past the end of the data.
    gifs.push_back(graphics_test::gif1x1().substr(0, 19) + "!\xF9\x04\x01\x00");
    // An LZW code size no GIF can have.
    std::string wide_codes = graphics_test::gif1x1();
    // Byte 29 follows the ten-byte descriptor and gives the starting code size; 0x47 is 71, while
    // GIF codes stop at 12 bits.
    wide_codes[29] = '\x47';
    gifs.push_back(wide_codes);
    // Image data cut off before its terminator.
    gifs.push_back(graphics_test::gif1x1().substr(0, 32));
    for (const std::string& gif : gifs) {
        Loader l;
        l.reader.files["z.gif"] = gif;
        SpriteInfo sp;
        EXPECT_EQ(l.build(sp, ":c;z.gif"), format(MSG_CANT_LOAD_FILE, "z.gif"));
        EXPECT_EQ(sp.image, nullptr);
    }
}

}  // namespace

namespace {

TEST(ScreenView, PresentsIntoAnSdlSurfaceWithPaddedRows) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 5, 3, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(s, nullptr);
    Surface16 view = surface16Of(s);
    // Five 16-bit pixels take 10 bytes, which SDL pads to 12. Surface16 counts its pitch in
    // pixels, here 6, and SDL in bytes, hence the halving.
    EXPECT_EQ(view.pitch, s->pitch / 2);
    GraphicsState g;
    ASSERT_TRUE(g.createSurfaces(5, 3));
    g.background.cell_count = 1;
    g.background.allocateImage(5, 3);
    g.background.fillImage(255, 0, 0, 255);
    g.screen = view;
    g.presentRect(ClipRect{0, 0, 5, 3}, REFRESH_SCENE);
    // The view borrows SDL's pixels, so they are read before the surface is freed. Stepping by the
    // byte pitch finds the true third row, which a copy stepping by the width of 5 would have
    // missed.
    const uint16_t* row2 = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(s->pixels) + 2 * s->pitch);
    EXPECT_EQ(row2[4], 0xF800);
    SDL_FreeSurface(s);
    SDL_Surface* deep = SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 2, 32, 0, 0, 0, 0);
    EXPECT_EQ(surface16Of(deep).pixels, nullptr);  // only 16-bit surfaces
    SDL_FreeSurface(deep);
}

}  // namespace
