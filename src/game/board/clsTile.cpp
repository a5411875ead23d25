/*
 * Builds and runs one board tile's display: its face, card backs and named clips from the asset
 * lists, plus per-tile particle effects copied from templates that every tile shares. SetState
 * chooses which clip and which under layer are drawn, starts the one-shot timer of the timed
 * states and fires sounds and effects. Update then advances that timer's frame, the slide to a new
 * slot, the effects and a sideways-shaking fall, and re-places every part after any move. GetLook
 * tells the board whether the tile changed, and Draw paints the layer, then the clip, then the
 * effects on top. The effect templates and the sound counters live at file scope and are shared by
 * all tiles: the constructor and several states reset or bump them.
 */
#include "game/board/clsTile.h"

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/animation/TAnimatedTexture.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "game/data/LevelRecords.h"
#include "game/data/TileKinds.h"
#include "game/random/GameRandom.h"
#include "game/state/dtLevelState.h"
#include "game/timers/IntervalTimer.h"
#include "velk/assets/MenuMusic.h"
#include "velk/assets/TAssetLists.h"
#include "velk/assets/TGameAssetMap.h"
#include "velk/cutscene/vlkCutscene.h"
#include "velk/display/vlkClip.h"
#include "velk/display/vlkLookHash.h"
#include "velk/display/vlkSprite.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkBoardFxServices.h"
#include "velk/particles/vlkParticleFx.h"

#include <set>
#include <string>

// mClips[i] is loaded from name i, so this order must match the clip index constants SetState uses
// (kClipMatch, kClipStand and the rest).
const char* const clsTile::kClipNames[clsTile::kClipCount] = {
    "Match",          "MatchRed",      "Stand",       "Vanish",         "Flip Show",
    "Flip Hide",      "Bombfx",        "FlipAppear2", "FlipDisappear2", "Glow",
    "IconGoldAppear", "IconGoldStand", "Wildfx"};

