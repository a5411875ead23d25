#include "platform/time/ThreadRunTime.h"

#include <time.h>

namespace platform {

std::chrono::nanoseconds ThreadRunTime() {
    timespec ran{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ran.tv_sec) + std::chrono::nanoseconds(ran.tv_nsec);
}

} // namespace platform
