/*
 * Builds a particle effect from a "parsys" XML description. LoadParticleSystem reads the
 * description and file name, then SetUpEmitters makes one emitter for each described emitter; all
 * of them share the system's asset map and one seed. Update steps every emitter and records
 * whether any is still alive. Draw renders them and, once all have stopped emitting and hold no
 * living particle, marks the system finished and inactive. The bounds and look queries walk the
 * same emitters and skip a system that is inactive or hidden.
 */
#include "velk/particles/TParticleSystem.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/FrameworkTime.h"
#include "framework/core/xml/TXmlNode.h"
#include "framework/host/assetmap/TAssetMap.h"
#include "velk/display/vlkLookHash.h"

namespace {

// Set process-wide by SetSeedSource; while null, NextSeed falls back to the framework time.
TParticleSystem::SeedSource gSeedSource = nullptr;

// The name without what follows its last "."; the whole name without one.
TString WithoutExtension(const TString& name) {
    // Example: "spark.png" gives "spark", and "a.b.png" gives "a.b".
    const size_t dot = name.View().find_last_of('.');
    return dot == std::string_view::npos ? name : TString(name.CStr(), static_cast<size_t>(dot));
}

} // namespace

TString FolderOf(const TString& fileName) {
    // Example: "fx/sparks.xml" gives "fx/", while "sparks.xml" gives an empty folder.
    const size_t slash = fileName.View().find_last_of("/\\");
    return slash == std::string_view::npos ? TString() : TString(fileName.CStr(), slash + 1);
}

void TParticleSystem::SetSeedSource(SeedSource source) {
    gSeedSource = source;
}

uint32_t TParticleSystem::NextSeed() {
    return gSeedSource ? gSeedSource() : GetFrameworkTime();
}

TParticleSystem::TParticleSystem() : mAssets(std::make_unique<TAssetMap>()) {}

TParticleSystem::TParticleSystem(const TParticleSystem& other)
    : mDescription(other.mDescription), mFileName(other.mFileName),
      mAssets(std::make_unique<TAssetMap>()) {
    // The copy gets its own asset map and new emitters with a fresh seed, so it shares no emitter
    // state with the other.
    SetUpEmitters();
}

TParticleSystem::~TParticleSystem() = default;

bool TParticleSystem::LoadParticleSystem(const TString& fileName) {
    TXmlNode document;
    document.LoadFile(fileName);
    TXmlNode* parsys = document.FindChild("parsys");
    if (!parsys) {
        LogPrintf("LoadParticleSystem: %s is no particle file", fileName.CStr());
        return false;
    }
    // Cleared only after the "parsys" check, so a file without one leaves the old emitters in
    // place.
    mEmitters.clear();
    mDescription.emitters.clear();
    ReadParticleDescription(*parsys, mDescription, fileName.CStr());
    // Set before SetUpEmitters, which takes the texture folder from it.
    mFileName = fileName;
    SetUpEmitters();
    return true;
}

void TParticleSystem::SetUpEmitters() {
    mEmitters.clear();
    mProjection = mDescription.projection;
    // One seed serves every emitter of this setup.
    const uint32_t seed = NextSeed();
    const TString folder = FolderOf(mFileName);
    for (const TParticleEmitterDesc& description : mDescription.emitters) {
        auto emitter = std::make_unique<TParticleEmitter>(mAssets.get(), seed);
        emitter->SetUp(description);
        if (!description.texture.IsEmpty()) {
            // Example: folder "fx/" and texture "spark.png" give "fx/spark".
            emitter->SetTexture(folder + WithoutExtension(description.texture));
        }
        mEmitters.push_back(std::move(emitter));
    }
}

TParticleEmitter* TParticleSystem::GetEmitter(int32_t index) const {
    if (index < 0 || index >= GetEmitterCount()) {
        return nullptr;
    }
    return mEmitters[static_cast<size_t>(index)].get();
}

void TParticleSystem::Restart() {
    mAlive = 1;
    mFinished = 0;
    for (auto& emitter : mEmitters) {
        emitter->Reset();
    }
}

void TParticleSystem::Update(uint32_t elapsed) {
    if (!mActive) {
        return;
    }
    // Ends at 1 if any emitter is alive after this step; with no emitters it stays 0.
    mAlive = 0;
    for (auto& emitter : mEmitters) {
        emitter->Update(elapsed);
        if (emitter->IsAlive()) {
            mAlive = 1;
        }
    }
}

void TParticleSystem::Draw() {
    if (!mActive || !mVisible) {
        return;
    }
    // Stays 1 only when every emitter has stopped emitting and has no living particle, so with no
    // emitters the first Draw finishes at once.
    mFinished = 1;
    for (auto& emitter : mEmitters) {
        emitter->Render();
        if (!(emitter->IsEmissionStopped() && emitter->IsAllDead())) {
            mFinished = 0;
        }
    }
    // Once inactive, Update and Draw return early until SetActive(true); Restart does not touch
    // mActive.
    mActive = mFinished ? 0 : 1;
}

void TParticleSystem::AddDrawnBounds(const TMat4& world, std::vector<TRect>& boxes) const {
    if (!mActive || !mVisible)
        return;
    for (const auto& emitter : mEmitters)
        emitter->AddDrawnBounds(world, boxes);
}

void TParticleSystem::AddDrawnLook(const TMat4& world, vlkLookHash& hash) const {
    const bool drawn = mActive && mVisible;
    // The drawn flag and the emitter count are hashed first, so a hidden system and one with
    // another emitter count hash apart.
    hash.Add(drawn);
    if (!drawn)
        return;
    hash.Add(mEmitters.size());
    for (const auto& emitter : mEmitters)
        emitter->AddDrawnLook(world, hash);
}

void TParticleSystem::SetEmissionStopped(bool stopped) {
    mStopEmitting = stopped ? 1 : 0;
    for (auto& emitter : mEmitters) {
        emitter->SetEmissionStopped(stopped);
    }
}

void TParticleSystem::SetPosition(float x, float y, float z) {
    for (auto& emitter : mEmitters) {
        emitter->SetPosition(x, y, z);
    }
}

void TParticleSystem::Mirror() {
    for (auto& emitter : mEmitters) {
        emitter->Mirror();
    }
}
