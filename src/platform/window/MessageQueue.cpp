/*
 * Implements the queue's take order over a deque of queued messages, a quit flag, the timers and
 * the owned input translator. Queued messages come first, and the translator is polled only when
 * the deque is empty. After those, a pending quit comes, then one paint, then a due timer. Timer
 * due times are 32-bit millisecond stamps that may wrap; MsUntil turns them into a non-negative
 * wait. MsUntilDue merges the translator's own due time with the timers' so a caller knows how
 * long it may sleep.
 */
#include "platform/window/MessageQueue.h"

#include "platform/window/VirtualKeys.h"

#include <algorithm>

namespace platform {

namespace {

// The unsigned difference is read as signed 32-bit, so a due time just past a counter wrap still
// lies ahead. For example, due 5 and now 0xFFFFFFFB give 10. An overdue timer gives a negative
// value, which is clamped to 0.
int64_t MsUntil(uint32_t due, uint32_t now) {
    return std::max<int64_t>(0, static_cast<int32_t>(due - now));
}

} // namespace

void MessageQueue::PostQuit(int32_t exitCode) {
    mQuitPending = true;
    mQuitCode = exitCode;
}

void MessageQueue::SetTimer(uint32_t id, uint32_t intervalMs, uint32_t now) {
    uint32_t interval = std::max<uint32_t>(intervalMs, 1);
    // Setting an existing id replaces its entry, so its next message comes a full interval after
    // now.
    mTimers[id] = Timer{interval, now + interval};
}

bool MessageQueue::KillTimer(uint32_t id) {
    return mTimers.erase(id) > 0;
}

bool MessageQueue::TakeQueued(WindowMessage& message, uint32_t now) {
    // Lets the translator append whatever has come due by now, but only once the earlier messages
    // are all taken.
    if (mQueued.empty())
        mTranslator.Poll(now, mQueued);
    if (mQueued.empty())
        return false;
    message = mQueued.front();
    mQueued.pop_front();
    return true;
}

bool MessageQueue::HasCloseRequest() const {
    return std::any_of(mQueued.begin(), mQueued.end(), [](const WindowMessage& message) {
        return message.message == kWmClose ||
               ((message.message == kWmSysKeyDown || message.message == kWmKeyDown) &&
                message.wParam == kVkF1 + 3 && (message.lParam & kKeyAltBit));
    });
}

bool MessageQueue::TakeLowPriority(WindowMessage& message, uint32_t now) {
    if (mQuitPending) {
        mQuitPending = false;
        message = WindowMessage{};
        message.message = kWmQuit;
        // The signed exit code passes through uint32_t, so -1 arrives as 0xFFFFFFFF rather than
        // being sign-extended to pointer width.
        message.wParam = static_cast<uintptr_t>(static_cast<uint32_t>(mQuitCode));
        message.time = now;
        return true;
    }
    if (mTranslator.PaintPending()) {
        message = mTranslator.TakePaint(now);
        return true;
    }
    // Timers are scanned in ascending id order, and at most one due timer is returned per call.
    for (auto& [id, timer] : mTimers) {
        if (MsUntil(timer.due, now) == 0) {
            // The next due time is counted from now, not from the old due time, so missed
            // intervals are dropped.
            timer.due = now + timer.interval;
            message = WindowMessage{};
            message.message = kWmTimer;
            message.wParam = id;
            message.time = now;
            return true;
        }
    }
    return false;
}

bool MessageQueue::HasReady(uint32_t now) const {
    // MsUntilDue gives 0 when something is due and a negative value when nothing is armed, so only
    // 0 counts as ready here.
    return !mQueued.empty() || mQuitPending || mTranslator.PaintPending() || MsUntilDue(now) == 0;
}

int64_t MessageQueue::MsUntilDue(uint32_t now) const {
    int64_t soonest = mTranslator.MsUntilDue(now);
    for (const auto& [id, timer] : mTimers) {
        int64_t left = MsUntil(timer.due, now);
        // A negative soonest means nothing is armed yet, so the first timer replaces it and later
        // timers keep the minimum.
        soonest = soonest < 0 ? left : std::min(soonest, left);
    }
    return soonest;
}

void MessageQueue::Clear() {
    mQueued.clear();
    mQuitPending = false;
    mTimers.clear();
    // mQuitCode is left as it is; it is read only while mQuitPending is set.
    mTranslator = InputTranslator{};
}

} // namespace platform
