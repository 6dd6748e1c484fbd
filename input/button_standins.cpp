// What buttons and selections need of subsystems that are not built yet, each
// in the smallest form that lets them run. Each is marked with its owner.
#include "startup/korvane_label.h"
