#include "platform/process/LargeBlocks.h"

#include <malloc.h>

namespace platform {

void GiveBackLargeBlocks() {
    // Fixing either value turns off the allocator's own raise of both.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapTopBytes));
}

} // namespace platform
