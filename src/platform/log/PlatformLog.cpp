/*
 * Formats each log line, truncated to 1023 characters, and hands it to a sink that can be swapped
 * at run time; with no sink set, lines go to standard error with a newline and without waiting.
 */
#include "platform/log/PlatformLog.h"

#include "platform/log/StandardStreams.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

void WriteToStandardError(const char* line) {
    WriteLineWithoutWaiting(StandardStream::kError, std::string(line) + "\n");
}

std::atomic<LogSink> gSink{nullptr};

} // namespace

LogSink SetLogSink(LogSink sink) {
    LogSink previous = gSink.exchange(sink);
    // Returning the default writer instead of null gives the caller a sink it can always call or
    // restore.
    return previous ? previous : &WriteToStandardError;
}

void PlatformLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    LogSink sink = gSink.load();
    (sink ? sink : &WriteToStandardError)(line);
}

} // namespace platform
