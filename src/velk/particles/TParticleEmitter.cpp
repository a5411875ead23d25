/*
 * Simulates and draws the particle pool of one emitter. SetUp copies a description into the
 * Parameters ranges and sizes the pool. Seed, called from Reset and from Render's reseeding, draws
 * each particle's start, speed, acceleration, colours and times from those ranges with the
 * emitter's own generator. Update advances ages and computes each living particle's placement and
 * colour. Render transforms every living quad on the CPU into one triangle list and seeds the dead
 * particles again. The bounds and look-hash methods read the same state ParticleMatrix reads, so
 * they describe what the next Render draws.
 */
#include "velk/particles/TParticleEmitter.h"

#include "framework/core/files/TFileSystem.h"
#include "framework/core/log/TLog.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TTexture.h"
#include "framework/host/assetmap/TAssetMap.h"
#include "velk/display/vlkLookHash.h"
#include "velk/particles/TParticleDescription.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners of the unit quad, in strip order, with their texture
// coordinates.
const float kCorners[4][4] = {
    {0.5f, 0.5f, 1.0f, 1.0f},
    {-0.5f, 0.5f, 0.0f, 1.0f},
    {0.5f, -0.5f, 1.0f, 0.0f},
    {-0.5f, -0.5f, 0.0f, 0.0f},
};

// The image extensions, in the order the asset map tries them. A particle
// file beside its textures has the same folder, so ".xml" is never tried:
// it would find the particle file itself.
const char* const kImageExtensions[] = {".jpg", ".jp2", ".png"};

// Keeps colour arithmetic in byte range: -12 gives 0, and 300 gives 255.
uint8_t ClampByte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// The effect of a block on a transform: translate, rotate, scale, then
// translate by the center.
void ApplyBlock(TMat4& m, const TParticleBlock& block) {
    // Rotations are stored in degrees and converted here; v[4] (rotate y) goes in as yaw, v[3]
    // (rotate x) as pitch, and v[5] as roll.
    const float* v = block.v;
    const float k = TParticleEmitter::kDegreesToRadians;
    m.Translate(TVec3(v[0], v[1], v[2]));
    m.RotateYawPitchRoll(v[4] * k, v[3] * k, v[5] * k);
    m.Scale(v[6], v[7], v[8]);
    m.Translate(TVec3(v[9], v[10], v[11]));
}

} // namespace

// Each particle starts as the unit quad in opaque white; its colour is overwritten by
// UpdateParticle once it lives.
TParticle::TParticle() {
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = kCorners[i][0];
        vertices[i].y = kCorners[i][1];
        vertices[i].u = kCorners[i][2];
        vertices[i].v = kCorners[i][3];
        vertices[i].diffuse = 0xFFFFFFFFu;
    }
}

// The emitter block's scale is set to 1, because the all-zero default would scale every unlinked
// particle's or linked emitter's quad to nothing in ParticleMatrix.
TParticleEmitter::TParticleEmitter(TAssetMap* assets, uint32_t seed) : mAssets(assets) {
    mRandom.Seed(seed);
    mEmitterBlock.v[TParticleBlock::kScale] = 1.0f;
    mEmitterBlock.v[TParticleBlock::kScale + 1] = 1.0f;
    mEmitterBlock.v[TParticleBlock::kScale + 2] = 1.0f;
}

