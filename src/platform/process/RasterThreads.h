#pragma once

#include <optional>
#include <string>

namespace platform {

// Mesa's software rasteriser (llvmpipe) starts one thread per processor and
// wakes every one of them for each batch of drawing it finishes. A 2D game
// at rest changes a few small rectangles a frame, so on a machine of many
// processors most of its time went to those wake-ups. Two threads keep a
// busy board and the celebration well inside a frame (about 4 ms against
// 3 ms with four) while a level at rest takes some 30 % of a processor
// against nearly half with four, and one thread alone puts the busy board
// near 6 ms. The driver reads the count when it starts, so the limit
// stands while a window and its context are made and is taken back after
// them: programs the game starts (a browser) inherit nothing. A value the
// user set stays; other drivers ignore the variable.
class RasterThreadLimit {
public:
    RasterThreadLimit();
    ~RasterThreadLimit();
    RasterThreadLimit(const RasterThreadLimit&) = delete;
    RasterThreadLimit& operator=(const RasterThreadLimit&) = delete;

private:
    bool mSet = false;
};

// The count the limit sets on a machine of this many processors.
std::string SoftwareRasterThreads(unsigned processors);

} // namespace platform
