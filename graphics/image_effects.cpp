// Screen transitions: preparing the screens before and after, one frame per
// step on the engine's clock, the final frame, and the window effect.
#include <cstdio>

#include "commands/compute_ops.h"
#include "graphics/effect_frame.h"
#include "graphics/graphics_messages.h"
#include "graphics/tag_syntax.h"
#include "startup/korvane_label.h"

namespace {

void copyWithin(const Surface16& to, const ReadSurface16& from, const ClipRect& clip) {
    copyPart(to, from, from.area(), 0, 0, clip);
}

}  // namespace

void KorvaneLabel::syncCompositionSettings() {
    graphics.figure_z = settings.figure_z;
    graphics.window_under_sprites = settings.window_under_sprites;
    graphics.default_transparency = settings.default_transparency;
}

void KorvaneLabel::parseTaggedString(SpriteInfo& sprite) {
    syncCompositionSettings();
    TagContext context;
    context.default_transparency = settings.default_transparency;
    // Text tags without sizes of their own take the sentence font's.
    context.font_size_x = sentence_font.font_size_x;
    context.font_size_y = sentence_font.font_size_y;
    context.pitch_x = sentence_font.pitch_x;
    ::parseTaggedString(sprite, context);
}

int KorvaneLabel::effectKind(const EffectEntry& entry) const {
    if (settings.effect_cut && (skip_flags & SKIP_ON)) return EFFECT_INSTANT;
    return entry.kind;
}

SpriteInfo& KorvaneLabel::effectMask(const EffectEntry& entry) {
    SpriteInfo* mask = nullptr;
    if (&entry == &command_effect) {
        mask = &effects.command_mask;
    } else {
        for (auto& m : effects.masks)
            if (m->entry == &entry) mask = &m->image;
        if (!mask) {
            effects.masks.push_back(std::make_unique<EffectMask>());
            effects.masks.back()->entry = &entry;
            mask = &effects.masks.back()->image;
        }
    }
    // An entry defined anew (after definereset) may name another picture.
    if (!mask->tag || *mask->tag != entry.image) {
        mask->release();
        if (!entry.image.empty()) mask->setTag(entry.image);
    }
    return *mask;
}

bool KorvaneLabel::beginEffect(const EffectEntry& entry, bool compose_target, bool update_scene) {
    syncCompositionSettings();
    GraphicsState& g = graphics;
    // 1. Kind 0: the dirty region keeps everything for a later presentation.
    if (entry.kind == EFFECT_NO_DISPLAY) return true;
    const ClipRect bounds = toClip(g.dirty.bounds);
    // 2.
    if (update_scene) g.composeScreen(g.scene_without_text, &bounds, REFRESH_SCENE);
    // 3., 4.
    const int kind = effectKind(entry);
    copyWithin(g.effect_source, g.composite(), g.composite().area());
    effects.unknown_kind_reported = false;
    effects.last_frame_drawn = false;
    // 5.
    if (compose_target) {
        const int mode = g.currentRefreshMode();
        if (update_scene && mode == REFRESH_SCENE) {
            copyWithin(g.drawEffectTarget(), g.scene_without_text, bounds);
        } else if (kind == EFFECT_INSTANT) {
            g.composeScreen(g.drawEffectTarget(), &bounds, mode);
            effects.effect_elapsed = 0;
            return false;
        } else {
            g.composeScreen(g.drawEffectTarget(), nullptr, mode);
        }
    }
    // 6. A mask given with the command's arguments is read again each time.
    if (&entry == &command_effect) effects.command_mask.release();
    if (kind == EFFECT_MASK_FADE || kind == EFFECT_MASK_CROSSFADE) {
        SpriteInfo& mask = effectMask(entry);
        if (!mask.image && mask.tag) {
            parseTaggedString(mask);
            g.pictures.buildImage(mask);
        }
    }
    // 7.
    if (effectMovesWholeScreen(kind)) g.dirty.fillAll(geometry.device_width, geometry.device_height);
    // 8.
    effects.effect_elapsed = 0;
    return false;
}

