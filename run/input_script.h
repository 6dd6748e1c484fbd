// The input file of korvane-run: what to do at each wait of the game that
// needs input. One action a line; '#' starts a comment; blank lines are
// passed over; action names are matched without regard to case.
//
//   click              left click (press and release) where the pointer is
//   right click        right click (the system menu, where the game has one)
//   key NAME           a key pressed and released: return, space, escape,
//                      up, down, left, right, pageup, pagedown, tab, insert,
//                      a-z, 0-9, f1-f12, lshift, rshift, lctrl, rctrl
//   wheel up           the mouse wheel, one step up
//   wheel down         one step down
//   move X,Y           moves the pointer to X,Y (screen pixels); the next
//                      action applies to the same wait
//   choose N           takes choice N (from 1) of the selection
//   button N           clicks the middle of button N of the button wait
//   wait T             lets T ms pass at this wait; the next action applies
//                      to the same wait when it is still waiting
//   shot               a screenshot of this wait; the next action applies to
//                      the same wait
//   keep clicking      the defaults from here to the end (click through, the
//                      first or a random choice)
//   stop               ends the run here (a stop condition: status 0)
//
// Any action but keep clicking may end with "x N" to repeat it N times
// (click x 20). After the last action the defaults apply.
#pragma once

#include <string>
#include <vector>

enum class RunActionKind {
    Click,
    RightClick,
    Key,
    WheelUp,
    WheelDown,
    Move,
    Choose,
    Button,
    Wait,
    Shot,
    KeepClicking,
    Stop,
};

struct RunAction {
    RunActionKind kind = RunActionKind::Click;
    int a = 0;      // key code, x, choice, button or ms
    int b = 0;      // y
    int line = 0;   // in the input file, from 1
    // Actions that leave the wait going: the next one applies to the same wait.
    bool keepsWait() const {
        return kind == RunActionKind::Move || kind == RunActionKind::Wait || kind == RunActionKind::Shot;
    }
};

// Longest repeat and wait an input file may ask for.
constexpr int MAX_ACTION_REPEAT = 100000;
constexpr int MAX_ACTION_WAIT_MS = 24 * 3600 * 1000;
// Coordinates are screen pixels; anything beyond this is refused.
constexpr int MAX_POINTER_COORDINATE = 65535;

// Parses the text of an input file into actions (repeats written out). On a
// fault: false, and *error holds "LINE: message".
bool parseInputScript(const std::string& text, std::vector<RunAction>* actions, std::string* error);

// The key code (SDLKey) of a key name of the input file, or 0.
int keyCodeForName(const std::string& lower_name);
// The name of an action as the input file writes it (messages, the summary).
std::string describeAction(const RunAction& action);
