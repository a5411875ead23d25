#include "platform/time/TimeSource.h"

#include "platform/time/posix/MonotonicTimeSource.h"

#include <atomic>

namespace platform {

namespace {

// Never destroyed: threads that read the time (sound, drawing) may still
// run while the process ends through exit().
MonotonicTimeSource& Monotonic() {
    static MonotonicTimeSource* const source = new MonotonicTimeSource;
    return *source;
}

std::atomic<TimeSource*> gCurrent{nullptr};

} // namespace

TimeSource& CurrentTimeSource() {
    TimeSource* source = gCurrent.load(std::memory_order_acquire);
    return source ? *source : Monotonic();
}

TimeSource* SetTimeSource(TimeSource* source) {
    TimeSource* previous = gCurrent.exchange(source, std::memory_order_acq_rel);
    return previous ? previous : &Monotonic();
}

uint32_t TimerNow() {
    return CurrentTimeSource().NowMs();
}

} // namespace platform
