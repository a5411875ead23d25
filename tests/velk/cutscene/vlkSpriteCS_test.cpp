/*
 * Tests the cutscene sprite object and the scrolling clouds built on it. Actions are applied
 * through SetAction and StartAction, and time advances by Update in milliseconds. The fixture
 * helpers make a 40 x 20 picture sprite and read its drawn translation. The sprite tests cover
 * visibility, fades, whole-pixel moves, turning under scale, tint, the look hash, loading by
 * extension and particle mode. The clouds tests cover scroll speed, direction words, a placed
 * cutscene offset and hiding, and a cutscene's stillness is checked through its objects.
 */
#include "velk/cutscene/vlkClouds.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/cutscene/vlkSpriteCS.h"
#include "velk/display/vlkLookHash.h"
#include "velk/particles/TParticleSystem.h"

#include "SpriteFixture.h"

#include <cmath>
#include <filesystem>

namespace {

class SpriteCSTest : public CutsceneSpriteFixture {
protected:
    // A sprite object showing a 40 x 20 picture.
    std::unique_ptr<vlkSpriteCS> MakeSprite(const char* name = "logo") {
        auto sprite = std::make_unique<vlkSpriteCS>(nullptr);
        vlkObjectDef def{name, "sprite", Picture("logo.png", 40, 20), ""};
        EXPECT_TRUE(sprite->Init(&def));
        return sprite;
    }
    // Starts the action even when SetAction refuses it, and returns only whether it was handled,
    // so refused actions are still run through StartAction.
    static bool Apply(vlkObjectCS& object, const vlkAction& action) {
        const bool handled = object.SetAction(&action);
        object.StartAction();
        return handled;
    }
    static float Translation(vlkSpriteCS& sprite, int axis) {
        // Row 2 of the 3 x 3 draw transform holds the translation; axis 0 is x and axis 1 is y.
        return sprite.GetSprite()->GetDrawSpec().mTransform.m[2][axis];
    }
};

TEST_F(SpriteCSTest, HiddenUntilAVisibleActionShowsIt) {
    auto sprite = MakeSprite();
    // A new sprite is hidden, so it neither draws nor takes a hit.
    EXPECT_EQ(CountDraws([&] { sprite->Draw(); }), 0u);
    EXPECT_FALSE(sprite->HitTest(0, 0));
    EXPECT_TRUE(Apply(*sprite, Make("visible", "set")));
    EXPECT_EQ(CountDraws([&] { sprite->Draw(); }), 1u);
    // The 40 x 20 picture is centred, so hits reach 20 pixels either side in x and 30 falls
    // outside.
    EXPECT_TRUE(sprite->HitTest(0, 0)) << "the picture is centred on the position";
    EXPECT_FALSE(sprite->HitTest(30, 0));
    // "True" with a capital is not "true", so this accepted action hides the sprite again.
    EXPECT_TRUE(Apply(*sprite, Make("visible", "set", {{"value", "True"}})));
    EXPECT_FALSE(sprite->IsVisible()) << "only \"true\" shows";
    EXPECT_FALSE(sprite->HitTest(0, 0));
}

TEST_F(SpriteCSTest, AlphaToOneOverHalfASecondReachesOneExactly) {
    auto sprite = MakeSprite();
    Apply(*sprite, Make("alpha", "set", {{"value", "0"}}));
    Apply(*sprite, Make("alpha", "to", {{"value", "1"}, {"time", "500"}}));
    uint32_t t = 0;
    // With 16 ms steps the loop ends at 496 ms after 31 updates, all below 1; the 32nd update
    // reaches 512 ms and must land on exactly 1.
    while (t + 16 < 500) {
        sprite->Update(16);
        t += 16;
        ASSERT_LT(sprite->GetAlpha(), 1.0f) << t;
    }
    sprite->Update(16);
    EXPECT_EQ(sprite->GetAlpha(), 1.0f);
    EXPECT_EQ(sprite->GetSprite()->GetDrawSpec().mAlpha, 1.0f);
    sprite->Update(16);
    EXPECT_EQ(sprite->GetAlpha(), 1.0f) << "the fade has ended";
}

// Still exactly while an update leaves the drawn picture as it is: the
// points of a golden tile rise and fade, and then stand at their last
// picture without asking for frames.
TEST_F(SpriteCSTest, IsStill_WhileNoMoveOrFadeRunsAndTheUpdateChangesNothing) {
    auto sprite = MakeSprite();
    Apply(*sprite, Make("visible", "set"));
    EXPECT_TRUE(sprite->IsStill());
    Apply(*sprite, Make("position", "to", {{"x", "0"}, {"y", "-20"}, {"time", "100"}}));
    Apply(*sprite, Make("alpha", "to", {{"value", "0"}, {"time", "200"}}));
    const auto drawn = [&] {
        const auto& spec = sprite->GetSprite()->GetDrawSpec();
        return std::make_pair(spec.mTransform.m[2][1], spec.mAlpha);
    };
    // Thirteen updates take the clock to 208 ms, past the 100 ms move and the 200 ms fade, while
    // stillness is checked before each, at most 192 ms in.
    for (uint32_t t = 0; t < 200; t += 16) {
        ASSERT_FALSE(sprite->IsStill()) << t;
        sprite->Update(16);
    }
    // One more update, which changes nothing, before stillness is required.
    sprite->Update(16);
    ASSERT_TRUE(sprite->IsStill());
    const auto last = drawn();
    // Ten further updates must leave the drawn y translation and alpha unchanged.
    for (int i = 0; i < 10; ++i)
        sprite->Update(16);
    EXPECT_EQ(drawn(), last);

    // A scene that does not play is still when every object is.
    vlkCutscene scene;
    auto points = MakeSprite("points");
    vlkSpriteCS& held = *points;
    scene.AddObject(std::move(points));
    EXPECT_TRUE(scene.IsStill()) << "never played";
    Apply(held, Make("alpha", "to", {{"value", "0"}, {"time", "100"}}));
    EXPECT_FALSE(scene.IsStill()) << "an object fades";
    // Hiding the scene makes it still although its object is mid-fade.
    scene.SetVisible(false);
    EXPECT_TRUE(scene.IsStill()) << "hidden, it draws nothing";
}

TEST_F(SpriteCSTest, MoveStandsOnWholePixelsAndEndsExactly) {
    auto sprite = MakeSprite();
    // A move over 1000 ms in 16 ms steps: 62 steps reach 992 ms, and the 63rd reaches 1008 ms and
    // ends it.
    Apply(*sprite, Make("position", "to", {{"x", "100"}, {"y", "50"}, {"time", "1000"}}));
    int frames = 0;
    while (sprite->IsMoving()) {
        sprite->Update(16);
        // Guards against a move that never ends.
        ASSERT_LT(++frames, 100);
        const float x = Translation(*sprite, 0);
        const float y = Translation(*sprite, 1);
        EXPECT_EQ(x, std::floor(x)) << frames;
        EXPECT_EQ(y, std::floor(y)) << frames;
    }
    EXPECT_EQ(frames, 63);
    EXPECT_EQ(Translation(*sprite, 0), 100.0f);
    EXPECT_EQ(Translation(*sprite, 1), 50.0f);
    // The object's own position holds the target itself, with no cutscene offset added.
    EXPECT_EQ(sprite->GetOwnPosition(), TVec3(100.0f, 50.0f, 0.0f));
}

// The look of a sprite object changes only with its picture: a slow move
// (3 px in a second) changes it at each whole pixel alone, a fade at every
// step; a particle object with particles to draw cannot tell.
TEST_F(SpriteCSTest, TheLookChangesOnlyWithThePicture) {
    auto sprite = MakeSprite();
    const auto look = [](const vlkObjectCS& object) {
        vlkLookHash hash;
        // True means the hash fully describes what the object draws.
        const bool told = object.AddDrawnLook(hash);
        EXPECT_TRUE(told);
        return hash.Value();
    };
    const uint64_t hidden = look(*sprite);
    Apply(*sprite, Make("visible", "set"));
    EXPECT_NE(look(*sprite), hidden);
    // Moving 3 pixels on whole pixels over 1000 ms passes x 1, 2 and 3, so 70 steps (1120 ms) give
    // exactly three look changes.
    Apply(*sprite, Make("position", "to", {{"x", "3"}, {"y", "0"}, {"time", "1000"}}));
    int changes = 0;
    uint64_t last = look(*sprite);
    float x = Translation(*sprite, 0);
    for (int step = 0; step < 70; ++step) {
        sprite->Update(16);
        const uint64_t now = look(*sprite);
        // The look must change exactly when the drawn x does.
        EXPECT_EQ(now != last, Translation(*sprite, 0) != x) << step;
        changes += now != last ? 1 : 0;
        last = now;
        x = Translation(*sprite, 0);
    }
    EXPECT_EQ(changes, 3);
    Apply(*sprite, Make("alpha", "to", {{"value", "0"}, {"time", "500"}}));
    // A single fade step already changes alpha and so the look.
    sprite->Update(16);
    EXPECT_NE(look(*sprite), last);

    auto sparks = std::make_unique<vlkSpriteCS>(nullptr);
    const std::string parsys = mFolder.Write(
        "sparks.xml", "<parsys name=\"sparks\"><emitter name=\"e\"><particles count=\"2\">"
                      "<time><wait inferior=\"0\" superior=\"0\"/><life inferior=\"500\" "
                      "superior=\"500\"/><fade inferior=\"0\" superior=\"0\"/></time>"
                      "</particles></emitter></parsys>");
    vlkObjectDef def{"sparks", "particle", TString(("::" + parsys).c_str()), ""};
    // Set before Init so the definition loads as a particle system.
    sparks->SetParticle(true);
    ASSERT_TRUE(sparks->Init(&def));
    sparks->Update(16);
    vlkLookHash hash;
    // With live particles the object cannot describe its drawing and returns false.
    EXPECT_FALSE(sparks->AddDrawnLook(hash)) << "its particles move at every step";
}

TEST_F(SpriteCSTest, TurnKeepsTheScale) {
    auto sprite = MakeSprite();
    Apply(*sprite, Make("scale", "set", {{"x", "2"}, {"y", "2"}, {"z", "1"}}));
    Apply(*sprite, Make("position", "set", {{"x", "10"}, {"y", "20"}}));
    // A quarter turn about z over 160 ms is ten 16 ms steps; twelve updates run past its end.
    Apply(*sprite, Make("angle", "to", {{"z", "90"}, {"time", "160"}}));
    for (int i = 0; i < 12; ++i) {
        sprite->Update(16);
        const TMat3& m = sprite->GetSprite()->GetDrawSpec().mTransform;
        // Each of the first two rows keeps length 2 through the turn, and the translation stays at
        // 10, 20.
        EXPECT_NEAR(std::hypot(m.m[0][0], m.m[0][1]), 2.0f, 1e-5f) << i;
        EXPECT_NEAR(std::hypot(m.m[1][0], m.m[1][1]), 2.0f, 1e-5f) << i;
        EXPECT_EQ(m.m[2][0], 10.0f);
        EXPECT_EQ(m.m[2][1], 20.0f);
    }
    const TMat3& m = sprite->GetSprite()->GetDrawSpec().mTransform;
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][1], 2.0f, 1e-5f) << "turned by a quarter";
    // The angle is held in radians: pi / 2.
    EXPECT_NEAR(sprite->GetAngle().z, 1.5707963f, 1e-6f);
    // A "scale" "set" with x alone flattens y.
    Apply(*sprite, Make("scale", "set", {{"x", "3"}}));
    EXPECT_EQ(sprite->GetScale(), TVec3(3.0f, 0.0f, 0.0f));
}

