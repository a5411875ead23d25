/*
 * Makes, caches and draws textures. Each texture is registered with the asset manager under a key,
 * and every Get form looks up that key before loading. The key is built from the file a picture
 * name resolves to plus the load options, so different spellings of the same picture share one
 * texture. A texture's pixels and surface live in a TTextureData made by the texture-data factory.
 * Memory-made textures keep their BGRA bytes so RestoreResources can upload them again after the
 * surface is rebuilt. Draw turns a TDrawSpec into a four-vertex fan and submits it through
 * TGraphics, but only inside a 2-D block.
 */
#include "framework/graphics/TTexture.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/core/settings/TSettings.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/graphics/texture/TDxTextureData.h"
#include "framework/graphics/texture/TTextureDisplay.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// Builds a key from the object's address in hex followed by ":tex:r". Textures created without a
// name get a key that stays unique while they live; for an address 0x1a2b the key is "1a2b:tex:r".
TString AddressKey(const void* address) {
    return TString::Format("%lx:tex:r",
                           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

// The file a picture name reads, as the loader finds it: the name, else
// (without a picture extension) the name with each extension in turn.
TString PictureFileIdentity(const std::string& name,
                            std::initializer_list<const char*> extensions) {
    // An empty name reads no file, so the caller falls back to using the name itself as the key.
    if (name.empty())
        return TString();
    if (FileExists(name.c_str()))
        return FileIdentity(name.c_str());
    // If a name already holds a picture extension and is still not a file, no further extensions
    // are tried.
    for (const char* extension : {".png", ".jpg", ".jp2"}) {
        if (name.find(extension) != std::string::npos)
            return TString();
    }
    // Extensions are tried in the caller's order and the first existing file wins. For "title"
    // with {".png", ".jpg"}, a missing title.png and a present title.jpg give the identity of
    // title.jpg.
    for (const char* extension : extensions) {
        const std::string named = name + extension;
        if (FileExists(named.c_str()))
            return FileIdentity(named.c_str());
    }
    return TString();
}

// What a picture name holds: the file it reads and the options after "?"
// that change what is made of it ("slow", "simple", "alpha", "mipmap");
// anything else after "?" changes nothing. A name that reaches no file
// stays itself.
TString PictureKey(const TString& name, std::initializer_list<const char*> extensions) {
    std::string file = name.ToStd();
    std::string options;
    // Splits at the last "?". For example, "bg?alpha" becomes the file "bg" with the options
    // "?alpha".
    if (const size_t question = file.rfind('?'); question != std::string::npos) {
        options = file.substr(question);
        file.erase(question);
    }
    const TString identity = PictureFileIdentity(file, extensions);
    // When no file is found, the key is the whole name with its options, with backslashes turned
    // into slashes. That way "a\b" and "a/b" share one cache entry.
    if (identity.IsEmpty()) {
        TString key = name;
        key.Replace(TString("\\"), TString("/"), TString::kReplaceAll);
        return key;
    }
    std::string held;
    // Options are matched as substrings and re-emitted in a fixed order. "?mipmap,slow" becomes
    // "?slow?mipmap", so names that differ only in option order or in unknown options give the
    // same key.
    for (const char* option : {"slow", "simple", "alpha", "mipmap"}) {
        if (options.find(option) != std::string::npos)
            held += std::string("?") + option;
    }
    return identity + TString(held);
}

// Gives null when there is no asset manager, when nothing is stored under the key, or when the
// stored asset is not a texture.
std::shared_ptr<TTexture> Lookup(const TString& key) {
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return nullptr;
    std::shared_ptr<TAsset> asset = manager->GetAsset(key);
    if (!asset || !asset->IsKindOf(TTexture::GetClassId()))
        return nullptr;
    return std::static_pointer_cast<TTexture>(asset);
}

} // namespace

// The caller owns the returned object.
TTextureData* MakeTextureData() {
    // The renderer's factory makes the same: texture data on the display
    // the renderer's textures go to.
    return new TDxTextureData(GetTextureDisplay());
}

// Appends each load flag in a fixed order after the picture key, so every combination gets its own
// cache entry. For example, alpha plus mipmap gives identity + ":a:m:tex", while the simple flag
// (cursor textures) gives ":s".
TString MakeTextureKey(const TString& name, bool alpha, bool mipmap, bool simple) {
    TString key = PictureKey(name, {".png", ".jpg", ".jp2"});
    if (alpha)
        key += TString(":a");
    if (mipmap)
        key += TString(":m");
    if (simple)
        key += TString(":s");
    key += TString(":tex");
    return key;
}

// Joins the picture key and the mask key with ":". The mask tries ".jpg" before ".png". Alpha is
// not part of the key because GetWithMask always sets it.
TString MakeMaskedTextureKey(const TString& name, const TString& mask, bool mipmap) {
    TString key =
        PictureKey(name, {".png", ".jpg", ".jp2"}) + TString(":") + PictureKey(mask, {".jpg", ".png"});
    if (mipmap)
        key += TString(":m");
    key += TString(":tex");
    return key;
}

// The address of a function-local static serves as the class id. It is distinct from any other
// object's address, so no registration is needed.
TClassId TTexture::GetClassId() {
    static const char id = 0;
    return &id;
}

TTexture::TTexture() : mData(MakeTextureData()) {
    if (!mData) {
        // A factory that cannot make one still leaves a texture that knows
        // its sizes.
        mData.reset(new TDxTextureData(GetRendererTextureDisplay()));
    }
}

// Negative sizes count as 0. The buffer must hold at least w*h*4 bytes; a 2x3 picture needs 24.
// With fewer bytes the texture keeps its name but stays empty. The bytes are kept so that
// RestoreResources can upload them again, and a surface is made only when both sizes are non-zero.
TTexture::TTexture(const TString& name, int32_t width, int32_t height, std::vector<uint8_t> bgra)
    : TTexture() {
    mMemoryName = name;
    const uint32_t w = static_cast<uint32_t>(std::max(width, 0));
    const uint32_t h = static_cast<uint32_t>(std::max(height, 0));
    if (bgra.size() < static_cast<size_t>(w) * h * 4) {
        LogPrintf("TTexture: %s has %zu bytes for %ux%u pixels; it stays empty", name.CStr(),
                  bgra.size(), w, h);
        return;
    }
    mMemoryPixels = std::move(bgra);
    mData->AddFlags(kTextureAlpha);
    mData->SetImageSize(w, h);
    if (w > 0 && h > 0 && mData->CreateSurface(w, h, true))
        UploadMemoryPixels();
}

// Uploads only when a surface exists and memory pixels were given.
void TTexture::UploadMemoryPixels() {
    if (mData->HasSurface() && !mMemoryPixels.empty())
        mData->Upload(mData->GetWidth(), mData->GetHeight(), mMemoryPixels.data());
}

// Data without a name (memory textures and render targets) means the texture was registered under
// its address key. That entry is removed here before the data goes.
TTexture::~TTexture() {
    if (mData && mData->GetName().IsEmpty()) {
        if (TAssetManager* manager = GetAssetManager())
            manager->RemoveAsset(AddressKey(this));
    }
    mData.reset();
}

// An empty key falls back to the address key. Registering the texture makes later Lookup calls
// return this same object.
std::shared_ptr<TTexture> TTexture::Create(const TString& key) {
    std::shared_ptr<TTexture> texture(new TTexture());
    texture->mKey = key.IsEmpty() ? AddressKey(texture.get()) : key;
    if (TAssetManager* manager = GetAssetManager())
        manager->RegisterAsset(texture->mKey, texture);
    return texture;
}

// Searches the cache under the same key Find uses, with simple left false. For alpha, an explicit
// alpha request wins over no-alpha; with neither flag set, the image decides. Gives null when the
// picture fails to load.
std::shared_ptr<TTexture> TTexture::Get(const TString& name, uint32_t flags) {
    const TString key = MakeTextureKey(name, (flags & kTextureLoadAlpha) != 0,
                                       (flags & kTextureLoadMipmap) != 0, false);
    if (std::shared_ptr<TTexture> found = Lookup(key))
        return found;
    std::shared_ptr<TTexture> texture = Create(key);
    TTextureData* data = texture->mData.get();
    if (flags & kTextureLoadAlpha)
        data->AddFlags(kTextureAlpha);
    else if (flags & kTextureLoadNoAlpha)
        data->RemoveFlags(kTextureAlpha);
    else
        data->AddFlags(kTextureAlphaFromImage);
    if (flags & kTextureLoadMipmap)
        data->AddFlags(kTextureMipmap);
    if (!data->LoadImage(name))
        texture.reset();
    return texture;
}

// Only searches the cache. It loads nothing, so it gives null for a texture that Get never made.
std::shared_ptr<TTexture> TTexture::Find(const TString& name, uint32_t flags) {
    return Lookup(MakeTextureKey(name, (flags & kTextureLoadAlpha) != 0,
                                 (flags & kTextureLoadMipmap) != 0, false));
}

// Decodes through a temporary texture data without a mask, registering nothing. It returns false
// when the factory gives null or decoding fails, and in that case the outputs are left untouched.
bool TTexture::GetPictureSize(const TString& name, uint32_t& width, uint32_t& height) {
    std::unique_ptr<TTextureData> data(MakeTextureData());
    TDecodedImage image;
    if (!data || !data->DecodeImage(name, TString(), image))
        return false;
    width = static_cast<uint32_t>(image.width);
    height = static_cast<uint32_t>(image.height);
    return true;
}

// A masked texture is always marked alpha. Only the mipmap flag is taken from flags.
std::shared_ptr<TTexture> TTexture::GetWithMask(const TString& name, const TString& mask,
                                                uint32_t flags) {
    const TString key = MakeMaskedTextureKey(name, mask, (flags & kTextureLoadMipmap) != 0);
    if (std::shared_ptr<TTexture> found = Lookup(key))
        return found;
    std::shared_ptr<TTexture> texture = Create(key);
    TTextureData* data = texture->mData.get();
    data->AddFlags(kTextureAlpha);
    if (flags & kTextureLoadMipmap)
        data->AddFlags(kTextureMipmap);
    if (!data->LoadImage(name, mask))
        texture.reset();
    return texture;
}

// Cursor textures are marked simple, which makes Draw skip them. They are keyed with ":s", so they
// never collide with the same picture loaded through Get.
std::shared_ptr<TTexture> TTexture::GetForCursor(const TString& name) {
    const TString key = MakeTextureKey(name, false, false, true);
    if (std::shared_ptr<TTexture> found = Lookup(key))
        return found;
    std::shared_ptr<TTexture> texture = Create(key);
    texture->mData->AddFlags(kTextureSimple | kTextureAlphaFromImage);
    if (!texture->mData->LoadImage(name))
        texture.reset();
    return texture;
}

// Render targets get an address key. Null when the surface cannot be created.
std::shared_ptr<TTexture> TTexture::CreateRenderTarget(uint32_t width, uint32_t height,
                                                       bool alpha) {
    std::shared_ptr<TTexture> texture = Create(TString());
    TTextureData* data = texture->mData.get();
    if (alpha)
        data->AddFlags(kTextureAlpha);
    data->AddFlags(kTextureRenderTarget);
    data->SetImageSize(width, height);
    if (!data->CreateSurface(width, height, true))
        texture.reset();
    return texture;
}

void TTexture::ReleaseResources() {
    if (mData)
        mData->Release();
}

// After the data is restored, memory pixels are uploaded again into the rebuilt surface.
void TTexture::RestoreResources() {
    if (!mData)
        return;
    mData->Restore();
    UploadMemoryPixels();
}

// Draws nothing when there is no graphics front, outside a 2-D block, or for simple textures.
void TTexture::Draw(const TDrawSpec& spec) {
    if (!mData || !TGraphics::Exists())
        return;
    TGraphics* graphics = TGraphics::Get();
    if (!graphics->IsIn2d() || IsSimple())
        return;
    // UVs are divided by the surface size, which can exceed the image size. A 100x50 source on a
    // 128x64 surface gives uvB = (0.78125, 0.78125).
    const float surfaceWidth = static_cast<float>(mData->GetSurfaceWidth());
    const float surfaceHeight = static_cast<float>(mData->GetSurfaceHeight());
    if (surfaceWidth <= 0.0f || surfaceHeight <= 0.0f)
        return;
    // Without kDrawSourceRect, the source is the whole image.
    const TRect source = (spec.mFlags & kDrawSourceRect)
                             ? spec.mSourceRect
                             : TRect(0, 0, static_cast<int32_t>(mData->GetWidth()),
                                     static_cast<int32_t>(mData->GetHeight()));
    const float w = static_cast<float>(source.right - source.left);
    const float h = static_cast<float>(source.bottom - source.top);
    // With a registration point, the quad starts at its negation. Otherwise it is centred: a
    // source from 0 to 100 wide gives origin.x = -50, so the quad spans -50 to 50.
    const TVec2 origin = (spec.mFlags & kDrawRegistration)
                             ? TVec2(-spec.mRegistration.x, -spec.mRegistration.y)
                             : TVec2(static_cast<float>(source.left - source.right) / 2.0f,
                                     static_cast<float>(source.top - source.bottom) / 2.0f);
    TVec2 corners[4] = {origin, TVec2(origin.x + w, origin.y), TVec2(origin.x + w, origin.y + h),
                        TVec2(origin.x, origin.y + h)};
    // A vertical flip swaps y between diagonal corners, so the top and bottom edges trade places
    // while x stays as it was.
    if (spec.mFlags & kDrawFlipVertical) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & kDrawFlipHorizontal) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    const TVec2 uvA(static_cast<float>(source.left) / surfaceWidth,
                    static_cast<float>(source.top) / surfaceHeight);
    const TVec2 uvB(static_cast<float>(source.right) / surfaceWidth,
                    static_cast<float>(source.bottom) / surfaceHeight);
    TVertex vertices[4];
    MakeQuadVertices(TVec2(0.0f, 0.0f), vertices, corners, uvA, uvB, spec.mTransform, spec.mAlpha,
                     TColor(spec.mColor[0], spec.mColor[1], spec.mColor[2], spec.mColor[3]));
    // Culling applies only when a clip rectangle is set (right > left). The clip is moved into
    // viewport coordinates and compared with the corners' bounding box, and a quad lying wholly
    // outside is not drawn.
    if (GetSettingBool(TSettingKey::kSoftwareTextureCulling)) {
        TRect clip = graphics->GetClipRect();
        if (clip.right > clip.left) {
            const TRect viewport = graphics->GetViewport();
            clip = TRect(clip.left - viewport.left, clip.top - viewport.top,
                         clip.right - viewport.left, clip.bottom - viewport.top);
            float left = corners[0].x, right = corners[0].x;
            float top = corners[0].y, bottom = corners[0].y;
            for (const TVec2& corner : corners) {
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
                top = std::min(top, corner.y);
                bottom = std::max(bottom, corner.y);
            }
            if (left > static_cast<float>(clip.right) || right < static_cast<float>(clip.left) ||
                top > static_cast<float>(clip.bottom) || bottom < static_cast<float>(clip.top))
                return;
        }
    }
    // shared_from_this needs the texture to be owned by a shared_ptr, as Create makes it. A blend
    // mode of -1 keeps the current one.
    graphics->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
    if (spec.mBlendMode != -1)
        graphics->SetBlendMode(spec.mBlendMode);
    TVertexList list = TVertexList::CreateKind2(vertices, 4);
    graphics->DrawVertices(list, platform::gfx::kTriangleFan);
    list.Release();
}

