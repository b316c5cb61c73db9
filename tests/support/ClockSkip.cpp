#include "tests/support/ClockSkip.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <dlfcn.h>

namespace {

std::atomic<int64_t> skipNs{0};

bool IsMonotonic(clockid_t id) {
    return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE ||
           id == CLOCK_BOOTTIME;
}

} // namespace

// Qt's timers, QElapsedTimer and std::chrono::steady_clock all read the clock through here.
extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    using TClockGettime = int (*)(clockid_t, struct timespec*);
    static const auto real = reinterpret_cast<TClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(id, ts);
    const int64_t skip = skipNs.load(std::memory_order_relaxed);
    if (result == 0 && skip != 0 && IsMonotonic(id)) {
        const int64_t ns = int64_t{ts->tv_sec} * 1'000'000'000 + ts->tv_nsec + skip;
        ts->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts->tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    return result;
}

void SkipMonotonicTime(std::chrono::nanoseconds by) {
    if (by.count() > 0)
        skipNs.fetch_add(by.count(), std::memory_order_relaxed);
}