TEST_F(SpriteCSTest, TintValueThenSingleChannels) {
    auto sprite = MakeSprite();
    // "value" sets opaque red, then "a" lowers alpha to 0.5, which the drawn alpha follows.
    EXPECT_TRUE(Apply(*sprite, Make("tint", "set", {{"value", "FF0000FF"}, {"a", "0.5"}})));
    EXPECT_EQ(sprite->GetColour(), TColor(1.0f, 0.0f, 0.0f, 0.5f));
    const float* drawn = sprite->GetSprite()->GetDrawSpec().mColor;
    EXPECT_EQ(drawn[0], 1.0f);
    EXPECT_EQ(drawn[1], 0.0f);
    EXPECT_EQ(drawn[3], 0.5f);
    EXPECT_EQ(sprite->GetSprite()->GetDrawSpec().mAlpha, 0.5f) << "drawn at half opacity";
    // A channel before "value" is overwritten by it.
    Apply(*sprite, Make("tint", "set", {{"g", "1"}, {"value", "00000080"}}));
    EXPECT_EQ(sprite->GetColour().g, 0.0f);
    // White over 100 ms; seven 16 ms steps (112 ms) pass the end.
    Apply(*sprite, Make("tint", "to", {{"value", "FFFFFFFF"}, {"time", "100"}}));
    for (int i = 0; i < 7; ++i)
        sprite->Update(16);
    EXPECT_EQ(sprite->GetColour(), TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(SpriteCSTest, ToWithoutTimeLeavesEverythingWhereItIs) {
    auto sprite = MakeSprite();
    Apply(*sprite, Make("position", "set", {{"x", "5"}, {"y", "6"}}));
    const struct {
        const char* property;
        std::vector<std::pair<const char*, const char*>> params;
    } cases[] = {{"position", {{"x", "100"}, {"time", "0"}}},
                 {"position", {{"x", "100"}}},
                 {"alpha", {{"value", "0"}}},
                 {"angle", {{"z", "45"}, {"time", "-5"}}},
                 {"scale", {{"x", "4"}}},
                 {"tint", {{"value", "00000000"}}}};
    for (const auto& c : cases)
        EXPECT_TRUE(Apply(*sprite, Make(c.property, "to", c.params))) << c.property;
    for (int i = 0; i < 10; ++i)
        sprite->Update(16);
    EXPECT_EQ(Translation(*sprite, 0), 5.0f);
    EXPECT_EQ(sprite->GetAlpha(), 1.0f);
    EXPECT_EQ(sprite->GetAngle().z, 0.0f);
    EXPECT_EQ(sprite->GetScale(), TVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(sprite->GetColour(), TColor(1.0f, 1.0f, 1.0f, 1.0f));
    // An unknown verb, an unknown property, and "visible" with "to" are refused.
    EXPECT_FALSE(Apply(*sprite, Make("position", "jump")));
    EXPECT_FALSE(Apply(*sprite, Make("colour", "set")));
    EXPECT_FALSE(Apply(*sprite, Make("visible", "to")));
}

TEST_F(SpriteCSTest, ResourceKindFollowsTheLastExtension) {
    namespace fs = std::filesystem;
    // An animation in a folder whose name holds a dot, reached through "./".
    fs::create_directories(mFolder.Path() / "anim.v2");
    for (const char* file : {"spin.xml", "spin.png"})
        fs::copy_file(fs::path(CORVALO_TEST_DATA) / "animation" / file,
                      mFolder.Path() / "anim.v2" / file);
    const std::string folder = mFolder.Path().string();
    vlkSpriteCS sprite(nullptr);
    EXPECT_TRUE(sprite.LoadResource(TString(("::" + folder + "/./anim.v2/spin.xml").c_str())));
    ASSERT_TRUE(sprite.GetSprite()->GetAnimatedTexture());
    // The animation loads with its four frames.
    EXPECT_EQ(sprite.GetSprite()->GetFrameCount(), 4);

    vlkSpriteCS picture(nullptr);
    // A picture under a dotted folder loads as a still texture 64 wide.
    EXPECT_TRUE(picture.LoadResource(Picture("pics.d/wide.png", 64, 8)));
    EXPECT_FALSE(picture.GetSprite()->GetAnimatedTexture());
    EXPECT_EQ(picture.GetWidth(), 64);

    vlkSpriteCS missing(nullptr);
    // A missing file fails and logs, an empty name fails too, and the sprite stays 0 wide, so even
    // when visible it neither hits nor draws.
    EXPECT_FALSE(missing.LoadResource(TString(("::" + folder + "/none.png").c_str())));
    EXPECT_TRUE(Logged("did not load"));
    EXPECT_FALSE(missing.LoadResource(TString()));
    EXPECT_EQ(missing.GetWidth(), 0);
    missing.SetVisible(true);
    EXPECT_FALSE(missing.HitTest(0, 0));
    EXPECT_EQ(CountDraws([&] { missing.Draw(); }), 0u);
}

TEST_F(SpriteCSTest, VisibleSetPlaysTheAnimationWhateverTheValue) {
    vlkSpriteCS sprite(nullptr);
    vlkObjectDef def{"bird", "sprite", TString(("::" CORVALO_TEST_DATA "/animation/spin.xml")), ""};
    ASSERT_TRUE(sprite.Init(&def));
    EXPECT_FALSE(sprite.GetSprite()->IsPlaying(0));
    Apply(sprite, Make("visible", "set", {{"value", "false"}}));
    // Runs the queued tasks so the play started by the action takes effect.
    mTasks.RunAll(0);
    EXPECT_TRUE(sprite.GetSprite()->IsPlaying(0));
    // The animation plays although the value "false" keeps the sprite hidden.
    EXPECT_FALSE(sprite.IsVisible());
}

TEST_F(SpriteCSTest, ParticleModeLoadsMirrorsAndPlacesTheSystem) {
    const std::string file = mFolder.Write(
        "glow.xml", "<parsys name=\"glow\"><emitter name=\"e\"><particles count=\"4\"/>"
                    "</emitter></parsys>");
    vlkSpriteCS particle(nullptr);
    particle.SetParticle(true);
    vlkObjectDef def{"glow", "particle", TString(("::" + file).c_str()), ""};
    EXPECT_TRUE(particle.Init(&def));
    ASSERT_NE(particle.GetParticles(), nullptr);
    EXPECT_EQ(particle.GetParticles()->GetEmitterCount(), 1);
    EXPECT_TRUE(particle.GetParticles()->IsActive());
    // The cutscene offset joins the action's position: 100 + 5 and 10 + 7.
    particle.SetPosition(100.0f, 10.0f, 0.0f);
    Apply(particle, Make("position", "set", {{"x", "5"}, {"y", "7"}}));
    EXPECT_EQ(particle.GetPosition(), TVec3(105.0f, 17.0f, 0.0f));
    EXPECT_FALSE(particle.HitTest(105, 17)) << "particles take no clicks";

    vlkSpriteCS broken(nullptr);
    broken.SetParticle(true);
    vlkObjectDef none{"none", "particle", "::/no/such/file.xml", ""};
    // Init answers true for a missing file, leaving a system with no emitters that still updates.
    EXPECT_TRUE(broken.Init(&none)) << "answers true loaded or not";
    ASSERT_NE(broken.GetParticles(), nullptr);
    EXPECT_EQ(broken.GetParticles()->GetEmitterCount(), 0);
    broken.Update(16);
}

TEST_F(SpriteCSTest, OffsetOfTheCutsceneJoinsTheNextPlacement) {
    auto sprite = MakeSprite();
    sprite->SetPosition(300.0f, 200.0f, 0.0f);
    // An offset alone leaves the drawn transform at 0 until a position action places the sprite.
    EXPECT_EQ(Translation(*sprite, 0), 0.0f) << "not until it places itself";
    Apply(*sprite, Make("position", "set", {{"x", "10"}, {"y", "5"}}));
    EXPECT_EQ(sprite->GetPosition(), TVec3(310.0f, 205.0f, 0.0f));
}

// Clouds: a strip 800 pixels wide.
class CloudsTest : public SpriteCSTest {
protected:
    std::unique_ptr<vlkClouds> MakeClouds() {
        auto clouds = std::make_unique<vlkClouds>(nullptr);
        // An 800 x 4 strip, so one scroll period covers 800 pixels.
        vlkObjectDef def{"sky", "clouds", Picture("sky.png", 800, 4), ""};
        EXPECT_TRUE(clouds->Init(&def));
        return clouds;
    }
};

TEST_F(CloudsTest, ScrollsOneWidthPerDurationWithTheFollowerBeside) {
    auto clouds = MakeClouds();
    Apply(*clouds, Make("position", "set", {{"x", "0"}, {"y", "100"}}));
    EXPECT_EQ(clouds->GetDuration(), 6000u);
    float previous = 1.0f;
    int jumps = 0;
    // 750 steps of 16 ms make 12000 ms, two whole periods of the 6000 ms default.
    for (uint32_t t = 16; t <= 12000; t += 16) {
        clouds->Update(16);
        const float lead = clouds->GetLead().GetPosition().x;
        const float follower = clouds->GetFollower().GetPosition().x;
        // The follower keeps 800 pixels to the right of the lead, which stays in (-800, 0].
        ASSERT_EQ(follower, lead + 800.0f) << t;
        ASSERT_GT(lead, -800.0f) << t;
        ASSERT_LE(lead, 0.0f) << t;
        // A rise in the lead's x marks a wrap back to the start.
        if (lead > previous)
            ++jumps;
        previous = lead;
        if (t == 3008) {
            // 800 * 3008 / 6000 is about 401 pixels travelled.
            EXPECT_NEAR(lead, -401.0f, 1.0f) << "800 pixels per 6 s";
        }
    }
    EXPECT_EQ(jumps, 2) << "back at x 0 every 6 s";
    // The lead and the follower are drawn, one each.
    EXPECT_EQ(CountDraws([&] { clouds->Draw(); }), 2u);
    clouds->SetVisible(false);
    EXPECT_EQ(CountDraws([&] { clouds->Draw(); }), 2u) << "its own flag is not consulted";
}

TEST_F(CloudsTest, DirectionWords) {
    const struct {
        const char* value;
        uint32_t direction;
    } cases[] = {{"Left", 0}, {"left", 0}, {"LEFT", 0}, {"right", 1}, {"up", 1}, {"", 1}};
    for (const auto& c : cases) {
        auto clouds = MakeClouds();
        EXPECT_TRUE(Apply(*clouds, Make("direction", "set", {{"value", c.value}})));
        EXPECT_EQ(clouds->GetDirection(), c.direction) << c.value;
        // 600 ms at 800 pixels per 6000 ms moves 80 pixels, left or right, with the follower on
        // the opposite side.
        clouds->Update(600);
        const float lead = clouds->GetLead().GetPosition().x;
        EXPECT_NEAR(lead, c.direction == 0 ? -80.0f : 80.0f, 1.0f) << c.value;
        EXPECT_EQ(clouds->GetFollower().GetPosition().x, lead + (c.direction == 0 ? 800 : -800));
    }
    auto clouds = MakeClouds();
    Apply(*clouds, Make("direction", "set", {{"value", "right"}}));
    // A "direction" with no value goes back to 0.
    EXPECT_TRUE(Apply(*clouds, Make("direction", "set")));
    EXPECT_EQ(clouds->GetDirection(), 0u) << "no value scrolls left";
    // "time" sets the scroll duration; "speed" is not a clouds property.
    EXPECT_TRUE(Apply(*clouds, Make("time", "set", {{"value", "1000"}})));
    EXPECT_EQ(clouds->GetDuration(), 1000u);
    EXPECT_FALSE(Apply(*clouds, Make("speed", "set")));
}

TEST_F(CloudsTest, PlacedCutsceneDoesNotDrift) {
    auto clouds = MakeClouds();
    clouds->SetPosition(50.0f, 20.0f, 0.0f);
    Apply(*clouds, Make("position", "set", {{"x", "0"}, {"y", "0"}}));
    float previous = 50.0f;
    int jumps = 0;
    // 475 updates of 40 ms make 19000 ms, three whole 6000 ms periods. Each wrap lands back on the
    // offset x of 50, y keeps 20, and the lead never drops below 50 - 800.
    for (uint32_t t = 0; t < 19000; t += 40) {
        clouds->Update(40);
        const TVec3 lead = clouds->GetLead().GetPosition();
        if (lead.x > previous) {
            ++jumps;
            ASSERT_EQ(lead.x, 50.0f) << "each jump lands where the strip started";
        }
        ASSERT_EQ(lead.y, 20.0f);
        ASSERT_GE(lead.x, -750.0f);
        previous = lead.x;
    }
    EXPECT_EQ(jumps, 3);
}

TEST_F(CloudsTest, HideAllObjectsLeavesCloudsShown) {
    vlkCutscene scene;
    auto clouds = MakeClouds();
    vlkClouds* raw = clouds.get();
    scene.AddObject(std::move(clouds));
    // Hiding every object leaves the clouds drawing both pieces and taking a hit at 0, 1.
    scene.HideAllObjects();
    EXPECT_EQ(CountDraws([&] { scene.Draw(); }), 2u);
    EXPECT_TRUE(raw->HitTest(0, 1));
}

} // namespace