// The rotation is applied to the spec's transform before Draw, which runs the same checks again.
void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags) {
    if (!mData || !TGraphics::Exists() || !TGraphics::Get()->IsIn2d())
        return;
    TDrawSpec spec(x, y, alpha, scale, flags);
    spec.mTransform.Rotate(angle);
    Draw(spec);
}

// The source rectangle is clipped to the image. On a 32x32 image, (-10, 0, 50, 40) becomes (0, 0,
// 32, 32), and an area left empty copies nothing. A null destination is passed on as a null data
// pointer.
void TTexture::Blit(int32_t x, int32_t y, const TRect* source, TTexture* destination) {
    if (!mData)
        return;
    // Copies between surfaces only outside frames and render targets.
    if (TGraphics::Exists() && TGraphics::Get()->IsDrawing())
        return;
    if (!source) {
        mData->Blit(x, y, nullptr, destination ? destination->mData.get() : nullptr);
        return;
    }
    const int32_t width = static_cast<int32_t>(mData->GetWidth());
    const int32_t height = static_cast<int32_t>(mData->GetHeight());
    TRect area(std::max(source->left, 0), std::max(source->top, 0), std::min(source->right, width),
               std::min(source->bottom, height));
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    mData->Blit(x, y, &area, destination ? destination->mData.get() : nullptr);
}

