// The image and sprite commands and the transitions, run by the whole engine
// on small games. Pictures come from a SAR archive with rescaling off, so they
// keep their sizes; each captured screen is compared whole with one worked out
// pixel by pixel from the layer rules.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/effect_frame.h"
#include "startup/run_until_stop.h"
#include "tests/graphics/picture_fixtures.h"
#include "tests/support/engine_session.h"

using graphics_test::bmp24;
using graphics_test::pngRgba;
using korvane_test::EngineSession;

namespace {

// Plays short scripts through an engine and sets its screen or state against a model held in these
// tests. A test registers its pictures, writes the script (which packs them into an archive),
// starts the session and runs it, then paints the same layers back to front into a model screen
// and compares. Transitions are watched from inside the run: a hook wrapped around the engine's
// display callback sees each present, so it has to be installed after the start, when the engine
// exists, and before the run. The model repeats the blend's integer rounding, because the
// comparison allows no tolerance. Script positions are scaled to device pixels before they enter
// the model, while picture sizes are not.
constexpr int W = 424, H = 318;

// Low bits are cut off, not rounded: 0x123456 has channels 0x12, 0x34 and 0x56, which become 2, 13
// and 10 and pack to 0x11AA. The top byte of the argument is ignored, so plain RGB values work as
// well as ARGB ones.
uint16_t to565(uint32_t argb) {
    return uint16_t((((argb >> 16) & 0xFF) >> 3) << 11 | (((argb >> 8) & 0xFF) >> 2) << 5 | ((argb & 0xFF) >> 3));
}

// Blends s over d by f/32. Green is moved to the upper half word so that the three channels have
// empty bits between them and one multiplication serves them all; a negative difference wraps in
// unsigned arithmetic and the final mask drops the stray bits. At f = 31 the result stops short of
// s: white over black gives 0xF7BE, not 0xFFFF.
uint16_t spreadBlend(uint16_t d, uint16_t s, uint32_t f) {
    auto spread = [](uint32_t p) { return (p | p << 16) & 0x07E0F81Fu; };
    uint32_t r = (spread(d) + (((spread(s) - spread(d)) * f) >> 5)) & 0x07E0F81Fu;
    return uint16_t((r | r >> 16) & 0xFFFF);
}

// A SAR archive of the given entries.
std::string sarArchive(const std::map<std::string, std::string>& entries) {
    // Appends the value with its highest byte first, the byte order used for the numbers in the
    // archive's header and index.
    auto be32 = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; i--) s += char((v >> (8 * i)) & 0xFF);
    };
    std::string index, data;
    for (const auto& [name, bytes] : entries) {
        index += name + '\0';
        // The offset is taken before the bytes are appended, so it counts from the start of the
        // data block and the first entry gets 0.
        be32(index, uint32_t(data.size()));
        be32(index, uint32_t(bytes.size()));
        data += bytes;
    }
    std::string head;
    head += char(entries.size() >> 8);
    head += char(entries.size() & 0xFF);
    // The data begins after the two count bytes, these four bytes and the index. One entry named
    // "l.png" has an index of 5 + 1 + 4 + 4 = 14 bytes, so 20 is written here.
    be32(head, uint32_t(6 + index.size()));
    return head + index + data;
}

// A picture: its ARGB pixels, row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // There is no range check: callers must keep x below w and y below h.
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// Pixels are pushed in row order, which is the order at() relies on; f gets the column first, then
// the row.
Picture makePicture(int w, int h, const std::function<uint32_t(int, int)>& f) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.px.push_back(f(x, y));
    return p;
}

// The screen worked out by hand.
struct Expected {
    // Starts as a black screen, and layers must then be added from the back to the front because
    // each one changes what is already there.
    std::vector<uint16_t> px = std::vector<uint16_t>(size_t(W) * H, 0);
    void fill(uint16_t c) { std::fill(px.begin(), px.end(), c); }
    // One layer: colour and alpha per layer pixel, drawn with an opacity.
    void layer(int x, int y, int w, int h, const std::function<std::pair<uint16_t, int>(int, int)>& pixel,
               int opacity = 256) {
        for (int v = 0; v < h; v++)
            for (int u = 0; u < w; u++) {
                int sx = x + u, sy = y + v;
                // Parts beyond the screen are skipped before pixel() is asked, so a layer may
                // start at a negative position or reach past an edge.
                if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
                auto [c, a] = pixel(u, v);
                uint16_t& d = px[size_t(sy) * W + sx];
                if (a == 0) continue;
                // Only a fully opaque pixel at full opacity is copied. Anything else goes through
                // the blend, whose factor is at most 31: opacity 128 with alpha 255 gives 32640 >>
                // 11 = 15, that is 15/32 and a little less than half.
                if (a == 255 && opacity == 256)
                    d = c;
                else
                    d = spreadBlend(d, c, uint32_t((opacity * a) >> 11));
            }
    }
    // An opaque picture.
    void picture(int x, int y, const Picture& p, int opacity = 256) {
        // Alpha is given as 255 whatever the picture holds, so key-coloured or translucent pixels
        // are drawn solid here; sprites with transparency go through layer() with their own alpha.
        layer(x, y, p.w, p.h, [&](int u, int v) { return std::make_pair(to565(p.at(u, v)), 255); }, opacity);
    }
};

