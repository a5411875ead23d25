#include "platform/process/QuitSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <system_error>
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
// The quit taken without a signal is through its shut down.
constexpr char kQuitWithoutSignalDone = 'D';
// What the notice, on a thread of its own, found.
constexpr char kWaitSaid = 'W';
constexpr char kNothingWaits = 'N';

// How long the process waits for its give up's line before it ends
// without it.
constexpr auto kGiveUpMoment = std::chrono::milliseconds(500);

// Lock-free, so the handler may use them: a process signal may come on any
// thread, two of them on two threads at once.
// The request's one record, which both the taking and the asking read.
std::atomic<QuitSignalState> gQuitSignal{QuitSignalState::kNone};
static_assert(std::atomic<QuitSignalState>::is_always_lock_free);
std::atomic<int> gWakeWrite{-1};
// When the first signal of the current request came (CLOCK_MONOTONIC, ns).
std::atomic<int64_t> gFirstSignalNs{0};
std::atomic<uint32_t> gBoundMs{7000};
std::atomic<bool (*)(const QuitSignalEnding&)> gLastResort{nullptr};
std::atomic<int> gExitStatus{0};
// When the disk last took some of the saves (steady clock, ns; 0 never).
std::atomic<int64_t> gDiskProgressNs{0};

struct Installed {
    std::mutex mutex;
    int count = 0;
    // Read by the handler that follows an uninstall (OnSignalAfterUninstall).
    struct sigaction previous[kSignalCount] {};
    // The pipe the watcher waits on stays for the process's life: a notice
    // still on its way when the watcher stops writes to it, and never to a
    // descriptor that something else has been given since.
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

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The first signal asks for a quit; every one tells the watcher, which
// decides whether it came with the first or asks again.
void OnQuitSignal(int) {
    const int savedErrno = errno;
    const int64_t now = MonotonicNs();
    QuitSignalState none = QuitSignalState::kNone;
    if (gQuitSignal.compare_exchange_strong(none, QuitSignalState::kCame))
        gFirstSignalNs = now;
    Tell(kSignalled);
    errno = savedErrno;
}

std::mutex gDiskWaitLock;
QuitSignalDiskWait gDiskWait;

QuitSignalDiskWait TheDiskWait() {
    std::lock_guard<std::mutex> guard(gDiskWaitLock);
    return gDiskWait;
}

// The last resort and a give up may meet: the first to claim the end ends
// the process, the other waits for it.
std::atomic<bool> gEndClaimed{false};

[[noreturn]] void EndClaimed(int code) {
    if (!gEndClaimed.exchange(true))
        _exit(code);
    for (;;)
        pause();
}

void RunLastResort(const QuitSignalEnding& ending) {
    bool written = true;
    if (bool (*lastResort)(const QuitSignalEnding&) = gLastResort.load())
        written = lastResort(ending);
    const int status = gExitStatus.load();
    EndClaimed(status != 0 ? status : written ? 0 : 1);
}

// On a thread of its own, so that the watcher hears the signals that come
// while the disk holds the saves.
void StartLastResort(const QuitSignalEnding& ending) {
    try {
        std::thread(RunLastResort, ending).detach();
    } catch (const std::system_error&) {
        RunLastResort(ending);
    }
}

// The give up says what was not written on a thread of its own, which ends
// the process once it has; the process ends after a moment whatever it
// does.
[[noreturn]] void GiveUp(const QuitSignalDiskWait& wait, const QuitSignalGivingUp& givingUp) {
    if (gEndClaimed.exchange(true)) {
        for (;;)
            pause();
    }
    if (void (*giveUp)(const QuitSignalGivingUp&) = wait.giveUp) {
        try {
            std::thread([giveUp, givingUp] {
                giveUp(givingUp);
                _exit(1);
            }).detach();
            std::this_thread::sleep_for(kGiveUpMoment);
        } catch (const std::system_error&) {
        }
    }
    _exit(1);
}

// The notice on a thread of its own, which tells the watcher what it found.
void AskNotice(bool (*notice)(uint32_t), uint32_t sinceSignalMs) {
    try {
        std::thread([notice, sinceSignalMs] {
            Tell(notice(sinceSignalMs) ? kWaitSaid : kNothingWaits);
        }).detach();
    } catch (const std::system_error&) {
        Tell(kNothingWaits);
    }
}

bool WithinTheFirstSignalsGroup() {
    return gQuitSignal.load() != QuitSignalState::kNone &&
           MonotonicNs() - gFirstSignalNs.load() < int64_t{kQuitSignalsTogetherMs} * 1000000;
}

// Stands for the handlers that were there before while the signals that
// came with the first may still come: the shut down they asked for ends
// in its own order however late in it they come. A later signal gets the
// action that was there before.
void OnSignalAfterUninstall(int signalNumber) {
    const int savedErrno = errno;
    if (!WithinTheFirstSignalsGroup()) {
        for (int i = 0; i < kSignalCount; ++i) {
            if (kSignals[i] == signalNumber)
                sigaction(signalNumber, &TheInstalled().previous[i], nullptr);
        }
        raise(signalNumber);
    }
    errno = savedErrno;
}

int MsUntil(std::chrono::steady_clock::time_point when) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits for what the handler and the main thread tell it. After the first
// signal the main thread has the bound to take its quit; after it took it,
// the bound again to get through its shut down. The main thread may be
// held inside a step that cannot be stopped (a native call that runs on,
// a compile, a disk that holds a write): one signal must still end the
// program, with the saves it had made. Signals that come with the first
// (within kQuitSignalsTogetherMs) leave the main thread its quit; a later
// one ends the wait and starts the last resort. Once the program has said
// that it waits for its disk, a signal ends it without waiting longer, as
// does the disk wait's bound.
void Watch(int wakeRead) {
    using Clock = std::chrono::steady_clock;
    // The main thread's bound, until the last resort starts.
    std::optional<Clock::time_point> deadline;
    std::optional<Clock::time_point> firstSignal;
    // When to ask whether the program waits for its disk, until it said so
    // (max: not to ask).
    constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point askAt = kNever;
    bool noticeAsked = false;
    bool waitSaid = false;
    // A later signal came while the notice was on its way: if it says that
    // the program waits, the player may have read that already.
    bool signalWhileAsked = false;
    bool lastResortStarted = false;
    QuitSignalDiskWait diskWait;
    QuitSignalEnding ending;
    auto sinceSignal = [&] {
        return static_cast<uint32_t>(
            firstSignal
                ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *firstSignal)
                      .count()
                : 0);
    };
    auto begin = [&] {
        firstSignal = Clock::now();
        diskWait = TheDiskWait();
        // Not before the signals that come with the first have come.
        if (diskWait.notice)
            askAt = *firstSignal +
                    std::chrono::milliseconds(std::max(diskWait.noticeMs, kQuitSignalsTogetherMs));
    };
    auto startLastResort = [&] {
        ending.sinceSignalMs = sinceSignal();
        lastResortStarted = true;
        deadline.reset();
        StartLastResort(ending);
    };
    // The disk wait's bound: boundMs after the later of the first signal
    // and the disk's last progress.
    auto progressFrom = [&] {
        const Clock::time_point progress{std::chrono::nanoseconds(gDiskProgressNs.load())};
        return std::max(*firstSignal, progress);
    };
    auto boundAt = [&] { return progressFrom() + std::chrono::milliseconds(diskWait.boundMs); };
    auto giveUp = [&](QuitSignalGiveUp why) {
        const auto sinceProgress =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - progressFrom());
        GiveUp(diskWait, {why, sinceSignal(), diskWait.boundMs,
                          static_cast<uint32_t>(sinceProgress.count())});
    };
    for (;;) {
        std::optional<Clock::time_point> next = deadline;
        if (askAt != kNever && (!next || askAt < *next))
            next = askAt;
        if (firstSignal) {
            const auto bound = boundAt();
            if (!next || bound < *next)
                next = bound;
        }
        pollfd wake{wakeRead, POLLIN, 0};
        const int ready = poll(&wake, 1, next ? MsUntil(*next) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0) {
            const auto now = Clock::now();
            if (firstSignal && now >= boundAt())
                giveUp(QuitSignalGiveUp::kBound);
            if (deadline && now >= *deadline)
                startLastResort();
            if (askAt != kNever && now >= askAt) {
                // Asked again, once it answered, while it says no.
                askAt = kNever;
                if (!noticeAsked) {
                    noticeAsked = true;
                    AskNotice(diskWait.notice, sinceSignal());
                }
            }
            continue;
        }
        char byte = 0;
        if (read(wakeRead, &byte, 1) != 1)
            continue;
        switch (byte) {
        case kSignalled:
            if (!firstSignal) {
                begin();
                ending.why = QuitSignalEnd::kQuitNotTaken;
                ending.boundMs = gBoundMs.load();
                deadline = *firstSignal + std::chrono::milliseconds(ending.boundMs);
            } else if (sinceSignal() < kQuitSignalsTogetherMs) {
                // The same request.
            } else if (waitSaid) {
                giveUp(QuitSignalGiveUp::kAnotherSignal);
            } else {
                signalWhileAsked = signalWhileAsked || noticeAsked;
                if (!lastResortStarted) {
                    ending.why = QuitSignalEnd::kAnotherSignal;
                    startLastResort();
                }
            }
            break;
        case kQuitTaken:
            if (lastResortStarted)
                break;
            // The handler raises the flag before it writes its byte, so
            // the quit may be taken before that byte is read here.
            if (!firstSignal)
                begin();
            ending.why = QuitSignalEnd::kShutDownNotDone;
            ending.quitTaken = true;
            ending.boundMs = gBoundMs.load();
            deadline = Clock::now() + std::chrono::milliseconds(ending.boundMs);
            break;
        case kWaitSaid:
            // (Only the answer of this watcher's notice.)
            waitSaid = waitSaid || noticeAsked;
            noticeAsked = false;
            if (waitSaid && signalWhileAsked)
                giveUp(QuitSignalGiveUp::kAnotherSignal);
            break;
        case kNothingWaits:
            if (!noticeAsked)
                break;
            noticeAsked = false;
            signalWhileAsked = false;
            if (!waitSaid)
                askAt = Clock::now() + std::chrono::milliseconds(kQuitSignalsTogetherMs);
            break;
        case kQuitWithoutSignalDone:
            // Back to waiting for a signal, unless one came meanwhile.
            if (lastResortStarted || gQuitSignal.load() != QuitSignalState::kNone)
                break;
            deadline.reset();
            firstSignal.reset();
            askAt = kNever;
            noticeAsked = false;
            waitSaid = false;
            signalWhileAsked = false;
            ending = QuitSignalEnding();
            break;
        case kStopWatching:
            // The last resort ends the process: a shut down that got
            // through meanwhile waits for it.
            if (!lastResortStarted)
                return;
            break;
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
    gQuitSignal = QuitSignalState::kNone;
    if (installed.wakeRead < 0) {
        int wake[2] = {-1, -1};
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
            installed.wakeRead = wake[0];
            gWakeWrite = wake[1];
        }
    }
    if (installed.wakeRead >= 0) {
        // What was told after the last watcher stopped is for none.
        char stale[64];
        while (read(installed.wakeRead, stale, sizeof stale) > 0) {
        }
        installed.watcher = std::thread(Watch, installed.wakeRead);
    }
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        sigaction(kSignals[i], &action, &current);
        // Installed again while the last request's group was still open:
        // what was there before that one stays what comes back.
        if (current.sa_handler != &OnSignalAfterUninstall)
            installed.previous[i] = current;
    }
}

