#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform {

// One message between the game and the program that hosts it: the message
// number and its two parameters, as the host's window messages carry them.
// Sent as 16 bytes in the machine's byte order (both ends run on one
// machine).
struct HostRecord {
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
    uint32_t reserved = 0;
};
static_assert(sizeof(HostRecord) == 16);

// The connection to a hosting program. The host starts the game with one
// end of a connected socket and names its descriptor on the command line
// ("-wnd=" and the number in hexadecimal); "the host window exists" means
// that this socket is open and the host has not hung up. The channel owns
// the descriptor once attached and closes it when it goes.
//
// Sending never waits on the host: what the socket does not take at once
// waits in the channel's own queue, at most kQueueRecords records
// (kQueueBytes bytes), and goes out as the socket takes it (Flush, which
// the event pump calls). A message that would not fit first pushes out the
// queued messages that a later one of the same kind makes unnecessary; when
// it still does not fit, the host has taken nothing for that long: the
// channel says so in one log line, drops what waits and sends nothing more
// (every later send fails), while it keeps reading what the host sends and
// telling whether the host is there.
class HostChannel {
public:
    static constexpr size_t kQueueRecords = 512;
    static constexpr size_t kQueueBytes = kQueueRecords * sizeof(HostRecord);
    // A message kind that no later message makes unnecessary.
    static constexpr uint32_t kKeepEvery = 0;

    HostChannel() = default;
    HostChannel(const HostChannel&) = delete;
    HostChannel& operator=(const HostChannel&) = delete;
    ~HostChannel();

    // Reads the hexadecimal descriptor number at the start of text (up to
    // the first character that is not a hex digit). False for no digits, for
    // 0 and for numbers out of range.
    static bool ParseHandle(const std::string& text, int& fd);

    // Takes over the descriptor when it names an open socket; false (and
    // nothing taken) otherwise.
    bool Attach(int fd);
    // Closes the descriptor.
    void Close();

    int GetFd() const { return mFd; }
    // The socket is open and the host has not hung up.
    bool IsOpen() const;

    // Sends one record; false when the host is gone or the channel gave up
    // sending. True means sent or queued.
    bool Send(const HostRecord& record);
    // Sends the records of one message, all of them or none. A kind other
    // than kKeepEvery says that this message makes the queued ones of the
    // same kind that have not started out unnecessary, should room be
    // wanted.
    bool SendMessage(const HostRecord* records, size_t count, uint32_t kind);
    // Writes what waits, as far as the socket takes it now.
    void Flush();
    // Records waiting in the queue (a record partly written counts whole).
    size_t QueuedRecords() const;
    // The host took nothing for so long that the channel stopped sending.
    bool GaveUpSending() const { return mGaveUp; }
    // Waits up to timeoutMs (0: just looks, below 0: without a limit) for
    // one whole record; false when none came or the host is gone. The bytes
    // of a record that has come only in part are kept for the next call.
    bool Receive(HostRecord& record, int timeoutMs);

private:
    struct QueuedMessage {
        std::vector<HostRecord> records;
        uint32_t kind = kKeepEvery;
    };
    // Makes room for count more records; false when there is none to make.
    bool MakeRoom(size_t count, uint32_t kind);
    void GiveUp();

    int mFd = -1;
    std::deque<QueuedMessage> mQueue;
    size_t mQueued = 0;
    // Bytes of the first queued message that are out already.
    size_t mHeadWritten = 0;
    bool mGaveUp = false;
    // The socket failed a write (the host hung up or reset it).
    bool mBroken = false;
    // The start of a record whose rest has not come yet.
    char mPending[sizeof(HostRecord)] = {};
    size_t mPendingSize = 0;
};

// Whether a descriptor names an open socket whose other end has not hung up.
bool IsOpenHostSocket(int fd);

} // namespace platform