uint32_t TTexture::GetWidth() const {
    return mData ? mData->GetWidth() : 0;
}

uint32_t TTexture::GetHeight() const {
    return mData ? mData->GetHeight() : 0;
}

bool TTexture::Lock(uint32_t*& pixels, int32_t& pitch) {
    pixels = mData ? mData->Lock(pitch) : nullptr;
    return pixels != nullptr;
}

void TTexture::Unlock() {
    if (mData)
        mData->Unlock();
}

bool TTexture::HasAlpha() const {
    return mData && mData->HasFlag(kTextureAlpha);
}

bool TTexture::IsSimple() const {
    return mData && mData->HasFlag(kTextureSimple);
}

// The image size plus a border on each side, rounded up to even. A width of 99 with a border of 1
// gives 101, which becomes 102.
void TTexture::GetSurfaceSize(uint32_t& width, uint32_t& height) const {
    width = height = 0;
    if (!mData)
        return;
    width = mData->GetWidth() + 2 * mData->GetBorderX();
    height = mData->GetHeight() + 2 * mData->GetBorderY();
    width += width & 1;
    height += height & 1;
}

// Gives "name.mask", or just "." without data.
TString TTexture::GetSourceName() const {
    if (!mData)
        return TString(".");
    return mData->GetName() + TString(".") + mData->GetMaskName();
}

