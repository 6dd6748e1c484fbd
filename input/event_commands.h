// Commands of table 1 for waits, timers, input, skip and automatic modes: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_EVENT_COMMANDS(X)
