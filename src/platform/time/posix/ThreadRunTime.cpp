#include "platform/time/ThreadRunTime.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

std::chrono::nanoseconds ThreadRunTime() {
    timespec ran{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ran.tv_sec) + std::chrono::nanoseconds(ran.tv_nsec);
}

namespace {

// The calling thread's scheduler statistics file, "RUN_NS WAIT_NS SLICES",
// opened once per thread and read again from its start. The file belongs
// to the thread it was opened on: a child made by fork gets a copy of the
// descriptor but is another thread, so it opens its own.
class ScheduleFile {
public:
    ~ScheduleFile() { Close(); }

    int Descriptor() {
        const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
        if (mFile >= 0 && mThread == thread)
            return mFile;
        Close();
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", static_cast<int>(thread));
        mFile = open(path, O_RDONLY | O_CLOEXEC);
        mThread = thread;
        return mFile;
    }

    void Close() {
        if (mFile >= 0)
            close(mFile);
        mFile = -1;
    }

private:
    int mFile = -1;
    pid_t mThread = 0;
};

} // namespace

bool ReadThreadSchedule(ThreadSchedule& out) {
    static thread_local ScheduleFile file;
    const int descriptor = file.Descriptor();
    if (descriptor < 0)
        return false;
    char text[96];
    const ssize_t got = pread(descriptor, text, sizeof text - 1, 0);
    if (got <= 0) {
        file.Close();
        return false;
    }
    text[got] = '\0';
    char* end = nullptr;
    const unsigned long long running = std::strtoull(text, &end, 10);
    if (end == text)
        return false;
    char* queuedStart = end;
    const unsigned long long queued = std::strtoull(queuedStart, &end, 10);
    if (end == queuedStart)
        return false;
    out.running = std::chrono::nanoseconds(static_cast<long long>(running));
    out.queued = std::chrono::nanoseconds(static_cast<long long>(queued));
    return true;
}

} // namespace platform
