// What selections take from the text display: the text buttons drawn with a
// copy of the sentence font, a cell in each of the selection colours.
#include <algorithm>
#include <cstring>

#include "startup/korvane_label.h"

int KorvaneLabel::eraseTextWindow() const { return text_state.erase_text_window; }

int KorvaneLabel::charsSinceWait() const { return text_state.chars_since_wait; }

void KorvaneLabel::resetCharsSinceWait() { text_state.chars_since_wait = 0; }

void KorvaneLabel::drawTextButton(ButtonEntry& entry, const std::string& text, TextFont& font) {
    const TextFont start = font;
    ClipRect area;
    drawString(text.c_str(), font.off_color, font, false, nullptr, &area, nullptr);
    entry.select_rect = entry.image_rect = area;

    SpriteInfo& picture = entry.picture;
    picture.transparency = TEXT;
    picture.cell_count = 2;
    picture.cell_colors = {start.off_color, start.on_color};
    // Only the part on the screen gets a picture: a long list of choices
    // below the screen costs no picture memory.
    const ClipRect shown = intersect(area, screenArea());
    if (shown.empty() || !picture.allocateImage(shown.w * 2, shown.h)) return;
    picture.fillImage(0, 0, 0, 0);
    picture.rect.x = int16_t(shown.x);
    picture.rect.y = int16_t(shown.y);

    // Each cell is drawn where the text lies on the screen, into a canvas
    // reaching from the screen's corner to the text's far corner, and copied.
    SpriteInfo canvas;
    canvas.cell_count = 1;
    if (!canvas.allocateImage(shown.right(), shown.bottom())) return;
    const Rgb colours[2] = {start.off_color, start.on_color};
    for (int cell = 0; cell < 2; cell++) {
        canvas.fillImage(0, 0, 0, 0);
        TextFont pen = start;
        drawString(text.c_str(), colours[cell], pen, false, nullptr, nullptr, &canvas);
        const int left = cell * shown.w;
        for (int y = 0; y < shown.h; y++) {
            std::memcpy(picture.image->row(y) + left, canvas.image->row(shown.y + y) + shown.x, size_t(shown.w) * 2);
            std::memcpy(picture.alpha + size_t(y) * size_t(picture.image->w) + size_t(left),
                        canvas.alpha + size_t(shown.y + y) * size_t(canvas.image->w) + size_t(shown.x),
                        size_t(shown.w));
        }
    }
    picture.cell = 0;
}