::testing::AssertionResult sameScreen(const std::vector<uint16_t>& want, const Surface16& got) {
    // The size is checked first because the loops below read W by H pixels from the surface.
    if (got.w != W || got.h != H) return ::testing::AssertionFailure() << "screen is " << got.w << "x" << got.h;
    int bad = 0;
    std::string where;
    // The counter is raised only for pixels that differ, so the message names the first four of
    // them while the total covers the whole screen.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (want[size_t(y) * W + x] != got.row(y)[x] && bad++ < 4)
                where += " (" + std::to_string(x) + "," + std::to_string(y) + ") want " +
                         std::to_string(want[size_t(y) * W + x]) + " got " + std::to_string(got.row(y)[x]);
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ:" << where;
}

// Script x and y in 640 x 480 units to the 424 x 318 device.
int dev(int v) { return int(int64_t(v) * 424 / 640); }

// A game with its pictures in arc.sar and rescaling off.
struct ImageGame {
    // The rescaling switch is handed over as a configure hook, because the engine it applies to is
    // not at hand yet when the fixture is built.
    ImageGame() {
        session.configure = [](KorvaneLabel& e) { e.rescale_disabled = true; };
    }
    // Has to come before script(), which packs the files gathered so far; a picture added later
    // would not be in the archive.
    void add(const std::string& name, const Picture& p) {
        files[name] = pngRgba(p.w, p.h, p.px);
        pictures[name] = p;
    }
    // define: the lines for the definition section; body: the game.
    void script(const std::string& define, const std::string& body) {
        // The archive is written beside the script and named in the definition section, ahead of
        // the test's own definitions, so that those can already refer to pictures in it. The
        // closing "end" is added here, and bodies therefore leave it out.
        session.game.writeFile("arc.sar", sarArchive(files));
        session.writeScript("*define\narc \"arc.sar\"\n" + define + "game\n*start\n" + body + "end\n");
    }
    bool start() { return session.start() == 0; }
    void run() { session.loop(); }
    GraphicsState& g() { return session.engine().graphicsState(); }
    Surface16 screen() { return g().screen; }
    int32_t number(int n) { return session.engine().scriptSource().variableAt(n).number; }

    EngineSession session;
    std::map<std::string, std::string> files;
    std::map<std::string, Picture> pictures;
};

uint32_t argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// ---- Backgrounds ----------------------------------------------------------------

TEST(BgCommand, WordsColoursAndStringsGiveTheirColour) {
    struct Case {
        const char* argument;
        uint16_t colour;
    };
    // The three spellings of white must agree, and #FF0000 fills only the five red bits, giving
    // 0xF800.
    for (Case c : {Case{"white", 0xFFFF}, Case{"\"white\"", 0xFFFF}, Case{"WHITE", 0xFFFF}, Case{"black", 0},
                   Case{"\"#FF0000\"", 0xF800}, Case{"\"#123456\"", to565(0x123456)}}) {
        ImageGame game;
        // Grey is shown first, so an argument that was ignored would leave grey behind and could
        // not pass for black.
        game.script("", std::string("bg \"#808080\",1\nbg ") + c.argument + ",1\n");
        ASSERT_TRUE(game.start());
        game.run();
        Expected e;
        e.fill(c.colour);
        EXPECT_TRUE(sameScreen(e.px, game.screen())) << c.argument;
        EXPECT_EQ(game.session.exitStatus(), 0);
    }
}

// Checks both directions of a size mismatch: a picture larger than the screen loses equal margins,
// a smaller one gets black around it. The white screen before the small picture proves that its
// surroundings are really cleared.
TEST(BgCommand, LargePicturesShowTheirMiddleAndSmallOnesSitCentredOnBlack) {
    ImageGame game;
    Picture large = makePicture(500, 400, [](int x, int y) { return argb(255, x & 255, y & 255, (x * y) & 255); });
    Picture small = makePicture(101, 51, [](int x, int y) { return argb(255, 200, x * 2, y * 4); });
    game.add("large.png", large);
    game.add("small.png", small);
    game.script("", "bg \"large.png\",1\n");
    ASSERT_TRUE(game.start());
    game.run();
    Expected e;
    // The margins cut off are (500 - 424) / 2 = 38 columns on the left and (400 - 318) / 2 = 41
    // rows at the top.
    e.layer(0, 0, W, H, [&](int u, int v) { return std::make_pair(to565(large.at(u + 38, v + 41)), 255); });
    EXPECT_TRUE(sameScreen(e.px, game.screen()));

    ImageGame second;
    second.add("small.png", small);
    second.script("", "bg white,1\nbg \"small.png\",1\n");
    ASSERT_TRUE(second.start());
    second.run();
    Expected f;
    f.fill(0);
    // Odd differences round down: 323 / 2 puts the picture at column 161 and 267 / 2 at row 133.
    f.picture((W - 101) / 2, (H - 51) / 2, small);
    EXPECT_TRUE(sameScreen(f.px, second.screen()));
}

