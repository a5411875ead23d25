/*
 * Implements the test window on top of a MessageQueue. Each call appends a text line to a locked
 * call log. Calls that change state update plain members and pass size, origin, picture size,
 * capture and pointer on to the queue's translator. Messages from PostMessage wait in a separate
 * locked list. TakePosted moves them into the queue at the start of PeekMessage, WaitMessage and
 * HasCloseRequest, so PostMessage never touches the queue itself. Times come from TimerNow.
 */
#include "platform/window/null/NullWindow.h"

#include "platform/time/TimeSource.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

const char* CommandName(ShowCommand command) {
    switch (command) {
    case ShowCommand::Hide:
        return "Hide";
    case ShowCommand::Show:
        return "Show";
    case ShowCommand::Minimize:
        return "Minimize";
    case ShowCommand::Restore:
        return "Restore";
    }
    return "?";
}

} // namespace

// The log has its own mutex because PostMessage records from any thread. Calls and CountCalls lock
// too, so a test may read the log while another thread posts.
void NullWindow::Record(std::string line) const {
    std::lock_guard<std::mutex> lock(mCallsLock);
    mCalls.push_back(std::move(line));
}

std::vector<std::string> NullWindow::Calls() const {
    std::lock_guard<std::mutex> lock(mCallsLock);
    return mCalls;
}

void NullWindow::ClearCalls() {
    std::lock_guard<std::mutex> lock(mCallsLock);
    mCalls.clear();
}

size_t NullWindow::CountCalls(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mCallsLock);
    size_t count = 0;
    for (const std::string& line : mCalls)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

void NullWindow::Inject(const WindowMessage& message) {
    mQueue.Append(message);
}

// Stamped with the current time, unlike the other Inject, which keeps the record's own time.
void NullWindow::Inject(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowMessage record;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.time = TimerNow();
    mQueue.Append(record);
}

void NullWindow::InjectSdl(const SDL_Event& event) {
    mQueue.Translate(event, TimerNow());
    // A translated event may drop capture inside the translator. The window's own flag is then
    // cleared and the release logged, so HasCapture agrees with the translator.
    if (mCaptured && !mQueue.Translator().IsCaptured()) {
        mCaptured = false;
        Record("ReleaseCapture (focus lost)");
    }
}

void NullWindow::SetPointerPosition(int32_t x, int32_t y, bool inside) {
    mQueue.Translator().SetPointer(x, y, inside);
}

bool NullWindow::Create(const WindowSpec& spec) {
    Record("Create " + spec.caption + " " + std::to_string(spec.width) + "x" +
           std::to_string(spec.height) + (spec.hosted ? " hosted" : "") +
           (spec.visible ? "" : " hidden"));
    // exchange consumes the reason, so only the next Create fails; the window stays uncreated and
    // LastError gives the reason.
    if (!mCreateFailure.empty()) {
        mError = std::exchange(mCreateFailure, std::string());
        return false;
    }
    mError.clear();
    mCreated = true;
    mVisible = spec.visible;
    mMinimized = false;
    mCaption = spec.caption;
    mWidth = spec.width;
    mHeight = spec.height;
    // kCentered becomes origin 0, since no desktop is modelled.
    mX = spec.x == WindowSpec::kCentered ? 0 : spec.x;
    mY = spec.y == WindowSpec::kCentered ? 0 : spec.y;
    mQueue.Translator().SetClientSize(mWidth, mHeight);
    mQueue.Translator().SetWindowOrigin(mX, mY);
    // The translator takes the foreground answer as it stands at creation.
    mQueue.Translator().SetActive(mForeground);
    return true;
}

void NullWindow::Destroy() {
    Record("Destroy");
    mCreated = false;
    mCaptured = false;
    // Clearing the queue drops queued messages, timers, a pending quit and the translator's state,
    // but messages waiting in mPosted are kept.
    mQueue.Clear();
}

void NullWindow::Show(ShowCommand command) {
    Record(std::string("Show ") + CommandName(command));
    switch (command) {
    case ShowCommand::Hide:
        mVisible = false;
        break;
    case ShowCommand::Show:
        mVisible = true;
        break;
    case ShowCommand::Minimize:
        mMinimized = true;
        break;
    case ShowCommand::Restore:
        mMinimized = false;
        break;
    }
}

