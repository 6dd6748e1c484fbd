/*
 * Turns the engine's request to end the process into a return value: the hook stores the status
 * and jumps to the innermost run, and restoring active_escape lets runs nest.
 */
#include "startup/run_until_stop.h"

#include <csetjmp>

namespace {
std::jmp_buf* active_escape = nullptr;
int stop_status = 0;
}  // namespace

std::optional<int> runUntilStop(KorvaneLabel& engine, const std::function<void()>& body) {
    std::jmp_buf escape;
    std::jmp_buf* previous = active_escape;
    active_escape = &escape;
    engine.setProcessExit([](int status) {
        stop_status = status;
        std::longjmp(*active_escape, 1);
    });
    if (setjmp(escape) != 0) {
        active_escape = previous;
        return stop_status;
    }
    body();
    active_escape = previous;
    return std::nullopt;
}
