// Screen capture: getscreenshot keeps a working-format picture of the display,
// savescreenshot writes it into the game directory as a BMP file, whole or not
// at all.
#include <cstdio>

#include "graphics/draw_bmp.h"
#include "graphics/draw_messages.h"
#include "graphics/draw_paths.h"
#include "graphics/draw_pixels.h"
#include "platform/platform.h"
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::getscreenshotCommand() {
    int64_t width = script_source.readNumber();
    int64_t height = script_source.readNumber();
    // 1. Scaled when pictures are taken as sized for the device.
    if (rescale_disabled && geometry.scale_den != 0) {
        // Multiplying before dividing keeps the fraction: 640 at 3/2 gives 960, where dividing
        // first would give 640. The 64-bit type leaves room for the product.
        width = width * geometry.scale_num / geometry.scale_den;
        height = height * geometry.scale_num / geometry.scale_den;
    }
    int w = 0, h = 0;
    if (!screenshotSize(width, height, &w, &h)) {
        std::fprintf(stderr, draw_messages::SCREENSHOT_TOO_LARGE, static_cast<long long>(width),
                     static_cast<long long>(height));
        // The earlier picture is dropped too, so a later savescreenshot reports that there is none
        // instead of writing an old one.
        drawing.screenshot = ArgbImage();
        return Continue;
    }
    // 2.
    ArgbImage& shot = drawing.screenshot;
    // A picture of the right size is reused, its pixels being overwritten by the scaling below.
    if ((shot.width() != w || shot.height() != h) && !shot.create(w, h)) return Continue;
    // 3.
    ArgbImage working;
    if (!workingCopyOf(graphics.screen, working)) return Continue;
    scaleImage(graphics.scale_work, working.view(), shot.pixels(), w, h);
    return Continue;
}

// The name is read before any test, so the script moves past its argument even when the command is
// refused. Every refusal prints a message and continues the script.
HandlerResult KorvaneLabel::saveScreenshot() {
    const std::string name = script_source.readStr();
    switch (classifyScreenshotName(name)) {
        case ScreenshotName::NotBmp:
            std::printf(draw_messages::SCREENSHOT_NOT_SUPPORTED, name.c_str());
            return Continue;
        case ScreenshotName::TooLong:
            std::printf(draw_messages::SCREENSHOT_TOO_LONG, unsigned(name.size()));
            return Continue;
        case ScreenshotName::Outside:
            std::printf(draw_messages::SCREENSHOT_OUTSIDE, name.c_str());
            return Continue;
        case ScreenshotName::Bmp: break;
    }
    if (drawing.screenshot.empty()) {
        std::fprintf(stderr, draw_messages::SCREENSHOT_NONE, name.c_str());
        return Continue;
    }
    const std::vector<uint8_t> file = encodeBmp24(drawing.screenshot.view());
    // The name is joined to resource_root only after classifyScreenshotName has returned Bmp; the
    // other results have left by now.
    const std::string path = screenshotPath(resource_root, name);
    // The file is encoded completely in memory first and handed over in one call, so a failed
    // write leaves the old file in place.
    if (!platformWriteFileAtomic(path.c_str(), file.data(), file.size()))
        std::fprintf(stderr, draw_messages::SCREENSHOT_WRITE_FAILED, name.c_str());
    return Continue;
}

HandlerResult KorvaneLabel::savescreenshotCommand() { return saveScreenshot(); }
HandlerResult KorvaneLabel::savescreenshot2Command() { return saveScreenshot(); }
