#include "tests/support/ClockSkip.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <dlfcn.h>

namespace {

std::atomic<int64_t> skipNs{0};
// Real time beneath the skips, per clock, while the clock is frozen; -1 while it runs.
std::atomic<int64_t> frozenNs[4] = {-1, -1, -1, -1};

int MonotonicIndex(clockid_t id) {
    switch (id) {
    case CLOCK_MONOTONIC:
        return 0;
    case CLOCK_MONOTONIC_RAW:
        return 1;
    case CLOCK_MONOTONIC_COARSE:
        return 2;
    case CLOCK_BOOTTIME:
        return 3;
    default:
        return -1;
    }
}

using TClockGettime = int (*)(clockid_t, struct timespec*);

TClockGettime RealClock() {
    static const auto real = reinterpret_cast<TClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

int64_t RealNs(clockid_t id) {
    timespec ts{};
    RealClock()(id, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

constexpr clockid_t kClocks[4] = {CLOCK_MONOTONIC, CLOCK_MONOTONIC_RAW, CLOCK_MONOTONIC_COARSE,
                                  CLOCK_BOOTTIME};

} // namespace

// Qt's timers, QElapsedTimer and std::chrono::steady_clock all read the clock through here.
extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    const int result = RealClock()(id, ts);
    const int index = MonotonicIndex(id);
    if (result != 0 || index < 0)
        return result;
    const int64_t frozen = frozenNs[index].load(std::memory_order_relaxed);
    const int64_t skip = skipNs.load(std::memory_order_relaxed);
    if (skip == 0 && frozen < 0)
        return result;
    const int64_t ns = (frozen >= 0 ? frozen : int64_t{ts->tv_sec} * 1'000'000'000 + ts->tv_nsec) + skip;
    ts->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return result;
}

void SkipMonotonicTime(std::chrono::nanoseconds by) {
    if (by.count() > 0)
        skipNs.fetch_add(by.count(), std::memory_order_relaxed);
}

TFrozenClock::TFrozenClock() {
    for (int i = 0; i < 4; ++i)
        frozenNs[i].store(RealNs(kClocks[i]), std::memory_order_relaxed);
}

// Real time has gone on meanwhile, so the clock only jumps forward when it runs again.
TFrozenClock::~TFrozenClock() {
    for (auto& f : frozenNs)
        f.store(-1, std::memory_order_relaxed);
}
