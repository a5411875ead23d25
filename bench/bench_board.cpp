// The board's tiles in their busiest scene, on the GL back end at 1024 x 768
// without vertical sync: the 11 x 12 board of 132 tiles (ordinary kinds and
// power-ups, with their standing effects) updated and drawn every frame,
// and every 60 frames 40 of them vanishing together with their explosions,
// replaced by new face-down tiles 30 frames later. A frame is: the game
// clock moved 16 ms, every tile updated, every tile drawn, the frame
// presented. Beside it, in the same run and on the same display, a plain
// sprite tree of as many sprites as the board draws layers (the figure
// bench_sprites measures, at this size). Prints milliseconds a frame (the
// median after a warm-up and the mean of the first 300 frames), the best of
// three rounds. The goal: the board under 6 ms, its share of a 12 ms frame.
// Beside it, in the same run, LÖVE's busy scene where LÖVE is installed: its
// particles (/work/shared/bench/love-particles, 2000 particles) and as many
// quads as the board has tiles (love-quads), each timed in a run of its own,
// their sum and the board's ratio to it.
//
// Then the level-won celebration over the same busy board, as the board
// screen plays it: the score explosion where the score trail arrives and
// the five fireworks, each launched when the one before it bursts (or by
// the board screen's chance of one in a hundred a frame), their trails
// and bursts updated and drawn over the tiles until the last burst has
// died. Prints the celebration's mean and its heaviest second (the 63
// frames, one second of the game clock, of the largest mean), the best of
// the rounds, and its ratio to LÖVE's busy scene. The busy board is the
// upper bound: in a game the board empties as the celebration plays.
//
// Uses the built pictures, clips and effects (the build's assets/) and the
// offscreen video driver unless SDL_VIDEODRIVER says otherwise; after an
// offscreen run it runs again on a private X server when Xvfb is
// installed.

#include "framework/core/log/TLog.h"
#include "framework/core/tasks/TClock.h"
#include "framework/core/tasks/TTaskList.h"
#include "framework/graphics/TGraphics.h"
#include "framework/graphics/TTexture.h"
#include "framework/graphics/asset/TAssetManager.h"
#include "framework/graphics/sprite/TSprite.h"
#include "framework/script/animation/TAnimatedSprite.h"
#include "game/board/clsTile.h"
#include "game/data/GameTables.h"
#include "game/data/TileKinds.h"
#include "game/random/GameRandom.h"
#include "support/DrawFrontDisplay.h"
#include "support/FrameTimes.h"
#include "support/LoveRun.h"
#include "support/XServerRound.h"
#include "velk/assets/TAssetLists.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/FxMap.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"
#include "velk/particles/TParticleSystem.h"
#include "velk/particles/vlkBoardFxServices.h"
#include "velk/particles/vlkParticleFx.h"
#include "velk/particles/vlkTrailBurstFx.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kAssets = CORVALO_ASSETS_DIR "/";
// The hard board of the shipped data: 12 rows of 11, 58 pixels apart.
constexpr int kRows = 12;
constexpr int kCols = 11;
constexpr int kVanishing = 40;

// The board's effects by the build's effect list (fx.xml), on the bench's
// seeded random numbers, silent, over the window's rectangle.
class BenchServices : public vlkBoardFxServices {
public:
    TString GetFxPath(const TString& name) override {
        const TString listed = ::GetFxPath(name);
        if (!listed.IsEmpty())
            return TString(("::" + kAssets + listed.ToStd()).c_str());
        std::string key = name.ToStd();
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        return TString(("::" + kAssets + "fx/tiles/" + key + ".xml").c_str());
    }
    void PlayEffectSound(const TString&) override {}
    uint32_t Random() override { return GameRandomNext(); }
    TRect GetScreenRect() override { return TRect(0, 0, 1024, 768); }
};

const char* const kClipFiles[clsTile::kClipCount] = {
    "match",          "matchred",      "stand",       "vanish",         "flip_show",
    "flip_hide",      "bombfx",        "flipappear2", "flipdisappear2", "glow",
    "icongoldappear", "icongoldstand", "wildfx"};