// ---- Standing pictures -------------------------------------------------------------

TEST(FigureCommands, FiguresStandOnTheBottomEdgeAtQuartersInTheirOrder) {
    // The sizes are chosen so that the figures overlap: the left one covers columns 31 to 180, the
    // centre one 112 to 311 and the right one 243 to 393. A wrong drawing order therefore changes
    // pixels.
    ImageGame game;
    Picture centre = makePicture(200, 300, [](int x, int y) { return argb(255, 10, x, y & 255); });
    Picture left = makePicture(150, 100, [](int, int) { return argb(255, 255, 0, 0); });
    Picture right = makePicture(151, 120, [](int x, int) { return argb(255, 0, 0, x); });
    game.add("c.png", centre);
    game.add("l.png", left);
    game.add("r.png", right);
    game.script("", "bg black,1\nld c,\":c;c.png\",1\nld l,\":c;l.png\",1\nld r,\":c;r.png\",1\n"
                    "humanorder \"rcl\",1\ntal l,128,1\n");
    ASSERT_TRUE(game.start());
    game.run();
    // rcl: the left figure first, then the centre, the right one on top.
    EXPECT_EQ(game.g().figures[1].rect.x, 112);
    // The centre figure is 200 x 300, so it stands at (424 - 200) / 2 = 112 and 318 - 300 = 18.
    EXPECT_EQ(game.g().figures[1].rect.y, 18);
    Expected e;
    e.fill(0);
    // Half the width is taken off the quarter point, 106 - 75 = 31. For the right figure, 151 / 2
    // also rounds to 75.
    e.picture(W * 1 / 4 - 75, H - 100, left, 128);
    e.picture(112, 18, centre);
    e.picture(W * 3 / 4 - 75, H - 120, right);
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
}

TEST(FigureCommands, ClearingAllAndAShortOrderLeaveOnlyWhatRemains) {
    ImageGame game;
    Picture red = makePicture(100, 100, [](int, int) { return argb(255, 255, 0, 0); });
    game.add("p.png", red);
    // humanorder c: only the centre figure; cl a clears them all afterwards.
    game.script("", "bg white,1\nld l,\":c;p.png\",1\nld c,\":c;p.png\",1\nhumanorder \"c\",1\n");
    ASSERT_TRUE(game.start());
    game.run();
    Expected e;
    e.fill(0xFFFF);
    e.picture(W / 2 - 50, H - 100, red);
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
    // The order string named one figure, so the second place is marked as unused with -1. The left
    // figure stays loaded but is not drawn.
    EXPECT_EQ(game.g().figure_order[1], -1);

    ImageGame cleared;
    cleared.add("p.png", red);
    cleared.script("", "bg white,1\nld l,\":c;p.png\",1\nld r,\":c;p.png\",1\ncl a,1\n");
    ASSERT_TRUE(cleared.start());
    cleared.run();
    Expected blank;
    blank.fill(0xFFFF);
    EXPECT_TRUE(sameScreen(blank.px, cleared.screen()));
}

// ---- Sprites ---------------------------------------------------------------------

