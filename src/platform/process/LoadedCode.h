#pragma once

#include <cstddef>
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

} // namespace platform
