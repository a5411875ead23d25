#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Gives back the pages of loaded code that the process holds but may not
// need again. A large library runs code all over itself once when it is
// loaded (the GL driver's compiler registers hundreds of passes and
// options), and the kernel maps a block of neighbouring pages around each
// page it faults in; those pages stay in the process's resident memory
// although most are never run again. Each executable mapping of a file
// that holds no page of its own (no copy made by a write) has its pages
// unmapped; the file's pages stay in the system's cache, and a page that
// runs again comes back from there at its first use. Mappings of fewer
// than minimumBytes resident are left alone. Returns the bytes given back.
size_t GiveBackLoadedCode(size_t minimumBytes = 1024 * 1024);

// One mapping as /proc/self/smaps describes it, and whether its pages may
// be given back: executable, not writable, private, of a file, and no page
// of its own.
struct CodeMapping {
    std::string permissions;
    std::string path;
    size_t residentKb = 0;
    size_t privateDirtyKb = 0;
    size_t anonymousKb = 0;
};
bool MayGiveBack(const CodeMapping& mapping);

// The process's resident pages that are mapped from files (code and data
// of the loaded libraries and the program, and shared memory), in bytes,
// from /proc/self/statm; 0 when it cannot be read.
size_t ResidentFileBytes();

// Gives the loaded code back again whenever it has grown back. The GL
// driver compiles a shader the first time a picture is drawn in a new way
// (a new screen, the first explosion of a level), and each compile runs its
// compiler's code over tens of megabytes again, which then stay resident
// although the next compile may be minutes away. Tick, called with each
// frame, looks at most once a period at the resident file pages; when they
// have grown by the growth since they last settled (and at the first look),
// it gives back the
// code of the large mappings, and a settle time later takes the pages
// that came back at once (the code every frame runs) as the new level.
// The readings and the give-back are functions so that a test can play
// them. Main thread.
class LoadedCodeWatch {
public:
    struct Tuning {
        size_t growthBytes = 4u << 20;
        uint32_t periodMs = 1000;
        uint32_t settleMs = 2000;
    };
    LoadedCodeWatch();
    LoadedCodeWatch(Tuning tuning, std::function<size_t()> residentFileBytes,
                    std::function<size_t()> giveBack);

    // Returns the bytes given back by this call (0 mostly).
    size_t Tick(uint64_t nowMs);

private:
    Tuning mTuning;
    std::function<size_t()> mResident;
    std::function<size_t()> mGiveBack;
    bool mStarted = false;
    uint64_t mNextLook = 0;
    // The level the growth is measured from; taken at the settle time
    // after each give-back. From 0 at first: the first frames compile the
    // first shaders, and the first look gives their compiler's code back.
    size_t mSettled = 0;
    bool mSettling = false;
    uint64_t mSettleAt = 0;
};

// The program's watch, ticked on the steady clock: called after each
// frame presented. Does nothing under the address sanitizer, whose leak
// check stops every thread from a tracer that may fault on code given back.
// Returns the bytes given back by this call.
size_t WatchLoadedCodeAfterFrame();

} // namespace platform
