#include "platform/process/QuitSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler and the main thread tell the watcher, one byte each.
constexpr char kSignalled = 'S';
constexpr char kQuitTaken = 'T';
constexpr char kStopWatching = 'U';

// Lock-free, so the handler may use them: a process signal may come on any
// thread, two of them on two threads at once.
std::atomic<int> gQuitSignalled{0};
std::atomic<int> gSignalsReceived{0};
std::atomic<int> gWakeWrite{-1};
std::atomic<uint32_t> gBoundMs{7000};
std::atomic<void (*)(const QuitSignalEnding&)> gLastResort{nullptr};

struct Installed {
    std::mutex mutex;
    int count = 0;
    struct sigaction previous[kSignalCount] {};
    int wakeRead = -1;
    std::thread watcher;
};

Installed& TheInstalled() {
    static Installed* const installed = new Installed;
    return *installed;
}

void Tell(char byte) {
    const int fd = gWakeWrite.load();
    if (fd >= 0) {
        // The pipe never fills in practice (a byte a signal, a quit and an
        // end); a full one drops the byte rather than block a handler.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
}

// The first signal asks for a quit; every one tells the watcher, which
// decides whether it came with the first or asks again.
void OnQuitSignal(int) {
    const int savedErrno = errno;
    if (gSignalsReceived.fetch_add(1) == 0)
        gQuitSignalled = 1;
    Tell(kSignalled);
    errno = savedErrno;
}

[[noreturn]] void EndNow(const QuitSignalEnding& ending) {
    if (void (*lastResort)(const QuitSignalEnding&) = gLastResort.load())
        lastResort(ending);
    _exit(0);
}

// Waits for what the handler and the main thread tell it. After the first
// signal the main thread has the bound to take its quit; after it took it,
// the bound again to get through its shut down. The main thread may be
// held inside a step that cannot be stopped (a native call that runs on,
// a compile, a disk that holds a write): one signal must still end the
// program, with the saves it had made. Signals that come with the first
// (within kQuitSignalsTogetherMs) leave the main thread its quit; a later
// one ends the wait. The last resort runs here, so signals that come while
// it writes only queue their bytes: none of them cuts it.
void Watch(int wakeRead) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    std::optional<Clock::time_point> firstSignal;
    QuitSignalEnding ending;
    auto sinceSignal = [&] {
        return static_cast<uint32_t>(
            firstSignal
                ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *firstSignal)
                      .count()
                : 0);
    };
    for (;;) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            timeoutMs = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd wake{wakeRead, POLLIN, 0};
        const int ready = poll(&wake, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0) {
            ending.sinceSignalMs = sinceSignal();
            EndNow(ending);
        }
        char byte = 0;
        if (read(wakeRead, &byte, 1) != 1)
            continue;
        switch (byte) {
        case kSignalled:
            if (!firstSignal) {
                firstSignal = Clock::now();
                ending.why = QuitSignalEnd::kQuitNotTaken;
                ending.boundMs = gBoundMs.load();
                deadline = *firstSignal + std::chrono::milliseconds(ending.boundMs);
            } else if (sinceSignal() >= kQuitSignalsTogetherMs) {
                ending.why = QuitSignalEnd::kAnotherSignal;
                ending.sinceSignalMs = sinceSignal();
                EndNow(ending);
            }
            break;
        case kQuitTaken:
            // The handler raises the flag before it writes its byte, so
            // the quit may be taken before that byte is read here.
            if (!firstSignal)
                firstSignal = Clock::now();
            ending.why = QuitSignalEnd::kShutDownNotDone;
            ending.quitTaken = true;
            ending.boundMs = gBoundMs.load();
            deadline = Clock::now() + std::chrono::milliseconds(ending.boundMs);
            break;
        case kStopWatching:
            return;
        default:
            break;
        }
    }
}

} // namespace

void InstallQuitSignals() {
    Installed& installed = TheInstalled();
    std::lock_guard<std::mutex> lock(installed.mutex);
    if (installed.count++ > 0) {
        return;
    }
    gSignalsReceived = 0;
    gQuitSignalled = 0;
    int wake[2] = {-1, -1};
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        installed.wakeRead = wake[0];
        gWakeWrite = wake[1];
        installed.watcher = std::thread(Watch, wake[0]);
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &installed.previous[i]);
}

void UninstallQuitSignals() {
    Installed& installed = TheInstalled();
    std::lock_guard<std::mutex> lock(installed.mutex);
    if (installed.count == 0 || --installed.count > 0) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &installed.previous[i], nullptr);
    if (installed.watcher.joinable()) {
        Tell(kStopWatching);
        installed.watcher.join();
    }
    const int wakeWrite = gWakeWrite.exchange(-1);
    if (wakeWrite >= 0)
        close(wakeWrite);
    if (installed.wakeRead >= 0)
        close(installed.wakeRead);
    installed.wakeRead = -1;
}

bool TakeQuitSignal() {
    if (!gQuitSignalled.exchange(0)) {
        return false;
    }
    Tell(kQuitTaken);
    return true;
}

void SetQuitSignalBound(uint32_t ms) {
    gBoundMs = ms;
}

void SetQuitSignalLastResort(void (*lastResort)(const QuitSignalEnding&)) {
    gLastResort = lastResort;
}

} // namespace platform
