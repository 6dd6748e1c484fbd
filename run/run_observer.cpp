/*
 * Keeps the process's current observer in two pointers, set together: without an installed one,
 * runObserver yields a do-nothing object, installed null.
 */
#include "run/run_observer.h"

namespace {

RunObserver quiet_observer;
RunObserver* current_observer = &quiet_observer;

}  // namespace

namespace run_observer_detail {
RunObserver* installed = nullptr;
}

RunObserver& runObserver() { return *current_observer; }

void setRunObserver(RunObserver* observer) {
    current_observer = observer ? observer : &quiet_observer;
    run_observer_detail::installed = observer;
}
