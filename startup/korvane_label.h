// The engine object: created once by the process entry and alive until the
// process ends. It owns the state of every subsystem; each subsystem's member
// functions live in that subsystem's folder.
#pragma once

#include "startup/startup_settings.h"

class KorvaneLabel : public StartupSettings {
public:
    KorvaneLabel() = default;
    KorvaneLabel(const KorvaneLabel&) = delete;
    KorvaneLabel& operator=(const KorvaneLabel&) = delete;
};
