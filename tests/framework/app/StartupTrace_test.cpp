#include "framework/app/StartupTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class FrameTrace : public ::testing::Test {
protected:
    void SetUp() override {
        SetStartupTrace([this](const char* step) { mSteps.push_back(step); });
    }
    void TearDown() override { SetStartupTrace(nullptr); }

    std::vector<std::string> mSteps;
};

long long Count(const std::string& step) {
    return std::atoll(step.c_str() + std::string("frames ").size());
}

TEST_F(FrameTrace, AnnouncesTheRunningCountOnceEveryStride) {
    for (int i = 0; i < 3 * kTracedFrameStride; ++i) {
        TracePresentedFrame();
    }
    // The count runs over the whole program, so the first announcement may
    // come at any frame of the first stride; then one per stride.
    ASSERT_EQ(mSteps.size(), 3u);
    for (const std::string& step : mSteps) {
        ASSERT_EQ(step.rfind("frames ", 0), 0u) << step;
        EXPECT_EQ(Count(step) % kTracedFrameStride, 0) << step;
    }
    EXPECT_EQ(Count(mSteps[1]) - Count(mSteps[0]), kTracedFrameStride);
    EXPECT_EQ(Count(mSteps[2]) - Count(mSteps[1]), kTracedFrameStride);
}

TEST_F(FrameTrace, FramesPresentedUnwatchedStillCount) {
    SetStartupTrace(nullptr);
    for (int i = 0; i < kTracedFrameStride; ++i) {
        TracePresentedFrame();
    }
    SetStartupTrace([this](const char* step) { mSteps.push_back(step); });
    for (int i = 0; i < kTracedFrameStride; ++i) {
        TracePresentedFrame();
    }
    ASSERT_EQ(mSteps.size(), 1u);
    EXPECT_GE(Count(mSteps[0]), 2 * kTracedFrameStride);
}

// The steps that are not frame counts, in order.
std::vector<std::string> Named(const std::vector<std::string>& steps) {
    std::vector<std::string> named;
    for (const std::string& step : steps)
        if (step.rfind("frames ", 0) != 0)
            named.push_back(step);
    return named;
}

// "step cpu S": S the process's processor time in seconds, which only grows.
TEST_F(FrameTrace, AStepWithProcessorTimeCarriesItAfterCpu) {
    TraceStartupWithProcessorTime("loading assets");
    volatile double spin = 0;
    for (int i = 0; i < 2000000; ++i)
        spin = spin + i;
    TraceStartupWithProcessorTime("loading finish animation");
    ASSERT_EQ(mSteps.size(), 2u);
    const std::string first = "loading assets cpu ";
    const std::string second = "loading finish animation cpu ";
    ASSERT_EQ(mSteps[0].rfind(first, 0), 0u) << mSteps[0];
    ASSERT_EQ(mSteps[1].rfind(second, 0), 0u) << mSteps[1];
    char* end = nullptr;
    const double before = std::strtod(mSteps[0].c_str() + first.size(), &end);
    EXPECT_EQ(*end, '\0') << mSteps[0];
    const double after = std::strtod(mSteps[1].c_str() + second.size(), &end);
    EXPECT_EQ(*end, '\0') << mSteps[1];
    EXPECT_GT(before, 0.0);
    EXPECT_GT(after, before);
}

// A step for the next frame comes with that frame, once; a second one
// asked for before it replaces the first; unwatched, none waits.
TEST_F(FrameTrace, AStepForTheNextFrameComesWithItOnce) {
    TraceNextPresentedFrame("level first frame");
    EXPECT_TRUE(Named(mSteps).empty()) << "not before the frame";
    TracePresentedFrame();
    TracePresentedFrame();
    std::vector<std::string> named = Named(mSteps);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].rfind("level first frame cpu ", 0), 0u) << named[0];

    mSteps.clear();
    TraceNextPresentedFrame("replaced");
    TraceNextPresentedFrame("second");
    TracePresentedFrame();
    named = Named(mSteps);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].rfind("second cpu ", 0), 0u) << named[0];

    SetStartupTrace(nullptr);
    TraceNextPresentedFrame("unwatched");
    SetStartupTrace([this](const char* step) { mSteps.push_back(step); });
    mSteps.clear();
    TracePresentedFrame();
    EXPECT_TRUE(Named(mSteps).empty());
}

} // namespace
