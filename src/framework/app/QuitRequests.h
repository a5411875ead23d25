#pragma once

#include <atomic>

// The player's requests to quit that the event pump has still to answer,
// apart from a quit signal (platform/process/QuitSignals.h):
// - a close request (the window's close message), which waits for the
//   pump to hand it out as the close request event;
// - the same request held: it came while a script held the game past the
//   run limit, so the pump's next event is the quit, without the question;
// - a posted quit, which the pump hands out once the window's queue is
//   empty, where the quit message would come.
// Each is taken once. The close request and the held one are the main
// thread's; a quit may be posted from any thread.
class QuitRequests {
public:
    // The window's close message came.
    void RequestClose() { mClosePending = true; }
    bool IsClosePending() const { return mClosePending; }
    // Whether a close request waited for the pump (once).
    bool TakeClose() { return Take(mClosePending); }

    // A close request came while a script held the game: the next event is
    // the quit. The close request itself stays for the pump.
    void HoldClose() { mCloseHeld = true; }
    // Whether a close request was held (once).
    bool TakeHeldClose() { return Take(mCloseHeld); }

    void PostQuit() { mQuitPosted = true; }
    bool IsQuitPosted() const { return mQuitPosted.load(); }
    // Whether a quit was posted (once).
    bool TakePostedQuit() { return mQuitPosted.exchange(false); }

private:
    static bool Take(bool& flag) {
        const bool was = flag;
        flag = false;
        return was;
    }

    bool mClosePending = false;
    bool mCloseHeld = false;
    std::atomic<bool> mQuitPosted{false};
};
