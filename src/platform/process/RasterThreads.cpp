/*
 * Sets the rasteriser thread count, the processor count clamped to one or two, while the object
 * lives, leaving a value already set; only a value it set is removed.
 */
#include "platform/process/RasterThreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {

constexpr const char* kVariable = "LP_NUM_THREADS";
constexpr unsigned kMostRasterThreads = 2;

} // namespace

std::string SoftwareRasterThreads(unsigned processors) {
    // An unknown count of 0 gives "1"; 16 gives "2".
    return std::to_string(std::clamp(processors, 1u, kMostRasterThreads));
}

RasterThreadLimit::RasterThreadLimit() {
    if (std::getenv(kVariable))
        return;
    mSet = setenv(kVariable, SoftwareRasterThreads(std::thread::hardware_concurrency()).c_str(),
                  0) == 0;
}

RasterThreadLimit::~RasterThreadLimit() {
    if (mSet)
        unsetenv(kVariable);
}

} // namespace platform
