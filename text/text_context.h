// What composition asks the text display: the window's backdrop, the font
// that owns the screen, the wait cursor and the writing position.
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

private:
    const KorvaneLabel* engine_;
};
