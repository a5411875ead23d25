/*
 * Drives one sprite of a cut-scene: a texture or animation loaded by resource name, or a particle
 * system when the object was marked as a particle before Init. SetAction turns each keyframe
 * action into either an immediate change or a per-millisecond step toward a target. Update
 * advances each running animation by the elapsed milliseconds, snapping to the target and calling
 * the listener hook once it is reached. Draw, hit tests and the bounds and look queries all read
 * the TAnimatedSprite draw spec these steps write.
 */
#include "velk/cutscene/vlkSpriteCS.h"

#include "framework/core/log/TLog.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/host/assetmap/TAssetMap.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "velk/display/vlkLookHash.h"
#include "velk/display/vlkSprite.h"
#include "velk/particles/TParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

TVec3 Scaled(const TVec3& v, float f) {
    return TVec3(v.x * f, v.y * f, v.z * f);
}

// A per-millisecond step that covers the distance in ms milliseconds; callers return early on 0,
// so the division never sees it. Example: x from 100 to 300 over 400 ms gives 0.5 per ms.
TVec3 StepTowards(const TVec3& from, const TVec3& to, uint32_t ms) {
    const float time = static_cast<float>(ms);
    return TVec3((to.x - from.x) / time, (to.y - from.y) / time, (to.z - from.z) / time);
}

TVec3 Floor(const TVec3& v) {
    return TVec3(std::floor(v.x), std::floor(v.y), std::floor(v.z));
}

// Whether the name's extension (after its last ".", past its last folder)
// is ".xml" in any case.
bool IsAnimationName(const TString& name) {
    const std::string_view text = name.View();
    const size_t dot = text.find_last_of('.');
    const size_t slash = text.find_last_of("/\\");
    // A dot before the last folder separator belongs to a folder, so "anims.v2/walk" has no
    // extension, while "walk.XML" passes after lowercasing.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return false;
    TString extension(text.substr(dot));
    extension.ToLower();
    return extension.View() == ".xml";
}

} // namespace

// Each object owns its sprite and its own asset map; the destructor calls Die on the sprite.
vlkSpriteCS::vlkSpriteCS(vlkISpriteCS* listener)
    : vlkObjectCS(listener), mSprite(TAnimatedSprite::Create(0)),
      mAssets(std::make_unique<TAssetMap>()) {
    mKind = kKindSprite;
    // Nothing else fills this map: it loads what the object asks for.
    mAssets->SetAutoLoad(true);
}

vlkSpriteCS::~vlkSpriteCS() {
    mSprite->Die();
}

bool vlkSpriteCS::Init(const vlkObjectDef* def) {
    if (!vlkObjectCS::Init(def))
        return false;
    // mParticle picks the branch, so SetParticle must come before Init; a texture that fails to
    // load is only logged, and Init still returns true.
    if (!mParticle) {
        LoadResource(mDef.resource);
        return true;
    }
    mParticles = std::make_unique<TParticleSystem>();
    mParticles->LoadParticleSystem(mDef.resource);
    mParticles->Mirror();
    mParticles->SetActive(true);
    mParticles->Restart();
    mParticles->Update(0);
    return true;
}

bool vlkSpriteCS::LoadResource(const TString& name) {
    if (name.IsEmpty())
        return false;
    // Names ending in .xml go through this object's asset map as animated textures, anything else
    // is fetched as a plain texture; the result is kept in mAnimation or mTexture as well as set
    // on the sprite.
    if (IsAnimationName(name)) {
        std::shared_ptr<TAnimatedTexture> animation = mAssets->GetAnimatedTexture(name);
        if (animation) {
            mAnimation = animation;
            mSprite->SetTexture(animation);
            return true;
        }
    } else {
        std::shared_ptr<TTexture> texture = TTexture::Get(name);
        if (texture) {
            mTexture = texture;
            mSprite->SetTexture(texture);
            return true;
        }
    }
    LogPrintf("Cut-scene object \"%s\": \"%s\" did not load", mDef.name.CStr(), name.CStr());
    return false;
}

