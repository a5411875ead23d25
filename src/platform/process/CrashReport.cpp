#include "platform/process/CrashReport.h"

#include "platform/process/AddressSanitizer.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

#if !defined(CORVALO_ADDRESS_SANITIZER)
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMostFrames = 64;

// The handler runs on a stack of its own: a stack overflow leaves none.
alignas(16) char gAltStack[64 * 1024];
// The file of the code that installed the report as the loader names it
// (relative where the program was started so), and its full path, which
// addr2line finds from any folder.
const char* gSelfName = nullptr;
char gSelfPath[PATH_MAX] = {};

// A line put together without the allocator, which a crash may have left
// broken.
class Line {
public:
    void Text(const char* text) {
        while (*text && mLength < sizeof mBuffer - 1)
            mBuffer[mLength++] = *text++;
    }
    void Number(uintptr_t value, unsigned base) {
        char digits[24];
        size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < sizeof digits);
        if (base == 16)
            Text("0x");
        while (count > 0 && mLength < sizeof mBuffer - 1)
            mBuffer[mLength++] = digits[--count];
    }
    void Write() {
        mBuffer[mLength++] = '\n';
        for (size_t done = 0; done < mLength;) {
            const ssize_t wrote = write(STDERR_FILENO, mBuffer + done, mLength - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        mLength = 0;
    }

private:
    char mBuffer[512];
    size_t mLength = 0;
};

void ReportCrash(int number, siginfo_t* info, void*) {
    Line line;
    line.Text("The program crashed: signal ");
    line.Number(static_cast<uintptr_t>(number), 10);
    line.Text(" (");
    line.Text(sigdescr_np(number) ? sigdescr_np(number) : "?");
    line.Text(")");
    if (info && (number == SIGSEGV || number == SIGBUS)) {
        line.Text(" at address ");
        line.Number(reinterpret_cast<uintptr_t>(info->si_addr), 16);
    }
    line.Text("; its stack:");
    line.Write();
    void* frames[kMostFrames];
    const int count = backtrace(frames, kMostFrames);
    for (int i = 0; i < count; ++i) {
        line.Text("  #");
        line.Number(static_cast<uintptr_t>(i), 10);
        line.Text(" ");
        Dl_info where{};
        const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        if (dladdr(frames[i], &where) && where.dli_fname) {
            const bool self = gSelfName && gSelfPath[0] && where.dli_fname[0] != '/' &&
                              std::strcmp(where.dli_fname, gSelfName) == 0;
            line.Text(self ? gSelfPath : where.dli_fname);
            line.Text(" +");
            // A return address stands after its call: one byte back is the
            // call's own line.
            line.Number(address - reinterpret_cast<uintptr_t>(where.dli_fbase) - (i > 0 ? 1 : 0),
                        16);
            if (where.dli_sname) {
                line.Text(" (");
                line.Text(where.dli_sname);
                line.Text("+");
                line.Number(address - reinterpret_cast<uintptr_t>(where.dli_saddr), 16);
                line.Text(")");
            }
        } else {
            line.Number(address, 16);
        }
        line.Write();
    }
    // The signal's own end follows (a core where the system keeps one):
    // the handler was for this once only.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace
#endif

void InstallCrashReport() {
#if !defined(CORVALO_ADDRESS_SANITIZER)
    // backtrace loads the unwinder the first time: done now, where the
    // allocator is sound.
    void* warm[1];
    backtrace(warm, 1);
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&InstallCrashReport), &self) && self.dli_fname) {
        gSelfName = self.dli_fname;
        if (!realpath(self.dli_fname, gSelfPath))
            gSelfPath[0] = '\0';
    }
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = ReportCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int number : kFatalSignals)
        sigaction(number, &action, nullptr);
#endif
}

} // namespace platform
