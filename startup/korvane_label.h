// The engine object: created once by the process entry and alive until the
// process ends. It owns the state of every subsystem; each subsystem's member
// functions live in that subsystem's folder.
#pragma once

#include <functional>

#include "commands/compute_ops.h"
#include "commands/script_parser.h"
#include "graphics/graphics_state.h"
#include "startup/engine_media.h"
#include "startup/startup_settings.h"

// Skip modes of skip_flags.
constexpr int SKIP_ON = 1;
constexpr int SKIP_TO_WAIT = 2;
constexpr int ONE_PAGE = 4;

class KorvaneLabel : public ScriptParser, public StartupSettings {
public:
    KorvaneLabel();
    KorvaneLabel(const KorvaneLabel&) = delete;
    KorvaneLabel& operator=(const KorvaneLabel&) = delete;

    // Start-up after the options (startup/): 0, or -1 when the game cannot start.
    int initEngine();
    // The main loop: runs the current label, falls through into the next one,
    // and ends the game after the last. Never returns unless a process-exit
    // hook is installed (then it returns once the game has ended).
    void executeLabel();
    // Second dispatch stage: command table 1, text, the line feed, voice short forms.
    HandlerResult dispatchEngineCommand();

    // Ends the process with a status: through the hook when one is installed
    // (in-process runs), otherwise by exiting.
    using ProcessExit = std::function<void(int status)>;
    void setProcessExit(ProcessExit hook) { process_exit = std::move(hook); }
    void exitProcess(int status);
    bool stopRequested() const { return stop_requested; }
    int skipFlags() const { return skip_flags; }
    void setSkipFlags(int flags) { skip_flags = flags; }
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

    // Command table 1 handlers.
    HandlerResult captionCommand();
    HandlerResult defineresetCommand();
    HandlerResult endCommand();
    HandlerResult gameCommand();
    HandlerResult getversionCommand();
    HandlerResult jumpbCommand();
    HandlerResult jumpfCommand();
    HandlerResult resetCommand();
    HandlerResult rndCommand();
    HandlerResult rnd2Command();
    HandlerResult splitCommand();
    HandlerResult splitstringCommand();
    HandlerResult tablegotoCommand();

private:
    // The text display's part of the loop, until text rendering exists.
    HandlerResult displayText();
    void endOfText();
    HandlerResult voiceShortForm();

    // Switches the display to full screen when it is not (the player's preference).
    void enterFullscreen();

    // Points the pictures and the composition at the device screen and the
    // work surfaces, with the device scale.
    bool attachGraphics();

    MediaState media_state;
    TTF_Font* text_font = nullptr;  // the sentence font at the device scale
    GraphicsState graphics;

    ProcessExit process_exit;
    bool stop_requested = false;
    int skip_flags = 0;
    RandomGenerator random;
};

extern const CommandRow<KorvaneLabel> COMMAND_TABLE_1[];
extern const int COMMAND_TABLE_1_SIZE;
extern const LetterIndex COMMAND_TABLE_1_INDEX;
