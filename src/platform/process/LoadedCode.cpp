/*
 * Reads the process's mappings from /proc/self/smaps, picks the executable file mappings that hold
 * no page of their own, and drops their resident pages with madvise so that code run again faults
 * back in from the file. LoadedCodeWatch decides when: Tick compares the resident file bytes
 * against a settled level, calls the give-back once growth passes the tuning, then waits a settle
 * time and takes the next reading as the new level. WatchLoadedCodeAfterFrame drives one such
 * watch with the real readings and a give-back limited to mappings of at least 4 MiB resident.
 */
#include "platform/process/LoadedCode.h"

#include "platform/process/AddressSanitizer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace platform {

bool MayGiveBack(const CodeMapping& mapping) {
    // Permissions look like "r-xp": four letters are needed before indexing them.
    if (mapping.permissions.size() < 4)
        return false;
    const bool executable = mapping.permissions[2] == 'x';
    const bool writable = mapping.permissions[1] == 'w';
    const bool isPrivate = mapping.permissions[3] == 'p';
    // A file's path starts with a slash; "[vdso]" and the like do not.
    const bool ofFile = !mapping.path.empty() && mapping.path[0] == '/';
    // On a private mapping MADV_DONTNEED discards changed pages, so a mapping with any private
    // dirty or anonymous page is never given back.
    return executable && !writable && isPrivate && ofFile && mapping.privateDirtyKb == 0 &&
           mapping.anonymousKb == 0;
}

namespace {

struct Region {
    uintptr_t start = 0;
    uintptr_t end = 0;
    CodeMapping mapping;
};

// The value in kB of a "Name:   123 kB" line.
size_t KbOf(const std::string& line) {
    const size_t colon = line.find(':');
    // strtoull skips the blanks after the colon and stops at " kB"; a line without a colon reads
    // as 0.
    return colon == std::string::npos ? 0 : std::strtoull(line.c_str() + colon + 1, nullptr, 10);
}

} // namespace

size_t GiveBackLoadedCode(size_t minimumBytes) {
    std::ifstream in("/proc/self/smaps");
    if (!in)
        return 0;
    std::vector<Region> regions;
    std::string line;
    while (std::getline(in, line)) {
        unsigned long start = 0, end = 0;
        // %7s leaves room for the terminator; a header is told from "Rss:  12 kB" because its
        // first colon (in the device field) comes after its first space.
        char permissions[8] = {};
        // A mapping's first line: "start-end perms offset dev inode [path]".
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, permissions) == 3 &&
            line.find(':') > line.find(' ')) {
            Region region;
            region.start = start;
            region.end = end;
            region.mapping.permissions = permissions;
            std::istringstream fields(line);
            std::string field;
            // Skips start-end, permissions, offset, device and inode; the rest, without leading
            // blanks, is the path, empty for anonymous mappings.
            for (int i = 0; i < 5 && fields >> field; ++i) {
            }
            std::getline(fields >> std::ws, region.mapping.path);
            regions.push_back(region);
        } else if (!regions.empty()) {
            // Attribute lines belong to the last header read; any before the first header are
            // dropped.
            CodeMapping& mapping = regions.back().mapping;
            if (line.rfind("Rss:", 0) == 0)
                mapping.residentKb = KbOf(line);
            else if (line.rfind("Private_Dirty:", 0) == 0)
                mapping.privateDirtyKb = KbOf(line);
            else if (line.rfind("Anonymous:", 0) == 0)
                mapping.anonymousKb = KbOf(line);
        }
    }
    size_t given = 0;
    for (const Region& region : regions) {
        // With the default 1 MiB, a mapping of 900 kB resident is skipped.
        if (!MayGiveBack(region.mapping) || region.mapping.residentKb * 1024 < minimumBytes)
            continue;
        if (madvise(reinterpret_cast<void*>(region.start), region.end - region.start,
                    MADV_DONTNEED) == 0)
            given += region.mapping.residentKb * 1024;
    }
    return given;
}

size_t ResidentFileBytes() {
    std::ifstream in("/proc/self/statm");
    size_t size = 0, resident = 0, shared = 0;
    if (!(in >> size >> resident >> shared))
        return 0;
    // The third statm field is file-backed resident pages: 5000 pages of 4096 bytes give
    // 20,480,000.
    return shared * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

namespace {

// Only the large mappings: the driver's compiler and the driver. The small
// ones hold mostly the code that every frame runs, which would only fault
// back in.
constexpr size_t kLargeMappingBytes = 4u << 20;

} // namespace

LoadedCodeWatch::LoadedCodeWatch()
    : LoadedCodeWatch(Tuning(), ResidentFileBytes,
                      [] { return GiveBackLoadedCode(kLargeMappingBytes); }) {}

LoadedCodeWatch::LoadedCodeWatch(Tuning tuning, std::function<size_t()> residentFileBytes,
                                 std::function<size_t()> giveBack)
    : mTuning(tuning), mResident(std::move(residentFileBytes)), mGiveBack(std::move(giveBack)) {}

size_t LoadedCodeWatch::Tick(uint64_t nowMs) {
    // The first call looks at once.
    if (!mStarted) {
        mStarted = true;
        mNextLook = nowMs;
    }
    if (nowMs < mNextLook)
        return 0;
    mNextLook = nowMs + mTuning.periodMs;
    const size_t resident = mResident();
    // After a give-back at 10000 ms (period 1000, settle 2000), the look at 11000 is ignored and
    // the one at 12000 sets the level.
    if (mSettling) {
        if (nowMs < mSettleAt)
            return 0;
        mSettling = false;
        mSettled = resident;
        return 0;
    }
    if (resident < mSettled) {
        // Something let go of its pages: the level follows it down.
        mSettled = resident;
        return 0;
    }
    // resident is at least mSettled here; from the initial 0, a first reading of 4 MiB or more
    // gives back.
    if (resident - mSettled < mTuning.growthBytes)
        return 0;
    const size_t given = mGiveBack();
    mSettling = true;
    mSettleAt = nowMs + mTuning.settleMs;
    return given;
}

size_t WatchLoadedCodeAfterFrame() {
#if defined(CORVALO_ADDRESS_SANITIZER)
    return 0;
#else
    // Built on the first call and never deleted, so no destructor runs at exit.
    static LoadedCodeWatch* const watch = new LoadedCodeWatch;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return watch->Tick(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
#endif
}

} // namespace platform