bool vlkSpriteCS::SetAction(const vlkAction* action) {
    if (!vlkObjectCS::SetAction(action))
        return false;
    const std::string_view property = mAction.property.View();
    const std::string_view function = mAction.function.View();
    const bool set = function == "set";
    const bool to = function == "to";
    const bool stop = function == "stop";
    // A negative or missing time becomes 0, and then every timed "to" does nothing: MoveTo,
    // RotateTo and ScaleTo return early and alpha and tint skip their branch, yet the action still
    // counts as handled.
    const uint32_t ms = static_cast<uint32_t>(std::max(0, mAction.ParamInt("time", 0)));
    if (property == "position") {
        if (set)
            SetPositionNow(mAction.ParamXyz());
        else if (to)
            MoveTo(mAction.ParamXyz(), ms);
        else if (stop)
            mMoving = false;
        return set || to || stop;
    }
    if (property == "alpha") {
        const float value = mAction.ParamFloat("value", 0.0f);
        if (set) {
            mFading = false;
            SetAlpha(value);
        } else if (to && ms > 0) {
            mTargetAlpha = value;
            // Example: alpha 0.2 to 1.0 over 400 ms gives a step of 0.002 per ms, so a 16 ms
            // update adds 0.032.
            mAlphaStep = (value - mAlpha) / static_cast<float>(ms);
            mFading = true;
        } else if (stop) {
            mFading = false;
        }
        return set || to || stop;
    }
    if (property == "angle") {
        if (set)
            SetAngle(mAction.ParamXyz());
        else if (to)
            RotateTo(mAction.ParamXyz(), ms);
        else if (stop)
            mRotating = false;
        return set || to || stop;
    }
    if (property == "scale") {
        if (set)
            SetScale(mAction.ParamXyz());
        else if (to)
            ScaleTo(mAction.ParamXyz(), ms);
        else if (stop)
            mScaling = false;
        return set || to || stop;
    }
    if (property == "tint") {
        if (set) {
            mTinting = false;
            SetColour(TintOf(mAction));
        } else if (to && ms > 0) {
            mTargetColour = TintOf(mAction);
            const float* target = Components(mTargetColour);
            const float* current = Components(mColour);
            float* step = Components(mColourStep);
            for (int i = 0; i < 4; ++i)
                step[i] = (target[i] - current[i]) / static_cast<float>(ms);
            mTinting = true;
        } else if (stop) {
            mTinting = false;
        }
        return set || to || stop;
    }
    // Only "set" is handled for visibility, and every such set plays the sprite's DoAnim sequence
    // again, whether it shows or hides.
    if (property == "visible" && set) {
        mVisible = mAction.ParamVisible();
        mSprite->Play("DoAnim");
        return true;
    }
    return false;
}

TColor vlkSpriteCS::TintOf(const vlkAction& action) {
    // Starts from opaque black, so channels that are never named stay 0 and alpha stays 1.
    TColor colour(0.0f, 0.0f, 0.0f, 1.0f);
    float* channels = Components(colour);
    static const char* const kChannels[] = {"r", "g", "b", "a"};
    // Walked in file order so that a later parameter overrides "value".
    for (const vlkActionParam& param : action.params) {
        if (param.name.View() == "value") {
            // A "value" after a channel parameter replaces that channel too, because the whole
            // colour is overwritten: "a" then "value" leaves the parsed colour's alpha.
            colour = ParseHexColour(param.value);
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            if (param.name.View() == kChannels[i])
                channels[i] = param.value.ToFloat();
        }
    }
    return colour;
}

// Writes the draw spec's position directly and cancels any move in progress; the particles follow
// the same point.
void vlkSpriteCS::SetPositionNow(const TVec3& position) {
    mPosition = position;
    mMoving = false;
    const TVec3 at = mPosition + mOffset;
    mSprite->GetDrawSpec().SetPosition(at.x, at.y);
    PlaceParticles();
}

