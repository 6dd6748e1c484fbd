// What reset, definereset and loading a game do to the pictures: every layer
// released, the background black, hidden sets shown again, no colour pass.
#include "startup/korvane_label.h"

void KorvaneLabel::resetDisplayState() {
    for (SpriteInfo& figure : graphics.figures) figure.resetSprite();
    for (int i = 0; i < SPRITE_COUNT; i++) graphics.sprites[i].resetSprite();
    for (int i = 0; i < TRANSFORMED_SPRITE_COUNT; i++) graphics.transformed_sprites[i].resetSprite();
    for (auto& bar : graphics.bars) bar.reset();
    for (auto& number : graphics.number_displays) number.reset();
    graphics.resetComposition();
    graphics.background.resetSprite();
    graphics.background.image_file = std::string("black");
    buildBackground();
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
}