TEST(SpriteCommands, EveryTransparencyModeOrderAndOpacityAfterPrint) {
    // One sprite for each way of giving transparency, placed side by side along the top edge, with
    // a few more to test the order. Sprites are drawn from high numbers to low, the figure coming
    // between 600 and 499, and none of them shows until the print at the end.
    ImageGame game;
    const uint32_t K = argb(255, 0, 0, 255);  // key colour
    Picture alpha = makePicture(20, 10, [](int x, int y) { return argb((x * 13 + y * 7) & 255, 250, x * 12, y * 20); });
    Picture keyed = makePicture(16, 8, [&](int x, int y) { return (x + y) % 3 == 0 ? K : argb(255, 100, x * 15, y * 30); });
    Picture keyed_r = makePicture(16, 8, [&](int x, int y) { return (x * y) % 4 == 3 ? argb(255, 9, 9, 9) : argb(255, 40, x, y); });
    // The formula gives this corner an ordinary colour, since x * y is 0 there. It has to be
    // overwritten so that the top-right pixel holds the colour meant to vanish.
    keyed_r.px[15] = argb(255, 9, 9, 9);  // top-right pixel: the key
    Picture green = makePicture(12, 12, [](int x, int y) { return x == y ? argb(255, 0, 255, 0) : argb(255, 200, 100, x * 20); });
    Picture mask = makePicture(5, 4, [](int x, int y) { return argb(255, 0, 0, x * 50 + y); });
    Picture pic = makePicture(12, 6, [](int x, int y) { return argb(255, 30 + x * 10, 60, y * 40); });
    Picture solid = makePicture(30, 30, [](int, int) { return argb(255, 255, 255, 0); });
    Picture back = makePicture(424, 40, [](int x, int) { return argb(255, x & 255, 0, 0); });
    Picture fig = makePicture(60, 200, [](int, int) { return argb(255, 0, 128, 0); });
    for (auto& [name, p] : std::map<std::string, Picture>{{"alpha.png", alpha}, {"keyl.png", keyed},
                                                         {"keyr.png", keyed_r}, {"green.png", green},
                                                         {"mask.png", mask}, {"pic.png", pic},
                                                         {"solid.png", solid}, {"back.png", back},
                                                         {"fig.png", fig}})
        game.add(name, p);
    game.script("",
                "bg \"#102030\",1\n"
                "ld c,\":c;fig.png\",0\n"
                "lsp 600,\":c;back.png\",0,300\n"   // behind the figure
                "lsp 10,\":a;alpha.png\",0,0\n"
                "lsp 11,\":l;keyl.png\",64,0\n"
                "lsp 12,\":r;keyr.png\",128,0\n"
                "lsp 13,\":c;keyl.png\",192,0\n"
                "lsp 14,\":#00FF00;green.png\",256,0\n"
                "lsp 15,\":mmask.png;pic.png\",320,0\n"
                "lsp 5,\":c;solid.png\",10,5,128\n"  // over sprite 10, half opaque
                "lsph 6,\":c;solid.png\",100,100\n"  // loaded hidden
                "lsp 499,\":c;solid.png\",320,330\n"  // in front of the figure
                "print 1\n");
    ASSERT_TRUE(game.start());
    game.run();

    // Painted in the order the engine must use: background, sprite 600, figure, sprite 499, then
    // the numbers from 15 down to 5. The hidden sprite 6 is left out on purpose.
    Expected e;
    e.fill(to565(0x102030));
    e.picture(0, dev(300), back);
    e.picture(W / 2 - 30, H - 200, fig);
    e.picture(dev(320), dev(330), solid);
    // Only the colour bits are compared, so the alpha byte of a key does not matter and the green
    // key can be written without one.
    auto keyedLayer = [&](int x, const Picture& p, uint32_t key) {
        e.layer(x, 0, p.w, p.h, [&](int u, int v) {
            return std::make_pair(to565(p.at(u, v)), (p.at(u, v) & 0xFFFFFF) == (key & 0xFFFFFF) ? 0 : 255);
        });
    };
    // A bright mask makes the picture transparent: blue 0 gives alpha 255 and blue 203, the mask's
    // highest value, gives 52. The 5 x 4 mask repeats over the 12 x 6 picture, hence the
    // remainders.
    e.layer(dev(320), 0, pic.w, pic.h, [&](int u, int v) {
        return std::make_pair(to565(pic.at(u, v)), 255 - int(mask.at(u % 5, v % 4) & 0xFF));
    });
    keyedLayer(dev(256), green, 0x00FF00);
    // The same keyed picture as sprite 11, but loaded with ":c": its key-coloured pixels must
    // show.
    e.picture(dev(192), 0, keyed);
    keyedLayer(dev(128), keyed_r, keyed_r.at(15, 0));
    keyedLayer(dev(64), keyed, keyed.at(0, 0));
    e.layer(0, 0, alpha.w, alpha.h, [&](int u, int v) {
        return std::make_pair(to565(alpha.at(u, v)), int(alpha.at(u, v) >> 24));
    });
    // Sprite 5 has the lowest number and so is painted last. At (6, 3) it covers part of the alpha
    // sprite, and the blend must work on pixels that are already mixed.
    e.picture(dev(10), dev(5), solid, 128);
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
}

// Goes through the commands that alter a loaded sprite and expects only their end state on the
// screen: sprite 1 showing its second cell, sprite 2 at its last position and sprite 7 untouched.
// Sprites 3 and 4 are hidden and cleared, and the clear of number 1500 must do nothing.
TEST(SpriteCommands, CellsHiddenSetsMovesAndClearsChangeTheNextPresentation) {
    ImageGame game;
    // Two cells side by side: red and blue.
    Picture cells = makePicture(20, 10, [](int x, int) { return x < 10 ? argb(255, 255, 0, 0) : argb(255, 0, 0, 255); });
    Picture grey = makePicture(8, 8, [](int, int) { return argb(255, 128, 128, 128); });
    game.add("cells.png", cells);
    game.add("grey.png", grey);
    game.script("",
                "bg black,1\n"
                "lsp 1,\":c/2,0,3;cells.png\",0,0\n"
                "cell 1,1\n"
                "lsp 2,\":c;grey.png\",100,0\n"
                "msp 2,30,15,-300\n"      // opacity 256 - 300 stays 0
                "amsp 2,150,30,999\n"     // and is then set to 256
                "lsp 3,\":c;grey.png\",200,0\n"
                "vsp 3,0\n"
                "lsp 4,\":c;grey.png\",300,0\n"
                "lsp 7,\":c;grey.png\",400,0\n"
                "csp 4\n"
                "csp 1500\n"
                "print 1\n");
    ASSERT_TRUE(game.start());
    game.run();
    Expected e;
    e.fill(0);
    e.picture(0, 0, makePicture(10, 10, [](int, int) { return argb(255, 0, 0, 255); }));
    e.picture(dev(150), dev(30), grey);
    e.picture(dev(400), 0, grey);
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
    // The script asks for 999; opacity is held to the range 0 to 256.
    EXPECT_EQ(game.g().sprites[2].opacity, 256);

    ImageGame hidden;
    hidden.add("grey.png", grey);
    hidden.script("", "bg black,1\nlsp 1,\":c;grey.png\",0,0\nallsphide\nprint 1\n");
    ASSERT_TRUE(hidden.start());
    hidden.run();
    Expected black;
    black.fill(0);
    EXPECT_TRUE(sameScreen(black.px, hidden.screen()));
}

