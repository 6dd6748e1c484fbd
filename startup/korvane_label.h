// The engine object: created once by the process entry and alive until the
// process ends. It owns the state of every subsystem; each subsystem's member
// functions live in that subsystem's folder.
#pragma once

#include <functional>
#include <vector>

#include "commands/compute_ops.h"
#include "commands/script_parser.h"
#include "graphics/graphics_state.h"
#include "startup/engine_media.h"
#include "platform/startup_settings.h"
#include "dispatch/command_owner.h"
#include "input/event_modes.h"

#include "commands/engine_commands.h"
#include "graphics/drawing_commands.h"
#include "graphics/image_commands.h"
#include "input/button_commands.h"
#include "input/event_commands.h"
#include "input/menu_commands.h"
#include "save/save_commands.h"
#include "sound/sound_commands.h"
#include "startup/startup_commands.h"
#include "text/text_commands.h"

// One handler declaration of a subsystem's command list.
#define KORVANE_DECLARE_HANDLER(name) HandlerResult name##Command();

class KorvaneLabel : public ScriptParser, public StartupSettings {
public:
    KorvaneLabel();
    KorvaneLabel(const KorvaneLabel&) = delete;
    KorvaneLabel& operator=(const KorvaneLabel&) = delete;

    // Start-up after the options (startup/): 0, or -1 when the game cannot start.
    int initEngine();
    // The main loop: runs the current label, falls through into the next one,
    // and ends the game after the last. Never returns: the game ends through
    // exitProcess.
    [[noreturn]] void executeLabel();
    // Second dispatch stage: command table 1, text, the line feed, voice short forms.
    HandlerResult dispatchEngineCommand();

    // The one way the game stops, from any depth: `end`, closing the window,
    // a fatal script or parse error. Runs the stop observers, flushes the
    // output streams and ends the process with the status. An in-process host
    // (tests, fuzzers) may install a hook that leaves by its own long jump
    // instead; the hook must not return.
    using ProcessExit = std::function<void(int status)>;
    void setProcessExit(ProcessExit hook) { process_exit = std::move(hook); }
    // Told of the status just before the process ends (reports of unattended runs).
    void addStopObserver(ProcessExit observer) { stop_observers.push_back(std::move(observer)); }
    [[noreturn]] void exitProcess(int status);
    void seedRandom(uint32_t seed) { random.seed(seed); }

    // Start, restart and stop (startup/engine_lifecycle.cpp).
    // The part of reset, definereset and loading a game that they share.
    void resetGameState();
    // Everything that outlives the process, in its order (also after each save).
    void savePersistentData();
    // savePersistentData, then the CD drive and the music stopped (end, movies).
    void shutdown();
    // "envdata": the player's preferences, read once at start-up.
    void loadEnvironment();
    void saveEnvironment();
    const MediaState& media() const { return media_state; }
    GraphicsState& graphicsState() { return graphics; }
    TTF_Font* textFont() const { return text_font; }

    // Command table 1 handlers of start-up and of the computing commands.
    KORVANE_STARTUP_COMMANDS(KORVANE_DECLARE_HANDLER)
    KORVANE_CONTROL_COMMANDS(KORVANE_DECLARE_HANDLER)

    // Each subsystem's commands, operations and state, declared in its own folder.
#include "graphics/image_members.inc"
#include "graphics/drawing_members.inc"
#include "text/text_members.inc"
#include "input/event_members.inc"
#include "input/button_members.inc"
#include "input/menu_members.inc"
#include "sound/sound_members.inc"
#include "save/save_members.inc"

private:
    // Switches the display to full screen when it is not (the player's preference).
    void enterFullscreen();

    // Points the pictures and the composition at the device screen and the
    // work surfaces, with the device scale.
    bool attachGraphics();

    MediaState media_state;
    TTF_Font* text_font = nullptr;  // the sentence font at the device scale
    GraphicsState graphics;

    ProcessExit process_exit;
    std::vector<ProcessExit> stop_observers;
    RandomGenerator random;
};

// Table 1 in its listed order; a row without a handler is not built yet.
extern const CommandRow<KorvaneLabel>* const COMMAND_TABLE_1;
extern const int COMMAND_TABLE_1_SIZE;
extern const LetterIndex COMMAND_TABLE_1_INDEX;

// A subsystem's built commands, ended by a row without a name.
struct BuiltCommand {
    const char* name;
    HandlerResult (KorvaneLabel::*handler)();
};
const BuiltCommand* builtCommands(CommandOwner owner);
// The subsystem that handles a row of table 1.
CommandOwner commandOwner(int row);