void TParticleEmitter::SetUp(const TParticleEmitterDesc& d) {
    mName = d.name;
    mTextureName = d.texture;
    mEquation = d.equation;
    mSourceFactor = d.sourceFactor;
    mDestinationFactor = d.destinationFactor;
    // The pool size passes through a 16-bit cast, so it ranges from 0 to 65535.
    mParticles.assign(static_cast<uint16_t>(d.count), TParticle());
    mBatch.clear();
    // Six vertices per particle (two triangles) is the most one Render appends, so the batch never
    // reallocates while drawing.
    mBatch.reserve(mParticles.size() * 6);

    // The parameters are built in a local and assigned in one step at the end.
    Parameters p;
    p.followTrajectory = d.followTrajectory ? 1 : 0;
    p.linked = d.linked ? 1 : 0;
    p.linkStart = static_cast<uint8_t>(
        (d.linkCenter ? kLinkCenter : 0) | (d.linkRotate ? kLinkRotate : 0) |
        (d.linkTranslate ? kLinkTranslate : 0) | (d.linkScale ? kLinkScale : 0));
    p.cycles = static_cast<uint8_t>(d.cycles);
    for (int i = 0; i < 16; ++i) {
        p.colour[i] = static_cast<uint8_t>(static_cast<int32_t>(d.colour[i]));
    }
    for (int i = 0; i < 6; ++i) {
        p.times[i] = static_cast<uint16_t>(d.times[i]);
    }
    // The file's components by name onto the engine's block.
    static const int kOffsets[4] = {TParticleBlock::kCenter, TParticleBlock::kRotate,
                                    TParticleBlock::kTranslate, TParticleBlock::kScale};
    Ranges* ranges[3] = {&p.position, &p.speed, &p.acceleration};
    for (int block = 0; block < 3; ++block) {
        for (int component = 0; component < 4; ++component) {
            for (int axis = 0; axis < 3; ++axis) {
                // Example: block 1 (speed), component 2 (kTranslate), bound 1, axis 1 lands in
                // p.speed.superior.v[0 + 1].
                const int at = kOffsets[component] + axis;
                ranges[block]->inferior.v[at] =
                    d.motion[TParticleEmitterDesc::MotionIndex(block, component, 0, axis)];
                ranges[block]->superior.v[at] =
                    d.motion[TParticleEmitterDesc::MotionIndex(block, component, 1, axis)];
            }
        }
    }
    mParameters = p;
    std::copy(d.rotate, d.rotate + 3, mRotate);
    std::copy(d.scale, d.scale + 3, mScale);
}

void TParticleEmitter::SetTexture(const TString& path) {
    // The texture is dropped first, so any failure below leaves the emitter without a texture.
    mTexture.reset();
    if (!mAssets) {
        return;
    }
    TString found;
    // The path as given wins; otherwise the first extension in kImageExtensions order whose file
    // exists is used.
    if (FileExists(path.CStr())) {
        found = path;
    } else {
        for (const char* extension : kImageExtensions) {
            const TString candidate = path + TString(extension);
            if (FileExists(candidate.CStr())) {
                found = candidate;
                break;
            }
        }
    }
    if (found.IsEmpty()) {
        LogPrintf("TParticleEmitter::SetTexture: no image for %s", path.CStr());
        return;
    }
    // The asset is added only when the map lacks it, so repeated or shared names reuse one entry.
    if (!mAssets->GetAsset(found)) {
        mAssets->AddAsset(found);
    }
    mTexture = mAssets->GetTexture(found);
}

float TParticleEmitter::RandomFloat(float inferior, float superior) {
    const uint32_t n = mRandom.Next();
    // n / 2^32 runs from 0 up to 1. Example: n = 2^31 gives 0.5, and a range of 2..4 gives 3.
    const float fraction = static_cast<float>(static_cast<double>(n) / 4294967296.0);
    return inferior + (superior - inferior) * fraction;
}

int64_t TParticleEmitter::RandomInteger(int64_t inferior, int64_t superior) {
    // 27 high bits and 26 high bits make a 53-bit fraction (a * 2^26 + b) / 2^53 in [0, 1).
    // Scaling it by the count superior - inferior + 1 includes both ends. Example: 0..255 with u =
    // 0.5 gives 128.
    const uint32_t a = mRandom.Next() >> 5;
    const uint32_t b = mRandom.Next() >> 6;
    const double u =
        (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) * (1.0 / 9007199254740992.0);
    return inferior + static_cast<int64_t>(u * static_cast<double>(superior - inferior + 1));
}

void TParticleEmitter::DrawVector(float* out, const float* inferior, const float* superior) {
    // The order z, y, x is part of the draw sequence. Reordering changes which random value lands
    // on each axis, so a given seed would no longer replay the same particles.
    for (int axis = 2; axis >= 0; --axis) {
        out[axis] = RandomFloat(inferior[axis], superior[axis]);
    }
}