// Checks the state left behind as well as the screen: a loaded sprite loses its image and is put
// at script position -1000, which is device -662 because the division rounds toward zero. A sprite
// that was never loaded keeps its position 0.
TEST(SpriteCommands, ClearingEverySpriteMovesTheLoadedOnesAway) {
    ImageGame game;
    game.add("grey.png", makePicture(8, 8, [](int, int) { return argb(255, 128, 128, 128); }));
    game.script("", "bg black,1\nlsp 3,\":c;grey.png\",10,10\nlsp 9,\":c;grey.png\",50,50\ncsp -1\nprint 1\n");
    ASSERT_TRUE(game.start());
    game.run();
    EXPECT_EQ(game.g().sprites[3].rect.x, dev(-1000));
    EXPECT_EQ(game.g().sprites[9].rect.y, dev(-1000));
    EXPECT_EQ(game.g().sprites[4].rect.x, 0);  // never loaded: not moved
    EXPECT_FALSE(game.g().sprites[3].image);
    Expected black;
    black.fill(0);
    EXPECT_TRUE(sameScreen(black.px, game.screen()));
}

TEST(SpriteCommands, TransformedSpritesTurnAboutTheirCentre) {
    ImageGame game;
    Picture p = makePicture(20, 10, [](int x, int y) { return argb(255, x * 12, y * 25, 77); });
    game.add("t.png", p);
    game.script("",
                "bg black,1\n"
                "lsp2 0,\":c;t.png\",100,100,100,100,0\n"
                "lsp2 1,\":c;t.png\",300,100,100,100,180\n"
                "lsp2 2,\":c;t.png\",500,100,0,100,30\n"  // zoom 0: not drawn
                "print 1\n");
    ASSERT_TRUE(game.start());
    game.run();
    Expected e;
    e.fill(0);
    // Turned half way: column u shows column 10 - dx, row v row 5 - dy.
    const int cx = dev(300), cy = dev(100);
    // A half turn about pixel (10, 5) of a 20 x 10 picture is not symmetric. It covers cx - 9 to
    // cx + 10, where the unturned one covers cx - 10 to cx + 9, so the layer starts one pixel
    // further right and down.
    e.layer(cx - 9, cy - 4, 20, 10, [&](int u, int v) {
        // At u = 0, dx is -9 and column 19 is shown; at u = 19, dx is 10 and column 0 is shown.
        // Rows run from 9 down to 0 in the same way.
        int dx = u - 9, dy = v - 4;
        return std::make_pair(to565(p.at(10 - dx, 5 - dy)), 255);
    });
    e.picture(dev(100) - 10, dev(100) - 5, p);
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
}

TEST(SpriteCommands, SizesAndModesAreReportedInScriptPixels) {
    ImageGame game;
    game.add("three.png", makePicture(320, 20, [](int, int) { return argb(255, 1, 2, 3); }));
    game.script("", "lsph 8,\":c/3,0,3;three.png\",0,0\ngetspsize 8,%1,%2,%3\ngetspmode %4,8\nvsp 8,1\n"
                    "getspmode %5,8\ngetspsize 1200,%6,%7\ngetspmode %8,-1\n");
    ASSERT_TRUE(game.start());
    game.run();
    // A third of 320 pixels is 106, one cell, and scales back to 160 script pixels. The height of
    // 20 becomes 30, rounded down.
    EXPECT_EQ(game.number(1), 106 * 640 / 424);
    EXPECT_EQ(game.number(2), 20 * 640 / 424);
    EXPECT_EQ(game.number(3), 3);
    EXPECT_EQ(game.number(4), 0);
    EXPECT_EQ(game.number(5), 1);
    EXPECT_EQ(game.number(6), 0);
    EXPECT_EQ(game.number(8), 0);
}

