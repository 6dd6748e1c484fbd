// Commands of table 1 for waits, timers, input, skip and automatic modes: the ones built so far,
// each X(name) a handler nameCommand of the engine.
#pragma once
#define KORVANE_EVENT_COMMANDS(X)                                                                      \
    X(wait) X(delay) X(resettimer) X(waittimer) X(gettimer) X(click) X(lrclick) X(skipoff) X(autoclick) \
    X(automode_time) X(isskip) X(ispage) X(isfull) X(isdown) X(getmousepos) X(movemousecursor) X(input) \
    X(getzxc) X(gettab) X(getpageup) X(getpage) X(getinsert) X(getfunction) X(getenter) X(getcursor)     \
    X(trap) X(lr_trap)