void TParticleEmitter::Seed(TParticle& particle) {
    static const int kOrder[4] = {TParticleBlock::kTranslate, TParticleBlock::kRotate,
                                  TParticleBlock::kCenter, TParticleBlock::kScale};
    // Which link-start bit makes the speed component the start component.
    static const uint8_t kLinks[4] = {kLinkCenter, kLinkRotate, kLinkTranslate, kLinkScale};
    // The draws come in a fixed order: positions, then speeds, then accelerations, each component
    // in kOrder; then start colours, finish colours and times. This order is what makes equal
    // seeds give equal particles.
    const Parameters& p = mParameters;
    for (int at : kOrder) {
        DrawVector(particle.start.v + at, p.position.inferior.v + at, p.position.superior.v + at);
    }
    for (int i = 0; i < 4; ++i) {
        const int at = kOrder[i];
        // A linked component copies the start block and takes no draw, so the link bits also shift
        // every later draw in the sequence.
        if (p.linkStart & kLinks[i]) {
            std::copy(particle.start.v + at, particle.start.v + at + 3, particle.speed.v + at);
        } else {
            DrawVector(particle.speed.v + at, p.speed.inferior.v + at, p.speed.superior.v + at);
        }
    }
    for (int at : kOrder) {
        DrawVector(particle.acceleration.v + at, p.acceleration.inferior.v + at,
                   p.acceleration.superior.v + at);
    }
    for (int c = 0; c < 4; ++c) {
        // Channel c draws from colour[c]..colour[4 + c]; the finish colours use entries 8..15 the
        // same way.
        particle.startColour[c] = static_cast<uint8_t>(RandomInteger(p.colour[c], p.colour[4 + c]));
    }
    for (int c = 0; c < 4; ++c) {
        particle.finishColour[c] =
            static_cast<uint8_t>(RandomInteger(p.colour[8 + c], p.colour[12 + c]));
    }
    particle.wait = static_cast<uint16_t>(RandomInteger(p.times[0], p.times[1]));
    particle.life = static_cast<uint16_t>(RandomInteger(p.times[2], p.times[3]));
    particle.fade = static_cast<uint16_t>(RandomInteger(p.times[4], p.times[5]));
    particle.cycles = p.cycles;
    // Every draw is taken before this check. A particle whose cycles are used up still consumes
    // its share of the sequence, but stays in its state and is not made waiting again.
    if (particle.cycles != 0 && particle.completedCycles >= particle.cycles) {
        return;
    }
    particle.state = TParticle::kWaiting;
    particle.age = 0;
    // Example: a fade of 500 ms gives 0.51 alpha per millisecond.
    particle.fadeRate = particle.fade == 0 ? 0.0f : 255.0f / static_cast<float>(particle.fade);
}

void TParticleEmitter::Reset() {
    if (mDisabled) {
        return;
    }
    for (TParticle& particle : mParticles) {
        // Cycles are zeroed before seeding so that Seed's exhaustion check lets every particle
        // wait again.
        particle.completedCycles = 0;
        Seed(particle);
    }
    mStopEmitting = 0;
    mAllDead = 1;
}

void TParticleEmitter::UpdateParticle(TParticle& particle, uint32_t elapsed) {
    particle.age += elapsed;
    // A particle stays waiting until its age passes the wait; a wait of 0 makes it live on the
    // first update with any elapsed time.
    if (particle.age <= particle.wait) {
        particle.state = TParticle::kWaiting;
        return;
    }
    const int64_t age = particle.age;
    // The end is summed in 64 bits, so wait + life cannot wrap. A life of 0 never ends.
    const int64_t end = static_cast<int64_t>(particle.wait) + particle.life;
    if (particle.life != 0 && age > end) {
        ++particle.completedCycles;
        particle.state = TParticle::kDead;
        return;
    }
    particle.state = TParticle::kLiving;
    // t counts from the seeding, the wait included. Example: start 10, speed 20, accel 4 at an age
    // of 500 ms give 10 + 10 + 0.5 = 20.5.
    const float t = static_cast<float>(particle.age) / 1000.0f;
    for (int i = 0; i < 12; ++i) {
        particle.current.v[i] = particle.start.v[i] + particle.speed.v[i] * t +
                                0.5f * particle.acceleration.v[i] * t * t;
    }
    // A particle that lives for ever keeps its start colour. The fraction
    // counts the wait, so it is held to 0..1.
    uint8_t* colour = particle.currentColour;
    if (particle.life == 0) {
        std::copy(particle.startColour, particle.startColour + 4, colour);
    } else {
        // Example: life 1000 at an age of 700 gives f = 0.7, so a channel going from 0 to 100
        // reads 70.
        const float f = std::clamp(
            static_cast<float>(particle.age) / static_cast<float>(particle.life), 0.0f, 1.0f);
        for (int c = 0; c < 4; ++c) {
            const int64_t from = particle.startColour[c];
            const int64_t to = particle.finishColour[c];
            colour[c] = ClampByte(from + static_cast<int64_t>(static_cast<float>(to - from) * f));
        }
        // In the last fade milliseconds, alpha replaces the lerped one. Example: end 1200, fade
        // 500, age 1000 gives 200 * 0.51 = 102.
        if (age > end - static_cast<int64_t>(particle.fade)) {
            colour[3] =
                ClampByte(static_cast<int64_t>(static_cast<float>(end - age) * particle.fadeRate));
        }
    }
    // Packed as ARGB: alpha in the top byte, then red, green, blue.
    const uint32_t packed = (uint32_t(colour[3]) << 24) | (uint32_t(colour[0]) << 16) |
                            (uint32_t(colour[1]) << 8) | uint32_t(colour[2]);
    for (TVertex& vertex : particle.vertices) {
        vertex.diffuse = packed;
    }
}

