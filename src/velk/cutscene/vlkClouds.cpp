/*
 * Scrolls one picture using two sprites loaded from the same resource. Only the lead is animated:
 * StartScroll moves it one width over the duration. The lead's step and end hooks call back here,
 * so each step sets the follower beside it. At each end the lead jumps back to its start and moves
 * again. Update advances the lead alone, while drawing, hit tests and bounds cover both sprites.
 */
#include "velk/cutscene/vlkClouds.h"

#include "velk/cutscene/vlkSpriteCS.h"

vlkClouds::vlkClouds(vlkISpriteCS* listener)
    : vlkObjectCS(listener), mLead(std::make_unique<vlkSpriteCS>(this)),
      mFollower(std::make_unique<vlkSpriteCS>(this)) {
    mKind = kKindClouds;
    mLead->SetVisible(true);
    mFollower->SetVisible(true);
    // Only the lead reports its moves; the follower is placed by this object, not by its own
    // update.
    mLead->SetHooks(&vlkISpriteCS::OnMoveStep, &vlkISpriteCS::OnMoveEnd);
}

vlkClouds::~vlkClouds() = default;

bool vlkClouds::Init(const vlkObjectDef* def) {
    if (!vlkObjectCS::Init(def))
        return false;
    mLead->LoadResource(mDef.resource);
    mFollower->LoadResource(mDef.resource);
    return true;
}

bool vlkClouds::SetAction(const vlkAction* action) {
    if (!vlkObjectCS::SetAction(action))
        return false;
    // The lead takes any action it understands first; only the rest is read as a "set" of time or
    // direction.
    if (mLead->SetAction(action))
        return true;
    if (mAction.function.View() != "set")
        return false;
    if (mAction.property.View() == "time") {
        // A missing value gives a duration of 0.
        mDuration = static_cast<uint32_t>(mAction.ParamInt("value", 0));
        return true;
    }
    if (mAction.property.View() == "direction") {
        TString value;
        // A "direction" without a value scrolls left.
        if (!mAction.FindParam("value", value)) {
            mDirection = 0;
            return true;
        }
        value.ToLower();
        mDirection = value.View() == "left" ? 0 : 1;
        return true;
    }
    return false;
}

// The scroll works in the clouds' own frame (the lead's position without
// the cut-scene's offset), so a placed cut-scene does not drift.
void vlkClouds::StartScroll() {
    mStart = mLead->GetOwnPosition();
    const float width = static_cast<float>(mLead->GetWidth());
    mTarget = mStart;
    // Example: from a start x of 100 with width 256, scrolling left gives a target x of -156 and
    // scrolling right gives 356.
    mTarget.x += mDirection == 0 ? -width : width;
    mLead->MoveTo(mTarget, mDuration);
}

// The follower stands on the pixel where the lead is drawn, one width on.
void vlkClouds::OnMoveStep(vlkSpriteCS* /*sprite*/) {
    const TVec3 drawn = mLead->GetPosition();
    const float width = static_cast<float>(mLead->GetWidth());
    // The follower sits one width away, on the side the lead moves away from. With the lead drawn
    // at x 40, an offset of 10 and a width of 256 while scrolling left, it is set to 286.
    mFollower->SetPositionNow(TVec3(drawn.x - mOffset.x + (mDirection == 0 ? width : -width),
                                    drawn.y - mOffset.y, drawn.z - mOffset.z));
}

// The follower follows the lead's jump at once, so no frame shows a gap.
void vlkClouds::OnMoveEnd(vlkSpriteCS* sprite) {
    // The lead is reset before the new move starts, and the follower is placed right after, so the
    // pair stays together across the jump.
    mLead->SetPositionNow(mStart);
    mLead->MoveTo(mTarget, mDuration);
    OnMoveStep(sprite);
}

bool vlkClouds::Update(uint32_t dt) {
    return mLead->Update(dt);
}

void vlkClouds::Draw() {
    mLead->Draw();
    mFollower->Draw();
}

bool vlkClouds::AddDrawnBounds(std::vector<TRect>& boxes) const {
    // The && stops at the first failure, so the follower's boxes are not added once the lead's
    // fail.
    return mLead->AddDrawnBounds(boxes) && mFollower->AddDrawnBounds(boxes);
}

bool vlkClouds::AddDrawnLook(vlkLookHash& hash) const {
    return mLead->AddDrawnLook(hash) && mFollower->AddDrawnLook(hash);
}

bool vlkClouds::HitTest(int32_t x, int32_t y) {
    return mLead->HitTest(x, y) || mFollower->HitTest(x, y);
}

void vlkClouds::SetPosition(float x, float y, float z) {
    // Both sprites get the same position as the object, so they move together with it.
    vlkObjectCS::SetPosition(x, y, z);
    mLead->SetPosition(x, y, z);
    mFollower->SetPosition(x, y, z);
}