bool SetUpGame(const std::filesystem::path& folder) {
    std::string kinds = "<xmlData><tiles type=\"multiple\">";
    for (int kind = 1; kind <= 15; ++kind)
        kinds += std::string("<tile name=\"") + TileKindName(kind) + "\"><type>" +
                 (kind <= 8    ? "game"
                  : kind <= 13 ? "bonus"
                               : "special") +
                 "</type></tile>";
    kinds += "</tiles></xmlData>";
    std::ofstream(folder / "kinds.xml") << kinds;
    BuildTileKindTable(vlkXmlData(TString(("::" + (folder / "kinds.xml").string()).c_str())));

    std::string list = "<assets><fixedAssets>";
    for (int kind = 1; kind <= 15; ++kind)
        list += std::string("<image name=\"") + TileKindName(kind) + "\" path=\"::" + kAssets +
                "gpx/tiles/" + TileKindName(kind) + ".png\"/>";
    list += "<image name=\"Card\" path=\"::" + kAssets + "gpx/tiles/card.png\"/>";
    list += "<image name=\"BonusCard\" path=\"::" + kAssets + "gpx/tiles/bonuscard.png\"/>";
    for (uint32_t i = 0; i < clsTile::kClipCount; ++i)
        list += std::string("<image name=\"") + clsTile::kClipNames[i] + "\" path=\"::" + kAssets +
                "gpx/tiles/anim/" + kClipFiles[i] + ".xml\"/>";
    list += "</fixedAssets></assets>";
    std::ofstream(folder / "assets.xml") << list;
    gAssetLists = new TAssetLists(TString(("::" + (folder / "assets.xml").string()).c_str()));
    gAssetLists->LoadFixedAssets();
    if (!gAssetLists->GetTexture(TString("Card"))) {
        std::printf("  board: the tile pictures are not built in %s\n", kAssets.c_str());
        return false;
    }

    TGameModeRecord board;
    board.row = kRows;
    board.col = kCols;
    board.cells = kRows * kCols;
    board.positionCount = (kRows + 1) * kCols;
    for (int slot = 0; slot < board.positionCount; ++slot)
        board.positions.push_back(TVec2(345.0f + 58.0f * static_cast<float>(slot % kCols),
                                        733.0f - 58.0f * static_cast<float>(slot / kCols)));
    MutableGameTables().geometry = {board};
    TGameTuning::Time& time = gGameTuning.time;
    time.vanishAnim = 400;
    time.showAnim = 250;
    time.hideAnim = 250;
    return true;
}

// Kinds of a busy board: mostly ordinary tiles, one in eight a power-up.
int KindFor(int slot) {
    return slot % 8 == 3 ? kTileWild + (slot / 8) % 5 : 1 + (slot * 7) % 8;
}

std::unique_ptr<clsTile> NewTile(int slot) {
    auto tile = std::make_unique<clsTile>(0, GetTileKind(KindFor(slot)), slot);
    tile->SetState(slot % 5 == 0 ? kTileStateFaceUp : kTileStateFaceDown);
    return tile;
}

struct Round {
    FrameFigures figures;
    int layers = 0;
};

// The busy board: 132 tiles updated and drawn every frame, 40 of them
// vanishing every 60 frames and replaced 30 frames later.
class BusyBoard {
public:
    BusyBoard() {
        for (int slot = kCols; slot < (kRows + 1) * kCols; ++slot)
            mTiles.push_back(NewTile(slot));
    }

    // The frame's changes and the tiles' update, on the game clock.
    void Update(TClock& clock, int frame) {
        mNow += 16;
        clock.SetTime(mNow);
        if (frame % 60 == 10) {
            mGone.clear();
            for (int i = 0; i < kVanishing; ++i) {
                const size_t at = static_cast<size_t>(RandomBelow(static_cast<int>(mTiles.size())));
                if (std::find(mGone.begin(), mGone.end(), at) == mGone.end()) {
                    mGone.push_back(at);
                    mTiles[at]->SetState(kTileStateVanish);
                }
            }
        } else if (frame % 60 == 40) {
            for (size_t at : mGone)
                mTiles[at] = NewTile(static_cast<int>(at) + kCols);
        }
        for (auto& tile : mTiles)
            tile->Update(16);
    }

