#pragma once

// Where the sanitizers' reports go during make test. The run names a
// folder in CORVALO_SANITIZER_REPORTS and has the address sanitizer (and
// the leak checker inside it) write every report to a file there instead
// of standard error (log_path in ASAN_OPTIONS), so that a report in a try
// that the run repeats is still seen when it ends. A test that changes the
// sanitizer's options for the programs it starts adds its options to those
// (AddSanitizerOptions): setting ASAN_OPTIONS anew would send those
// programs' reports back to a standard error the test may keep to itself.
// Outside make test nothing names the folder, and the reports stay on
// standard error.

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// The folder the run's reports go to; empty when the run names none.
inline std::string SanitizerReportsFolder() {
    const char* folder = std::getenv("CORVALO_SANITIZER_REPORTS");
    return folder ? folder : "";
}

// Adds options ("name=value:name=value") to the address sanitizer's, for
// this process's children, keeping those already set. An option set again
// takes the later value.
inline void AddSanitizerOptions(const std::string& options) {
    const char* set = std::getenv("ASAN_OPTIONS");
    std::string all = set ? set : "";
    if ((":" + all + ":").find(":" + options + ":") != std::string::npos)
        return;
    setenv("ASAN_OPTIONS", (all.empty() ? options : all + ":" + options).c_str(), 1);
}

// The address sanitizer's options for a program about to start whose
// reports are to go to files that begin with prefix (the sanitizer adds
// the program's name and its process number): the options set now, with
// the place changed. Empty when the run names no folder (the reports then
// go where they went).
inline std::string SanitizerOptionsWritingTo(const std::string& prefix) {
    if (SanitizerReportsFolder().empty())
        return "";
    const char* set = std::getenv("ASAN_OPTIONS");
    const std::string place = "log_path=" + prefix + ":log_exe_name=1";
    return set && *set ? std::string(set) + ":" + place : place;
}

// What the files that begin with prefix hold (the reports of the programs
// given that prefix), one after the other, in the order of their names.
inline std::string ReadSanitizerReports(const std::string& prefix) {
    const std::string::size_type slash = prefix.rfind('/');
    if (prefix.empty() || slash == std::string::npos)
        return "";
    const std::string folder = prefix.substr(0, slash);
    const std::string start = prefix.substr(slash + 1);
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, start.size(), start) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string reports;
    for (const std::string& name : names) {
        std::ifstream file(folder + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        reports += text.str();
    }
    return reports;
}

} // namespace support
