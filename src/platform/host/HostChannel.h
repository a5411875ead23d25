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
// it still does not fit, the host has taken nothing for that long (a page in
// a background tab, say): the channel says so in one log line and holds the
// host back. It keeps only what the host must still hear (a message begun,
// the newest message of each kind that a later one stands for, every
// kKeepAlways message) and drops the rest, and every send meanwhile fails,
// so that nothing waits for an answer: a kKeepAlways message is still kept
// for later, a kind's newest message stands for the older. Once what was
// kept has gone out the host reads again: one more log line, and the
// channel sends as before. Meanwhile it keeps reading what the host sends
// and telling whether the host is there.
class HostChannel {
public:
    static constexpr size_t kQueueRecords = 512;
    static constexpr size_t kQueueBytes = kQueueRecords * sizeof(HostRecord);
    // A message kind that no later message makes unnecessary.
    static constexpr uint32_t kKeepEvery = 0;
    // One that no later message makes unnecessary either and that is kept
    // for a host that does not read, until it reads again (at most
    // kQueueRecords records of them).
    static constexpr uint32_t kKeepAlways = 0xFFFFFFFFu;

    HostChannel() = default;
    // A channel whose other end sends only records of these message kinds,
    // each with its last word zero. Bytes that put those records out of
    // step (a stray byte, the tail of a broken record) are stepped over
    // where the records that follow show where they start (see Receive).
    explicit HostChannel(std::vector<uint32_t> peerKinds);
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

    // Sends one record; false when the host is gone or held back (see
    // above). True means sent or queued.
    bool Send(const HostRecord& record);
    // Sends the records of one message, all of them or none. A kind other
    // than kKeepEvery says that this message makes the queued ones of the
    // same kind that have not started out unnecessary, should room be
    // wanted. While the host is held back it is false, and the message is
    // kept for later or dropped as said above.
    bool SendMessage(const HostRecord* records, size_t count, uint32_t kind);
    // Writes what waits, as far as the socket takes it now.
    void Flush();
    // Records waiting in the queue (a record partly written counts whole).
    size_t QueuedRecords() const;
    // The host took nothing for so long that the channel holds it back:
    // it sends only what it kept, until that has gone out.
    bool GaveUpSending() const { return mHeldBack; }
    // Waits up to timeoutMs (0: just looks, below 0: without a limit) for
    // one whole record; false when none came or the host is gone. The bytes
    // of a record that has come only in part are kept for the next call.
    // With the other end's kinds given, bytes that put its records out of
    // step are not handed out: the channel says once by how many bytes,
    // skips them and hands out the record that follows.
    bool Receive(HostRecord& record, int timeoutMs);

private:
    struct QueuedMessage {
        std::vector<HostRecord> records;
        uint32_t kind = kKeepEvery;
    };
    // Makes room for count more records; false when there is none to make.
    bool MakeRoom(size_t count, uint32_t kind);
    // The host has not read: only what it must still hear stays queued.
    void HoldBack();
    // A message sent while the host is held back: kept or dropped.
    void KeepForLater(const HostRecord* records, size_t count, uint32_t kind);
    // Whether a queued message that has not started out may go.
    bool MayDrop(size_t at) const { return at > 0 || mHeadWritten == 0; }
    // Hands out the record at the start of the bytes read, once it is whole
    // and in step; otherwise false, with wanted set to the bytes it needs
    // to tell.
    bool TakeRecord(HostRecord& record, size_t& wanted);
    // Where the other end's next record starts inside the bytes read: 0 for
    // the first one, else the stray bytes before it. False, with wanted
    // set, while the bytes read cannot tell yet.
    bool FindRecordStart(size_t& start, size_t& wanted) const;
    bool IsPeerKind(uint32_t kind) const;
    uint32_t PendingWord(size_t at) const;

    int mFd = -1;
    std::deque<QueuedMessage> mQueue;
    size_t mQueued = 0;
    // Bytes of the first queued message that are out already.
    size_t mHeadWritten = 0;
    bool mHeldBack = false;
    // Messages dropped while the host was held back.
    size_t mDroppedWhileHeld = 0;
    // The socket failed a write (the host hung up or reset it).
    bool mBroken = false;
    // The message kinds the other end sends; empty: any.
    std::vector<uint32_t> mPeerKinds;
    // Bytes read and not handed out: the start of a record whose rest has
    // not come yet, or, while a record looks out of step, what tells where
    // the next one starts (never a whole second record).
    char mPending[2 * sizeof(HostRecord)] = {};
    size_t mPendingSize = 0;
    // Times the records were found out of step; the log names the first few.
    size_t mOutOfStep = 0;
};

// Whether a descriptor names an open socket whose other end has not hung up.
bool IsOpenHostSocket(int fd);

} // namespace platform
