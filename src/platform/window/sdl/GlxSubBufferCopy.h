#pragma once

#include <SDL_video.h>

#include <cstdint>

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
    // Drawable pixels, origin at the lower left.
    bool Copy(int32_t x, int32_t y, int32_t width, int32_t height) const;

private:
    void* mCopy = nullptr;
    void* mDisplay = nullptr;
    unsigned long mDrawable = 0;
};

} // namespace platform
