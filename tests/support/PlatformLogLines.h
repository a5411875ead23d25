#pragma once

// The platform layer's log lines, kept while an object of this class lives;
// the sink that was there before comes back when it goes. Lines may come
// from any thread.

#include "platform/log/PlatformLog.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace support {

class PlatformLogLines {
public:
    PlatformLogLines() {
        Clear();
        mPrevious = platform::SetLogSink(&Keep);
    }
    ~PlatformLogLines() { platform::SetLogSink(mPrevious); }
    PlatformLogLines(const PlatformLogLines&) = delete;
    PlatformLogLines& operator=(const PlatformLogLines&) = delete;

    // Every line kept so far, in order.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Kept();
    }
    // How many lines hold the text.
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Kept().clear();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Kept() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Keep(const char* line) {
        std::lock_guard<std::mutex> lock(Mutex());
        Kept().push_back(line);
    }

    platform::LogSink mPrevious = nullptr;
};

} // namespace support