void TParticleEmitter::Update(uint32_t elapsed) {
    // mAlive is cleared before the disabled check, so a disabled emitter reports not alive.
    mAlive = 0;
    if (mDisabled) {
        return;
    }
    for (TParticle& particle : mParticles) {
        const uint8_t before = particle.state;
        if (particle.state != TParticle::kDead) {
            UpdateParticle(particle, elapsed);
        }
        // On the step into living, an unlinked particle takes a snapshot of the emitter's
        // placement. It then stays where it was emitted while the emitter moves.
        if (before != TParticle::kLiving && particle.state == TParticle::kLiving &&
            !mParameters.linked) {
            particle.birth = mEmitterBlock;
        }
        // Dead particles with cycles left still count, because Render will seed them again.
        if (HasCyclesLeft(particle)) {
            mAlive = 1;
        }
    }
}

int32_t TParticleEmitter::GetBlendMode() const {
    // Only this destination factor selects alpha blending; every other value, and the source
    // factor, leads to additive blending.
    if (mDestinationFactor == kParticleFactorOneMinusSrcAlpha) {
        return kBlendAlpha;
    }
    return kBlendAdditive;
}

TMat4 TParticleEmitter::ParticleMatrix(const TParticle& particle, const TMat4& world) const {
    TMat4 m = world;
    ApplyBlock(m, particle.current);
    if (mParameters.followTrajectory) {
        const float dx = particle.current.v[0] - particle.start.v[0];
        const float dy = particle.current.v[1] - particle.start.v[1];
        const float length = std::sqrt(dx * dx + dy * dy);
        // asin covers only -90..90 degrees, so a leftward motion is mirrored to reach the other
        // half. Example: dx = -1, dy = 0 gives pi. A particle that has not moved gets 0.
        float angle = length == 0.0f ? 0.0f : std::asin(dy / length);
        if (dx < 0.0f) {
            angle = 3.1415927f - angle;
        }
        m.RotateZ(angle);
    }
    m.RotateYawPitchRoll(mRotate[0], mRotate[1], mRotate[2]);
    m.Scale(mScale[0], mScale[1], mScale[2]);
    // The placement is applied last in the chain: the live emitter block when linked, the birth
    // snapshot otherwise.
    ApplyBlock(m, mParameters.linked ? mEmitterBlock : particle.birth);
    return m;
}

void TParticleEmitter::AddDrawnBounds(const TMat4& world, std::vector<TRect>& boxes) const {
    if (mDisabled || !mDrawn)
        return;
    for (const TParticle& particle : mParticles) {
        if (particle.state != TParticle::kLiving)
            continue;
        const TMat4 m = ParticleMatrix(particle, world);
        float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const TVertex& v = particle.vertices[i];
            const TVec4 at = m.Transform(TVec4(v.x, v.y, v.z, 1.0f));
            // The box starts from the first corner rather than from zero, so a quad away from the
            // origin does not stretch to it.
            minX = i == 0 ? at.x : std::min(minX, at.x);
            minY = i == 0 ? at.y : std::min(minY, at.y);
            maxX = i == 0 ? at.x : std::max(maxX, at.x);
            maxY = i == 0 ? at.y : std::max(maxY, at.y);
        }
        // The box is widened outward to whole pixels. Example: x from 3.2 to 7.6 gives 3..8.
        boxes.emplace_back(static_cast<int32_t>(std::floor(minX)),
                           static_cast<int32_t>(std::floor(minY)),
                           static_cast<int32_t>(std::ceil(maxX)),
                           static_cast<int32_t>(std::ceil(maxY)));
    }
}

