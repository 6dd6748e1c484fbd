// Where the parts of the script source report a fatal error. The owner (the
// ScriptSource) prints the message with its token buffer and ends the process;
// a part used on its own prints it with an empty token and exits with -1.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "script/script_messages.h"

struct ScriptFailure {
    void* context = nullptr;
    // " **** Script error, %s [%s] ***\n"; must not return.
    void (*script_error)(void* context, const char* message) = nullptr;
    // Ends the process after a message printed by the caller; must not return.
    void (*fatal_exit)(void* context) = nullptr;

    [[noreturn]] void error(const char* message) const {
        if (script_error) script_error(context, message);
        std::fprintf(stderr, script_messages::SCRIPT_ERROR_FORMAT, message, "");
        std::exit(-1);
    }
    [[noreturn]] void exit() const {
        std::fflush(stdout);
        std::fflush(stderr);
        if (fatal_exit) fatal_exit(context);
        std::exit(-1);
    }
};
