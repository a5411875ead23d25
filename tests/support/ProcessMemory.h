#pragma once

// What a process holds resident, read from /proc: now (VmRSS) and at its
// peak (VmHWM), which a process may set back to what it holds now.

#include <cstddef>
#include <fstream>
#include <string>

namespace support {

// A field of /proc/<pid>/status in bytes ("self" for this process); 0 when
// it cannot be read.
inline size_t ProcessStatusBytes(const std::string& pid, const char* field) {
    std::ifstream status("/proc/" + pid + "/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return static_cast<size_t>(std::stoull(line.substr(prefix.size()))) * 1024;
    }
    return 0;
}

inline size_t PeakResidentBytes(const std::string& pid = "self") {
    return ProcessStatusBytes(pid, "VmHWM");
}

inline size_t ResidentBytes(const std::string& pid = "self") {
    return ProcessStatusBytes(pid, "VmRSS");
}

// Sets this process's peak back to what it holds now; false when the
// kernel does not allow it.
inline bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace support
