#pragma once

#include <SDL_video.h>

#include "platform/window/DrawableArea.h"

#include <cstdint>
#include <span>

namespace platform {

// Shows a rectangle of an X11 window's OpenGL back buffer on the window
// without swapping the buffers (GLX_MESA_copy_sub_buffer), so the back
// buffer keeps its pixels. Found once, after the window's context is made
// current; a window on another system, or a driver without the extension,
// has none and every copy answers false.
class GlxSubBufferCopy {
public:
    // Looks for the extension on the window's display. The window's
    // context must be current.
    void Find(SDL_Window* window);
    bool IsAvailable() const { return mCopy != nullptr; }
    // False when the server refused one of them.
    bool Copy(std::span<const DrawableArea> areas) const;

private:
    void* mCopy = nullptr;
    void* mDisplay = nullptr;
    unsigned long mDrawable = 0;
};

} // namespace platform
