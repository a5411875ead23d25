#include "platform/desktop/BoxProcess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// The box's child, in the child itself: what it forks in turn checks that
// it still has the child for its parent.
pid_t gBoxChild = 0;

// In a process the box's child forks (a message box library puts its
// window up from one): it dies with the box's child.
void DieWithTheBoxChild() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gBoxChild)
        _exit(1);
}

struct Header {
    int32_t result;
    int32_t answer;
    uint32_t errorLength;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(fd, at, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// A forked process dies with its parent: false when the parent has ended
// already (before the parent-death signal was set).
bool DieWith(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

// The program's handlers (a quit signal only raises a flag there) mean
// nothing in a process of the box: every signal takes its default action.
void TakeDefaultSignals() {
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP)
            signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The program's output pipes stay with the program alone.
void StandardStreamsToNowhere() {
    const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere < 0)
        return;
    for (int stream = 0; stream < 3; ++stream)
        dup2(nowhere, stream);
    if (nowhere > 2)
        close(nowhere);
}

// The child: set up so that nothing of it outlives the program or holds
// what the program holds, then the box, and its answer down the pipe.
[[noreturn]] void RunChild(pid_t program, int answerPipe,
                           const std::function<int(std::string& error)>& show) {
    if (!DieWith(program))
        _exit(1);
    gBoxChild = getpid();
    pthread_atfork(nullptr, nullptr, &DieWithTheBoxChild);
    TakeDefaultSignals();
    // None of the program's files: the single-instance name, the log and
    // the output pipes stay with the program alone. The pipe is above the
    // standard streams, which the program holds open.
    if (answerPipe < 3)
        _exit(1);
    StandardStreamsToNowhere();
    if (answerPipe > 3)
        close_range(3, static_cast<unsigned>(answerPipe) - 1, 0);
    close_range(static_cast<unsigned>(answerPipe) + 1, ~0u, 0);

    std::string error;
    const int result = show(error);
    Header header{result < 0 ? -1 : 0, result, static_cast<uint32_t>(error.size())};
    const bool sent = WriteAll(answerPipe, &header, sizeof header) &&
                      WriteAll(answerPipe, error.data(), error.size());
    _exit(sent ? 0 : 1);
}

// The program that forked processes are to die with while the guard
// stands; 0 when none stands.
std::atomic<pid_t> gGuardedProgram{0};

// Listening sockets (the single-instance name) and files on disk (its
// lock, the log, the saves) are the program's; pipes and connected
// sockets may be what the forking library needs (its answer, the display).
void CloseTheProgramsFiles() {
    rlimit limit{};
    const long highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                             ? static_cast<long>(limit.rlim_cur)
                             : 65536;
    for (int fd = 3; fd < highest; ++fd) {
        struct stat info;
        if (fstat(fd, &info) != 0)
            continue;
        int listening = 0;
        socklen_t length = sizeof listening;
        if (S_ISREG(info.st_mode) ||
            (S_ISSOCK(info.st_mode) &&
             getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening))
            close(fd);
    }
}

void GuardForkedProcess() {
    const pid_t program = gGuardedProgram.load();
    if (program == 0)
        return;
    gGuardedProgram = 0;
    if (!DieWith(program))
        _exit(1);
    TakeDefaultSignals();
    StandardStreamsToNowhere();
    CloseTheProgramsFiles();
}

void EndChild(pid_t child) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

BoxOutcome ShowBoxInChildProcess(const std::function<int(std::string& error)>& show,
                                 const std::function<bool()>& stop) {
    BoxOutcome outcome;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        outcome.error = std::string("no pipe for the box: ") + std::strerror(errno);
        return outcome;
    }
    const pid_t program = getpid();
    const pid_t child = fork();
    if (child < 0) {
        outcome.error = std::string("no process for the box: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return outcome;
    }
    if (child == 0) {
        close(ends[0]);
        RunChild(program, ends[1], show);
    }
    close(ends[1]);

    std::string received;
    bool ended = false;
    while (!ended) {
        if (stop && stop()) {
            EndChild(child);
            close(ends[0]);
            outcome.ending = BoxOutcome::Ending::kStopped;
            return outcome;
        }
        pollfd ready{ends[0], POLLIN, 0};
        const int polled = poll(&ready, 1, kStopLookMs);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        received.append(buffer, static_cast<size_t>(got));
        Header header{};
        if (received.size() >= sizeof header) {
            std::memcpy(&header, received.data(), sizeof header);
            ended = received.size() >= sizeof header + header.errorLength;
        }
    }
    close(ends[0]);
    EndChild(child);
    Header header{};
    if (received.size() < sizeof header) {
        outcome.error = "the box's process ended without an answer";
        return outcome;
    }
    std::memcpy(&header, received.data(), sizeof header);
    outcome.error = received.substr(sizeof header, header.errorLength);
    outcome.answer = header.answer;
    outcome.ending =
        header.result < 0 ? BoxOutcome::Ending::kNotShown : BoxOutcome::Ending::kAnswered;
    return outcome;
}

ForkedBoxGuard::ForkedBoxGuard() {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &GuardForkedProcess); });
    gGuardedProgram = getpid();
}

ForkedBoxGuard::~ForkedBoxGuard() {
    gGuardedProgram = 0;
}

} // namespace platform
