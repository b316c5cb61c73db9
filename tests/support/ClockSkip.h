// Moves this process's monotonic clock forward, so that the Qt timers, the engine's minimum
// pauses and the card models' busy times that fall due by then are due at the next turn of
// the event loop: a ten-second time-out passes in a moment. Real time keeps running beneath;
// nothing changes for a program that never calls it.
#pragma once

#include <chrono>

void SkipMonotonicTime(std::chrono::nanoseconds by);

// While one lives, the monotonic clock stands still but for the skips, so a test can tell
// exactly when something happened: a time measured on it is the same on every machine.
class TFrozenClock {
public:
    TFrozenClock();
    ~TFrozenClock();
    TFrozenClock(const TFrozenClock&) = delete;
    TFrozenClock& operator=(const TFrozenClock&) = delete;
};
