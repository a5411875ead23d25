#include "framework/app/QuitRequests.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct RequestsRow {
    const char* name;
    bool close;
    bool held;
    bool posted;
};

// Every mix of the three, each one taken once and none taking another.
const RequestsRow kRows[] = {
    {"none", false, false, false},
    {"close", true, false, false},
    {"held close", true, true, false},
    {"posted", false, false, true},
    {"close and posted", true, false, true},
    {"held close and posted", true, true, true},
    // Held without a pending one: the window's queue had the close request.
    {"held only", false, true, false},
};

TEST(QuitRequests, EachRequestIsTakenOnceAndLeavesTheOthers) {
    for (const RequestsRow& row : kRows) {
        SCOPED_TRACE(row.name);
        QuitRequests requests;
        if (row.close)
            requests.RequestClose();
        if (row.held)
            requests.HoldClose();
        if (row.posted)
            requests.PostQuit();
        EXPECT_EQ(requests.IsClosePending(), row.close);
        EXPECT_EQ(requests.IsQuitPosted(), row.posted);
        // Taking the held one leaves the close request for the pump.
        EXPECT_EQ(requests.TakeHeldClose(), row.held);
        EXPECT_FALSE(requests.TakeHeldClose());
        EXPECT_EQ(requests.IsClosePending(), row.close);
        EXPECT_EQ(requests.IsQuitPosted(), row.posted);
        EXPECT_EQ(requests.TakeClose(), row.close);
        EXPECT_FALSE(requests.TakeClose());
        EXPECT_FALSE(requests.IsClosePending());
        EXPECT_EQ(requests.TakePostedQuit(), row.posted);
        EXPECT_FALSE(requests.TakePostedQuit());
        EXPECT_FALSE(requests.IsQuitPosted());
    }
}

// A quit posted from another thread while the main thread takes its close
// requests is handed out once.
TEST(QuitRequests, AQuitPostedFromAnotherThreadIsTakenOnce) {
    QuitRequests requests;
    requests.RequestClose();
    std::thread poster([&requests] { requests.PostQuit(); });
    int taken = 0;
    bool closeTaken = false;
    while (taken == 0 || !closeTaken) {
        closeTaken = requests.TakeClose() || closeTaken;
        taken += requests.TakePostedQuit() ? 1 : 0;
        std::this_thread::yield();
    }
    poster.join();
    taken += requests.TakePostedQuit() ? 1 : 0;
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(requests.TakeClose());
}

} // namespace