namespace {

// The effects that tiles copy from one shared template each.
enum Effect {
    // Each value indexes kEffectNames, gTemplates.systems and gTemplates.failed alike, so the
    // names below must keep this order.
    kFxBomb,
    kFxExplotion,
    kFxExplotionbomb,
    kFxWindStand,
    kFxEyeStand,
    kFxWild,
    kFxWind,
    kFxCount
};
const char* const kEffectNames[kFxCount] = {"Bomb",     "Explotion", "Explotionbomb", "WindStand",
                                            "EyeStand", "Wild",      "Wind"};
const char kSnowPath[] = "anim/p_snow.xml";

// Holds at most one loaded template per effect plus the snow. A failed flag stops Template and
// SnowTemplate from retrying until ReleaseEffectTemplates clears it.
struct SharedTemplates {
    std::unique_ptr<TParticleSystem> systems[kFxCount];
    // A template that did not load is not tried again until the release.
    bool failed[kFxCount] = {};
    std::unique_ptr<vlkParticleFx> snow;
    bool snowFailed = false;
};
SharedTemplates gTemplates;

// Shared by all tiles: it picks which of the twelve combo sounds plays next, and Vanish and the
// constructor set it back to 0.
uint32_t gMatchSoundCounter = 0;
// Set once a block sound has played, so later vanishes stay silent. Face-up, MoveToSlot,
// ResetSharedCounters and the constructor clear it.
uint8_t gBlockSoundFlag = 0;
// When the last fall's sound started (the tiles' clock).
bool gFallSoundPlayed = false;
uint32_t gFallSoundTime = 0;
// Counts flip-to-face clicks; flipping to the back and ResetSharedCounters set it back to 0.
uint32_t gFlipClickCounter = 0;

// When set through SetSoundPlayer, it takes every tile sound in place of the asset lists.
clsTile::SoundPlayer gSoundPlayer;

// The game clock, or a stand-in for tiles made while the game has none.
TClockRef ClockOfTiles() {
    // Lives for the whole program, so clips and timers built from it keep a valid clock.
    static TClock standIn;
    return gGameClock ? gGameClock : TClockRef(standIn);
}

// Loads an effect on its first request, from the path the board effects service gives for its
// name. An empty path or a failed load logs once, marks the effect failed and returns nullptr on
// this and every later call. A loaded template is mirrored once and kept.
const TParticleSystem* Template(Effect effect) {
    if (gTemplates.systems[effect] || gTemplates.failed[effect])
        return gTemplates.systems[effect].get();
    const TString path = vlkBoardFxServices::Get().GetFxPath(TString(kEffectNames[effect]));
    auto system = std::make_unique<TParticleSystem>();
    if (path.IsEmpty() || !system->LoadParticleSystem(path)) {
        LogPrintf("clsTile: the effect \"%s\" (\"%s\") does not load; tiles show none\n",
                  kEffectNames[effect], path.CStr());
        gTemplates.failed[effect] = true;
        return nullptr;
    }
    system->Mirror();
    gTemplates.systems[effect] = std::move(system);
    return gTemplates.systems[effect].get();
}

// Same lazy, fail-once scheme as Template, for the single snow effect that freeze tiles copy.
const vlkParticleFx* SnowTemplate() {
    if (gTemplates.snow || gTemplates.snowFailed)
        return gTemplates.snow.get();
    auto snow = std::make_unique<vlkParticleFx>();
    if (!snow->LoadParticlePath(TString(kSnowPath))) {
        LogPrintf("clsTile: the snow \"%s\" does not load; freeze tiles show none\n", kSnowPath);
        gTemplates.snowFailed = true;
        return nullptr;
    }
    snow->MirrorEmitters();
    gTemplates.snow = std::move(snow);
    return gTemplates.snow.get();
}

// A tile's own copy of a template at (x, y), running or not. A copy is set
// up afresh from the template's description, so it is mirrored again as
// the template was.
std::unique_ptr<TParticleSystem> CopyOf(Effect effect, float x, float y, bool running) {
    const TParticleSystem* source = Template(effect);
    if (!source)
        return nullptr;
    auto copy = std::make_unique<TParticleSystem>(*source);
    copy->Mirror();
    copy->SetPosition(x, y, 0.0f);
    copy->SetActive(running);
    return copy;
}

// Shown, running and started again.
void Launch(TParticleSystem* system) {
    if (!system)
        return;
    system->SetVisible(true);
    system->SetActive(true);
    system->Restart();
}

void StopAndHide(TParticleSystem* system) {
    if (!system)
        return;
    system->SetActive(false);
    system->SetVisible(false);
}

// Clamps a tuning period to an unsigned count: -5 and 0 both give 0, and 300 stays 300.
uint32_t Period(int value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

// Logs a name the asset lists lack, once per name.
void NoteMissing(const TString& name) {
    // Keeps every name already logged for the life of the program, so a missing asset prints one
    // line however many tiles ask for it.
    static std::set<std::string> noted;
    if (noted.insert(name.ToStd()).second)
        LogPrintf("clsTile: no picture or animation \"%s\" in the asset lists; the tile shows "
                  "nothing there\n",
                  name.CStr());
}

// Always returns a sprite, even with no texture. The tile's code then uses mCardBack and
// mBonusBack without null checks, while a missing name is only logged.
std::unique_ptr<vlkSprite> PictureOf(const TString& name) {
    std::shared_ptr<TTexture> texture;
    if (gAssetLists)
        texture = gAssetLists->GetTexture(name);
    auto sprite = std::make_unique<vlkSprite>(texture);
    if (texture)
        sprite->SetTexture(texture); // also records the picture's size
    else
        NoteMissing(name);
    return sprite;
}

std::unique_ptr<vlkClip> ClipOf(const TString& name) {
    std::shared_ptr<TAnimatedTexture> animation;
    if (gAssetLists)
        animation = gAssetLists->GetAnimatedTexture(name);
    if (!animation)
        NoteMissing(name);
    // Like PictureOf, always returns a clip, here on the tiles' clock, with an empty animation
    // when the name is unknown.
    return std::make_unique<vlkClip>(animation, ClockOfTiles());
}

// Looks up the slot's position in the board layout record. An unknown layout or a slot past its
// positions list logs and gives a default TVec2, so the tile still builds.
TVec2 SlotPosition(uint32_t geometryIndex, uint32_t slot) {
    const TGameModeRecord* geometry = GetGameModeRecord(static_cast<int>(geometryIndex));
    if (!geometry || slot >= geometry->positions.size()) {
        LogPrintf("clsTile: no position for slot %u of board layout %u\n", slot, geometryIndex);
        return TVec2();
    }
    return geometry->positions[slot];
}

// A move whose start equals its end never reports itself done; it has
// ended once its time has passed.
bool MoveEnded(const TLinearMove& move) {
    return move.IsDone() || move.GetElapsed() >= move.GetDuration();
}

} // namespace

// ---- construction ----

clsTile::clsTile(uint32_t geometryIndex, const TTileKindRecord* kind, uint32_t slot)
    : BoardTile(geometryIndex, kind, slot) {
    // The position comes first: every part made below is placed at it, and the kind-specific
    // effects take x and y from it.
    mPosition = SlotPosition(geometryIndex, slot);
    const float x = mPosition.x, y = mPosition.y;

    // The face first: it is also the actor's display object.
    auto face = PictureOf(kind ? kind->name : TString(""));
    face->SetPosition(x, y);
    SetDisplayObject(std::move(face));
    mCardBack = PictureOf(TString("Card"));
    mBonusBack = PictureOf(TString("BonusCard"));
    for (uint32_t i = 0; i < kClipCount; ++i)
        mClips[i] = ClipOf(TString(kClipNames[i]));
    PlaceAll();

    const int kindNumber = GetKind();
    if (kindNumber == kTileGolden) {
        const TString path = vlkBoardFxServices::Get().GetFxPath(TString("Points"));
        auto golden = std::make_unique<vlkCutscene>();
        if (golden->Load(path)) {
            // The cut-scene is put on whole pixels by truncation, so x 12.7 becomes 12.
            golden->SetPosition(static_cast<float>(static_cast<int>(x)),
                                static_cast<float>(static_cast<int>(y)));
            golden->Play();
            mGolden = std::move(golden);
        } else {
            LogPrintf("clsTile: the golden tile's cut-scene \"%s\" does not load\n", path.CStr());
        }
        PlayTileSound(TString("gold_tile"), false);
    }
    if (kindNumber == kTileBomb) {
        // The glow sits 8 left and 10 up from the tile's position; PlaceAll keeps that same offset
        // whenever the tile moves.
        mBombGlow = CopyOf(kFxBomb, x - 8.0f, y - 10.0f, true);
        if (mBombGlow)
            mBombGlow->Restart();
        mBombExplosion = CopyOf(kFxExplotionbomb, x, y, false);
    }
    // Every kind but the joker gets an explosion. When RandomBelow(100) falls under 50 it is
    // copied now; otherwise Update, a match or Vanish makes it later, which spreads the copying of
    // a new board's explosions over time.
    if (kindNumber != kTileJoker) {
        mExplosionPending = 1;
        if (RandomBelow(100) < 50)
            MakeExplosionIfPending();
    }
    if (kindNumber == kTileFreeze) {
        if (const vlkParticleFx* snow = SnowTemplate()) {
            // Each snow copy is advanced by a different amount, so the copies on one tile do not
            // move in step.
            const uint32_t advances[3] = {0, 2500, 5000};
            for (size_t i = 0; i < mSnow.size(); ++i) {
                mSnow[i] = std::make_unique<vlkParticleFx>(*snow);
                mSnow[i]->MirrorEmitters();
                mSnow[i]->SetOffset(x, y, 0.0f);
                mSnow[i]->Start();
                mSnow[i]->Update(advances[i]);
            }
        }
    }
    if (kindNumber == kTileSidewinder) {
        mWindStand = CopyOf(kFxWindStand, x, y, true);
        if (mWindStand) {
            mWindStand->Restart();
            // Advanced by a random RandomBelow(1501) + 500 of elapsed time, so neighbouring
            // sidewinders do not pulse together.
            mWindStand->Update(static_cast<uint32_t>(RandomBelow(1501) + 500));
        }
        // mWind sends Vanish and the silent flip-to-face into the wind effect instead of the
        // explosion.
        mWind = 1;
    } else {
        mWind = 0;
    }
    if (kindNumber == kTileShowtime) {
        mEyeStand = CopyOf(kFxEyeStand, x, y, true);
        if (mEyeStand) {
            mEyeStand->Restart();
            mEyeStand->Update(static_cast<uint32_t>(RandomBelow(801) + 100));
        }
        // The eye is loaded afresh, not copied.
        const TString path = vlkBoardFxServices::Get().GetFxPath(TString("Eye"));
        auto eye = std::make_unique<TParticleSystem>();
        if (!path.IsEmpty() && eye->LoadParticleSystem(path)) {
            eye->Mirror();
            eye->SetPosition(x, y, 0.0f);
            eye->SetActive(false);
            eye->SetVisible(false);
            mEye = std::move(eye);
        } else {
            LogPrintf("clsTile: the effect \"Eye\" (\"%s\") does not load\n", path.CStr());
        }
    }
    if (kindNumber == kTileWild)
        mWildFx = CopyOf(kFxWild, x, y, false);

    // Building any tile also resets the shared match counter, block flag and fall-sound flag, so a
    // fresh board starts its sounds from the beginning.
    mFalling = 0;
    gMatchSoundCounter = 0;
    gBlockSoundFlag = 0;
    gFallSoundPlayed = false;
    // Built with period 0; StartTimer sets the real period each time a timed state begins.
    mTimer = std::make_unique<IntervalTimer>(ClockOfTiles(), 0);
    mBombed = 0;
}

clsTile::~clsTile() = default;

// ---- shared state ----

void clsTile::ReleaseEffectTemplates() {
    // Clears both the templates and their failed flags, so the next request loads each effect
    // again. Tiles keep their own copies.
    for (int i = 0; i < kFxCount; ++i) {
        gTemplates.systems[i].reset();
        gTemplates.failed[i] = false;
    }
    gTemplates.snow.reset();
    gTemplates.snowFailed = false;
}

uint32_t clsTile::GetLoadedTemplateCount() {
    // Counts the snow plus every effect template that has loaded; a failed one does not count.
    uint32_t count = gTemplates.snow ? 1 : 0;
    for (const auto& system : gTemplates.systems)
        count += system ? 1 : 0;
    return count;
}

uint32_t clsTile::GetMatchSoundCounter() {
    return gMatchSoundCounter;
}

bool clsTile::GetBlockSoundFlag() {
    return gBlockSoundFlag != 0;
}

uint32_t clsTile::GetFlipClickCounter() {
    return gFlipClickCounter;
}

void clsTile::ResetSharedCounters() {
    gMatchSoundCounter = 0;
    gBlockSoundFlag = 0;
    gFlipClickCounter = 0;
}

void clsTile::InstallAsBoardTileMaker() {
    // Each tile the board asks for is built as clsTile, from the address of the kind record it is
    // passed.
    SetBoardTileMaker([](uint32_t geometryIndex, const TTileKindRecord& kind, uint32_t slot) {
        return new clsTile(geometryIndex, &kind, slot);
    });
}

clsTile::SoundPlayer clsTile::SetSoundPlayer(SoundPlayer player) {
    // Hands back the previous player, so a caller can put it back when done.
    SoundPlayer previous = std::move(gSoundPlayer);
    gSoundPlayer = std::move(player);
    return previous;
}

void clsTile::PlayTileSound(const TString& name, bool flag) {
    // An installed player takes every sound, the flag included, and skips the suppression check
    // below.
    if (gSoundPlayer) {
        gSoundPlayer(name, flag);
        return;
    }
    if (!gAssetLists)
        return;
    // The asset map's suppression is honoured only when the flag is false.
    if (!flag && gGameAssetMap && gGameAssetMap->IsSoundSuppressed(name))
        return;
    PlaySoundAsset(gAssetLists->GetSound(name), flag);
}

// ---- pictures and clips ----

vlkClip* clsTile::GetClipAt(uint32_t clip) const {
    // An index of kClipCount or more gives nullptr.
    return clip < kClipCount ? mClips[clip].get() : nullptr;
}

vlkSprite* clsTile::GetFace() const {
    return GetSprite();
}

vlkParticleFx* clsTile::GetSnow(uint32_t index) const {
    return index < mSnow.size() ? mSnow[index].get() : nullptr;
}

// Moves every part that follows the tile. The explosion, bomb explosion and eye are not moved
// here; Vanish sets their position before launching where it needs to.
void clsTile::PlaceAll() {
    const float x = mPosition.x, y = mPosition.y;
    if (vlkSprite* face = GetFace())
        face->SetPosition(x, y);
    mCardBack->SetPosition(x, y);
    mBonusBack->SetPosition(x, y);
    if (mMarkedFace)
        mMarkedFace->SetPosition(x, y);
    for (auto& clip : mClips)
        clip->SetPosition(x, y);
    if (mBombGlow)
        mBombGlow->SetPosition(x - 8.0f, y - 10.0f, 0.0f);
    for (auto& snow : mSnow) {
        if (snow)
            snow->SetOffset(x, y, 0.0f);
    }
    if (mWindFx)
        mWindFx->SetPosition(x, y, 0.0f);
}

void clsTile::SetAllVisible(bool visible) {
    if (vlkSprite* face = GetFace())
        face->SetVisible(visible);
    mCardBack->SetVisible(visible);
    mBonusBack->SetVisible(visible);
    if (mMarkedFace)
        mMarkedFace->SetVisible(visible);
    for (auto& clip : mClips)
        clip->SetVisible(visible);
}

void clsTile::SetMarked(bool marked) {
    BoardTile::SetMarked(marked);
    // The marked picture is looked up only on the first marking and then kept. Unmarking only
    // clears the base state; GetShownFace stops choosing the picture once IsMarked is false.
    if (!marked || mMarkedFace || !GetKindRecord())
        return;
    // Without its picture the tile shows its ordinary face.
    const TString name = TString::Format("%s marked", GetKindRecord()->name.CStr());
    std::shared_ptr<TTexture> texture = gAssetLists ? gAssetLists->GetTexture(name) : nullptr;
    if (!texture) {
        NoteMissing(name);
        return;
    }
    mMarkedFace = std::make_unique<vlkSprite>(texture);
    mMarkedFace->SetTexture(texture);
    mMarkedFace->SetPosition(mPosition.x, mPosition.y);
    // The new picture takes the face's current visibility, so marking a hidden tile keeps it
    // hidden.
    if (vlkSprite* face = GetFace())
        mMarkedFace->SetVisible(face->IsVisible());
}

vlkSprite* clsTile::GetShownFace() const {
    return IsMarked() && mMarkedFace ? mMarkedFace.get() : GetFace();
}

bool clsTile::HitTest(float x, float y) const {
    vlkSprite* face = GetFace();
    return face && face->HitTest(TVec2(x, y), -1, -1);
}

TRect clsTile::GetHitBounds() const {
    vlkSprite* face = GetFace();
    return face ? face->GetBounds() : TRect();
}

bool clsTile::IsClipPlaying() const {
    return mCurrentClip && mCurrentClip->GetAnimatedSprite() &&
           mCurrentClip->GetAnimatedSprite()->IsPlaying(-1);
}

// Picks the frame by truncation: with 10 frames, a fraction of 0.55 shows frame 5.
void clsTile::SetClipFraction(float fraction) {
    if (!mCurrentClip || !mCurrentClip->GetAnimatedSprite())
        return;
    TAnimatedSprite& sprite = *mCurrentClip->GetAnimatedSprite();
    sprite.SetCurrentFrame(static_cast<int32_t>(sprite.GetFrameCount() * fraction));
}

bool clsTile::IsLastFrame(float fraction) const {
    if (!mCurrentClip || !mCurrentClip->GetAnimatedSprite())
        return false;
    const int32_t count = mCurrentClip->GetAnimatedSprite()->GetFrameCount();
    // True only when truncation lands on the last index: with 10 frames, fractions from 0.9 up to
    // just under 1.0 give 9, and 1.0 gives 10, which is false.
    return static_cast<int32_t>(count * fraction) == count - 1;
}

void clsTile::HideClip() {
    if (mCurrentClip)
        mCurrentClip->SetVisible(false);
}

void clsTile::PlayClip() {
    if (mCurrentClip)
        mCurrentClip->PlayAnimation(TString("DoAnim"));
}

// Only shows the new clip; the clip it replaces keeps its visibility.
void clsTile::SetClip(vlkClip* clip) {
    mCurrentClip = clip;
    if (clip)
        clip->SetVisible(true);
}

// ---- effects ----

void clsTile::MakeExplosionIfPending() {
    if (!mExplosionPending)
        return;
    // Copied at the tile's current position and stopped; Launch starts it later.
    mExplosion = CopyOf(kFxExplotion, mPosition.x, mPosition.y, false);
    mExplosionPending = 0;
}

void clsTile::SetWindEffect(bool on) {
    if (on) {
        // The wind copy is made on first use and kept after it is stopped.
        if (!mWindFx)
            mWindFx = CopyOf(kFxWind, mPosition.x, mPosition.y, false);
        // An effect that is already running is not restarted, so repeated calls do not reset it. A
        // fresh launch is advanced by RandomBelow(501) + 500 of elapsed time.
        if (mWindFx && !mWindFx->IsActive()) {
            Launch(mWindFx.get());
            mWindFx->Update(static_cast<uint32_t>(RandomBelow(501) + 500));
        }
    } else {
        StopAndHide(mWindFx.get());
    }
}

// ---- states ----

void clsTile::StartTimer(int period) {
    // Negative tuning periods become 0 through Period. mAnimating stays set until Update sees the
    // timer past 0.999.
    mTimer->StartOnce(Period(period));
    mAnimating = 1;
}

void clsTile::PlayMatchSounds() {
    // Power-ups make no combo sound. The sound number cycles through 1 to 12: a counter of 13
    // plays combo 2.
    if (!IsPowerUp()) {
        PlayTileSound(TString::Format("gameplay_combo%u", gMatchSoundCounter % 12 + 1), false);
        ++gMatchSoundCounter;
    }
    MakeExplosionIfPending();
}

void clsTile::Vanish() {
    // Vanishing ends the combo run, so the next match starts again at combo 1.
    gMatchSoundCounter = 0;
    static const char* const kPowerSounds[] = {"power_wild", "power_bomb", "power_winder",
                                               "power_showtime", "power_freeze1"};
    // The power sound is chosen by the kind's distance from kTileWild, in the order wild, bomb,
    // winder, showtime, freeze.
    if (IsPowerUp())
        PlayTileSound(TString(kPowerSounds[GetKind() - kTileWild]), false);
    if (!gBlockSoundFlag)
        PlayTileSound(TString("gameplay_block"), false);
    gBlockSoundFlag = 1;

    const int kind = GetKind();
    // A bomb tile stops its glow and fires its own explosion here, then still goes through the
    // choice below.
    if (kind == kTileBomb) {
        if (mBombGlow)
            mBombGlow->SetActive(false);
        Launch(mBombExplosion.get());
    }
    // One effect is chosen, in this order: a bombed tile gets the bomb explosion, made on demand
    // and moved to the tile first; a sidewinder gets the wind; any other kind but showtime gets
    // the ordinary explosion; showtime gets the eye.
    if (mBombed) {
        if (!mBombExplosion)
            mBombExplosion = CopyOf(kFxExplotionbomb, mPosition.x, mPosition.y, false);
        if (mBombExplosion)
            mBombExplosion->SetPosition(mPosition.x, mPosition.y, 0.0f);
        Launch(mBombExplosion.get());
    } else if (mWind) {
        SetWindEffect(true);
    } else if (kind != kTileShowtime) {
        MakeExplosionIfPending();
        Launch(mExplosion.get());
    } else if (mEye) {
        mEye->SetPosition(mPosition.x, mPosition.y, 0.0f);
        Launch(mEye.get());
        mEye->Update(static_cast<uint32_t>(RandomBelow(451) + 1450));
    }

    // The effects that stand on a live tile are hidden or stopped whatever was launched above.
    for (auto& snow : mSnow) {
        if (snow)
            snow->SetVisible(false);
    }
    StopAndHide(mWindStand.get());
    StopAndHide(mEyeStand.get());
    StopAndHide(mWildFx.get());
}

void clsTile::SetState(uint32_t state) {
    // An unknown state is logged and leaves the tile as it was.
    if (state >= kStateCount) {
        LogPrintf("clsTile: no display state %u; the tile stays in %u\n", state, mState);
        return;
    }
    mState = state;
    vlkSprite* face = GetFace();
    const TGameTuning::Time& time = gGameTuning.time;
    // mUnderLayer is what draws under the clip: the card back, the bonus back, the face, or
    // nothing during flips and one-shots, so only the clip shows then. The timed states restart
    // mTimer with their tuning duration, and Update uses it to step the clip's frames.
    switch (state) {
    case kTileStateFaceDown:
        SetClip(nullptr);
        mUnderLayer = mCardBack.get();
        break;
    case kTileStateFaceUp:
        SetClip(nullptr);
        mUnderLayer = face;
        gBlockSoundFlag = 0;
        if (GetKind() == kTileWild)
            StopAndHide(mWildFx.get());
        break;
    case kTileStateBonusBack:
        SetClip(nullptr);
        mUnderLayer = mBonusBack.get();
        break;
    case kTileStateMatch:
    case kTileStateRedMatch:
        SetClip(mClips[state == kTileStateMatch ? kClipMatch : kClipMatchRed].get());
        mUnderLayer = face;
        PlayMatchSounds();
        break;
    case kTileStateStand:
        SetClip(mClips[kClipStand].get());
        mUnderLayer = face;
        break;
    case kTileStateVanish:
        SetClip(mClips[kClipVanish].get());
        mUnderLayer = nullptr;
        StartTimer(time.vanishAnim);
        Vanish();
        break;
    case kTileStateFlipToFace:
        SetClip(mClips[kClipFlipShow].get());
        mUnderLayer = nullptr;
        StartTimer(time.showAnim);
        // Plays the click while the shared counter is 0 to 3 and raises it, so at most four clicks
        // sound until a flip to the back or ResetSharedCounters sets it to 0.
        if (gFlipClickCounter <= 3) {
            ++gFlipClickCounter;
            PlayTileSound(TString("gameplay_click1"), false);
        }
        break;
    case kTileStateFlipToBack:
        SetClip(mClips[kClipFlipHide].get());
        mUnderLayer = nullptr;
        StartTimer(time.hideAnim);
        gFlipClickCounter = 0;
        PlayTileSound(TString("gameplay_click3"), false);
        break;
    case kTileStateFaint:
        SetClip(nullptr);
        mUnderLayer = face;
        break;
    case kTileStateSilentFlipToFace:
        SetClip(mClips[kClipFlipShow].get());
        mUnderLayer = nullptr;
        StartTimer(time.showAnim);
        // A sidewinder starts its wind as soon as it is turned silently.
        if (mWind)
            SetWindEffect(true);
        break;
    case kTileStateSilentFlipToBack:
        SetClip(mClips[kClipFlipHide].get());
        mUnderLayer = nullptr;
        StartTimer(time.hideAnim);
        break;
    case kTileStateBombMark:
        SetClip(mClips[kClipBombfx].get());
        mUnderLayer = face;
        break;
    case kTileStateAppear:
        SetClip(mClips[kClipFlipAppear2].get());
        mUnderLayer = nullptr;
        StartTimer(time.showAnim);
        break;
    case kTileStateDisappear:
        SetClip(mClips[kClipFlipDisappear2].get());
        mUnderLayer = nullptr;
        StartTimer(time.hideAnim);
        break;
    case kTileStateGlow:
        SetClip(mClips[kClipGlow].get());
        mUnderLayer = nullptr;
        break;
    case kTileStateGoldenAppear:
        SetClip(mClips[kClipIconGoldAppear].get());
        mUnderLayer = nullptr;
        break;
    case kTileStateGoldenBurst:
        SetClip(mClips[kClipVanish].get());
        mUnderLayer = nullptr;
        MakeExplosionIfPending();
        Launch(mExplosion.get());
        break;
    case kTileStateWildMark:
        SetClip(mClips[kClipWildfx].get());
        mUnderLayer = face;
        if (mWildFx) {
            Launch(mWildFx.get());
            // The wild effect starts at a random point 500 to 2000 into its run.
            mWildFx->Update(static_cast<uint32_t>(RandomInRange(500, 2000)));
        }
        break;
    default:
        // 0 and 14 change nothing but the stored state.
        break;
    }
}

// ---- movement ----

void clsTile::MoveToSlot(uint32_t slot) {
    mSlot = slot;
    mTarget = SlotPosition(mGeometryIndex, slot);
    mMoving = 1;
    // mMovingUp is set when the target's y is smaller than the current y, so Update subtracts the
    // step.
    mMovingUp = mPosition.y > mTarget.y ? 1 : 0;
    gBlockSoundFlag = 0;
}

int32_t clsTile::HalfCardWidth() const {
    // Uses the card back's scaled width: 60 wide at scale 1.5 gives 45.
    return static_cast<int32_t>(mCardBack->GetWidth() * mCardBack->GetScaleX() / 2.0f);
}

void clsTile::StartJitter() {
    const int32_t h = HalfCardWidth();
    // Aims at a random x within half a card either side of the current x, reached in
    // RandomBelow(51) + 50 of time. Update starts a new aim each time one ends.
    mJitterMove.Set(mPosition.x, mPosition.x + static_cast<float>(RandomInRange(-h, h)),
                    static_cast<uint32_t>(RandomBelow(51) + 50));
    mJitterMove.Start();
}

void clsTile::FallTo(uint32_t slot) {
    mSlot = slot;
    StartJitter();
    // The fall always takes 700, whatever the distance.
    mVerticalMove.Set(mPosition.y, SlotPosition(mGeometryIndex, slot).y, 700);
    mVerticalMove.Start();
    mFalling = 1;
    // A lost life drops the whole board at once: the falls of one moment
    // make one sound, where one for each tile would add up past full scale.
    const uint32_t now = ClockOfTiles()->GetTime();
    // Falls at the same clock time share one sound: ten tiles falling at 5000 play once, and a
    // fall at 5016 plays again.
    if (!gFallSoundPlayed || now != gFallSoundTime)
        PlayTileSound(TString("gameplay_block"), false);
    gFallSoundPlayed = true;
    gFallSoundTime = now;
}

void clsTile::Update(uint32_t elapsed) {
    // Explosions are made lazily, a few a step, so a new board does not
    // make them all at once. Made here and not while drawing: the game's
    // random numbers do not depend on how many frames are drawn.
    if (mExplosionPending && mState == kTileStateFaceDown && RandomBelow(1000) < 10)
        MakeExplosionIfPending();
    // 1. The timed states show the frame of the one-shot run.
    if (mAnimating || mCurrentClip) {
        // Also read for states without frames, so mAnimating is cleared whichever state the timer
        // was started for.
        const float fraction = mTimer->GetFraction();
        switch (mState) {
        case kTileStateVanish:
        case kTileStateFlipToFace:
        case kTileStateFlipToBack:
        case kTileStateSilentFlipToFace:
        case kTileStateSilentFlipToBack:
        case kTileStateAppear:
        case kTileStateDisappear:
            if (mCurrentClip && mCurrentClip->GetAnimatedSprite()) {
                TAnimatedSprite& sprite = *mCurrentClip->GetAnimatedSprite();
                const int32_t count = sprite.GetFrameCount();
                // The clamp keeps a fraction of 1.0 on the last frame: 10 frames times 1.0 is 10,
                // shown as 9.
                sprite.SetCurrentFrame(std::min(count - 1, static_cast<int32_t>(fraction * count)));
            }
            break;
        default:
            break;
        }
        if (fraction > 0.999f)
            mAnimating = 0;
    }

    // 2. The vertical slide, by a fixed step per update. A step of 0 or
    // less could never arrive: such a slide arrives at once.
    if (mMoving) {
        // Example: velocity 4, from y 100 to 110, gives 104, 108, then 112, which is clamped to
        // 110 and stops the slide.
        const float velocity = gGameTuning.game.velocity;
        bool arrived = velocity <= 0.0f;
        if (!arrived && !mMovingUp) {
            mPosition.y += velocity;
            arrived = mPosition.y >= mTarget.y;
        } else if (!arrived) {
            mPosition.y -= velocity;
            arrived = mPosition.y <= mTarget.y;
        }
        if (arrived) {
            mPosition.y = mTarget.y;
            mMoving = 0;
        }
        PlaceAll();
    }

    // 3. The effects; the wind runs five times as fast.
    for (TParticleSystem* system : {mBombGlow.get(), mExplosion.get(), mBombExplosion.get(),
                                    mWindStand.get(), mEyeStand.get(), mEye.get(), mWildFx.get()}) {
        if (system)
            system->Update(elapsed);
    }
    for (auto& snow : mSnow) {
        if (snow)
            snow->Update(elapsed);
    }
    if (mWindFx)
        mWindFx->Update(elapsed * 5);
    if (mGolden)
        mGolden->Update(elapsed);

    // 4. Falling off the board, shaking sideways.
    if (mFalling) {
        mJitterMove.Update(elapsed);
        if (MoveEnded(mJitterMove))
            StartJitter();
        mVerticalMove.Update(elapsed);
        // Both moves write the position every update, so a fall overrides any slide in progress.
        mPosition.x = mJitterMove.GetValue();
        mPosition.y = mVerticalMove.GetValue();
        PlaceAll();
        // The fall ends with the whole tile hidden; nothing here shows it again.
        if (MoveEnded(mVerticalMove)) {
            SetAllVisible(false);
            mFalling = 0;
        }
    }
}

// ---- drawing ----

vlkSprite* clsTile::ShownLayer() const {
    // When the face is the under layer, the marked picture is drawn in its place while the tile is
    // marked.
    return mUnderLayer && mUnderLayer == GetFace() ? GetShownFace() : mUnderLayer;
}

uint64_t clsTile::GetLook() {
    // The particle effects and the golden tile's points move by themselves
    // while they play. An effect whose particles have all run their cycles
    // draws nothing until it is launched again, and points that have risen
    // and faded stand still: neither asks for the board at every frame.
    static uint64_t playing = 0;
    const auto drawing = [](const TParticleSystem* system) {
        return system && system->IsActive() && system->IsVisible() && system->IsAlive();
    };
    bool moving = (mGolden && !mGolden->IsStill()) || drawing(mBombGlow.get()) ||
                  drawing(mExplosion.get()) || drawing(mBombExplosion.get()) ||
                  drawing(mWindStand.get()) || drawing(mEyeStand.get()) || drawing(mEye.get()) ||
                  drawing(mWildFx.get()) || drawing(mWindFx.get());
    for (const auto& snow : mSnow)
        moving = moving || (snow && snow->IsVisible() && drawing(snow->GetParticleSystem()));
    if (moving)
        return ++playing;
    // The parts that are drawn.
    vlkLookHash hash;
    // The hash covers both which layer and clip are drawn (their addresses) and how they look, so
    // switching parts changes the value even when their looks match.
    hash.Add(mState);
    vlkSprite* layer = ShownLayer();
    hash.Add(layer);
    hash.Add(layer ? layer->GetLook() : 0);
    hash.Add(mCurrentClip);
    hash.Add(mCurrentClip ? mCurrentClip->GetLook() : 0);
    hash.Add(mGolden != nullptr);
    hash.Add(mGolden && mGolden->IsVisible());
    return hash.Value();
}

void clsTile::Draw() {
    // A faint tile is drawn faint from its first frame in that state.
    const float alpha =
        (mState == kTileStateFaint || mState == kTileStateSilentFlipToFace) ? 0.5f : 1.0f;
    // The alpha is set on the layer and clip just before each draw, so it follows a state change
    // from its first frame.
    vlkSprite* layer = ShownLayer();
    if (layer)
        layer->SetAlpha(alpha);
    if (mCurrentClip)
        mCurrentClip->SetAlpha(alpha);
    if (layer)
        layer->Draw();
    if (mCurrentClip)
        mCurrentClip->Draw();
    if (mGolden)
        mGolden->Draw();

    // Effects are drawn after the tile parts so they appear over it: the bomb glow first, then
    // snow, then the others, the wind last.
    if (mBombGlow)
        mBombGlow->Draw();
    for (auto& snow : mSnow) {
        if (snow)
            snow->Draw();
    }
    for (TParticleSystem* system : {mExplosion.get(), mBombExplosion.get(), mWindStand.get(),
                                    mEyeStand.get(), mEye.get(), mWildFx.get(), mWindFx.get()}) {
        if (system)
            system->Draw();
    }
}
