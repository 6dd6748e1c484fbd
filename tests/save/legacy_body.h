// Bodies of the older save layout put together by hand, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/save/save_bytes.h"

namespace {

struct Chain {
    std::string label;
    int32_t line, offset;
};

// A body of version V: two pages of 3 x 2 cells, a position chain, variable
// 0 = 5 and $1 = "v1", a grey background, sprite 7, music byte and name,
// the text wait the file was made in (1 a click wait).
std::string legacyBody(int V, const std::vector<Chain>& chain, int cd_track, int once, const std::string& music,
                       int wait_kind = 1) {
    Bytes b;
    if (V >= 107) b.i(1);  // vertical
    b.i(2);
    // Page 1 (current): "AB" then a full-width space, then a kanji on line 2.
    b.i(3).i(2).i(0).i(0);
    b.raw(std::string("A\0B\0\x81\x40\x88\x9f\0\0\0\0", 12));
    // Page 2 (older): one-byte characters with a zero first byte skipped.
    b.i(3).i(2).i(0).i(0);
    b.raw(std::string("\0xyz\0\0\0\0\0\0\0\0", 12));
    b.i(0);
    b.i(24);
    if (V >= 100) b.i(22);
    b.i(8).i(16).i(3).i(2);    // area
    b.i(1).i(1);               // cursor: column 1 of line 1
    b.i(26).i(28).i(40);       // pitch, wait
    b.i(1).i(0).i(1);          // bold, shadow, shaded
    for (int k = 0; k < 8; k++) b.i(99);
    b.i(0x11).i(0x22).i(0x33);  // window red, green, blue
    b.t("");
    b.i(0).i(300).i(640).i(180);
    b.i(wait_kind).i(0);
    if (V >= 103) b.i(2);
    for (size_t k = 0; k < chain.size(); k++) {
        b.t(chain[k].label).i(chain[k].line).i(chain[k].offset);
        if (V >= 105) b.i(0);
        else if (V >= 102) b.i(0).i(0);
        else b.i(0);
        b.c(k + 1 < chain.size() ? 1 : 0);
    }
    b.c(0x12);  // event flags
    for (int n = 0; n < 200; n++) {
        b.i(n == 0 ? 5 : 0);
        b.t(n == 1 ? "v1" : "");
    }
    b.c(0);
    if (V >= 101) b.c(1);
    b.c(1).c(2).c(3);
    if (V >= 101) b.c(4).c(5).c(6).c(0);
    if (V >= 104) b.c(1);
    b.c(0x80).c(0x80).c(0x80).t("ignored").c(0);
    b.t("").t("c.bmp").t("");
    for (int n = 0; n < 1000; n++) {
        if (n == 7) b.i(1).i(10).i(20).i(3).t(":c;s.bmp");
        else b.i(0).i(0).i(0).i(0).t("");
    }
    b.c(cd_track).c(once).t(music);
    b.c(1).c(1);
    return b.s;
}

}  // namespace