    void Draw() {
        for (auto& tile : mTiles)
            tile->Draw();
    }

    int Layers() const {
        int layers = 0;
        for (const auto& tile : mTiles)
            layers += (tile->GetUnderLayer() ? 1 : 0) + (tile->GetCurrentClip() ? 1 : 0);
        return layers;
    }

private:
    std::vector<std::unique_ptr<clsTile>> mTiles;
    std::vector<size_t> mGone;
    uint32_t mNow = 0;
};

// One frame of the busy board: updated, drawn and presented.
void PlayFrame(BusyBoard& board, TClock& clock, int frame) {
    TGraphics* graphics = TGraphics::Get();
    board.Update(clock, frame);
    if (graphics->BeginDraw()) {
        graphics->Begin2d();
        board.Draw();
        graphics->End2d();
        graphics->EndDraw(true);
    }
}

Round RunBoard(TClock& clock) {
    Round round;
    BusyBoard board;
    std::vector<double> times;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        const double start = Now();
        PlayFrame(board, clock, frame);
        times.push_back((Now() - start) * 1000.0);
    }
    round.layers = board.Layers();
    round.figures = SummariseFrames(times);
    return round;
}

// The celebration as the board screen plays it once the score trail has
// arrived: the score explosion and the first firework at once, each next
// firework launched when the one before bursts or by a chance of 10 in
// 1000 a frame.
constexpr int kFireworks = 5;
constexpr int kFireworkChanceIn1000 = 10;
// One second of the game clock at 16 ms a frame.
constexpr int kSecondFrames = 63;
// A celebration that has not ended after this many frames is cut there.
constexpr int kCelebrationLimit = 1200;

struct Celebration {
    double meanMs = 0;
    double heaviestSecondMs = 0;
    int frames = 0;
    int mostParticles = 0;
};

int LiveParticles(TParticleSystem* system) {
    int count = 0;
    for (int32_t i = 0; system && i < system->GetEmitterCount(); ++i)
        for (const TParticle& particle : system->GetEmitter(i)->GetParticles())
            count += particle.state == TParticle::kLiving ? 1 : 0;
    return count;
}

