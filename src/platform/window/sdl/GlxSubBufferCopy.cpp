#include "platform/window/sdl/GlxSubBufferCopy.h"

#include "platform/log/PlatformLog.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <cstring>

namespace platform {

namespace {

using CopyFunction = void (*)(Display* display, XID drawable, int x, int y, int width, int height);

bool HasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

void GlxSubBufferCopy::Find(SDL_Window* window) {
    mCopy = nullptr;
    if (!window || !SDL_GL_GetCurrentContext())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    // GLX hands out an entry for any name asked: the extension must be in
    // the display's list. A context made through EGL has no GLX display.
    using GetDisplay = Display* (*)();
    using QueryExtensions = const char* (*)(Display*, int);
    const auto currentDisplay =
        reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    const auto query =
        reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!currentDisplay || !query)
        return;
    Display* display = currentDisplay();
    if (!display || display != info.info.x11.display)
        return;
    if (!HasExtension(query(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
        return;
    mCopy = SDL_GL_GetProcAddress("glXCopySubBufferMESA");
    mDisplay = display;
    mDrawable = info.info.x11.window;
    if (mCopy)
        PlatformLog("The window shows changed rectangles without swapping "
                    "(GLX_MESA_copy_sub_buffer)");
}

namespace {

// Set while a copy waits for the server's answer; Xlib's own handler would
// end the program on a refused copy.
bool gCopyRefused = false;

int NoteRefusal(Display* /*display*/, XErrorEvent* /*error*/) {
    gCopyRefused = true;
    return 0;
}

} // namespace

bool GlxSubBufferCopy::Copy(std::span<const DrawableArea> areas) const {
    if (!mCopy)
        return false;
    // A rectangle the driver's idea of the drawable does not hold (a size
    // change it has not seen yet) is refused by the server: the caller
    // then presents the whole picture by a swap, which shows it the size.
    auto* display = static_cast<Display*>(mDisplay);
    XSync(display, False);
    gCopyRefused = false;
    const XErrorHandler previous = XSetErrorHandler(NoteRefusal);
    for (const DrawableArea& area : areas)
        if (!area.IsEmpty())
            reinterpret_cast<CopyFunction>(mCopy)(display, mDrawable, area.x, area.y, area.width,
                                                  area.height);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (gCopyRefused)
        PlatformLog("The window refused to show a changed rectangle; showing the picture whole");
    return !gCopyRefused;
}

} // namespace platform