void NullWindow::SetCaption(const std::string& utf8) {
    Record("SetCaption " + utf8);
    mCaption = utf8;
}

void NullWindow::SetClientSize(int32_t width, int32_t height) {
    Record("SetClientSize " + std::to_string(width) + "x" + std::to_string(height));
    mWidth = width;
    mHeight = height;
    mQueue.Translator().SetClientSize(width, height);
}

void NullWindow::GetClientSize(int32_t& width, int32_t& height) const {
    // Reports 0 by 0 while uncreated, though the stored size stays for the next query after
    // Create.
    width = mCreated ? mWidth : 0;
    height = mCreated ? mHeight : 0;
}

void NullWindow::SetPosition(int32_t x, int32_t y) {
    Record("SetPosition " + std::to_string(x) + "," + std::to_string(y));
    mX = x;
    mY = y;
}

bool NullWindow::CentreOnDesktop() {
    Record("CentreOnDesktop");
    return mCentresItself;
}

void NullWindow::GetPosition(int32_t& x, int32_t& y) const {
    x = mX;
    y = mY;
}

bool NullWindow::SetFullScreen(bool fullScreen) {
    Record(std::string("SetFullScreen ") + (fullScreen ? "1" : "0"));
    if (!mCreated)
        return false;
    mFullScreen = fullScreen;
    return true;
}

void NullWindow::SetPictureSize(int32_t width, int32_t height) {
    // The fitted rectangles are compared, so a new picture size that yields the same placement is
    // not recorded either.
    const PictureFit before = mQueue.Translator().Fit();
    mQueue.Translator().SetPictureSize(width, height);
    const PictureFit after = mQueue.Translator().Fit();
    // Presenting sets the size each frame: only a change is recorded.
    if (before.Left() != after.Left() || before.Top() != after.Top() ||
        before.Width() != after.Width() || before.Height() != after.Height())
        Record("SetPictureSize " + std::to_string(width) + "x" + std::to_string(height));
}

bool NullWindow::SetCapture() {
    Record("SetCapture");
    // The call is logged even when refused; SetCaptureResult(false) makes it fail as a system
    // refusal would.
    if (!mCreated || !mCaptureResult)
        return false;
    mCaptured = true;
    mQueue.Translator().SetCaptured(true);
    return true;
}

void NullWindow::ReleaseCapture() {
    Record("ReleaseCapture");
    mCaptured = false;
    mQueue.Translator().SetCaptured(false);
}

void NullWindow::WarpPointer(int32_t x, int32_t y) {
    // Recorded where the pointer goes in the window, as a real window moves it.
    int32_t clientX = 0, clientY = 0;
    mQueue.Translator().Fit().ToArea(x, y, clientX, clientY);
    Record("WarpPointer " + std::to_string(clientX) + "," + std::to_string(clientY));
    // The translator keeps picture coordinates and its current inside flag, so a warp never moves
    // the pointer in or out.
    mQueue.Translator().SetPointer(x, y, mQueue.Translator().IsPointerInside());
}

bool NullWindow::GetPointerPosition(int32_t& x, int32_t& y) const {
    if (!mCreated)
        return false;
    x = mQueue.Translator().PointerX();
    y = mQueue.Translator().PointerY();
    return true;
}

bool NullWindow::SetRelativeMouseMode(bool on) {
    Record(std::string("SetRelativeMouseMode ") + (on ? "1" : "0"));
    return mCreated;
}

bool NullWindow::TrackMouse(uint32_t flags) {
    char line[40];
    // Written in hex; 40 bytes hold the prefix and any 32-bit value.
    std::snprintf(line, sizeof line, "TrackMouse 0x%X", flags);
    Record(line);
    if (!mCreated)
        return false;
    mQueue.TrackMouse(flags, TimerNow());
    return true;
}