void vlkSpriteCS::MoveTo(const TVec3& position, uint32_t ms) {
    if (ms == 0)
        return;
    mTargetPosition = position;
    mPositionStep = StepTowards(mPosition, position, ms);
    mMoving = true;
}

void vlkSpriteCS::SetAngle(const TVec3& degrees) {
    mAngle = Scaled(degrees, kDegreesToRadians);
    mRotating = false;
    Place();
}

void vlkSpriteCS::RotateTo(const TVec3& degrees, uint32_t ms) {
    if (ms == 0)
        return;
    mTargetAngle = Scaled(degrees, kDegreesToRadians);
    mAngleStep = StepTowards(mAngle, mTargetAngle, ms);
    mRotating = true;
}

void vlkSpriteCS::SetScale(const TVec3& scale) {
    mScale = scale;
    mScaling = false;
    Place();
}

void vlkSpriteCS::ScaleTo(const TVec3& scale, uint32_t ms) {
    if (ms == 0)
        return;
    mTargetScale = scale;
    mScaleStep = StepTowards(mScale, scale, ms);
    mScaling = true;
}

void vlkSpriteCS::SetAlpha(float alpha) {
    mAlpha = alpha;
    ApplyAlpha();
}

void vlkSpriteCS::SetColour(const TColor& colour) {
    mColour = colour;
    float* drawn = mSprite->GetDrawSpec().mColor;
    drawn[0] = colour.r;
    drawn[1] = colour.g;
    drawn[2] = colour.b;
    drawn[3] = colour.a;
    ApplyAlpha();
}

// Texture drawing reads no alpha from the colour, so the tint's alpha
// joins the sprite's own.
void vlkSpriteCS::ApplyAlpha() {
    mSprite->SetAlpha(mAlpha * mColour.a);
}

TVec3 vlkSpriteCS::GetPosition() const {
    // x and y come from the draw spec, so during a move they are the floored on-screen values,
    // while z is the unrounded position plus offset.
    const TVec2 at = mSprite->GetDrawSpec().GetPosition();
    return TVec3(at.x, at.y, mPosition.z + mOffset.z);
}

int32_t vlkSpriteCS::GetWidth() const {
    if (!mSprite->GetTexture())
        return 0;
    const TRect bounds = mSprite->GetBounds(TDrawSpec(), -1);
    return bounds.right - bounds.left;
}

void vlkSpriteCS::Place() {
    TMat3& transform = mSprite->GetDrawSpec().mTransform;
    // Rebuilt from identity at every call: translation first, floored to whole pixels while a move
    // runs, then scale, then the z rotation alone.
    transform.SetIdentity();
    const TVec3 at = mMoving ? Floor(mPosition + mOffset) : mPosition + mOffset;
    transform.m[2][0] = at.x;
    transform.m[2][1] = at.y;
    transform.ScaleXY(mScale.x, mScale.y);
    transform.Rotate(mAngle.z);
}

void vlkSpriteCS::PlaceParticles() {
    if (!mParticles)
        return;
    const TVec3 at = mPosition + mOffset;
    mParticles->SetPosition(at.x, at.y, at.z);
}

void vlkSpriteCS::Call(Hook hook) {
    if (mListener && hook)
        (mListener->*hook)(this);
}

