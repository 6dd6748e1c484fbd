// What buttons and selections need of subsystems that are not built yet, each
// in the smallest form that lets them run. Each is marked with its owner.
#include "startup/korvane_label.h"

// stand-in until text exists: erase_text_window is 1 after a reset.
int KorvaneLabel::eraseTextWindow() const { return 1; }

// stand-in until text exists: no characters are drawn yet.
int KorvaneLabel::charsSinceWait() const { return 0; }
void KorvaneLabel::resetCharsSinceWait() {}

// stand-in until text exists: no text hook has run.
int KorvaneLabel::textgosubKind() const { return 0; }

// stand-in until text exists: the text history has no pages yet.
void KorvaneLabel::newPage(bool) {}

// stand-in until text exists: the sentence font after a reset, at its page start.
ChoiceFont KorvaneLabel::sentenceChoiceFont() const { return ChoiceFont{}; }

// stand-in until text exists: the text's rectangle as drawString would cover
// it, and a two-cell picture of the part on the screen: a frame in the off
// colour (cell 0) and in the on colour (cell 1) where the glyphs will go.
void KorvaneLabel::drawTextButton(ButtonEntry& entry, const std::string& text, ChoiceFont& font) {
    entry.select_rect = entry.image_rect = layOutString(font, text, geometry.scale_num, geometry.scale_den);
    const ClipRect shown = intersect(entry.image_rect, screenArea());
    SpriteInfo& picture = entry.picture;
    picture.transparency = TEXT;
    picture.cell_count = 2;
    if (shown.empty() || !picture.allocateImage(shown.w * 2, shown.h)) return;
    picture.fillImage(0, 0, 0, 0);
    const RgbColor colours[2] = {settings.sentence_off_color, settings.sentence_on_color};
    for (int cell = 0; cell < 2; cell++) {
        const uint16_t p = rgbTo565(colours[cell].r, colours[cell].g, colours[cell].b);
        const int left = cell * shown.w;
        for (int y = 0; y < shown.h; y++)
            for (int x = 0; x < shown.w; x++) {
                if (y != 0 && y != shown.h - 1 && x != 0 && x != shown.w - 1) continue;
                picture.image->row(y)[left + x] = p;
                picture.alpha[size_t(y) * size_t(picture.image->w) + size_t(left + x)] = 255;
            }
    }
    picture.rect.x = int16_t(shown.x);  // on the screen, so within 16 bits
    picture.rect.y = int16_t(shown.y);
}

// stand-in until sound exists: nothing is played.
void KorvaneLabel::playButtonSound(const std::string&, int) {}

// stand-in until the system menu exists: it is never open during a hover.
bool KorvaneLabel::systemMenuOpen() const { return false; }

// stand-in until the event loop exists: the only one-shot flag kept here is spclclk.
void KorvaneLabel::clearOneShotKeyFlags() {
    spclclk_flag = false;
    btndown_mode = false;
}

// stand-in until the event loop exists.
void KorvaneLabel::setSpclclkFlag() { spclclk_flag = true; }

// stand-in until save exists: there is no save point yet.
void KorvaneLabel::turnSavePointOff() {}
