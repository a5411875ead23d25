/*
 * Holds one process-wide trace callback and at most one step waiting for the next presented frame.
 * Every trace function does nothing while no callback is set. The environment variant installs a
 * callback that appends monotonic timestamps to a file. Frame counting runs whether or not
 * anything watches.
 */
#include "framework/app/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
TStartupTrace& Trace() {
    // Allocated once and never deleted, so a trace made while statics are being destroyed still
    // finds a valid object.
    static TStartupTrace* const trace = new TStartupTrace;
    return *trace;
}

// The step waiting for the next presented frame; empty when none.
std::string& NextFrameStep() {
    static std::string* const step = new std::string;
    return *step;
}
} // namespace

void SetStartupTrace(TStartupTrace trace) {
    Trace() = std::move(trace);
}

void TraceStartup(const char* step) {
    if (Trace()) {
        Trace()(step);
    }
}

void TraceStartupWithProcessorTime(const char* step) {
    if (!Trace()) {
        return;
    }
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    char line[160];
    // For example, 1.5 s of processor time gives "step cpu 1.500000000": %09ld pads the
    // nanoseconds to nine digits. Lines longer than 159 characters are cut off.
    std::snprintf(line, sizeof line, "%s cpu %lld.%09ld", step, static_cast<long long>(used.tv_sec),
                  used.tv_nsec);
    Trace()(line);
}

void TraceNextPresentedFrame(const char* step) {
    if (Trace()) {
        // Without a watcher nothing is stored. A later call overwrites the step, so only the last
        // one fires.
        NextFrameStep() = step;
    }
}

void TracePresentedFrame() {
    // The count starts at the first presented frame of the process, even while nobody watches.
    // With a stride of 16, "frames 16", "frames 32" and so on are announced.
    static long long presented = 0;
    ++presented;
    if (!NextFrameStep().empty()) {
        const std::string step = std::move(NextFrameStep());
        // A moved-from string has unspecified contents, so it is cleared explicitly; this makes
        // the step fire only once.
        NextFrameStep().clear();
        TraceStartupWithProcessorTime(step.c_str());
    }
    if (!Trace() || presented % kTracedFrameStride != 0) {
        return;
    }
    char step[32];
    std::snprintf(step, sizeof step, "frames %lld", presented);
    Trace()(step);
}

void TraceStartupToFileFromEnvironment() {
    const char* path = std::getenv("CORVALO_STARTUP_TRACE");
    // An empty variable is ignored, and a watcher that is already set takes precedence over the
    // file.
    if (!path || !*path || Trace()) {
        return;
    }
    // The file is opened for appending and never closed. Each line is flushed at once, so the
    // lines written so far survive an abrupt end.
    std::FILE* file = std::fopen(path, "a");
    if (!file) {
        std::fprintf(stderr, "CORVALO_STARTUP_TRACE: cannot write %s\n", path);
        return;
    }
    SetStartupTrace([file](const char* step) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(file, "%lld.%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec,
                     step);
        std::fflush(file);
    });
}