void KorvaneLabel::drawEffect(const EffectEntry& entry, int kind) {
    GraphicsState& g = graphics;
    EffectFrame frame;
    frame.kind = kind;
    frame.elapsed = effects.effect_elapsed;
    frame.duration = entry.duration;
    frame.scale_num = geometry.scale_num;
    frame.scale_den = geometry.scale_den;
    frame.clip = toClip(g.dirty.bounds);
    frame.amplitude = entry.id;
    if (kind == EFFECT_MASK_FADE || kind == EFFECT_MASK_CROSSFADE) {
        const SpriteInfo& mask = effectMask(entry);
        frame.mask = mask.image;  // none: the constant mix
    }
    if (kind == EFFECT_SHAKE_VERTICAL || kind == EFFECT_SHAKE_HORIZONTAL) {
        // One frame never advances more than a quarter wave.
        const int limit = shakeStepLimit(entry.id, entry.duration);
        if (limit > 0 && effects.effect_step > limit) effects.effect_step = limit;
    }
    if (kind == EFFECT_SHAKE_RANDOM) {
        frame.random_x = scaleRandom(3, random.next());
        frame.random_y = scaleRandom(3, random.next());
    }
    if (!effectKindKnown(kind) && !effects.unknown_kind_reported) {
        std::printf(MSG_EFFECT_NOT_IMPLEMENTED, kind);
        effects.unknown_kind_reported = true;
    }
    effects.frame_time = effects.effect_elapsed;
    // A shutter or curtain frame is drawn from what changed since the frame
    // before when the composed screen and the screen after still hold what
    // that frame left (nothing else drew there between the frames: a menu,
    // text, buttons, a nested transition) and the frame is of the same run.
    const bool follows = effects.frames_from_changes && effects.last_frame_drawn &&
                         effects.last_frame_changes == g.surfaceChanges() &&
                         effects.last_frame_composite == g.composite().pixels &&
                         effects.last_frame_target == g.effectTarget().pixels;
    const EffectSurfaces surfaces{g.drawComposite(), g.effect_source, g.drawEffectTarget()};
    if (!follows)
        drawEffectFrame(surfaces, frame);
    else if (drawEffectFrameChange(surfaces, effects.last_frame, frame))
        effects.changed_frames++;
    effects.last_frame_drawn = effectDrawsStripes(kind);
    effects.last_frame = frame;
    effects.last_frame_changes = g.surfaceChanges();
    effects.last_frame_composite = g.composite().pixels;
    effects.last_frame_target = g.effectTarget().pixels;
}

bool KorvaneLabel::stepEffect(const EffectEntry& entry, bool clear_dirty) {
    GraphicsState& g = graphics;
    // 1.
    const uint32_t now = nowTicks();
    if (effects.effect_elapsed == 0) effects.effect_last_tick = now - 1;
    effects.effect_step = int(now - effects.effect_last_tick);
    effects.effect_last_tick = now;
    // 2., 3.
    const int kind = effectKind(entry);
    drawEffect(entry, kind);
    // 4.
    effects.effect_elapsed += effects.effect_step;
    // 5. A frame on its way.
    if (kind != EFFECT_INSTANT && effects.effect_elapsed < entry.duration) {
        if (kind != EFFECT_NO_DISPLAY) g.presentDirty(0, nullptr, false, false);
        // A frame took its time even when nothing of it reached the display
        // (a dirty region off the screen, kind 1): on the virtual clock the
        // transition moves on, instead of running its frames for ever.
        clock.framePresented();
        event_mode = 0;
        waitEvent(0);
        return true;
    }
    // 6. The final frame: the target itself.
    copyWithin(g.drawComposite(), g.effectTarget(), toClip(g.dirty.bounds));
    if (kind != EFFECT_NO_DISPLAY) g.presentDirty(0, nullptr, clear_dirty, false);
    if (kind == EFFECT_INSTANT) effects.effect_elapsed = 0;
    g.display_state &= ~SCENE_CHANGED;
    event_mode = 0;
    if (settings.effect_blank > 0 && effects.effect_elapsed != 0) waitEvent(settings.effect_blank);
    return false;
}

void KorvaneLabel::runEffect(const EffectEntry& entry, bool compose_target, bool update_scene, bool clear_dirty) {
    if (beginEffect(entry, compose_target, update_scene)) return;
    while (stepEffect(entry, clear_dirty)) {
    }
}

bool KorvaneLabel::runWindowEffect(bool show) {
    GraphicsState& g = graphics;
    const EffectEntry& entry = settings.window_effect;
    if (show) {
        g.composeScreen(g.drawEffectTarget(), nullptr, g.text_refresh_mode);
        g.dirty.clear();
        g.dirty.addRect(g.window_layer.rect);
    } else {
        copyWithin(g.drawEffectTarget(), g.scene_without_text, g.effectTarget().area());
        g.dirty.addRect(g.window_layer.rect);
    }
    if (beginEffect(entry, false, show)) return false;
    // What else is dirty stays so: the next presentation still owes it.
    while (stepEffect(entry, false)) {
    }
    return true;
}
