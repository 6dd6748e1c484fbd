// What an unattended run watches the engine do. The engine calls these from a
// few places (one line each); the default observer does nothing, so a normal
// game pays one indirect call per hook. korvane-run installs its own for the
// length of a run. One observer per process: unattended runs play one game at
// a time.
#pragma once

#include <string>
#include <vector>

// A rectangle in device pixels (the screen's).
struct RunRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The execution loop is about to run the token at this line of this label
    // (line 0 is the label line). Called once per token.
    virtual void step(const std::string& /*label*/, int /*line*/) {}
    // A text token is being shown from offset on (Shift_JIS bytes of the
    // token buffer). name_tags: a [name] (or, with zenkakko, 【name】) at the
    // offset is a name tag; stops_at_wait: a text hook takes over at the first
    // click or page wait, the rest of the line comes in a later call.
    virtual void textLine(const char* /*token*/, int /*offset*/, bool /*name_tags*/, bool /*zenkakko*/,
                          bool /*stops_at_wait*/) {}
    // A selection offers these choices (Shift_JIS), in order; then one is taken
    // (1-based, 0 when the selection was given up). choiceOffered adds one
    // choice to the selection choicesOffered began.
    virtual void choicesOffered(const std::vector<std::string>& /*texts*/) {}
    virtual void choiceOffered(const std::string& /*text*/) {}
    virtual void choiceTaken(int /*number*/) {}
    // A button wait begins to show its buttons; then each button number at
    // its rect (the hit area), once per button.
    virtual void buttonWaitBegins() {}
    virtual void buttonShown(int /*number*/, const RunRect& /*rect*/) {}
    // The system menus put the game's wait aside (their own entries are then
    // shown as buttons), and leave it again: back as it was when game_wait_back,
    // gone after a load or a reset.
    virtual void menuOpened() {}
    virtual void menuClosed(bool /*game_wait_back*/) {}
    // A sound, voice or music request: kind is "wave", "voice", "music",
    // "cd" and so on; channel -1 where none applies.
    virtual void soundRequested(const char* /*kind*/, const char* /*name*/, int /*channel*/, bool /*loop*/) {}
    // A picture, sound or other resource the game named was not found.
    virtual void resourceMissing(const char* /*kind*/, const char* /*name*/) {}
    // A wait begins with this event mode and time limit (ms, -1 none).
    virtual void waitStarted(int /*event_mode*/, int /*timeout*/) {}
};

// The observer in force (a do-nothing one unless a run installed its own).
RunObserver& runObserver();
// The installed observer, or null: for the hooks of the execution loop, which
// then pay one test per token.
namespace run_observer_detail {
extern RunObserver* installed;
}
inline RunObserver* installedRunObserver() { return run_observer_detail::installed; }
// Installs observer (nullptr: the do-nothing one again).
void setRunObserver(RunObserver* observer);
