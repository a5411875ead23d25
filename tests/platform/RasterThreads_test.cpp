// The software rasteriser's thread count: at most two, at least one, set
// only while the limit stands, and what the user set is kept.

#include "platform/process/RasterThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Puts LP_NUM_THREADS back as it was when the test ends.
class RasterThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("LP_NUM_THREADS"))
            mSaved = value;
    }
    void TearDown() override {
        if (mSaved)
            setenv("LP_NUM_THREADS", mSaved->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
    }

private:
    std::optional<std::string> mSaved;
};

TEST_F(RasterThreadsTest, OneOrTwoThreadsByTheProcessors) {
    const struct {
        unsigned processors;
        const char* threads;
    } cases[] = {{0, "1"}, {1, "1"}, {2, "2"}, {4, "2"}, {8, "2"}, {64, "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.threads, platform::SoftwareRasterThreads(c.processors)) << c.processors;
}

TEST_F(RasterThreadsTest, SetWhileTheLimitStandsAndTheUsersValueKept) {
    unsetenv("LP_NUM_THREADS");
    {
        const platform::RasterThreadLimit limit;
        const char* value = std::getenv("LP_NUM_THREADS");
        ASSERT_NE(nullptr, value);
        EXPECT_GE(std::atoi(value), 1);
        EXPECT_LE(std::atoi(value), 2);
    }
    EXPECT_EQ(nullptr, std::getenv("LP_NUM_THREADS"));

    setenv("LP_NUM_THREADS", "7", 1);
    {
        const platform::RasterThreadLimit limit;
        EXPECT_STREQ("7", std::getenv("LP_NUM_THREADS"));
    }
    EXPECT_STREQ("7", std::getenv("LP_NUM_THREADS"));
}

} // namespace