void TParticleEmitter::AddDrawnLook(const TMat4& world, vlkLookHash& hash) const {
    const bool drawn = !mDisabled && mDrawn;
    // The drawn flag is hashed first, so a hidden emitter never matches a drawn one with equal
    // remaining state.
    hash.Add(drawn);
    if (!drawn)
        return;
    // What AppendParticle draws each living particle from: the inputs of
    // ParticleMatrix and the particle's quad (hashed rather than the
    // corners, which cost a transform chain each).
    hash.Add(world);
    hash.Add(mTexture.get());
    hash.Add(GetBlendMode());
    hash.Add(mRotate);
    hash.Add(mScale);
    hash.Add(mParameters.linked);
    hash.Add(mParameters.followTrajectory);
    // Each block or start below is hashed exactly when ParticleMatrix reads it, so that unused
    // values do not change the hash.
    if (mParameters.linked)
        hash.Add(mEmitterBlock);
    for (const TParticle& particle : mParticles) {
        if (particle.state != TParticle::kLiving)
            continue;
        hash.Add(particle.current);
        if (mParameters.followTrajectory)
            hash.Add(particle.start);
        if (!mParameters.linked)
            hash.Add(particle.birth);
        hash.Add(particle.vertices);
    }
}

void TParticleEmitter::AppendParticle(const TParticle& particle, const TMat4& world) {
    const TMat4 m = ParticleMatrix(particle, world);
    // The quad's corners through the whole chain; the two triangles of its
    // strip, each keeping its turn.
    TVertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const TVertex& v = particle.vertices[i];
        const TVec4 at = m.Transform(TVec4(v.x, v.y, v.z, 1.0f));
        corners[i] = v;
        corners[i].x = at.x;
        corners[i].y = at.y;
        corners[i].z = at.z;
    }
    // The second triangle takes the shared edge 2-1 in reverse, so both triangles wind the same
    // way.
    static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int i : kOrder) {
        mBatch.push_back(corners[i]);
    }
}

void TParticleEmitter::Render() {
    if (mDisabled) {
        return;
    }
    TGraphics* graphics = TGraphics::Get();
    graphics->SetBlendMode(GetBlendMode());
    graphics->SetTexture(mTexture);
    TMat4 world;
    graphics->GetWorldTransform(world);
    // mAllDead stays 1 unless some living particle is drawn; with mDrawn off it stays 1 even while
    // particles live.
    mAllDead = 1;
    mBatch.clear();
    for (TParticle& particle : mParticles) {
        if (particle.state == TParticle::kLiving && mDrawn) {
            AppendParticle(particle, world);
            mAllDead = 0;
        } else if (particle.state == TParticle::kDead && HasCyclesLeft(particle) &&
                   !mStopEmitting) {
            Seed(particle);
        }
    }
    // One draw for the emitter: the transforms are in the vertices.
    if (!mBatch.empty()) {
        // The vertices already carry the world transform, so it is set to identity for the draw
        // and restored afterwards, along with the alpha blend.
        graphics->SetWorldTransform(TMat4());
        graphics->DrawVertices(
            TVertexList::CreateKind1(mBatch.data(), static_cast<uint32_t>(mBatch.size())),
            kTriangleList);
    }
    graphics->SetWorldTransform(world);
    graphics->SetBlendMode(kBlendAlpha);
}

void TParticleEmitter::Mirror() {
    if (mDisabled) {
        return;
    }
    // Both bounds of all three ranges flip, and a second call undoes the first. Particles already
    // seeded keep their blocks until their next Seed.
    Ranges* ranges[3] = {&mParameters.position, &mParameters.speed, &mParameters.acceleration};
    for (Ranges* r : ranges) {
        for (TParticleBlock* block : {&r->inferior, &r->superior}) {
            block->v[TParticleBlock::kTranslate + 1] = -block->v[TParticleBlock::kTranslate + 1];
            block->v[TParticleBlock::kCenter + 1] = -block->v[TParticleBlock::kCenter + 1];
        }
    }
}

void TParticleEmitter::SetPosition(float x, float y, float z) {
    // The center is the last step of ParticleMatrix's chain, so it moves linked particles at once
    // and unlinked ones from their next birth.
    mEmitterBlock.v[TParticleBlock::kCenter] = x;
    mEmitterBlock.v[TParticleBlock::kCenter + 1] = y;
    mEmitterBlock.v[TParticleBlock::kCenter + 2] = z;
}