// Passes sprite numbers just outside and far outside both sprite sets, huge positions, zooms and
// angles, and transitions with zero or negative durations or a mask picture that does not exist.
// The run has to reach its end with status 0.
TEST(SpriteCommands, NumbersOutsideTheSetsAndWildValuesChangeNothingAndCrashNothing) {
    ImageGame game;
    game.add("grey.png", makePicture(8, 8, [](int, int) { return argb(255, 128, 128, 128); }));
    game.script("effect 5,100,40\neffect 6,101,40\neffect 7,102,30\neffect 8,100,40\n",
                "bg black,1\n"
                "lsp 1000,\":c;grey.png\",0,0\nlsp -1,\":c;grey.png\",0,0\nlsph 5000,\":c;grey.png\",0,0,3\n"
                "lsp2 256,\":c;grey.png\",0,0,100,100,0\nlsph2 -7,\":c;grey.png\",0,0,100,100,0,10\n"
                "msp 1000,1,1\nmsp2 999,1,1,1,1,1,1\namsp -5,1,1,3\namsp2 300,1,1,1,1,1\n"
                "vsp 1000,1\nvsp2 256,1\ncell 1000,2\nspreload 1000\ncsp2 256\ncsp2 -1\n"
                "lsp 1,\":c;grey.png\",2000000000,-2000000000\nmsp 1,100000,100000\n"
                "lsp2 1,\":c;grey.png\",320,240,100000,100000,90000000\nmsp2 1,0,0,-100000,0,-2000000000\n"
                "lsp2 2,\":c;grey.png\",320,240,0,0,0\nlsp2 3,\":c;grey.png\",320,240,-300,50,45\n"
                "print 10,0\nprint 10,-5\nbg white,10,0\nbg black,10,-100\n"
                "print 1\nbg white,5\nbg black,6\nbg white,7\nbg black,8\n"
                "bg white,15,30,\"missing.png\"\nbg black,18,30,\":c;grey.png\"\n");
    // Keeps the messages these commands may cause out of the test output. The text is fetched
    // after the run only to end the capture and is not checked.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(game.start());
    game.run();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.session.exitStatus(), 0);
    // The expected position is the sum cut to 16 bits: 1325000000 + 66250 = 1325066250, which
    // wraps to -6134.
    EXPECT_EQ(game.g().sprites[1].rect.x, int16_t(dev(2000000000) + dev(100000)));
}

// ---- print and the transitions ----------------------------------------------------

// Counts what reaches the display.
struct DisplayLog {
    // The old handler is copied into the lambda before the new one replaces it, so the call goes
    // on to the engine's own. The handler keeps a pointer to this log, which must therefore stay
    // alive and in place while the game runs.
    explicit DisplayLog(ImageGame& game) {
        // The engine's own presentation goes on (it moves the virtual clock a frame).
        game.g().update_display = [this, shown = game.g().update_display](const ClipRect& r) {
            if (shown) shown(r);
            rects.push_back(r);
        };
    }
    std::vector<ClipRect> rects;
};

TEST(PrintCommand, NothingChangedShowsNothingAndKindZeroWaitsForALaterPrint) {
    ImageGame game;
    game.add("grey.png", makePicture(8, 8, [](int, int) { return argb(255, 128, 128, 128); }));
    game.script("", "bg black,1\nprint 1\nprint 1\n");
    ASSERT_TRUE(game.start());
    DisplayLog first(game);
    game.run();
    // The log is attached after the start, so it counts the script's own presents. Both prints
    // find nothing changed and add none.
    EXPECT_EQ(first.rects.size(), 1u);  // bg only

    ImageGame later;
    later.add("grey.png", makePicture(8, 8, [](int, int) { return argb(255, 128, 128, 128); }));
    later.script("", "bg black,1\nlsp 1,\":c;grey.png\",0,0\nprint 0\n");
    ASSERT_TRUE(later.start());
    DisplayLog log(later);
    later.run();
    EXPECT_EQ(log.rects.size(), 1u);
    Expected black;
    black.fill(0);
    EXPECT_TRUE(sameScreen(black.px, later.screen()));
    // Kind 0 leaves the change pending for a later print instead of dropping it.
    EXPECT_TRUE(later.g().display_state & SCENE_CHANGED);
    // Only the sprite's 8 columns are waiting; the area of the background shown earlier is no
    // longer part of it.
    EXPECT_EQ(later.g().dirty.bounds.w, 8);
}

// Every frame a transition shows, checked as it reaches the display.
// The first present (the instant bg before it) is passed over.
struct FrameCheck {
    // Wraps the display handler as the log above does, but judges each present at once, while the
    // screen still holds that frame. The frame function gives the expected pixel for a time and a
    // position; it is called during the run, so anything it captures by reference must live until
    // then.
    FrameCheck(ImageGame& checked, int duration, std::function<uint16_t(int t, int x, int y)> frame,
               std::vector<uint16_t> final_screen)
        : game(checked) {
        checked.g().update_display = [this, duration, frame, final_screen,
                                      shown = checked.g().update_display](const ClipRect& r) {
            if (shown) shown(r);
            if (presents++ == 0) return;
            const EffectState& fx = this->game.session.engine().effectState();
            const Surface16 s = this->game.screen();
            ++frames;
            // Once the elapsed time reaches the duration the frame must be exactly the final
            // screen, with no blend formula applied. Earlier frames are worked out from frame_time
            // instead.
            if (fx.effect_elapsed >= duration) {
                ++finals;
                if (!sameScreen(final_screen, s)) ++bad;
                return;
            }
            times.push_back(fx.frame_time);
            std::vector<uint16_t> want(size_t(W) * H);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) want[size_t(y) * W + x] = frame(fx.frame_time, x, y);
            if (!sameScreen(want, s)) ++bad;
        };
    }
    ImageGame& game;
    // The bad count is in frames, not pixels, and the frame count includes the final one.
    int presents = 0, frames = 0, finals = 0, bad = 0;
    std::vector<int> times;
};

