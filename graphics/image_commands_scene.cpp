// The commands that change the background and the standing pictures, and
// print: each changes the records, then shows the change with a transition.
#include <algorithm>
#include <string>

#include "startup/korvane_label.h"

namespace {

// l, c, r: the figure a letter names; -1 for any other.
int figureIndex(char letter) {
    switch (letter) {
        case 'l': return 0;
        case 'c': return 1;
        case 'r': return 2;
        default: return -1;
    }
}

int clampOpacity(int32_t opacity) { return std::max(0, std::min<int32_t>(opacity, 256)); }

}  // namespace

void KorvaneLabel::leaveText() {
    hideTextWindow();
    markSceneChanged();
}

void KorvaneLabel::loadPicture(SpriteInfo& sprite) {
    parseTaggedString(sprite);
    graphics.pictures.buildImage(sprite);
}

void KorvaneLabel::buildBackground() {
    SpriteInfo& bg = graphics.background;
    const std::string description = bg.image_file.value_or(std::string());
    const int W = geometry.device_width, H = geometry.device_height;
    bg.cell_count = 1;
    bg.transparency = OPAQUE;
    bg.rect.x = bg.rect.y = 0;
    if (!bg.allocateImage(W, H)) return;

    bool plain = true;
    if (description == "white") {
        bg.fill_color = Rgb{255, 255, 255};
    } else if (description == "black") {
        bg.fill_color = Rgb{0, 0, 0};
    } else if (!description.empty() && description[0] == '#') {
        RgbColor c = colorFromText(description.c_str());
        bg.fill_color = Rgb{c.r, c.g, c.b};
    } else {
        plain = false;
    }
    if (plain) {
        bg.fillImage(bg.fill_color.r, bg.fill_color.g, bg.fill_color.b, 255);
        return;
    }

    // A picture: its middle when it is larger than the screen, centred on
    // black when it is smaller.
    SpriteInfo picture;
    picture.setTag(description);
    parseTaggedString(picture);
    picture.transparency = OPAQUE;
    graphics.pictures.buildImage(picture);
    bg.fillImage(0, 0, 0, 255);
    if (!picture.image) return;
    const int pw = picture.image->w, ph = picture.image->h;
    const ClipRect from{std::max(0, (pw - W) / 2), std::max(0, (ph - H) / 2), std::min(pw, W), std::min(ph, H)};
    const IntPoint at{std::max(0, (W - pw) / 2), std::max(0, (H - ph) / 2)};
    bg.copyInto(*picture.image, &from, &at);
}

// bg white | black | description, effect
HandlerResult KorvaneLabel::bgCommand() {
    leaveText();
    std::string description;
    if (script_source.nextWordIs("white")) {
        script_source.readName();
        description = "white";
    } else if (script_source.nextWordIs("black")) {
        script_source.readName();
        description = "black";
    } else {
        description = script_source.readStr();
    }
    for (SpriteInfo& figure : graphics.figures) figure.release();
    graphics.background.release();
    graphics.background.image_file = description;
    buildBackground();
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    runCommandEffect();
    return Continue;
}

// ld l|c|r, tag, effect: the figure stands on the bottom edge at a quarter,
// half or three quarters of the screen width.
HandlerResult KorvaneLabel::ldCommand() {
    leaveText();
    const int index = figureIndex(script_source.readName()[0]);
    if (index >= 0) {
        const std::string tag = script_source.readStr();
        SpriteInfo& figure = graphics.figures[index];
        graphics.dirty.addRect(figure.rect);
        figure.setTag(tag);
        loadPicture(figure);
        if (figure.image) {
            figure.rect.y = int16_t(geometry.device_height - figure.rect.h);
            figure.rect.x = int16_t(geometry.device_width * (index + 1) / 4 - figure.rect.w / 2);
            figure.shown = true;
            graphics.dirty.addRect(figure.rect);
        }
    }
    runCommandEffect();
    return Continue;
}

// cl l|c|r|a, effect
HandlerResult KorvaneLabel::clCommand() {
    leaveText();
    const char letter = script_source.readName()[0];
    for (int i = 0; i < 3; i++) {
        if (letter != 'a' && letter != "lcr"[i]) continue;
        graphics.dirty.addRect(graphics.figures[i].rect);
        graphics.figures[i].release();
    }
    runCommandEffect();
    return Continue;
}

// humanorder "lcr", effect: the first letter's figure is drawn on top.
HandlerResult KorvaneLabel::humanorderCommand() {
    leaveText();
    const std::string order = script_source.readStr();
    for (size_t k = 0; k < 3; k++) {
        graphics.figure_order[k] = figureIndex(k < order.size() ? order[k] : '\0');
        graphics.dirty.addRect(graphics.figures[k].rect);
    }
    runCommandEffect();
    return Continue;
}

// tal l|c|r, opacity, effect
HandlerResult KorvaneLabel::talCommand() {
    leaveText();
    const int index = figureIndex(script_source.readName()[0]);
    if (index >= 0) {
        graphics.figures[index].opacity = clampOpacity(script_source.readNumber());
        graphics.dirty.addRect(graphics.figures[index].rect);
    }
    runCommandEffect();
    return Continue;
}

// print effect: shows what changed since the last transition.
HandlerResult KorvaneLabel::printCommand() {
    const EffectEntry& effect = readEffectArgs();
    if (!(graphics.display_state & SCENE_CHANGED)) return Continue;
    leaveText();
    runEffect(effect);
    return Continue;
}
