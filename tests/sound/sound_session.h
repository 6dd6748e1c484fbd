// An engine on a game directory for the sound tests: the script's labels are
// run one at a time (up to an `end`, which is not run), and the sound events
// the mixer posts are handed to the engine as the event loop would.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "input/event_modes.h"
#include "sound/sound_state.h"
#include "tests/support/engine_session.h"

namespace sound_test {

// Posted by the guard timer of pumpUntil.
constexpr int PUMP_TIMEOUT_EVENT = 31;

class SoundSession {
public:
    // driver: the SDL audio driver ("dummy", "disk", or one that does not exist).
    explicit SoundSession(const char* driver = "dummy") : driver_(driver) {
        session_ = std::make_unique<korvane_test::EngineSession>();
        // The mixer runs in real time: these tests wait on SDL's own queue.
        session_->clicking_virtual_clock = false;
    }
    ~SoundSession() { close(); }

    korvane_test::GameDir& game() { return session_->game; }
    KorvaneLabel& engine() { return session_->engine(); }
    const SoundState& sound() { return engine().soundState(); }

    // The script runs its definition section and game up to the first end;
    // the tests' labels come after that.
    bool start(const std::string& labels, const std::function<void()>& environment = nullptr) {
        session_->writeScript("*define\ngame\n*start\nend\n" + labels);
        session_->configure = [this, environment](KorvaneLabel&) {
            setenv("SDL_AUDIODRIVER", driver_, 1);
            if (environment) environment();
        };
        return session_->start() == 0;
    }

    // Runs the commands of a label up to its end.
    void run(const char* label) {
        KorvaneLabel& e = engine();
        e.jumpToLabel(label);
        for (int guard = 0; guard < 10000; ++guard) {
            e.nextToken();
            const char* token = e.scriptSource().tokenBuffer();
            if (token[0] == '\n' || token[0] == ':') continue;
            if (token[0] == '\0' || strcmp(token, "end") == 0) return;
            if (e.Parseline() == NoMatch) e.dispatchEngineCommand();
        }
        ADD_FAILURE() << "label " << label << " has no end";
    }

    // Hands queued sound events to the engine until done() holds; false when
    // ms pass first (counted by an SDL timer, the mixer runs in real time).
    bool pumpUntil(const std::function<bool()>& done, Uint32 ms = 5000) {
        SDL_TimerID guard = SDL_AddTimer(ms, postTimeout, reinterpret_cast<void*>(1));
        // A tick now and then, so conditions on the device's output are looked at again.
        SDL_TimerID tick = SDL_AddTimer(10, postTick, nullptr);
        bool ok = true;
        while (!done()) {
            SDL_Event event;
            if (!SDL_WaitEvent(&event)) {
                ok = false;
                break;
            }
            if (event.type == PUMP_TIMEOUT_EVENT && event.user.code == 1) {
                ok = false;
                break;
            }
            if (event.type >= MUSIC_END_EVENT && event.type <= MUSIC_END_EVENT_2) engine().handleSoundEvent(event);
        }
        SDL_RemoveTimer(guard);
        SDL_RemoveTimer(tick);
        return ok;
    }

    // Hands over only what is queued now.
    void pumpQueued() {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type >= MUSIC_END_EVENT && event.type <= MUSIC_END_EVENT_2) engine().handleSoundEvent(event);
    }

    // The engine goes, then the audio device is closed, so the next session
    // opens it anew with its own driver.
    void close() {
        session_.reset();
        int frequency;
        Uint16 format;
        int channels;
        while (Mix_QuerySpec(&frequency, &format, &channels)) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static Uint32 postTick(Uint32 interval, void*) {
        postTimeout(0, nullptr);
        return interval;
    }
    static Uint32 postTimeout(Uint32, void* final) {
        SDL_Event event;
        event.type = PUMP_TIMEOUT_EVENT;
        event.user.code = final ? 1 : 0;
        event.user.data1 = event.user.data2 = nullptr;
        SDL_PushEvent(&event);
        return 0;
    }

    const char* driver_;
    std::unique_ptr<korvane_test::EngineSession> session_;
};

}  // namespace sound_test
