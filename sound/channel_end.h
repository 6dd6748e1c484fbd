// The channel-finished notification. The mixer calls it on its own thread
// (and on the main thread inside a halt); it only posts CHANNEL_END_EVENT with
// the channel in the event's code and the channel's play count in data1.
//
// The play count tells the main thread whether the event belongs to the
// sound now on the channel: each start, replacement or halt of a channel
// moves its count on, so the end of a sound that was since replaced or
// halted does not free its successor.
#pragma once

#include <SDL.h>

#include <cstdint>

// Installs the notification with the mixer (once the device is open).
void installChannelEndNotification();
// Moves a channel's play count on; the main thread calls it after every halt
// and every start of the channel.
void advanceChannelPlays(int channel);
// True when a CHANNEL_END_EVENT tells of the sound now on its channel.
bool channelEndIsCurrent(const SDL_Event& event);
// The channel of a CHANNEL_END_EVENT.
inline int channelOfEvent(const SDL_Event& event) { return event.user.code; }
class EngineClock;
// The clock sound events are posted through (the engine's, set at start-up).
void setSoundEventClock(EngineClock* clock);
// Posts a user event of the type with the code and the count in data1 (any thread).
void postSoundEvent(int type, int code, uint32_t count);
// The count carried by an event posted with postSoundEvent.
uint32_t countOfEvent(const SDL_Event& event);
