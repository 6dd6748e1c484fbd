// Which subsystem handles a command of table 1. Each subsystem lists the
// commands it has built in its own folder (<folder>/*_commands.h); a row of
// table 1 whose subsystem does not list it yet reaches the not-supported path.
#pragma once

enum class CommandOwner {
    Startup,   // start, restart and stop
    Control,   // jumps, random numbers, text splitting
    Images,    // backgrounds, standing pictures, sprites
    Drawing,   // off-screen drawing, copies, bars, colour passes, capture
    Text,      // text window, text display, text sprites, text history
    Events,    // waits, timers, input, skip and automatic modes
    Buttons,   // buttons and selections
    Menu,      // the system menu and system calls
    Sound,     // sound effects, voices, music
    Save,      // save files, registry and DLL emulation
};
