// The button under the pointer: its hovered look, the look of the one it
// replaces, the tag programs and selection voices of a change, and the
// redraw of just those rectangles.
#include "input/button_tag_program.h"
#include "startup/korvane_label.h"

void KorvaneLabel::runButtonTag(const std::string& tag, UpdateRegion& region) {
    const TagProgramTarget target{graphics.sprites.get(), SPRITE_COUNT, geometry.scale_num, geometry.scale_den,
                                  &region};
    for (const TagSound& effect : runTagProgram(parseTagProgram(tag), target))
        playButtonSound(effect.file, effect.channel);
}

void KorvaneLabel::runDefaultTag(UpdateRegion& region) {
    if (buttons.exbtn_used && buttons.exbtn_default_tag) runButtonTag(*buttons.exbtn_default_tag, region);
}

void KorvaneLabel::presentRegion(const UpdateRegion& region) {
    if (region.covered_area <= 0) return;
    const int mode = graphics.currentRefreshMode();
    if (region.covered_area >= int64_t(region.bounds.w) * region.bounds.h) {
        graphics.presentRect(toClip(region.bounds), mode);
    } else {
        for (int i = 0; i < region.count; i++) graphics.presentRect(toClip(region.rects[i]), mode);
    }
}

void KorvaneLabel::refreshDirty() {
    graphics.presentDirty(graphics.currentRefreshMode(), nullptr, true, false);
}

// Called on every pointer motion in a button wait, and at the start of each
// button wait with the pointer where it is. The dirty region of the rest of
// the screen is left as it is: only the looks that changed are redrawn.
void KorvaneLabel::updateHoveredButton(int x, int y) {
    ButtonList& list = buttons.button_list;
    const int index = list.hitTest(x, y);
    const int number = index >= 0 ? list.at(index).number : 0;
    if (number == buttons.hovered_button) return;

    UpdateRegion& region = buttons.hover_region;
    region.clear();
    const LookTarget target = lookTarget(&region);
    if (buttons.hovered_entry) showNormalLook(*buttons.hovered_entry, target);
    runDefaultTag(region);
    buttons.hovered_entry = nullptr;
    if (index >= 0) {
        ButtonEntry& entry = list.at(index);
        const auto& voices = systemMenuOpen() ? settings.menu_select_voices : settings.select_voices;
        const size_t voice = systemMenuOpen() ? 2 : 1;
        if (voice < voices.size()) playButtonSound(voices[voice], SYSTEM_SOUND_CHANNEL);
        showHoveredLook(entry, target);
        if (entry.kind == EXBTN_BUTTON) runButtonTag(entry.tag, region);
        buttons.hovered_entry = &entry;
        shortcut_index = index;
    }
    presentRegion(region);
    buttons.hovered_button = number;
}

// The selection voices and the tag programs' sounds: played once as effects.
void KorvaneLabel::playButtonSound(const std::string& name, int channel) {
    if (name.empty()) return;
    playSoundResource(name.c_str(), PLAY_AS_WAVE | PLAY_AS_OGG, false, channel);
}
