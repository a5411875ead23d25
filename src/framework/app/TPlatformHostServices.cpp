/*
 * Forwards the host-integration calls to the platform object it was built with. Host messages and
 * record batches go out through the platform's host send methods, and host presence and page
 * hosting are read from it. Mouse capture is released on its window. The two cursor calls switch
 * it to the hardware cursor and, when a renderer exists, make that renderer apply the system
 * cursor.
 */
#include "framework/app/TPlatformHostServices.h"

#include "framework/app/TPlatform.h"
#include "framework/graphics/TRenderer.h"
#include "platform/window/Window.h"

bool TPlatformHostServices::SendToHost(uint32_t message, uint32_t wParam, uint32_t lParam) {
    return mPlatform.HostSend(message, wParam, lParam);
}

bool TPlatformHostServices::SendMessageToHost(const platform::HostRecord* records, size_t count,
                                              uint32_t kind) {
    return mPlatform.HostSendMessage(records, count, kind);
}

bool TPlatformHostServices::IsHostPresent() const {
    return mPlatform.ExternalParentExists();
}

bool TPlatformHostServices::HasPqSwitch() const {
    return mPlatform.mPageHosted;
}

void TPlatformHostServices::ReleaseMouseCapture() {
    platform::Window* window = mPlatform.GetWindow();
    // Releases only a capture the window actually holds, and does nothing when no window exists
    // yet.
    if (window && window->HasCapture())
        window->ReleaseCapture();
}

void TPlatformHostServices::ShowSystemArrow() {
    // No frame is drawn while the host keeps the game waiting, so a drawn
    // cursor would stand still: the system cursor shows the arrow.
    mPlatform.UseHardwareCursor(true);
    if (TRenderer* renderer = mPlatform.Renderer()) {
        renderer->SetMouseImage(mPlatform.SystemCursor(), 2, 2, 0);
        renderer->ApplySystemCursor();
    }
}

void TPlatformHostServices::RestoreGameCursor() {
    // The hardware cursor stays on here too, so the cursors the platform restores show at once,
    // before frames resume.
    mPlatform.UseHardwareCursor(true);
    mPlatform.RestoreCursors();
    if (TRenderer* renderer = mPlatform.Renderer())
        renderer->ApplySystemCursor();
}

void TPlatformHostServices::OpenUrl(const TString& url) {
    mPlatform.OpenUrl(url);
}
