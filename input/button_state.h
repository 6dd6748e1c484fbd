// The engine's button and selection state, one record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graphics_state.h"
#include "input/button_list.h"
#include "input/button_looks.h"
#include "input/choice_entry.h"

// The mixer channel of the selection and menu voices.
constexpr int SYSTEM_SOUND_CHANNEL = 50;

struct ButtonState {
    ButtonList button_list;
    int hovered_button = 0;                // number under the pointer, 0 none: what a click reports
    ButtonEntry* hovered_entry = nullptr;  // the entry drawn in its hovered look
    std::optional<std::string> exbtn_default_tag;  // exbtn_d: run whenever the hovered button changes
    bool exbtn_used = false;               // an exbtn was defined since the last button wait
    int button_time_limit = 0;             // ms, 0 none (btntime, btntime2); one button wait long
    bool button_voice_wait = false;        // btntime2: the limit also waits for the voice
    uint32_t button_wait_start = 0;        // tick count at the start of the last button wait
    int button_elapsed = 0;                // its length in ms (getbtntimer)
    std::vector<ChoiceEntry> choice_list;  // the choices of the last selection
    int after_select = 0;                  // script position after the last selection's arguments
    UpdateRegion hover_region;  // the rectangles one hover change redraws
};