TEST(Transitions, CrossfadeFramesBlendByTheirTime) {
    ImageGame game;
    Picture pic = makePicture(W, H, [](int x, int y) { return argb(255, x & 255, y & 255, (x ^ y) & 255); });
    game.add("pic.png", pic);
    game.script("", "bg \"#3060C0\",1\nbg \":c;pic.png\",10,60\n");
    ASSERT_TRUE(game.start());
    std::vector<uint16_t> target;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) target.push_back(to565(pic.at(x, y)));
    const uint16_t before = to565(0x3060C0);
    // The factor moves in 32 steps: at 16 ms, 16 * 256 / 60 = 68, and 68 >> 3 = 8, so the new
    // picture has a weight of 8/32. For times below 60 the factor stays at 31 or less.
    FrameCheck check(game, 60, [&](int t, int x, int y) {
        return spreadBlend(before, target[size_t(y) * W + x], uint32_t((t * 256 / 60) >> 3) & 31);
    }, target);
    game.run();
    EXPECT_GE(check.frames, 2);
    EXPECT_EQ(check.finals, 1);
    EXPECT_EQ(check.bad, 0);
    // The first frame is drawn for time 0, where the factor is 0 and the old screen shows
    // unchanged.
    EXPECT_EQ(check.times.front(), 0);
    EXPECT_FALSE(game.g().display_state & SCENE_CHANGED);
}

TEST(Transitions, ScrollDownFramesMoveTheOldScreenDown) {
    ImageGame game;
    game.script("", "bg \"#3060C0\",1\nbg white,13,40\n");
    ASSERT_TRUE(game.start());
    const uint16_t before = to565(0x3060C0);
    std::vector<uint16_t> white(size_t(W) * H, 0xFFFF);
    // The new picture enters from the top by a share of the height: at 16 ms, 16 * 318 / 40 = 127,
    // so rows 0 to 126 are white and the rest keep the old colour.
    FrameCheck check(game, 40, [&](int t, int, int y) {
        int m = t * H / 40;
        return y < m ? uint16_t(0xFFFF) : before;
    }, white);
    game.run();
    EXPECT_EQ(check.bad, 0);
    EXPECT_EQ(check.finals, 1);
}

TEST(Transitions, DurationZeroShowsTheFinalScreenAfterOneFrame) {
    ImageGame game;
    game.script("", "bg \"#3060C0\",1\nbg white,10,0\n");
    ASSERT_TRUE(game.start());
    DisplayLog log(game);
    game.run();
    EXPECT_EQ(log.rects.size(), 2u);  // the instant bg, then the final frame
    Expected white;
    white.fill(0xFFFF);
    EXPECT_TRUE(sameScreen(white.px, game.screen()));
}

TEST(Transitions, WithEffectCutEveryTransitionIsInstantWhileSkipping) {
    ImageGame game;
    game.script("effectcut\n", "bg \"#3060C0\",1\nbg white,10,1000000000\n");
    ASSERT_TRUE(game.start());
    // The flag can only be set after the start, when there is an engine to set it on; the
    // transition under test has not begun then.
    game.session.engine().setSkipFlags(SKIP_ON);
    DisplayLog log(game);
    game.run();  // a transition of eleven days ends at once
    EXPECT_EQ(log.rects.size(), 2u);
    Expected white;
    white.fill(0xFFFF);
    EXPECT_TRUE(sameScreen(white.px, game.screen()));
}

TEST(Transitions, ARunningTransitionEndsAtItsNextFrameWhenSkippingStarts) {
    ImageGame game;
    game.script("effectcut\n", "bg \"#3060C0\",1\nbg white,10,1000000000\n");
    ASSERT_TRUE(game.start());
    int presented = 0;
    // Skipping is switched on from inside the fourth present, while the transition is under way,
    // so the test shows that the setting is looked at again between frames and not only at the
    // start.
    game.g().update_display = [&, shown = game.g().update_display](const ClipRect& r) {
        if (shown) shown(r);
        if (++presented == 4) game.session.engine().setSkipFlags(SKIP_ON);
    };
    game.run();
    EXPECT_EQ(presented, 5);  // bg, three frames, then the final one
    Expected white;
    white.fill(0xFFFF);
    EXPECT_TRUE(sameScreen(white.px, game.screen()));
}

TEST(Transitions, UnknownKindsCrossfadeAndSayItOncePerTransition) {
    ImageGame game;
    game.script("effect 5,40,20\n", "bg black,1\nbg white,5\nbg black,5\n");
    ASSERT_TRUE(game.start());
    testing::internal::CaptureStdout();
    game.run();
    std::string out = testing::internal::GetCapturedStdout();
    const std::string line = "effect No. 40 is not implemented. Crossfade is used instead.\n";
    // The whole output is compared, so the line must appear exactly twice: once for each of the
    // two transitions, however many frames they draw, and with nothing else printed.
    EXPECT_EQ(out, line + line);
}

TEST(Transitions, AnUndefinedEffectEndsTheRunAndAnOutOfRangeOneShowsNothing) {
    ImageGame game;
    game.script("", "bg white,1\nprint 300\nbg black,44\nbg white,1\n");
    ASSERT_TRUE(game.start());
    testing::internal::CaptureStderr();
    game.run();
    std::string err = testing::internal::GetCapturedStderr();
    // The out-of-range number is only a warning and the script goes on. The undefined effect 44
    // stops the run with -1 before its black background shows, which is why white remains.
    EXPECT_EQ(game.session.exitStatus(), -1);
    EXPECT_NE(err.find("Effect 300 is out of range and is switched to 0.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Effect No. 44 is not found.\n"), std::string::npos) << err;
    Expected white;
    white.fill(0xFFFF);
    EXPECT_TRUE(sameScreen(white.px, game.screen()));
}