Celebration RunCelebration(TClock& clock) {
    Celebration result;
    BusyBoard board;
    TGraphics* graphics = TGraphics::Get();
    // The board at its busiest before the celebration starts.
    for (int frame = 0; frame < kWarmUp; ++frame)
        PlayFrame(board, clock, frame);
    std::vector<std::unique_ptr<vlkTrailBurstFx>> fireworks;
    fireworks.push_back(std::make_unique<vlkTrailBurstFx>());
    for (int i = 1; i < kFireworks; ++i)
        fireworks.push_back(std::make_unique<vlkTrailBurstFx>(*fireworks[0]));
    auto explosion = std::make_unique<TParticleSystem>();
    if (explosion->LoadParticleSystem(vlkBoardFxServices::Get().GetFxPath(TString("ScoreXplot")))) {
        explosion->Mirror();
        explosion->SetPosition(512.0f, 60.0f, 0.0f);
        explosion->SetActive(true);
        explosion->SetVisible(true);
        explosion->Restart();
    } else {
        explosion.reset();
    }
    for (auto& firework : fireworks)
        firework->PickRandomFirework();
    fireworks[0]->Launch();
    // An effect whose picture did not load would draw nothing and flatter
    // the figure.
    int bare = 0;
    for (auto& firework : fireworks)
        for (TParticleSystem* system :
             {firework->GetBurst(), firework->GetTrail()->GetParticleSystem(), explosion.get()})
            for (int32_t i = 0; system && i < system->GetEmitterCount(); ++i)
                bare += system->GetEmitter(i)->GetTexture() ? 0 : 1;
    if (bare > 0 || !explosion)
        std::printf("  celebration: %d emitters without a picture%s\n", bare,
                    explosion ? "" : ", no score explosion");

    std::vector<double> times;
    for (int frame = kWarmUp; frame < kWarmUp + kCelebrationLimit; ++frame) {
        const double start = Now();
        board.Update(clock, frame);
        for (auto& firework : fireworks)
            firework->Update(16);
        for (int i = 0; i + 1 < kFireworks; ++i) {
            vlkTrailBurstFx* current = fireworks[i].get();
            vlkTrailBurstFx* next = fireworks[i + 1].get();
            if (next->IsDone() || next->IsActive())
                continue;
            if (current->IsBursting() || RandomBelow(1000) < kFireworkChanceIn1000)
                next->Launch();
        }
        if (explosion)
            explosion->Update(16);
        if (graphics->BeginDraw()) {
            graphics->Begin2d();
            board.Draw();
            if (explosion)
                explosion->Draw();
            for (auto& firework : fireworks)
                firework->Draw();
            graphics->End2d();
            graphics->EndDraw(true);
        }
        times.push_back((Now() - start) * 1000.0);
        int particles = explosion && explosion->IsActive() ? LiveParticles(explosion.get()) : 0;
        bool active = false;
        for (auto& firework : fireworks) {
            active = active || firework->IsActive();
            if (firework->GetTrail() && firework->GetTrail()->IsActive())
                particles += LiveParticles(firework->GetTrail()->GetParticleSystem());
            if (firework->GetBurst()->IsActive())
                particles += LiveParticles(firework->GetBurst());
        }
        result.mostParticles = std::max(result.mostParticles, particles);
        if (!active)
            break;
    }
    result.frames = static_cast<int>(times.size());
    double sum = 0;
    for (const double ms : times)
        sum += ms;
    result.meanMs = times.empty() ? 0 : sum / static_cast<double>(times.size());
    const size_t window = std::min<size_t>(kSecondFrames, times.size());
    double inWindow = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        inWindow += times[i];
        if (i >= window)
            inWindow -= times[i - window];
        if (i + 1 >= window)
            result.heaviestSecondMs =
                std::max(result.heaviestSecondMs, inWindow / static_cast<double>(window));
    }
    return result;
}

FrameFigures RunSprites(int count) {
    TGraphics* graphics = TGraphics::Get();
    auto root = TSprite::Create(0);
    const std::shared_ptr<TTexture> face = gAssetLists->GetTexture(TString("star"));
    for (int i = 0; i < count; ++i) {
        auto sprite = TSprite::Create(0, face);
        sprite->GetDrawSpec().SetPosition(static_cast<float>(345 + 58 * (i % kCols)),
                                          static_cast<float>(675 - 58 * (i / kCols % kRows)));
        root->AddChild(sprite);
    }
    std::vector<double> times;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        const double start = Now();
        if (graphics->BeginDraw()) {
            graphics->Begin2d();
            root->Draw(TDrawSpec(), -1);
            graphics->End2d();
            graphics->EndDraw(true);
        }
        times.push_back((Now() - start) * 1000.0);
    }
    return SummariseFrames(times);
}

// LÖVE's milliseconds a frame for the scene under the variables; 0 when
// LÖVE or the scene is missing or said no figure.
double LoveMs(const std::string& scene,
              const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string said;
    rusage usage{};
    if (!RunLoveScene(scene, said, usage, environment))
        return 0;
    const size_t at = said.find("love:");
    const size_t equals = at == std::string::npos ? at : said.find('=', at);
    return equals == std::string::npos ? 0 : std::atof(said.c_str() + equals + 1);
}

// The busy scene's figure, best of the rounds for each part.
struct LoveBusy {
    double particlesMs = 0;
    double quadsMs = 0;
};

void RunLoveBusy(LoveBusy& best) {
    const char* shared = "/work/shared/bench";
    const std::string particles = std::string(shared) + "/love-particles";
    const std::string quads = std::string(shared) + "/love-quads";
    const double p = LoveMs(particles, {{"PARTICLES", "2000"}});
    const double q = LoveMs(quads, {{"QUADS", std::to_string(kRows * kCols)}});
    if (p > 0 && (best.particlesMs == 0 || p < best.particlesMs))
        best.particlesMs = p;
    if (q > 0 && (best.quadsMs == 0 || q < best.quadsMs))
        best.quadsMs = q;
}