void UninstallQuitSignals() {
    Installed& installed = TheInstalled();
    std::lock_guard<std::mutex> lock(installed.mutex);
    if (installed.count == 0 || --installed.count > 0) {
        return;
    }
    // Signals that come with the first are one request to the very end of
    // the process: within kQuitSignalsTogetherMs of it they change nothing
    // even after the handlers are taken down.
    struct sigaction afterwards {};
    afterwards.sa_handler = &OnSignalAfterUninstall;
    sigemptyset(&afterwards.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&afterwards.sa_mask, signalNumber);
    afterwards.sa_flags = SA_RESTART;
    const bool groupOpen = WithinTheFirstSignalsGroup();
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], groupOpen ? &afterwards : &installed.previous[i], nullptr);
    if (installed.watcher.joinable()) {
        Tell(kStopWatching);
        installed.watcher.join();
    }
}

QuitSignalState GetQuitSignalState() {
    return gQuitSignal.load();
}

bool TakeQuitSignal() {
    QuitSignalState came = QuitSignalState::kCame;
    if (!gQuitSignal.compare_exchange_strong(came, QuitSignalState::kTaken)) {
        return false;
    }
    Tell(kQuitTaken);
    return true;
}

void WatchQuitWithoutSignal() {
    if (gQuitSignal.load() == QuitSignalState::kNone)
        Tell(kQuitTaken);
}

void EndQuitWithoutSignal() {
    if (gQuitSignal.load() == QuitSignalState::kNone)
        Tell(kQuitWithoutSignalDone);
}

void SetQuitSignalBound(uint32_t ms) {
    gBoundMs = ms;
}

void SetQuitSignalLastResort(bool (*lastResort)(const QuitSignalEnding&)) {
    gLastResort = lastResort;
}

void SetQuitSignalExitStatus(int status) {
    gExitStatus = status;
}

int GetQuitSignalExitStatus() {
    return gExitStatus.load();
}

void SetQuitSignalDiskWait(const QuitSignalDiskWait& wait) {
    std::lock_guard<std::mutex> guard(gDiskWaitLock);
    gDiskWait = wait;
}

void NoteQuitSignalDiskProgress() {
    gDiskProgressNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
}

} // namespace platform