void NullWindow::TakePosted() {
    std::vector<WindowMessage> posted;
    {
        std::lock_guard<std::mutex> lock(mPostedLock);
        // The list is swapped out under the lock and appended after it, so a poster waits only for
        // the swap. Posted messages go behind anything already queued, in posting order.
        posted.swap(mPosted);
    }
    for (const WindowMessage& message : posted)
        mQueue.Append(message);
}

bool NullWindow::PeekMessage(WindowMessage& message) {
    if (!mCreated)
        return false;
    TakePosted();
    uint32_t now = TimerNow();
    // Queued and translator-made messages come before quit, paint and timers. The second take runs
    // only when the first finds nothing.
    return mQueue.TakeQueued(message, now) || mQueue.TakeLowPriority(message, now);
}

bool NullWindow::WaitMessage(uint32_t timeoutMs) {
    ++mWaits;
    mWaitTimeouts.push_back(timeoutMs);
    TakePosted();
    // The hook runs only when nothing is ready, and it may inject messages or advance the clock.
    // The list is drained again so posts made from the hook count. This works whether or not the
    // window was created, and it never blocks.
    if (!mQueue.HasReady(TimerNow()) && mWaitHook)
        mWaitHook(timeoutMs);
    TakePosted();
    return mQueue.HasReady(TimerNow());
}

bool NullWindow::HasCloseRequest() {
    if (!mCreated)
        return false;
    TakePosted();
    return mQueue.HasCloseRequest();
}

void NullWindow::PostQuitMessage(int32_t exitCode) {
    Record("PostQuitMessage " + std::to_string(exitCode));
    mQueue.PostQuit(exitCode);
}

bool NullWindow::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Recorded before the creation check, so refused posts still show in the log.
    Record("PostMessage " + MessageName(message));
    if (!mCreated)
        return false;
    WindowMessage record;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.time = TimerNow();
    std::lock_guard<std::mutex> lock(mPostedLock);
    mPosted.push_back(record);
    return true;
}

bool NullWindow::SetTimer(uint32_t id, uint32_t intervalMs) {
    Record("SetTimer " + std::to_string(id) + " " + std::to_string(intervalMs));
    if (!mCreated)
        return false;
    mQueue.SetTimer(id, intervalMs, TimerNow());
    return true;
}

bool NullWindow::KillTimer(uint32_t id) {
    Record("KillTimer " + std::to_string(id));
    // Works without a created window; returns false when the id had no timer.
    return mQueue.KillTimer(id);
}

void NullWindow::Invalidate() {
    Record("Invalidate");
    mQueue.Translator().Invalidate();
}

uint16_t NullWindow::GetKeyState(uint32_t virtualKey) const {
    // A key set by SetKeyDown overrides the translator for good, whether it was set down or up.
    auto set = mKeysDown.find(virtualKey);
    if (set != mKeysDown.end())
        return set->second ? 0x8000 : 0;
    return mQueue.Translator().KeyState(virtualKey);
}

bool NullWindow::SetForeground() {
    Record("SetForeground");
    if (!mCreated || !mSetForegroundResult)
        return false;
    mForeground = true;
    return true;
}

bool NullWindow::SetTopmost(bool topmost) {
    Record(std::string("SetTopmost ") + (topmost ? "1" : "0"));
    if (!mCreated)
        return false;
    mTopmost = topmost;
    return true;
}

bool NullWindow::MakeGlCurrent() {
    Record("MakeGlCurrent");
    // No context ever exists, so this always fails; SwapBuffers and SetSwapInterval only record.
    return false;
}

void NullWindow::SwapBuffers() {
    Record("SwapBuffers");
}

bool NullWindow::SetSwapInterval(int interval) {
    Record("SetSwapInterval " + std::to_string(interval));
    mSwapInterval = interval;
    return true;
}

void NullWindow::GetDrawableSize(int32_t& width, int32_t& height) const {
    GetClientSize(width, height);
}

bool NullWindow::GetScreenSize(int32_t& width, int32_t& height) const {
    width = mScreenWidth;
    height = mScreenHeight;
    // A width or height of 0 or less reads as unknown, but the stored values are still written
    // out.
    return width > 0 && height > 0;
}

} // namespace platform