int RunBench(int, char**) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_board-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    StartLog(folder.string().c_str());
    std::printf("bench_board: 11 x 12 tiles updated and drawn, 40 vanishing every second, then "
                "the celebration over them (SDL_VIDEODRIVER=%s)\n",
                driver ? driver : "(default)");
    LoadFxMap(TString(("::" + kAssets + "fx.xml").c_str()));

    int status = 1;
    {
        DrawFrontDisplay screen;
        if (screen.Open("bench_board", "board")) {
            TAssetManager assets;
            TTaskList tasks;
            TAnimatedSprite::SetTaskList(&tasks);
            TClock clock;
            gGameClock = &clock;
            BenchServices services;
            vlkBoardFxServices::Install(&services);
            clsTile::SetSoundPlayer([](const TString&, bool) {});
            ScopedGameRandom random(2026);
            if (SetUpGame(folder)) {
                Round best;
                Celebration celebration;
                FrameFigures sprites;
                LoveBusy love;
                const bool haveLove = HaveLove("/work/shared/bench/love-particles") &&
                                      HaveLove("/work/shared/bench/love-quads");
                for (int r = 0; r < kRounds; ++r) {
                    if (haveLove)
                        RunLoveBusy(love);
                    const Round round = RunBoard(clock);
                    if (r == 0 || round.figures.medianMs < best.figures.medianMs)
                        best = round;
                    const FrameFigures reference = RunSprites(std::max(best.layers, 1));
                    if (r == 0 || reference.medianMs < sprites.medianMs)
                        sprites = reference;
                    const Celebration played = RunCelebration(clock);
                    if (r == 0 || played.heaviestSecondMs < celebration.heaviestSecondMs)
                        celebration = played;
                }
                std::printf("  board:   %.3f ms a frame (median; mean of the first %d %.3f ms; "
                            "slowest %.3f ms), %d layers drawn\n",
                            best.figures.medianMs, kFrames, best.figures.meanFirstMs,
                            best.figures.slowestMs, best.layers);
                std::printf("  sprites: %.3f ms a frame for %d plain sprites (median; mean of "
                            "the first %d %.3f ms)\n",
                            sprites.medianMs, std::max(best.layers, 1), kFrames,
                            sprites.meanFirstMs);
                std::printf("  celebration over the board: %.3f ms a frame (mean of its %d "
                            "frames), heaviest second %.3f ms a frame, at most %d particles "
                            "living\n",
                            celebration.meanMs, celebration.frames, celebration.heaviestSecondMs,
                            celebration.mostParticles);
                std::printf("  goal: under 6 ms for the board: %s\n",
                            best.figures.medianMs < 6.0 ? "met" : "NOT met");
                if (love.particlesMs > 0 && love.quadsMs > 0) {
                    const double loveMs = love.particlesMs + love.quadsMs;
                    std::printf("  LÖVE's busy scene: %.3f ms a frame (2000 particles %.3f ms + "
                                "%d quads %.3f ms, best rounds)\n",
                                loveMs, love.particlesMs, kRows * kCols, love.quadsMs);
                    std::printf("  ratio board/LÖVE %.2f, celebration's heaviest second/LÖVE "
                                "%.2f (goal <= 1 for both)\n",
                                best.figures.medianMs / loveMs,
                                celebration.heaviestSecondMs / loveMs);
                }
                status = 0;
            }
            clsTile::ReleaseEffectTemplates();
            clsTile::SetSoundPlayer({});
            vlkBoardFxServices::Install(nullptr);
            delete gAssetLists;
            gAssetLists = nullptr;
            gGameClock = nullptr;
            tasks.DeleteAll();
            TAnimatedSprite::SetTaskList(nullptr);
        }
        TGraphics::Destroy();
    }
    ClearFxMap();
    StartLog(nullptr);
    std::filesystem::remove_all(folder);
    std::fflush(stdout);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    return RunWithXServerRound(argc, argv, RunBench);
}
