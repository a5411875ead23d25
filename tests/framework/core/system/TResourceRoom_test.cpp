// Whose room a picture, font or sound made now comes from: the query the
// script layer names, and the scopes that name it for a request made later
// for whoever asked first.

#include "framework/core/system/TResourceRoom.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

bool gModRuns = false;

bool ModRuns() {
    return gModRuns;
}

class ResourceRoomTest : public ::testing::Test {
protected:
    void TearDown() override {
        TResourceRoom::SetModQuery(nullptr);
        gModRuns = false;
    }
};

TEST_F(ResourceRoomTest, WithoutAQueryEveryRequestIsTheGames) {
    EXPECT_FALSE(TResourceRoom::IsModAsking());
    EXPECT_EQ(TResourceRoom::LimitNow(100, 50), 150u);
}

TEST_F(ResourceRoomTest, TheQueryAndTheInnermostScopeDecide) {
    TResourceRoom::SetModQuery(ModRuns);
    struct Case {
        bool modRuns;
        int scopes[2]; // -1: none; 0: the game's; 1: a mod's (outer, inner)
        bool modAsks;
    };
    const Case cases[] = {
        {false, {-1, -1}, false}, {true, {-1, -1}, true}, {true, {0, -1}, false},
        {false, {1, -1}, true},   {false, {1, 0}, false}, {true, {0, 1}, true},
    };
    for (const Case& c : cases) {
        gModRuns = c.modRuns;
        {
            std::optional<TResourceRoom::Scope> outer;
            std::optional<TResourceRoom::Scope> inner;
            if (c.scopes[0] >= 0)
                outer.emplace(c.scopes[0] == 1);
            if (c.scopes[1] >= 0)
                inner.emplace(c.scopes[1] == 1);
            EXPECT_EQ(TResourceRoom::IsModAsking(), c.modAsks)
                << c.modRuns << " " << c.scopes[0] << " " << c.scopes[1];
            EXPECT_EQ(TResourceRoom::LimitNow(100, 50), c.modAsks ? 100u : 150u);
        }
        // The scopes gone, the query decides again.
        EXPECT_EQ(TResourceRoom::IsModAsking(), c.modRuns);
    }
}

} // namespace
