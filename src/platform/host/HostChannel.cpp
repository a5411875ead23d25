#include "platform/host/HostChannel.h"

#include "platform/log/PlatformLog.h"
#include "platform/text/Hex.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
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

constexpr size_t kRecordSize = sizeof(HostRecord);
constexpr size_t kKindSize = sizeof(HostRecord::message);
constexpr size_t kLastWordAt = offsetof(HostRecord, reserved);
// Times the records found out of step are named in the log; later ones
// are stepped over without a line.
constexpr size_t kLoggedOutOfStep = 10;

} // namespace

HostChannel::HostChannel(std::vector<uint32_t> peerKinds) : mPeerKinds(std::move(peerKinds)) {}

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
        size_t wanted = 0;
        if (TakeRecord(record, wanted)) {
            return true;
        }
        // Never more than the bytes that tell, and never waiting inside the
        // read: a host that sends part of a record must not hold up the
        // main thread, and its bytes stay here until the rest comes, so the
        // records keep in step.
        ssize_t got = recv(mFd, mPending + mPendingSize, wanted - mPendingSize, MSG_DONTWAIT);
        if (got > 0) {
            mPendingSize += static_cast<size_t>(got);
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

bool HostChannel::TakeRecord(HostRecord& record, size_t& wanted) {
    if (mPendingSize < kRecordSize) {
        wanted = kRecordSize;
        return false;
    }
    size_t start = 0;
    if (!FindRecordStart(start, wanted)) {
        return false;
    }
    if (start > 0) {
        ++mOutOfStep;
        if (mOutOfStep <= kLoggedOutOfStep) {
            PlatformLog("The host's records are out of step by %zu %s: the game skips %s and "
                        "reads them in step again",
                        start, start == 1 ? "byte" : "bytes", start == 1 ? "it" : "them");
        }
        if (mOutOfStep == kLoggedOutOfStep) {
            PlatformLog("Further steps back into step with the host's records are made without a "
                        "line");
        }
    }
    std::memcpy(&record, mPending + start, sizeof record);
    mPendingSize -= start + kRecordSize;
    std::memmove(mPending, mPending + start + kRecordSize, mPendingSize);
    return true;
}

// The other end's records open with one of its kinds and end with a zero
// word. Bytes read at a record boundary that open with no such kind are
// either a record of a kind it does not send, or out of step: stray bytes
// came before the next record. The first later byte at which the bytes
// take a record's shape is taken for that record's start. It is safe to
// step there: inside a record such a shape can show only after its start
// (a parameter may hold the bytes of a kind), so the first one found is
// the record's own start, unless the stray bytes themselves look like the
// start of one; then that single record comes out wrong and the next one
// is found the same way. A shape found four or more bytes on ends inside
// the next record's place; where one of the host's kinds stands at that
// place, the bytes read were a whole record of another kind after all (a
// parameter of it held a kind, and the next record's first words a zero),
// so the records stay in step. Where no byte of the record read starts
// such a shape, it is a whole record of another kind too. Either way it
// is handed out as it came (the caller drops it) once the first bytes
// after it show that, so a host that sends one loses none of the records
// after it. Only the bytes up to the next record's end are looked at.
bool HostChannel::FindRecordStart(size_t& start, size_t& wanted) const {
    start = 0;
    if (mPeerKinds.empty() || IsPeerKind(PendingWord(0))) {
        return true;
    }
    for (size_t at = 1; at < kRecordSize; ++at) {
        if (mPendingSize < at + kKindSize) {
            wanted = at + kKindSize;
            return false;
        }
        if (!IsPeerKind(PendingWord(at))) {
            continue;
        }
        if (mPendingSize < at + kRecordSize) {
            wanted = at + kRecordSize;
            return false;
        }
        if (PendingWord(at + kLastWordAt) == 0) {
            if (at + kLastWordAt < kRecordSize || !IsPeerKind(PendingWord(kRecordSize))) {
                start = at;
            }
            return true;
        }
    }
    return true;
}

bool HostChannel::IsPeerKind(uint32_t kind) const {
    return std::find(mPeerKinds.begin(), mPeerKinds.end(), kind) != mPeerKinds.end();
}

uint32_t HostChannel::PendingWord(size_t at) const {
    uint32_t word = 0;
    std::memcpy(&word, mPending + at, sizeof word);
    return word;
}

} // namespace platform
