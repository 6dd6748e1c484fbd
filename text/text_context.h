// What composition asks of the engine: the text window's backdrop, the font
// that owns the screen, the wait cursor, the writing position and the buttons.
#pragma once

#include "graphics/graphics_state.h"

class KorvaneLabel;

class TextDisplayContext : public DisplayContext {
public:
    explicit TextDisplayContext(const KorvaneLabel* engine) : engine_(engine) {}
    bool windowTransparent() const override;
    Rgb windowColor() const override;
    bool currentFontIsSentence() const override;
    int textWaitKind() const override;
    bool textWaitShowsCursor() const override;
    bool textgosubSet() const override;
    IntPoint writingPosition() const override;
    // The button layer: the looks of the engine's buttons.
    void drawButtons(const Surface16& surface, const ClipRect& clip) override;

private:
    const KorvaneLabel* engine_;
};
