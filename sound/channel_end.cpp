#include "sound/channel_end.h"

#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>

#include "input/event_modes.h"
#include "platform/clock.h"
#include "sound/sound_state.h"

namespace {

// The mixer's callback takes no user data, so the counts live here, one per
// channel of the plan; written by the main thread, read by the mixer's.
std::atomic<uint32_t> channel_plays[SOUND_CHANNELS];
// Where the events go: the engine's clock, so that the virtual clock sees them.
std::atomic<EngineClock*> event_clock{nullptr};

void channelFinished(int channel) {
    if (channel < 0 || channel >= SOUND_CHANNELS) return;
    postSoundEvent(CHANNEL_END_EVENT, channel, channel_plays[channel].load(std::memory_order_acquire));
}

}  // namespace

void postSoundEvent(int type, int code, uint32_t count) {
    SDL_Event event;
    event.type = static_cast<Uint8>(type);
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(count));
    event.user.data2 = nullptr;
    EngineClock* clock = event_clock.load(std::memory_order_acquire);
    if (clock) clock->post(event);
    else SDL_PushEvent(&event);
}

void setSoundEventClock(EngineClock* clock) { event_clock.store(clock, std::memory_order_release); }

uint32_t countOfEvent(const SDL_Event& event) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.user.data1));
}

void installChannelEndNotification() { Mix_ChannelFinished(channelFinished); }

void advanceChannelPlays(int channel) {
    if (channel < 0 || channel >= SOUND_CHANNELS) return;
    channel_plays[channel].fetch_add(1, std::memory_order_acq_rel);
}

bool channelEndIsCurrent(const SDL_Event& event) {
    int channel = channelOfEvent(event);
    if (channel < 0 || channel >= SOUND_CHANNELS) return false;
    return countOfEvent(event) == channel_plays[channel].load(std::memory_order_acquire);
}
