#include "run/run_observer.h"

namespace {

RunObserver quiet_observer;
RunObserver* current_observer = &quiet_observer;

}  // namespace

RunObserver& runObserver() { return *current_observer; }

void setRunObserver(RunObserver* observer) { current_observer = observer ? observer : &quiet_observer; }
