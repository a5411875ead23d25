#include "platform/host/HostChannel.h"

#include "platform/log/PlatformLog.h"
#include "platform/text/Hex.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsOpenHostSocket(int fd) {
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    pollfd state{fd, POLLRDHUP, 0};
    int ready = poll(&state, 1, 0);
    if (ready < 0) {
        return false;
    }
    return (state.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

namespace {

// The socket takes more at once: the host has read what filled it.
bool HasRoom(int fd) {
    pollfd state{fd, POLLOUT, 0};
    return poll(&state, 1, 0) == 1 && (state.revents & POLLOUT) != 0;
}

} // namespace

HostChannel::~HostChannel() {
    Close();
}

bool HostChannel::ParseHandle(const std::string& text, int& fd) {
    long long value = 0;
    size_t digits = 0;
    for (char c : text) {
        int digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0) {
            break;
        }
        value = value * 16 + digit;
        if (value > INT_MAX) {
            return false;
        }
        ++digits;
    }
    if (digits == 0 || value == 0) {
        return false;
    }
    fd = static_cast<int>(value);
    return true;
}

bool HostChannel::Attach(int fd) {
    if (!IsOpenHostSocket(fd)) {
        return false;
    }
    Close();
    mFd = fd;
    return true;
}

void HostChannel::Close() {
    mPendingSize = 0;
    if (mFd >= 0) {
        // What waits goes out as far as the socket takes it now.
        Flush();
        close(mFd);
        mFd = -1;
    }
    mQueue.clear();
    mQueued = 0;
    mHeadWritten = 0;
    mHeldBack = false;
    mDroppedWhileHeld = 0;
    mBroken = false;
}

bool HostChannel::IsOpen() const {
    return IsOpenHostSocket(mFd);
}

bool HostChannel::Send(const HostRecord& record) {
    return SendMessage(&record, 1, kKeepEvery);
}

bool HostChannel::SendMessage(const HostRecord* records, size_t count, uint32_t kind) {
    if (mFd < 0 || mBroken) {
        return false;
    }
    Flush();
    if (mBroken) {
        return false;
    }
    if (count == 0) {
        return !mHeldBack;
    }
    if (mHeldBack) {
        KeepForLater(records, count, kind);
        Flush();
        return false;
    }
    if (mQueued + count > kQueueRecords && !MakeRoom(count, kind)) {
        HoldBack();
        KeepForLater(records, count, kind);
        Flush();
        return false;
    }
    mQueue.push_back(QueuedMessage{std::vector<HostRecord>(records, records + count), kind});
    mQueued += count;
    Flush();
    return !mBroken;
}

void HostChannel::Flush() {
    while (!mQueue.empty() && mFd >= 0 && !mBroken) {
        const QueuedMessage& head = mQueue.front();
        const char* data = reinterpret_cast<const char*>(head.records.data());
        const size_t size = head.records.size() * sizeof(HostRecord);
        ssize_t sent =
            send(mFd, data + mHeadWritten, size - mHeadWritten, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (sent <= 0) {
            mBroken = true;
            mQueue.clear();
            mQueued = 0;
            mHeadWritten = 0;
            return;
        }
        mHeadWritten += static_cast<size_t>(sent);
        if (mHeadWritten == size) {
            mQueued -= head.records.size();
            mQueue.pop_front();
            mHeadWritten = 0;
        }
    }
    // The host reads again once what was kept has gone out and the socket
    // has room (what was dropped emptied the queue, not the host).
    if (mHeldBack && mQueue.empty() && mFd >= 0 && !mBroken && HasRoom(mFd)) {
        mHeldBack = false;
        PlatformLog("The host reads again: the game sends to it again (what it kept went out; "
                    "%zu messages of the time the host did not read were dropped)",
                    mDroppedWhileHeld);
        mDroppedWhileHeld = 0;
    }
}

size_t HostChannel::QueuedRecords() const {
    return mQueued;
}

bool HostChannel::MakeRoom(size_t count, uint32_t kind) {
    // A message that has started out goes on whole: the host reads records
    // in step.
    for (size_t at = mQueue.size(); at-- > 0 && MayDrop(at);) {
        uint32_t queuedKind = mQueue[at].kind;
        if (queuedKind == kKeepEvery || queuedKind == kKeepAlways) {
            continue;
        }
        bool superseded = queuedKind == kind;
        for (size_t later = at + 1; !superseded && later < mQueue.size(); ++later) {
            superseded = mQueue[later].kind == queuedKind;
        }
        if (superseded) {
            mQueued -= mQueue[at].records.size();
            mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    return mQueued + count <= kQueueRecords;
}

void HostChannel::HoldBack() {
    PlatformLog("The host has not taken the %zu records (%zu bytes) waiting for it: the game goes "
                "on without it, keeps for it only the newest score and every game end, and sends "
                "again once it reads",
                mQueued, mQueued * sizeof(HostRecord));
    mHeldBack = true;
    mDroppedWhileHeld = 0;
    // Of the kinds a later message stands for, the newest of each stays
    // (MakeRoom with no room asked drops the older ones).
    MakeRoom(0, kKeepEvery);
    for (size_t at = mQueue.size(); at-- > 0 && MayDrop(at);) {
        if (mQueue[at].kind == kKeepEvery) {
            mQueued -= mQueue[at].records.size();
            mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(at));
            ++mDroppedWhileHeld;
        }
    }
}

void HostChannel::KeepForLater(const HostRecord* records, size_t count, uint32_t kind) {
    if (kind == kKeepEvery || (mQueued + count > kQueueRecords && !MakeRoom(count, kind))) {
        ++mDroppedWhileHeld;
        return;
    }
    if (kind != kKeepAlways) {
        // The newest of its kind stands for the one kept before.
        for (size_t at = mQueue.size(); at-- > 0 && MayDrop(at);) {
            if (mQueue[at].kind == kind) {
                mQueued -= mQueue[at].records.size();
                mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(at));
                ++mDroppedWhileHeld;
            }
        }
    }
    mQueue.push_back(QueuedMessage{std::vector<HostRecord>(records, records + count), kind});
    mQueued += count;
}

bool HostChannel::Receive(HostRecord& record, int timeoutMs) {
    if (mFd < 0) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Never more than the rest of one record, and never waiting inside
        // the read: a host that sends part of a record must not hold up the
        // main thread, and its bytes stay here until the rest comes, so the
        // records keep in step.
        ssize_t got =
            recv(mFd, mPending + mPendingSize, sizeof mPending - mPendingSize, MSG_DONTWAIT);
        if (got > 0) {
            mPendingSize += static_cast<size_t>(got);
            if (mPendingSize == sizeof mPending) {
                std::memcpy(&record, mPending, sizeof record);
                mPendingSize = 0;
                return true;
            }
            continue;
        }
        if (got == 0) {
            return false; // hung up, part of a record or none
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            waitMs = static_cast<int>(left.count());
        }
        pollfd ready{mFd, POLLIN, 0};
        int state = poll(&ready, 1, waitMs);
        if (state < 0 && errno != EINTR) {
            return false;
        }
        if (state == 0) {
            return false;
        }
    }
}

} // namespace platform
