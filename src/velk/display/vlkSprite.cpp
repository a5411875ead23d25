/*
 * Wraps a framework sprite for the game's display code. Each setter caches its value and writes it
 * into the draw spec of whatever GetSprite returns, so a subclass that overrides GetSprite
 * redirects every one of them. SpriteLook folds a sprite tree's drawing state into one hash.
 * HitTest and GetBounds measure against the parent's draw spec.
 */
#include "velk/display/vlkSprite.h"

#include "framework/graphics/TTexture.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/graphics/sprite/TSprite.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "velk/display/vlkLookHash.h"

#include <cmath>

namespace {

// The look of a sprite and its children. A hidden sprite draws neither
// itself nor its children, whatever frame its animation has reached.
class LookHash : public vlkLookHash {
public:
    // Visibility goes in first and a hidden sprite stops there, so two hidden sprites hash the
    // same whatever else differs.
    void AddSprite(const TSprite& sprite) {
        Add(sprite.IsVisible());
        if (!sprite.IsVisible())
            return;
        Add(sprite.GetLayer());
        Add(sprite.GetTexture().get());
        const TDrawSpec& spec = sprite.GetDrawSpec();
        for (const auto& row : spec.mTransform.m)
            for (float value : row)
                Add(value);
        Add(spec.mRegistration.x);
        Add(spec.mRegistration.y);
        for (float value : spec.mColor)
            Add(value);
        Add(spec.mAlpha);
        Add(spec.mSourceRect.left);
        Add(spec.mSourceRect.top);
        Add(spec.mSourceRect.right);
        Add(spec.mSourceRect.bottom);
        Add(spec.mFlags);
        Add(spec.mBlendMode);
        // Animated sprites also add their animation and current frame, so a frame change alters
        // the hash even when the draw spec stays the same.
        if (sprite.IsKindOf(TAnimatedSprite::GetClassId())) {
            const auto& animated = static_cast<const TAnimatedSprite&>(sprite);
            Add(animated.GetAnimatedTexture().get());
            Add(animated.GetCurrentFrame());
        }
        // The child count goes in before the children, null ones included, so trees of different
        // shape do not hash alike; a null child adds nothing else.
        Add(sprite.GetChildren().size());
        for (const auto& child : sprite.GetChildren())
            if (child)
                AddSprite(*child);
    }
};

} // namespace

// A null sprite adds nothing, so the result is the value of a hash with nothing added.
uint64_t SpriteLook(const TSprite* sprite) {
    LookHash hash;
    if (sprite)
        hash.AddSprite(*sprite);
    return hash.Value();
}

vlkSprite::vlkSprite(const std::shared_ptr<TTexture>& texture) {
    CreateFrameworkSprite(texture);
    mKind |= kKindSprite;
}

vlkSprite::~vlkSprite() = default;

void vlkSprite::CreateFrameworkSprite(const std::shared_ptr<TTexture>& texture) {
    mSprite = TSprite::Create(0);
    if (texture) {
        mSprite->SetTexture(texture);
    }
}

void vlkSprite::SetColor(float r, float g, float b, float a) {
    std::shared_ptr<TSprite> sprite = GetSprite();
    // Writes straight into the draw spec's colour array; no copy of the colour is cached here.
    float* colour = sprite->GetDrawSpec().mColor;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

void vlkSprite::Draw() {
    GetSprite()->Draw(TDrawSpec(), -1);
}

void vlkSprite::WritePosition() {
    GetSprite()->GetDrawSpec().SetPosition(mX, mY);
}

void vlkSprite::SetPosition(float x, float y) {
    // Skips the write when neither coordinate changes. The check is against the cached values, not
    // against the draw spec.
    if (x == mX && y == mY) {
        return;
    }
    mX = x;
    mY = y;
    WritePosition();
}

void vlkSprite::SetX(float x) {
    if (x == mX) {
        return;
    }
    mX = x;
    WritePosition();
}

void vlkSprite::SetY(float y) {
    if (y == mY) {
        return;
    }
    mY = y;
    WritePosition();
}

void vlkSprite::SetLayer(int32_t layer) {
    if (layer == mLayer) {
        return;
    }
    mLayer = layer;
    GetSprite()->SetLayer(layer);
}

void vlkSprite::WriteFlag(uint32_t flag, bool set) {
    uint32_t& flags = GetSprite()->GetDrawSpec().mFlags;
    // Sets or clears only the given bit and leaves the other flags as they are.
    flags = set ? (flags | flag) : (flags & ~flag);
}

void vlkSprite::SetHFlip(uint8_t flip) {
    mHFlip = flip;
    WriteFlag(kDrawFlipHorizontal, flip != 0);
}

void vlkSprite::SetVFlip(uint8_t flip) {
    mVFlip = flip;
    WriteFlag(kDrawFlipVertical, flip != 0);
}

void vlkSprite::SetScale(float scale) {
    SetScaleX(scale);
    SetScaleY(scale);
}

void vlkSprite::SetScaleX(float scale) {
    if (scale == mScaleX) {
        return;
    }
    mScaleX = scale;
    // Only this diagonal cell of the transform is written, so the scale replaces whatever value
    // that cell held.
    GetSprite()->GetDrawSpec().mTransform.m[0][0] = scale;
}

void vlkSprite::SetScaleY(float scale) {
    if (scale == mScaleY) {
        return;
    }
    mScaleY = scale;
    GetSprite()->GetDrawSpec().mTransform.m[1][1] = scale;
}

void vlkSprite::SetAlpha(float alpha) {
    mAlpha = alpha;
    GetSprite()->GetDrawSpec().mAlpha = alpha;
}

void vlkSprite::SetVisible(bool visible) {
    mVisible = visible ? 1 : 0;
    GetSprite()->SetVisible(visible);
}

void vlkSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
    if (!texture) {
        return;
    }
    GetSprite()->SetTexture(texture);
    // The size follows the texture's full width and height. A null texture leaves both the sprite
    // and the size unchanged.
    mWidth = static_cast<float>(texture->GetWidth());
    mHeight = static_cast<float>(texture->GetHeight());
}

bool vlkSprite::HitTest(const TVec2& point, int32_t depth) {
    return HitTest(point, -1, depth);
}

bool vlkSprite::HitTest(const TVec2& point, int32_t threshold, int32_t depth) {
    std::shared_ptr<TSprite> sprite = GetSprite();
    // Floor, not truncation: a point at (3.7, -0.2) tests pixel (3, -1), not (3, 0).
    const int32_t x = static_cast<int32_t>(std::floor(point.x));
    const int32_t y = static_cast<int32_t>(std::floor(point.y));
    const TSprite* parent = sprite->GetParent();
    // A sprite with no parent is tested against a default draw spec.
    return sprite->HitTest(x, y, parent ? parent->GetDrawSpec() : TDrawSpec(), threshold, depth);
}

uint64_t vlkSprite::GetLook() {
    return SpriteLook(GetSprite().get());
}

TRect vlkSprite::GetBounds() {
    std::shared_ptr<TSprite> sprite = GetSprite();
    const TSprite* parent = sprite->GetParent();
    // Bounds use the parent's draw spec, or a default one when there is no parent.
    return sprite->GetBounds(parent ? parent->GetDrawSpec() : TDrawSpec());
}
