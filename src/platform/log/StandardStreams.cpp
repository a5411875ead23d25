#include "platform/log/StandardStreams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How a stream is written without waiting.
enum class Way {
    kUnknown,
    // A regular file or a device that takes what it is given.
    kPlain,
    // A socket: each send asks not to wait.
    kSocket,
    // A pipe or a terminal, through a description of its own opened not to
    // wait.
    kOwnDescription,
    // The same where no such description opens (a pipe without a reader):
    // written only when a poll says it takes a pipe's atomic piece.
    kPolled,
};

struct Stream {
    // Held only across writes that do not wait; a thread that finds it
    // taken for long drops its line.
    std::timed_mutex lock;
    Way way = Way::kUnknown;
    dev_t device = 0;
    ino_t inode = 0;
    int own = -1;
    std::atomic<uint64_t> dropped{0};
};

Stream& TheStream(StandardStream which) {
    static Stream streams[2];
    return streams[which == StandardStream::kOutput ? 0 : 1];
}

// Takes a look at what the descriptor is now (a test or a launcher may
// have put something else there) and opens its own description for a new
// pipe or terminal.
void SeeWhatItIs(int fd, Stream& stream) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        stream.way = Way::kUnknown;
        return;
    }
    if (stream.way != Way::kUnknown && status.st_dev == stream.device &&
        status.st_ino == stream.inode)
        return;
    if (stream.own >= 0)
        close(stream.own);
    stream.own = -1;
    stream.device = status.st_dev;
    stream.inode = status.st_ino;
    if (S_ISSOCK(status.st_mode)) {
        stream.way = Way::kSocket;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        stream.own = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        stream.way = stream.own >= 0 ? Way::kOwnDescription : Way::kPolled;
    } else {
        stream.way = Way::kPlain;
    }
}

ssize_t WriteSome(int fd, const Stream& stream, const char* data, size_t size) {
    switch (stream.way) {
    case Way::kPlain:
        return write(fd, data, size);
    case Way::kSocket:
        return send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    case Way::kOwnDescription:
        return write(stream.own, data, size);
    case Way::kPolled: {
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, 0) != 1 || (ready.revents & (POLLERR | POLLHUP)) ||
            !(ready.revents & POLLOUT)) {
            errno = EAGAIN;
            return -1;
        }
        return write(fd, data, std::min<size_t>(size, PIPE_BUF));
    }
    case Way::kUnknown:
        break;
    }
    errno = EBADF;
    return -1;
}

// A pipe whose reader has gone answers a write with SIGPIPE, whose default
// action ends the program: a launcher that closed its end would take the
// game down at its next line. The signal is held on this thread across the
// write, and one the write raised is taken before it is let through again;
// the write itself fails with EPIPE and the line is dropped.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&mPipe);
        sigaddset(&mPipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        mWasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &mPipe, &mBefore);
    }
    ~PipeSignalHeld() {
        const int error = errno;
        if (!mWasPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&mPipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
        errno = error;
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t mPipe;
    sigset_t mBefore;
    bool mWasPending = false;
};

} // namespace

bool WriteLineWithoutWaiting(StandardStream which, std::string_view line) {
    Stream& stream = TheStream(which);
    const int fd = static_cast<int>(which);
    std::unique_lock<std::timed_mutex> lock(stream.lock, std::chrono::milliseconds(50));
    size_t done = 0;
    if (lock.owns_lock()) {
        SeeWhatItIs(fd, stream);
        const PipeSignalHeld held;
        while (done < line.size()) {
            const ssize_t written = WriteSome(fd, stream, line.data() + done, line.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
    }
    if (done == line.size())
        return true;
    ++stream.dropped;
    return false;
}

uint64_t GetDroppedLines(StandardStream which) {
    return TheStream(which).dropped.load();
}

} // namespace platform
