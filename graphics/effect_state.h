// What a running transition keeps between its frames, and the mask pictures
// of the effects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/define_settings.h"
#include "graphics/effect_frame.h"
#include "graphics/sprite_info.h"

// The mask picture of a defined effect, loaded the first time it is used.
struct EffectMask {
    const EffectEntry* entry = nullptr;
    SpriteInfo image;  // its tag is the entry's image argument
};

struct EffectState {
    int effect_elapsed = 0;         // ms of the transition shown so far
    int effect_step = 0;            // ms since the frame before
    uint32_t effect_last_tick = 0;  // clock at the frame before
    int frame_time = 0;             // the time the last drawn frame shows
    bool unknown_kind_reported = false;  // this transition printed the not-implemented line
    // The shutter or curtain frame this transition drew last, the count of
    // changes to the composed screen and the screen after right after it, and
    // the surfaces it drew on: the next frame adds only what changed while
    // all of them still hold.
    bool last_frame_drawn = false;
    EffectFrame last_frame;
    uint64_t last_frame_changes = 0;
    const uint16_t* last_frame_composite = nullptr;
    const uint16_t* last_frame_target = nullptr;
    // Off: every frame is drawn whole (to compare the two ways of drawing).
    bool frames_from_changes = true;
    // Frames drawn from their change since the engine started.
    uint64_t changed_frames = 0;
    // The mask of the effect given as a command's arguments: released and
    // loaded again for each transition.
    SpriteInfo command_mask;
    // Masks of defined entries (effect, windoweffect): kept once loaded.
    std::vector<std::unique_ptr<EffectMask>> masks;
};