bool vlkSpriteCS::Update(uint32_t elapsed) {
    const float dt = static_cast<float>(elapsed);
    const bool traced = mDef.name.View() == "sea";
    if (mMoving) {
        // Steps are per millisecond, so the elapsed time scales them: a step of 0.25 over 16 ms
        // moves 4 pixels.
        mPosition += Scaled(mPositionStep, dt);
        TDrawSpec& spec = mSprite->GetDrawSpec();
        // On arrival the position snaps exactly to the target, and the step hook runs before the
        // end hook; between steps the drawn position is floored so the sprite stands on whole
        // pixels.
        if (ReachedAll(Components(mPositionStep), Components(mPosition),
                       Components(mTargetPosition), 3)) {
            mPosition = mTargetPosition;
            mMoving = false;
            const TVec3 at = mPosition + mOffset;
            spec.SetPosition(at.x, at.y);
            Call(mOnMoveStep);
            Call(mOnMoveEnd);
        } else {
            const TVec3 at = Floor(mPosition + mOffset);
            spec.SetPosition(at.x, at.y);
            Call(mOnMoveStep);
        }
    }
    if (mFading) {
        if (traced)
            LogPrintf("Fading");
        mAlpha += mAlphaStep * dt;
        // ReachedOne counts a zero step as rising, so a fade whose target equals the current alpha
        // ends in its first update.
        if (ReachedOne(mAlphaStep, mAlpha, mTargetAlpha)) {
            mAlpha = mTargetAlpha;
            mFading = false;
        }
        ApplyAlpha();
    }
    if (mRotating) {
        if (traced)
            LogPrintf("Rotating");
        mAngle += Scaled(mAngleStep, dt);
        // Only z decides when a rotation ends; x and y jump to their targets along with it.
        if (ReachedOne(mAngleStep.z, mAngle.z, mTargetAngle.z)) {
            mAngle = mTargetAngle;
            mRotating = false;
            Call(mOnRotateEnd);
        }
        Place();
    }
    if (mScaling) {
        if (traced)
            LogPrintf("Scaling");
        mScale += Scaled(mScaleStep, dt);
        if (ReachedAll(Components(mScaleStep), Components(mScale), Components(mTargetScale), 3)) {
            mScale = mTargetScale;
            mScaling = false;
            Call(mOnScaleEnd);
        }
        Place();
    }
    if (mTinting) {
        if (traced)
            LogPrintf("Tinting");
        // The tint advances in a copy that is written back through SetColour, which also refreshes
        // the draw spec colour and the combined alpha.
        TColor colour = mColour;
        float* channels = Components(colour);
        const float* step = Components(mColourStep);
        for (int i = 0; i < 4; ++i)
            channels[i] += step[i] * dt;
        if (ReachedAll(step, channels, Components(mTargetColour), 4)) {
            colour = mTargetColour;
            mTinting = false;
            Call(mOnTintEnd);
        }
        SetColour(colour);
    }
    // Particles run on the raw elapsed time and are placed again at every update, so a changed
    // cut-scene offset reaches them here.
    if (mParticles) {
        mParticles->Update(elapsed);
        PlaceParticles();
    }
    return true;
}

void vlkSpriteCS::Draw() {
    if (mVisible)
        mSprite->Draw(TDrawSpec(), -1);
    // Particles are drawn even while the sprite itself is hidden.
    if (mParticles)
        mParticles->Draw();
}

bool vlkSpriteCS::AddDrawnBounds(std::vector<TRect>& boxes) const {
    if (mVisible) {
        const TRect box = mSprite->GetBounds(TDrawSpec(), -1);
        // Empty or inverted boxes are left out; this method always answers true.
        if (box.right > box.left && box.bottom > box.top)
            boxes.push_back(box);
    }
    if (mParticles)
        mParticles->AddDrawnBounds(TMat4(), boxes);
    return true;
}

bool vlkSpriteCS::IsStill() const {
    if (mMoving || mFading || mRotating || mScaling || mTinting)
        return false;
    // A visible animated texture may change frame at any update, so it is never still.
    if (mVisible && mAnimation)
        return false;
    return !mParticles || !mParticles->IsActive() || !mParticles->IsVisible() ||
           !mParticles->IsAlive();
}

bool vlkSpriteCS::AddDrawnLook(vlkLookHash& hash) const {
    hash.Add(mVisible);
    if (mVisible)
        hash.Add(SpriteLook(mSprite.get()));
    if (!mParticles)
        return true;
    // The particles' look is not hashed, so the answer is known only when they draw nothing at
    // all.
    std::vector<TRect> particles;
    mParticles->AddDrawnBounds(TMat4(), particles);
    return particles.empty();
}

bool vlkSpriteCS::HitTest(int32_t x, int32_t y) {
    if (!mVisible || !mSprite->GetTexture())
        return false;
    return mSprite->HitTest(x, y, TDrawSpec(), -1, -1);
}
