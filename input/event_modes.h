// What the current wait accepts (event_mode), the skip modes (skip_flags) and
// the user events the timers and the mixer post.
#pragma once

// Bits of event_mode, set by each waiting command just before it waits.
constexpr int RIGHT_CLICK_ENDS = 0x001;
constexpr int BUTTON_WAIT = 0x002;
constexpr int CLICK_ENDS = 0x00C;  // both bits always together
constexpr int ANIMATE = 0x020;
constexpr int TEXT_BUTTON_WAIT = 0x040;
constexpr int VOICE_WAIT = 0x080;
constexpr int MENU_ALLOWED = 0x100;

// Bits of skip_flags.
constexpr int SKIP_ON = 1;
constexpr int SKIP_TO_WAIT = 2;
constexpr int ONE_PAGE = 4;

// User event types, from the first user event number of SDL (24) upward.
constexpr int ANIMATION_EVENT = 24;
constexpr int MUSIC_END_EVENT = 25;
constexpr int CD_TRACK_END_EVENT = 26;
constexpr int MIDI_END_EVENT = 27;
constexpr int CHANNEL_END_EVENT = 28;
constexpr int MUSIC_END_EVENT_2 = 29;
constexpr int WAIT_TIMER_EVENT = 30;

// The types the event loop's part of the engine holds (input/event_members.inc).
#include "input/edit_mode.h"
#include "input/key_mapping.h"
#include "platform/clock.h"