TEST(Transitions, MaskFadeUsesTheMasksBlueAndADefinedEntryLoadsItOnce) {
    ImageGame game;
    // Blue grows left to right: the wipe starts on the left.
    Picture mask = makePicture(W, 1, [](int x, int) { return argb(255, 0, 0, x * 255 / (W - 1)); });
    game.add("mask.png", mask);
    game.script("effect 9,15,50,\"mask.png\"\n", "bg black,1\nbg white,9\nbg black,9\n");
    ASSERT_TRUE(game.start());
    std::vector<uint16_t> white(size_t(W) * H, 0xFFFF);
    std::vector<uint16_t> black(size_t(W) * H, 0);
    const OwnedSurface16* loaded = nullptr;
    int bad = 0, frames = 0, presents = 0, finals = 0;
    game.g().update_display = [&, shown = game.g().update_display](const ClipRect& r) {
        if (shown) shown(r);
        if (presents++ == 0) return;  // the instant bg
        const EffectState& fx = game.session.engine().effectState();
        // The first transition goes from black to white and the second back again; having seen one
        // final frame tells them apart.
        const bool in_white = finals == 0;
        if (fx.masks.size() != 1 || !fx.masks[0]->image.image) {
            ++bad;
        } else {
            // The image pointer from the first frame is remembered and must stay the same through
            // both transitions. A second load would show up here as a different image.
            if (!loaded) loaded = fx.masks[0]->image.image;
            if (fx.masks[0]->image.image != loaded) ++bad;  // read again
        }
        if (fx.effect_elapsed >= 50) {
            if (!sameScreen(in_white ? white : black, game.screen())) ++bad;
            ++finals;
            return;
        }
        ++frames;
        // The threshold uses the mask's five-bit scale: at 16 ms of 50, 16 * 256 / 50 = 81, and 81
        // >> 3 = 10. Column 100 has mask value 7 and has changed by then; column 200 has 15 and
        // has not.
        const int v = (fx.frame_time * 256 / 50) >> 3;
        for (int x = 0; x < W; x++) {
            int m = to565(mask.at(x, 0)) & 31;
            uint16_t from = in_white ? 0 : 0xFFFF, to = in_white ? 0xFFFF : 0;
            // A changed pixel is blended with 31/32 and not copied, so during the transition white
            // appears as 0xF7BE. Pure white comes only with the final frame.
            uint16_t want = v <= m ? from : spreadBlend(from, to, 31);
            // The mask is one row high and acts alike on the whole height, so a sample of nine
            // rows is enough.
            for (int y = 0; y < H; y += 37)
                if (game.screen().row(y)[x] != want) ++bad;
        }
    };
    game.run();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(frames, 1);
    EXPECT_EQ(finals, 2);
}

// ---- The window effect ---------------------------------------------------------------

TEST(WindowEffect, ShowingAndHidingReplaceOnlyTheWindowRectangle) {
    // The background is run to its end first, then the effect is called directly with a window
    // layer built by hand, 100 x 40 at (20, 200) in device pixels. Showing may change that
    // rectangle alone, and hiding must bring back the plain background.
    ImageGame game;
    game.script("", "bg \"#3060C0\",1\n");
    ASSERT_TRUE(game.start());
    game.run();
    GraphicsState& g = game.g();
    g.window_layer.cell_count = 1;
    g.window_layer.allocateImage(100, 40);
    g.window_layer.fillImage(255, 255, 255, 255);
    g.window_layer.rect.x = 20;
    g.window_layer.rect.y = 200;
    KorvaneLabel& engine = game.session.engine();
    // Both start as false and are set only from the effect's return value, so a call that never
    // came back would fail the checks too.
    bool shown = false, hidden = false;
    runUntilStop(engine, [&] {
        shown = engine.runWindowEffect(true);
    });
    EXPECT_TRUE(shown);
    // Inside the window rectangle the screen composed with the window (the
    // effect's target, whatever look the text window has); outside it the
    // background as it was.
    Expected e;
    e.fill(to565(0x3060C0));
    e.layer(20, 200, 100, 40, [&](int u, int v) { return std::make_pair(g.effectTarget().row(200 + v)[20 + u], 255); });
    // The expected pixels come from the engine's own target, so this makes sure that the target
    // really contains a window. Without it, a target equal to the background would pass.
    EXPECT_NE(e.px[size_t(210) * W + 30], to565(0x3060C0)) << "the window shows";
    EXPECT_TRUE(sameScreen(e.px, game.screen()));
    runUntilStop(engine, [&] { hidden = engine.runWindowEffect(false); });
    EXPECT_TRUE(hidden);
    Expected back;
    back.fill(to565(0x3060C0));
    EXPECT_TRUE(sameScreen(back.px, game.screen()));
}

}  // namespace
