/*
 * Builds vlkClip on vlkSprite: the constructor makes an animated sprite, and GetSprite returns it,
 * so the inherited setters reach that sprite. The animation setters give it a texture and start a
 * named sequence.
 */
#include "velk/display/vlkClip.h"

#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/script/animation/TAnimatedSprite.h"

#include <cstring>
#include <utility>

vlkClip::vlkClip() {
    CreateAnimatedSprite();
    // The vlkSprite constructor has already set kKindSprite, so the clip bit is added beside it.
    mKind |= kKindClip;
}

vlkClip::vlkClip(const std::shared_ptr<TAnimatedTexture>& animation, TClockRef clock) : vlkClip() {
    SetAnimation(animation);
    mAnimated->SetClock(std::move(clock));
}

vlkClip::~vlkClip() = default;

std::unique_ptr<vlkClip>
vlkClip::vlkClipFromAnimation(const std::shared_ptr<TAnimatedTexture>& animation, TClockRef clock) {
    return std::make_unique<vlkClip>(animation, std::move(clock));
}

void vlkClip::CreateAnimatedSprite() {
    mAnimated = TAnimatedSprite::Create(0);
}

uint64_t vlkClip::GetLook() const {
    // Hashes the animated sprite directly, not through the virtual GetSprite.
    return SpriteLook(mAnimated.get());
}

std::shared_ptr<TSprite> vlkClip::GetSprite() {
    return mAnimated;
}

void vlkClip::SetAnimation(const std::shared_ptr<TAnimatedTexture>& animation) {
    if (!animation) {
        return;
    }
    mAnimated->SetTexture(animation);
    mWidth = static_cast<float>(animation->GetWidth());
    mHeight = static_cast<float>(animation->GetHeight());
}

void vlkClip::SetAnimationAndPlay(const std::shared_ptr<TAnimatedTexture>& animation) {
    SetAnimation(animation);
    PlayAnimation(TString("DoAnim"));
}

void vlkClip::PlayAnimation(const TString& name) {
    // With no animation set, a play request does nothing.
    if (mAnimated->GetAnimatedTexture()) {
        mAnimated->Play(name);
    }
}