// A memory texture's own name takes precedence over the data's file name.
TString TTexture::GetName() const {
    if (!mMemoryName.IsEmpty())
        return mMemoryName;
    return mData ? mData->GetName() : TString();
}

std::vector<uint8_t> TTexture::GetPixels() const {
    std::vector<uint8_t> bytes;
    if (!mData || mData->GetWidth() == 0 || mData->GetHeight() == 0)
        return bytes;
    const uint32_t width = mData->GetWidth();
    const uint32_t height = mData->GetHeight();
    int32_t pitch = 0;
    if (const uint32_t* pixels = mData->Lock(pitch)) {
        bytes.resize(static_cast<size_t>(width) * height * 4);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(bytes.data() + static_cast<size_t>(y) * width * 4,
                        pixels + static_cast<size_t>(y) * static_cast<uint32_t>(pitch), width * 4);
        mData->Unlock();
        return bytes;
    }
    if (!mMemoryPixels.empty()) {
        bytes.assign(mMemoryPixels.begin(),
                     mMemoryPixels.begin() + static_cast<ptrdiff_t>(width) * height * 4);
        return bytes;
    }
    TDecodedImage image;
    if (!mData->DecodeImage(mData->GetName(), mData->GetMaskName(), image) ||
        static_cast<uint32_t>(image.width) != width ||
        static_cast<uint32_t>(image.height) != height)
        return bytes;
    bytes.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(bytes.data() + static_cast<size_t>(y) * width * 4,
                    image.pixels.get() + static_cast<size_t>(y) * image.side * 4, width * 4);
    return bytes;
}
