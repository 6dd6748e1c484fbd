// What selections take from the text display: the sentence font's layout, and
// the text buttons drawn with it, a cell in each of the selection colours.
#include <algorithm>
#include <cstring>

#include "startup/korvane_label.h"

int KorvaneLabel::eraseTextWindow() const { return text_state.erase_text_window; }

int KorvaneLabel::charsSinceWait() const { return text_state.chars_since_wait; }

void KorvaneLabel::resetCharsSinceWait() { text_state.chars_since_wait = 0; }

ChoiceFont KorvaneLabel::sentenceChoiceFont() const {
    const TextFont& f = sentence_font;
    ChoiceFont layout;
    layout.top_x = f.top_x;
    layout.top_y = f.top_y;
    layout.columns = f.columns;
    layout.lines = f.lines;
    layout.pos_x = f.pos_x;
    layout.pos_y = f.pos_y;
    layout.pitch_x = f.pitch_x;
    layout.pitch_y = f.pitch_y;
    layout.is_shadow = f.is_shadow;
    layout.shade_x = settings.shade_distance_x;
    layout.shade_y = settings.shade_distance_y;
    return layout;
}

void KorvaneLabel::drawTextButton(ButtonEntry& entry, const std::string& text, ChoiceFont& layout) {
    // The sentence font (its handle, sizes and shadow) at the layout's place.
    TextFont start = sentence_font;
    start.top_x = layout.top_x;
    start.top_y = layout.top_y;
    start.columns = layout.columns;
    start.lines = layout.lines;
    start.pos_x = layout.pos_x;
    start.pos_y = layout.pos_y;
    start.pitch_x = layout.pitch_x;
    start.pitch_y = layout.pitch_y;

    TextFont laid = start;
    ClipRect area;
    drawString(text.c_str(), sentence_font.off_color, laid, false, nullptr, &area, nullptr);
    layout.pos_x = laid.pos_x;
    layout.pos_y = laid.pos_y;
    entry.select_rect = entry.image_rect = area;

    SpriteInfo& picture = entry.picture;
    picture.transparency = TEXT;
    picture.cell_count = 2;
    picture.cell_colors = {sentence_font.off_color, sentence_font.on_color};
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
    const Rgb colours[2] = {sentence_font.off_color, sentence_font.on_color};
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
