// bench_balance: how hard the shipped levels are to players of four kinds.
// Quick games of every level of the five modes at each difficulty are played
// headless (the rules' own code with fake tiles whose animations end at
// once, a hand clock in 16 ms frames, a seeded deal) by four personas, and
// the win rate and the mean game time of each level are printed as a table:
//   random   clicks an open tile at random every 400-600 ms;
//   casual   clicks every 500-700 ms and remembers the last 6 faces it saw;
//   good     clicks every 300-400 ms and remembers the last 16;
//   relaxed  a first-time player: clicks every 1.0-1.5 s and remembers the
//            last 4 faces.
// A persona follows the level's turn: a tile clicked in it takes no second
// click, and only the good player knows that a match stays open for more of
// its face (the others start their next pair at once).
// A persona sees what the screen shows: the faces of tiles whose picture is
// up (a face-down tile shows its back). It clicks a remembered pair when it
// knows one, a lone power tile it sees, else an unknown tile, and answers
// its face from memory when it can. On Rome it aims at the marked slots
// first. On Joker the good cards are shown at the round's start: it
// remembers where as many of them lay as its memory holds, clicks those,
// then guesses (the random clicker only guesses).
//
//   bench_balance [ASSETS_DIR] [--seeds N] [--levels 1,5,10,last]
//                 [--modes Classic,Blitz,Strategy,Rome,Joker]
//                 [--difficulties easy,medium,hard] [--wins] [--trace SEED]
//                 [--real TRIES [--parallel N] [--program PATH] [--only-real]]
//
// By default every level of each difficulty is played over 10 seeds (a few
// minutes); --levels picks levels within each difficulty ("last" is its
// last). A level is the quick-play level number within the difficulty: the
// record it plays is the same number in Classic, Blitz and Strategy, the
// difficulty's start index plus the number less one in Rome. Joker has one
// level a difficulty, its whole quick game: round after round, each dealing
// one good card more than the one before, a lost round played again for one
// of the game's lives, won when the last round is. --wins lists the seeds
// each persona won under its row, to replay one game; --trace plays that
// seed alone and prints each click and each step of the quota. ASSETS_DIR
// holds config.xml and the mode files (default: the source tree's assets).
// bench/balance_goals.py reads the tables and counts what the levels aim for.
//
// --real plays the relaxed player's easy first level of each mode (Joker:
// the whole easy quick game) TRIES times in the game program itself, N at
// once (3), each on a private X server, where every wait of the board
// screen is waited as a player waits it; then prints its wins beside the
// headless figure of the same levels. --only-real leaves out the table.
// The program is make build's unless --program names another; the build's
// assets go with it, with the data files (*.xml) of ASSETS_DIR over them.

#include "framework/core/tasks/TClock.h"
#include "game/board/BoardActionQueue.h"
#include "game/board/BoardTile.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/ModeFiles.h"
#include "game/gmCorvalo.h"
#include "game/levels/lvCorvaloClassic.h"
#include "game/levels/lvCorvaloJoker.h"
#include "game/levels/lvCorvaloLevel.h"
#include "game/levels/lvCorvaloRome.h"
#include "game/random/GameRandom.h"
#include "game/state/dtLevelState.h"
#include "game/state/dtUserState.h"
#include "platform/time/manual/ManualTimeSource.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include "support/GameDriver.h"
#include "support/ProgramRun.h"
#include "support/XServerRound.h"

#include "game/support/FakeBoardScreen.h"
#include "game/support/FakeBoardTile.h"
#include "game/support/FakeLevelServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFrameMs = 16;
// A game still going after this long counts as lost.
constexpr uint32_t kLongestGameMs = 15u * 60u * 1000u;
// A click on a board that takes clicks is answered within this in the real
// program, or never.
constexpr double kAnswerLimitSeconds = 30.0;

struct Persona {
    const char* name;
    uint32_t fastestMs;
    uint32_t slowestMs;
    size_t memory; // faces remembered; 0 remembers nothing
    // Knows that a match stays open for more of its face: extends it with a
    // remembered mate, else lets it score before the next pair. A persona
    // that does not starts its next pair at once (a tile of another face
    // ends the group as a miss).
    bool chains;
};

constexpr Persona kPersonas[] = {
    {"random", 400, 600, 0, false},
    {"casual", 500, 700, 6, false},
    {"good", 300, 400, 16, true},
    {"relaxed", 1000, 1500, 4, false},
};

struct Mode {
    const char* name;
    int id;
};

constexpr Mode kModes[] = {{"Classic", kModeClassic},
                           {"Blitz", kModeBlitz},
                           {"Strategy", kModeStrategy},
                           {"Rome", kModeRome},
                           {"Joker", kModeJoker}};
constexpr const char* kDifficulties[] = {"easy", "medium", "hard"};

// One quick game played by one persona.
class Game {
public:
    Game(const Persona& persona, uint32_t seed)
        : mPersona(persona), mRandom(seed), mDealSeed(seed) {
        mTimeScope = std::make_unique<platform::ScopedTimeSource>(mTime);
        mClock.Start();
        gGameClock = &mClock;
        mDeal = std::make_unique<ScopedGameRandom>(mDealSeed);
        mUser = std::make_unique<dtUserState>();
        mFakes.progress.user = mUser.get();
        mServices = std::make_unique<ScopedLevelServices>(mFakes.Services());
        mFakes.states.values["pause"] = "0";
        mScreen = std::make_unique<FakeBoardScreen>(true);
        mGame = std::make_unique<gmCorvalo>(mScreen.get());
        gCurrentGame = mGame.get();
    }
    ~Game() {
        gCurrentGame = nullptr;
        mGame.reset();
        mScreen.reset();
        mServices.reset();
        mUser.reset();
        gGameClock = nullptr;
    }

    // Prints each click and each change of the quota as the game goes.
    void SetTrace(bool trace) { mTrace = trace; }

    // Plays the level (1-based within the difficulty) to its end: true when
    // won; the game time in `ms`.
    bool Play(const Mode& mode, int difficulty, int level, uint32_t& ms) {
        mUser->modeLevel[mode.id][difficulty] =
            mode.id == kModeRome ? gGameTuning.rome.index[difficulty] + level - 1 : level;
        mUser->modeLives[mode.id][difficulty] = 3;
        mUser->levelOffset = 0;
        if (mode.id == kModeJoker && level > 1) {
            // The round after a won one, as quick play reaches it (a level
            // at the difficulty's limit would start the game over).
            mUser->modeLevel[mode.id][difficulty] = level - 1;
            mUser->levelOffset = 1;
        }
        mFakes.scripts.SetGame(mode.name, "quick", kDifficulties[difficulty]);
        mGame->gfn_CreateLevel();
        ms = 0;
        if (!Level())
            return false;
        mJoker = dynamic_cast<lvCorvaloJoker*>(Level());
        mRome = dynamic_cast<lvCorvaloRome*>(Level());
        uint32_t next = Pace();
        while (!Decided() && ms < kLongestGameMs) {
            Frame();
            ms += kFrameMs;
            if (mTrace && mUser->quota != mLastQuota) {
                std::printf("      %6.2f s: quota %d, %d tiles on the board\n", ms / 1000.0,
                            mUser->quota, TilesOnBoard());
                mLastQuota = mUser->quota;
            }
            Observe();
            if (ms < next || !Level()->IsInputEnabled())
                continue;
            if (mJoker ? ClickJoker() : Click())
                next = ms + Pace();
        }
        if (mJoker)
            return mJoker->IsRoundOver() && mJoker->GetRoundResult() == lvCorvaloJoker::kRoundWon;
        return Level()->IsEnded() && Level()->GetOutcome() == lvCorvaloLevel::kWon;
    }

private:
    lvCorvaloLevel* Level() const { return dynamic_cast<lvCorvaloLevel*>(mGame->GetLevel()); }
    // A Joker round is decided by its first wrong card or its last good
    // one; what follows (the celebration, the next level) is the screen's.
    bool Decided() const { return mJoker ? mJoker->IsRoundOver() : Level()->IsEnded(); }
    bool Marked(int slot) const {
        return mRome && slot < static_cast<int>(mRome->GetMarks().size()) &&
               mRome->GetMarks()[slot] != 0;
    }
    BoardSlots& Slots() const { return mUser->GetLevelState()->GetSlots(); }

    uint32_t Pace() {
        std::uniform_int_distribution<uint32_t> pace(mPersona.fastestMs, mPersona.slowestMs);
        return pace(mRandom);
    }

    void Frame() {
        mTime.Advance(kFrameMs);
        BoardSlots& s = Slots();
        for (int slot = 0; slot < s.Size(); ++slot)
            if (auto* tile = dynamic_cast<FakeBoardTile*>(s.tile[slot])) {
                tile->FinishAnimation();
                tile->FinishMove();
                tile->FinishClip();
                tile->falling = false;
            }
        mGame->Update(kFrameMs);
    }

    bool Clickable(int slot) const {
        const BoardSlots& s = Slots();
        if (s.kind[slot] == 0 || !s.tile[slot] || s.busy[slot] != 0)
            return false;
        // A tile already in the turn takes no second click (the level
        // ignores it): a player does not click a matched tile again.
        const std::vector<int>& clicks = Level()->GetClicks();
        if (std::find(clicks.begin(), clicks.end(), slot) != clicks.end())
            return false;
        if (s.kind[slot] > kTileMushroom)
            return true;
        if (s.command[slot] != kCmdNone)
            return false;
        return !mClassic || s.state[slot] == 0 || s.state[slot] == kTileStateFaint;
    }

    // What the screen shows now goes into memory, the latest last; what no
    // longer stands where it was is forgotten.
    void Observe() {
        if (mPersona.memory == 0)
            return;
        if (mJoker) {
            ObserveJoker();
            return;
        }
        const BoardSlots& s = Slots();
        std::erase_if(mMemory, [&](const Seen& seen) {
            return !s.Contains(seen.slot) || s.tile[seen.slot] != seen.tile;
        });
        const int first = Level()->GetGeometry()->col;
        for (int slot = first; slot < s.Size(); ++slot) {
            const BoardTile* tile = s.tile[slot];
            if (!tile || s.kind[slot] == 0 || !TileStateShowsFace(tile->GetState()))
                continue;
            auto known = std::find_if(mMemory.begin(), mMemory.end(),
                                      [&](const Seen& seen) { return seen.slot == slot; });
            if (known != mMemory.end()) {
                if (known == mMemory.end() - 1)
                    continue;
                mMemory.erase(known);
            }
            mMemory.push_back({slot, tile, s.kind[slot]});
            while (mMemory.size() > mPersona.memory)
                mMemory.pop_front();
        }
    }

    // While the round's cards are shown, where the good ones lie.
    void ObserveJoker() {
        if (!mJoker->IsIntroRunning())
            return;
        const BoardSlots& s = Slots();
        for (int slot = Level()->GetGeometry()->col; slot < s.Size(); ++slot) {
            if (s.kind[slot] != mJoker->GetFaceKind() || mMemory.size() >= mPersona.memory)
                continue;
            if (std::none_of(mMemory.begin(), mMemory.end(),
                             [&](const Seen& seen) { return seen.slot == slot; }))
                mMemory.push_back({slot, s.tile[slot], s.kind[slot]});
        }
    }

    // A remembered good card not clicked yet, else a guess among the cards
    // not clicked.
    bool ClickJoker() {
        const std::vector<int>& clicked = mJoker->GetClickList();
        auto fresh = [&](int slot) {
            return std::find(clicked.begin(), clicked.end(), slot) == clicked.end();
        };
        for (const Seen& seen : mMemory)
            if (fresh(seen.slot)) {
                ClickSlot(seen.slot);
                return true;
            }
        const BoardSlots& s = Slots();
        std::vector<int> open;
        for (int slot = Level()->GetGeometry()->col; slot < s.Size(); ++slot)
            if (s.kind[slot] != 0 && s.tile[slot] && fresh(slot) &&
                std::none_of(mMemory.begin(), mMemory.end(),
                             [&](const Seen& seen) { return seen.slot == slot; }))
                open.push_back(slot);
        if (open.empty())
            return false;
        std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
        ClickSlot(open[pick(mRandom)]);
        return true;
    }

    // A remembered slot of the kind, clickable and not `other` (on Rome a
    // marked one first); -1 if none.
    int Remembered(int kind, int other) const {
        for (int pass = mRome ? 0 : 1; pass < 2; ++pass)
            for (auto it = mMemory.rbegin(); it != mMemory.rend(); ++it)
                if (it->kind == kind && it->slot != other && Clickable(it->slot) &&
                    (pass == 1 || Marked(it->slot)))
                    return it->slot;
        return -1;
    }

    bool Known(int slot) const {
        return std::any_of(mMemory.begin(), mMemory.end(),
                           [&](const Seen& seen) { return seen.slot == slot; });
    }

    // On Rome, a marked tile to open a turn with when no known pair holds
    // a mark: one not seen yet first; -1 if no mark is left to click.
    int MarkedGuess() {
        std::vector<int> unknown;
        std::vector<int> known;
        const BoardSlots& s = Slots();
        for (int slot = Level()->GetGeometry()->col; slot < s.Size(); ++slot)
            if (Marked(slot) && Clickable(slot))
                (Known(slot) ? known : unknown).push_back(slot);
        const std::vector<int>& pool = unknown.empty() ? known : unknown;
        if (pool.empty())
            return -1;
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        return pool[pick(mRandom)];
    }

    int RandomOpen(int other) {
        std::vector<int> open;
        const BoardSlots& s = Slots();
        const int first = Level()->GetGeometry()->col;
        for (int slot = first; slot < s.Size(); ++slot)
            if (slot != other && Clickable(slot))
                open.push_back(slot);
        if (open.empty())
            return -1;
        // Tiles it does not know first.
        std::vector<int> unknown;
        for (int slot : open)
            if (std::none_of(mMemory.begin(), mMemory.end(),
                             [&](const Seen& seen) { return seen.slot == slot; }))
                unknown.push_back(slot);
        // On Rome, marked tiles first.
        std::vector<int> marked;
        for (int slot : unknown.empty() ? open : unknown)
            if (Marked(slot))
                marked.push_back(slot);
        const std::vector<int>& pool = !marked.empty() ? marked : unknown.empty() ? open : unknown;
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        return pool[pick(mRandom)];
    }

    // The face a turn's group is of: its first plain tile's; 0 if none.
    int TurnFace(const std::vector<int>& turn) const {
        const BoardSlots& s = Slots();
        for (int slot : turn)
            if (s.Contains(slot) && s.kind[slot] >= kTileStar && s.kind[slot] <= kTileMushroom)
                return s.kind[slot];
        return 0;
    }

    // One click; false when there was nothing to click (or, for a persona
    // with a memory, when it lets a matched group score).
    bool Click() {
        mClassic = Level()->GetGeometry() && dynamic_cast<lvCorvaloClassic*>(Level()) != nullptr;
        const BoardSlots& s = Slots();
        // The level's own turn: the tiles clicked since the last group
        // was scored or turned back.
        const std::vector<int>& turn = Level()->GetClicks();
        int slot = -1;
        if (!turn.empty() && (turn.size() < 2 || mPersona.chains)) {
            // The next tile of the group: the face's mate from memory.
            const int face = TurnFace(turn);
            if (mPersona.memory > 0 && face != 0) {
                if (mPlanned >= 0 && Clickable(mPlanned) && s.kind[mPlanned] == face)
                    slot = mPlanned;
                else
                    slot = Remembered(face, -1);
            }
            mPlanned = -1;
            // A matched group with no known mate is left to score; a lone
            // first tile gets a guess.
            if (slot < 0 && turn.size() < 2)
                slot = RandomOpen(-1);
        } else {
            mPlanned = -1;
            // A known pair (on Rome one on a mark first), or a power tile.
            for (int pass = mRome ? 0 : 1; pass < 2 && slot < 0 && mPersona.memory > 0; ++pass) {
                // On Rome a pair without a mark only waits for the marks.
                if (pass == 1 && mRome && (slot = MarkedGuess()) >= 0)
                    break;
                for (auto it = mMemory.rbegin(); it != mMemory.rend() && slot < 0; ++it) {
                    if (!Clickable(it->slot))
                        continue;
                    if (it->kind == kTileSidewinder || it->kind == kTileShowtime ||
                        it->kind == kTileFreeze) {
                        slot = it->slot;
                        break;
                    }
                    // Two wilds or two bombs only go back: a pair is of a face.
                    const int mate =
                        it->kind <= kTileMushroom ? Remembered(it->kind, it->slot) : -1;
                    if (mate >= 0 && (pass == 1 || Marked(it->slot) || Marked(mate))) {
                        slot = it->slot;
                        mPlanned = mate;
                    }
                }
            }
            if (slot < 0)
                slot = RandomOpen(-1);
        }
        if (slot < 0)
            return false;
        ClickSlot(slot);
        return true;
    }

    int TilesOnBoard() const {
        const BoardSlots& s = Slots();
        int count = 0;
        for (int slot = Level()->GetGeometry()->col; slot < s.Size(); ++slot)
            count += s.kind[slot] != 0 ? 1 : 0;
        return count;
    }

    // A click on the slot's tile through the level's hit test.
    void ClickSlot(int slot) {
        BoardSlots& s = Slots();
        if (mTrace)
            std::printf("      %6.2f s: click slot %d (kind %d, state %u)\n",
                        (mTime.NowMs() - 1000) / 1000.0, slot, s.kind[slot],
                        s.tile[slot] ? s.tile[slot]->GetState() : 0u);
        for (int i = 0; i < s.Size(); ++i)
            if (auto* tile = dynamic_cast<FakeBoardTile*>(s.tile[i]))
                tile->hitSize = 0.0f;
        auto* tile = dynamic_cast<FakeBoardTile*>(s.tile[slot]);
        if (!tile)
            return;
        tile->hitLeft = 10.0f;
        tile->hitTop = 20.0f;
        tile->hitSize = 4.0f;
        mGame->OnMouseDown(Level()->GetBoardX() + 11, Level()->GetBoardY() + 21);
    }

    struct Seen {
        int slot;
        const BoardTile* tile;
        int kind;
    };

    const Persona& mPersona;
    std::mt19937 mRandom;
    uint32_t mDealSeed;
    platform::ManualTimeSource mTime{1000};
    std::unique_ptr<platform::ScopedTimeSource> mTimeScope;
    TClock mClock;
    std::unique_ptr<ScopedGameRandom> mDeal;
    ScopedFakeTileMaker mMaker;
    FakeLevelServices mFakes;
    std::unique_ptr<ScopedLevelServices> mServices;
    std::unique_ptr<dtUserState> mUser;
    std::unique_ptr<FakeBoardScreen> mScreen;
    std::unique_ptr<gmCorvalo> mGame;
    std::deque<Seen> mMemory;
    int mPlanned = -1;
    bool mClassic = false;
    bool mTrace = false;
    int mLastQuota = -1;
    lvCorvaloJoker* mJoker = nullptr;
    lvCorvaloRome* mRome = nullptr;
};

// One game of the level by the persona: true when won, its game time in
// `ms`. A Joker level is the difficulty's whole quick game: its rounds one
// after the other, each dealing one good card more, a lost round played
// again for one of the quick game's lives.
bool PlayGame(const Persona& persona, const Mode& mode, int difficulty, int level, uint32_t seed,
              bool trace, uint32_t& ms) {
    if (mode.id != kModeJoker) {
        Game game(persona, seed);
        game.SetTrace(trace);
        return game.Play(mode, difficulty, level, ms);
    }
    ms = 0;
    int lives = gGameTuning.game.lives;
    const int rounds = gGameTuning.joker.index[difficulty];
    for (int round = 1, tries = 0; round <= rounds; ++tries) {
        Game game(persona, seed + static_cast<uint32_t>(round) * 104729u +
                               static_cast<uint32_t>(tries) * 15485863u);
        game.SetTrace(trace);
        if (trace)
            std::printf("    round %d of %d, %d lives:\n", round, rounds, lives);
        uint32_t roundMs = 0;
        const bool won = game.Play(mode, difficulty, round, roundMs);
        ms += roundMs;
        if (won)
            ++round;
        else if (--lives <= 0)
            return false;
    }
    return true;
}

// The quick-play levels of the mode at the difficulty.
int LevelCount(const Mode& mode, int difficulty) {
    switch (mode.id) {
    case kModeClassic:
        return GetClassicLevelCount();
    case kModeBlitz:
        return GetBlitzLevelCount();
    case kModeStrategy:
        return GetStrategyLevelCount();
    case kModeRome: {
        // Each difficulty's records run up to the next one's start index,
        // hard's to the end of the table.
        const auto& index = gGameTuning.rome.index;
        const int end = difficulty < 2 ? index[difficulty + 1] : GetRomeLevelCount() + 1;
        return std::max(0, end - index[difficulty]);
    }
    case kModeJoker:
        // One level: the difficulty's quick game, every round of it.
        return gGameTuning.joker.index[difficulty] > 0 ? 1 : 0;
    default:
        return 0;
    }
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// --- the relaxed player in the real program ---------------------------------
//
// The same persona plays the game program itself on a private X server
// (Xvfb at 1280 x 800, the program full screen on a fresh profile): every
// wait of the real board screen (a wrong pair held, turns, refills, rows
// pushed in, Joker's show phase) is waited as a player waits it. It reads
// the board trace the program writes (each tile's kind and place, whether
// the board takes clicks) but knows of the faces only what it was shown:
// the tiles it turned itself, and in Joker the good cards of the round's
// show phase, as many as its memory holds. It clicks through xdotool once
// its pace has passed and the board takes clicks and is not busy, each
// click once: one without an answer ends the try, named in its line. A
// Joker game is every round of the difficulty's quick game with its lives
// (a lost round is played again for a life); the other modes are won or
// lost with their first level.

struct RealTry {
    bool won = false;
    double seconds = 0;
    std::string detail;
};

class RealPlayer {
public:
    RealPlayer(const Persona& persona, uint32_t seed, const bench::GameRun& run,
               const bench::XClicker& clicker)
        : mPersona(persona), mRandom(seed), mRun(run), mClicker(clicker) {}

    // Plays the mode's first easy level (Joker: the whole quick game) to its
    // end.
    RealTry Play(const Mode& mode) {
        RealTry result;
        const bool joker = mode.id == kModeJoker;
        const int rounds = joker ? gGameTuning.joker.index[0] : 1;
        const int lives = gGameTuning.game.lives;
        int roundsWon = 0, livesLost = 0;
        int lastLevel = -1;
        bool counted = false;
        double start = -1;
        double nextAt = 0;
        size_t popUpsAnswered = 0;
        const double deadline = Now() + kLongestGameMs / 1000.0 * (joker ? 3 : 1) + 120.0;
        while (Now() < deadline && Alive(mRun.child)) {
            const support::TracedBoard board = mRun.Board();
            if (board.read && !board.closed && !board.none && board.level != lastLevel) {
                if (!counted && lastLevel >= 0) {
                    // A level followed without an outcome seen: lost.
                    result.detail +=
                        " (no outcome seen of level " + std::to_string(lastLevel) + ")";
                    if (!joker || ++livesLost >= lives)
                        break;
                }
                lastLevel = board.level;
                counted = false;
                mMemory.clear();
                mTurn.clear();
                mPlanned = -1;
                mPending = -1;
                mTilesSeen.clear();
            }
            // "Time up" (3) is decided won or lost once the last group is in.
            if (board.read && !board.closed && !board.none && !counted &&
                (board.outcome == 1 || board.outcome == 2)) {
                counted = true;
                if (!joker) {
                    result.won = board.outcome == 1;
                    result.detail = Goal(board) + result.detail;
                    break;
                }
                if (board.outcome == 1 && ++roundsWon >= rounds) {
                    result.won = true;
                    break;
                }
                if (board.outcome != 1 && ++livesLost >= lives)
                    break;
                continue;
            }
            const std::string said = bench::ReadText(mRun.output);
            const size_t opened = Count(said, "open scripts/lose_life.lua");
            if (opened > popUpsAnswered) {
                // The lose-life pop-up takes clicks as it stands (it has no
                // slide): its OK once, when the log says it opened, and
                // never again.
                if (Count(said, "closed scripts/lose_life.lua") < opened) {
                    const double from = Now();
                    while (Count(bench::ReadText(mRun.LogFile()),
                                 "Screen opened: scripts/lose_life.lua") < opened &&
                           Now() - from < kAnswerLimitSeconds && Alive(mRun.child))
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    mClicker.Click(592, 512);
                    const double asked = Now();
                    while (Count(bench::ReadText(mRun.output), "closed scripts/lose_life.lua") <
                               opened &&
                           Now() - asked < kAnswerLimitSeconds)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (Count(bench::ReadText(mRun.output), "closed scripts/lose_life.lua") <
                        opened) {
                        char fault[200];
                        std::snprintf(fault, sizeof fault,
                                      " (no answer: a click on OK got no answer from the screen "
                                      "scripts/lose_life.lua in %.1f s)",
                                      Now() - asked);
                        mFault = fault;
                        break;
                    }
                }
                popUpsAnswered = opened;
                continue;
            }
            if (!board.read || board.closed || board.none) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            Observe(board);
            if (start < 0 && board.Playing())
                start = Now();
            if (mPending >= 0) {
                // The last click is answered once its tile turned (it shows
                // its face or takes no click) or left its slot. The click
                // is never made again: one that a board taking clicks left
                // without an answer is the game's fault and ends the try,
                // unless the board stopped taking clicks on its own since
                // (a row pushed in, a refill): then the click met that
                // change, is said in the try's line, and the player looks
                // at the board afresh.
                const support::TracedSlot* s = board.Find(mPending);
                const bool waiting = s && s->tile == mPendingTile && s->open && !s->shown;
                const bool taking = board.Playing() && !board.busy;
                mPendingCrossed = mPendingCrossed || !taking;
                if (waiting && mPendingCrossed && taking) {
                    std::erase(mTurn, mPending);
                    ++mCrossed;
                    mPending = -1;
                } else if (waiting && Now() - mPendingAt > kAnswerLimitSeconds) {
                    char said[200];
                    std::snprintf(said, sizeof said,
                                  " (no answer: a click on slot %d, kind %d, of level %d got no "
                                  "answer from the board in %.1f s; it took clicks then)",
                                  mPending, s->kind, board.level, Now() - mPendingAt);
                    mFault = said;
                    break;
                } else if (waiting) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                } else {
                    mPending = -1;
                }
            }
            if (!board.Playing() || board.busy || Now() < nextAt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            const support::TracedSlot* slot = joker ? ClickJoker(board) : Click(board);
            if (!slot) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            mClicker.Click(slot->CentreX(), slot->CentreY());
            mPending = slot->slot;
            mPendingTile = slot->tile;
            mPendingAt = Now();
            mPendingCrossed = false;
            if (mLog)
                std::fprintf(mLog, "%8.2f click slot %d kind %d, turn %zu, memory %zu\n",
                             Now() - start, slot->slot, slot->kind, mTurn.size(), mMemory.size());
            nextAt = Now() + Pace() / 1000.0;
        }
        result.seconds = start < 0 ? 0 : Now() - start;
        if (!result.won && !counted && mFault.empty())
            result.detail += Alive(mRun.child) ? " (no outcome before the time allowed)"
                                               : " (the program ended before the level did)";
        if (joker)
            result.detail = "round " + std::to_string(roundsWon + (result.won ? 0 : 1)) + " of " +
                            std::to_string(rounds) + ", " + std::to_string(livesLost) +
                            " lives lost";
        if (mCrossed > 0)
            result.detail += " (" + std::to_string(mCrossed) +
                             " clicks met the board as it stopped taking clicks)";
        result.detail += mFault;
        return result;
    }

private:
    struct Seen {
        int slot;
        int kind;
        int tile;
    };

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // The cards the level took away: every tile seen less those still on
    // the board.
    std::string Goal(const support::TracedBoard& board) const {
        return std::to_string(mTilesSeen.size() - board.slots.size()) + " cards cleared, " +
               std::to_string(board.slots.size()) + " on the board";
    }

    uint32_t Pace() {
        std::uniform_int_distribution<uint32_t> pace(mPersona.fastestMs, mPersona.slowestMs);
        return pace(mRandom);
    }

    // What the screen shows goes into memory, the latest last; a tile no
    // longer where it was seen is forgotten (as the headless game's Observe).
    // In Joker, while the round's cards are shown, where the good ones lie.
    void Observe(const support::TracedBoard& board) {
        for (const support::TracedSlot& s : board.slots)
            mTilesSeen.insert(s.tile);
        if (mPersona.memory == 0)
            return;
        if (board.face != 0) {
            if (board.input)
                return;
            for (const support::TracedSlot& s : board.slots)
                if (s.kind == board.face && s.shown && mMemory.size() < mPersona.memory &&
                    !Known(s.slot))
                    mMemory.push_back({s.slot, s.kind, s.tile});
            return;
        }
        std::erase_if(mMemory, [&](const Seen& seen) {
            const support::TracedSlot* s = board.Find(seen.slot);
            return !s || s->tile != seen.tile;
        });
        for (const support::TracedSlot& s : board.slots) {
            if (!s.shown)
                continue;
            auto known = std::find_if(mMemory.begin(), mMemory.end(),
                                      [&](const Seen& seen) { return seen.slot == s.slot; });
            if (known != mMemory.end()) {
                if (known == mMemory.end() - 1)
                    continue;
                mMemory.erase(known);
            }
            mMemory.push_back({s.slot, s.kind, s.tile});
            while (mMemory.size() > mPersona.memory)
                mMemory.pop_front();
        }
    }

    bool Clickable(const support::TracedBoard& board, int slot) const {
        const support::TracedSlot* s = board.Find(slot);
        return s && s->open && std::find(mTurn.begin(), mTurn.end(), slot) == mTurn.end();
    }
    bool Marked(const support::TracedBoard& board, int slot) const {
        const support::TracedSlot* s = board.Find(slot);
        return s && s->mark;
    }
    bool Known(int slot) const {
        return std::any_of(mMemory.begin(), mMemory.end(),
                           [&](const Seen& seen) { return seen.slot == slot; });
    }

    int Remembered(const support::TracedBoard& board, int kind, int other, bool rome) const {
        for (int pass = rome ? 0 : 1; pass < 2; ++pass)
            for (auto it = mMemory.rbegin(); it != mMemory.rend(); ++it)
                if (it->kind == kind && it->slot != other && Clickable(board, it->slot) &&
                    (pass == 1 || Marked(board, it->slot)))
                    return it->slot;
        return -1;
    }

    int MarkedGuess(const support::TracedBoard& board) {
        std::vector<int> unknown, known;
        for (const support::TracedSlot& s : board.slots)
            if (s.mark && Clickable(board, s.slot))
                (Known(s.slot) ? known : unknown).push_back(s.slot);
        const std::vector<int>& pool = unknown.empty() ? known : unknown;
        if (pool.empty())
            return -1;
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        return pool[pick(mRandom)];
    }

    int RandomOpen(const support::TracedBoard& board) {
        std::vector<int> open, unknown, marked;
        for (const support::TracedSlot& s : board.slots)
            if (Clickable(board, s.slot))
                open.push_back(s.slot);
        if (open.empty())
            return -1;
        for (int slot : open)
            if (!Known(slot))
                unknown.push_back(slot);
        for (int slot : unknown.empty() ? open : unknown)
            if (Marked(board, slot))
                marked.push_back(slot);
        const std::vector<int>& pool = !marked.empty() ? marked : unknown.empty() ? open : unknown;
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        return pool[pick(mRandom)];
    }

    // The next click of a pair player (as the headless game's Click); null
    // when nothing can be clicked.
    const support::TracedSlot* Click(const support::TracedBoard& board) {
        const bool rome = board.mode == kModeRome;
        // A turn is a pair; a power tile that acts alone ends it at once.
        if (mTurn.size() >= 2)
            mTurn.clear();
        int slot = -1;
        if (mTurn.size() == 1) {
            const support::TracedSlot* first = board.Find(mTurn[0]);
            const int face =
                first && first->kind >= kTileStar && first->kind <= kTileMushroom ? first->kind : 0;
            if (face != 0) {
                if (mPlanned >= 0 && Clickable(board, mPlanned) &&
                    board.Find(mPlanned)->kind == face)
                    slot = mPlanned;
                else
                    slot = Remembered(board, face, -1, rome);
            }
            mPlanned = -1;
            if (slot < 0)
                slot = RandomOpen(board);
        } else {
            mPlanned = -1;
            for (int pass = rome ? 0 : 1; pass < 2 && slot < 0; ++pass) {
                if (pass == 1 && rome && (slot = MarkedGuess(board)) >= 0)
                    break;
                for (auto it = mMemory.rbegin(); it != mMemory.rend() && slot < 0; ++it) {
                    if (!Clickable(board, it->slot))
                        continue;
                    if (it->kind == kTileSidewinder || it->kind == kTileShowtime ||
                        it->kind == kTileFreeze) {
                        slot = it->slot;
                        break;
                    }
                    const int mate = it->kind <= kTileMushroom
                                         ? Remembered(board, it->kind, it->slot, rome)
                                         : -1;
                    if (mate >= 0 &&
                        (pass == 1 || Marked(board, it->slot) || Marked(board, mate))) {
                        slot = it->slot;
                        mPlanned = mate;
                    }
                }
            }
            if (slot < 0)
                slot = RandomOpen(board);
        }
        const support::TracedSlot* picked = slot >= 0 ? board.Find(slot) : nullptr;
        if (!picked)
            return nullptr;
        const bool alone = picked->kind == kTileSidewinder || picked->kind == kTileShowtime ||
                           picked->kind == kTileFreeze;
        if (alone)
            mTurn.clear();
        else
            mTurn.push_back(slot);
        return picked;
    }

    // A remembered good card not clicked yet, else a guess.
    const support::TracedSlot* ClickJoker(const support::TracedBoard& board) {
        auto fresh = [&](int slot) {
            return std::find(mTurn.begin(), mTurn.end(), slot) == mTurn.end();
        };
        int slot = -1;
        for (const Seen& seen : mMemory)
            if (fresh(seen.slot) && board.Find(seen.slot)) {
                slot = seen.slot;
                break;
            }
        if (slot < 0) {
            std::vector<int> open;
            for (const support::TracedSlot& s : board.slots)
                if (fresh(s.slot) && !Known(s.slot))
                    open.push_back(s.slot);
            if (open.empty())
                return nullptr;
            std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
            slot = open[pick(mRandom)];
        }
        mTurn.push_back(slot); // the round's click list: each card once
        return board.Find(slot);
    }

    const Persona& mPersona;
    std::mt19937 mRandom;
    FILE* mLog = std::getenv("CORVALO_BALANCE_LOG") ? stderr : nullptr;
    const bench::GameRun& mRun;
    const bench::XClicker& mClicker;
    std::deque<Seen> mMemory;
    std::vector<int> mTurn;
    std::set<int> mTilesSeen;
    int mPlanned = -1;
    // The slot last clicked until the board has taken the click; clicks the
    // board did not take.
    int mPending = -1;
    int mPendingTile = 0;
    double mPendingAt = 0;
    // The board stopped taking clicks since the pending click.
    bool mPendingCrossed = false;
    int mCrossed = 0;
    // A click without an answer, said in the try's line.
    std::string mFault;
};

// One worker process: its own X server and program folder, the tries given
// to it one after the other, a line for each written to `out`:
//   MODE TRY won|lost SECONDS DETAIL
void RealWorker(int worker, const std::vector<std::pair<const Mode*, int>>& jobs, int out,
                const std::string& program, const std::filesystem::path& data,
                const std::filesystem::path& scratch) {
    pid_t server = -1;
    const std::string display = StartPrivateXServer("1280x800x24", server);
    auto say = [&](const std::string& line) {
        const std::string text = line + "\n";
        if (write(out, text.data(), text.size()) < 0)
            std::perror("bench_balance");
    };
    if (display.empty()) {
        say("! worker " + std::to_string(worker) + ": Xvfb did not start");
        _exit(1);
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const bench::XClicker clicker;
    const std::filesystem::path folder = scratch / ("worker" + std::to_string(worker));
    // The build's assets with the data files the headless games read.
    bool laidOut = clicker.Works() && bench::LayOutGame(folder / "game", program, true);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data, error))
        if (laidOut && entry.path().extension() == ".xml")
            laidOut = std::filesystem::copy_file(
                entry.path(), folder / "game" / "assets" / entry.path().filename(),
                std::filesystem::copy_options::overwrite_existing, error);
    if (!laidOut || error) {
        say("! worker " + std::to_string(worker) + ": no xdotool or no program folder");
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        _exit(1);
    }
    const Persona& relaxed = kPersonas[3];
    for (const auto& [mode, attempt] : jobs) {
        bench::ChooseScreen(folder / "game", "level", "easy", mode->name);
        bench::GameRun run;
        RealTry result;
        if (run.Start(folder / "game", folder)) {
            RealPlayer player(relaxed,
                              50000u + static_cast<uint32_t>(attempt) * 7919u +
                                  static_cast<uint32_t>(mode->id) * 31u,
                              run, clicker);
            result = player.Play(*mode);
            run.End();
        } else {
            result.detail = "the program did not start";
        }
        char line[512];
        std::snprintf(line, sizeof line, "%s %d %s %.1f %s", mode->name, attempt,
                      result.won ? "won" : "lost", result.seconds, result.detail.c_str());
        say(line);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    _exit(0);
}

struct RealFigures {
    int wins = 0;
    int games = 0;
    double seconds = 0;
    std::vector<std::string> lost;
};

// Plays `tries` games of each mode in the real program, `parallel` at once.
std::map<std::string, RealFigures> PlayReal(const std::vector<const Mode*>& modes, int tries,
                                            int parallel, const std::string& program,
                                            const std::filesystem::path& data) {
    std::map<std::string, RealFigures> figures;
    char pattern[] = "/tmp/corvalo-balance-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return figures;
    const std::filesystem::path scratch = made;
    std::vector<std::vector<std::pair<const Mode*, int>>> shares(static_cast<size_t>(parallel));
    size_t job = 0;
    for (int attempt = 0; attempt < tries; ++attempt)
        for (const Mode* mode : modes)
            shares[job++ % shares.size()].push_back({mode, attempt});
    int lines[2];
    if (pipe(lines) != 0)
        return figures;
    std::fflush(stdout);
    std::vector<pid_t> workers;
    for (int w = 0; w < parallel; ++w) {
        if (shares[static_cast<size_t>(w)].empty())
            continue;
        const pid_t child = fork();
        if (child == 0) {
            close(lines[0]);
            RealWorker(w, shares[static_cast<size_t>(w)], lines[1], program, data, scratch);
        }
        if (child > 0)
            workers.push_back(child);
    }
    close(lines[1]);
    FILE* in = fdopen(lines[0], "r");
    char buffer[1024];
    while (in && std::fgets(buffer, sizeof buffer, in)) {
        std::printf("    %s", buffer);
        std::fflush(stdout);
        char name[32], outcome[8];
        int attempt = 0, used = 0;
        double seconds = 0;
        if (std::sscanf(buffer, "%31s %d %7s %lf %n", name, &attempt, outcome, &seconds, &used) < 4)
            continue;
        RealFigures& f = figures[name];
        ++f.games;
        f.seconds += seconds;
        if (std::strcmp(outcome, "won") == 0)
            ++f.wins;
        else {
            std::string detail = buffer + used;
            while (!detail.empty() && detail.back() == '\n')
                detail.pop_back();
            f.lost.push_back(detail);
        }
    }
    if (in)
        std::fclose(in);
    for (pid_t w : workers)
        waitpid(w, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = CORVALO_SOURCE_ASSETS;
    int seeds = 10;
    std::vector<std::string> picked;
    std::vector<std::string> modes;
    std::vector<std::string> difficulties;
    bool listWins = false;
    int traced = -1;
    int realTries = 0;
    int parallel = 3;
    bool onlyReal = false;
    std::string program = CORVALO_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeds" && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--levels" && i + 1 < argc)
            picked = Split(argv[++i]);
        else if (arg == "--modes" && i + 1 < argc)
            modes = Split(argv[++i]);
        else if (arg == "--difficulties" && i + 1 < argc)
            difficulties = Split(argv[++i]);
        else if (arg == "--wins")
            listWins = true;
        else if (arg == "--trace" && i + 1 < argc)
            traced = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--real" && i + 1 < argc)
            realTries = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--parallel" && i + 1 < argc)
            parallel = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--only-real")
            onlyReal = true;
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: %s [ASSETS_DIR] [--seeds N] [--levels 1,5,last] [--modes A,B] "
                         "[--difficulties easy,hard] [--wins] [--trace SEED] [--real TRIES] "
                         "[--parallel N] [--program PATH] [--only-real]\n",
                         argv[0]);
            return 2;
        } else
            folder = arg;
    }
    const TString data(("::" + folder).c_str());
    ResetGameData();
    vlkXmlData config(data + TString("/config.xml"));
    ReadGameTuning(config);
    LoadConfigTables(config, data);
    LoadModeFiles(data);
    if (GetClassicLevelCount() == 0) {
        std::fprintf(stderr, "no level tables in %s\n", folder.c_str());
        return 1;
    }

    std::printf("Quick games of the levels in %s, %d seeds each: wins / games and the mean game "
                "time (s) of each persona.\n\n",
                folder.c_str(), seeds);
    std::printf("%-9s %-7s %5s", "mode", "diff", "level");
    for (const Persona& persona : kPersonas)
        std::printf(" | %-8s %6s", persona.name, "time");
    std::printf("\n");
    for (const Mode& mode : kModes) {
        if (onlyReal ||
            (!modes.empty() && std::find(modes.begin(), modes.end(), mode.name) == modes.end()))
            continue;
        for (int d = 0; d < 3; ++d) {
            if (!difficulties.empty() && std::find(difficulties.begin(), difficulties.end(),
                                                   kDifficulties[d]) == difficulties.end())
                continue;
            const int count = LevelCount(mode, d);
            std::vector<int> levels;
            for (int level = 1; level <= count; ++level) {
                const bool wanted = picked.empty() ||
                                    std::find(picked.begin(), picked.end(),
                                              std::to_string(level)) != picked.end() ||
                                    (level == count && std::find(picked.begin(), picked.end(),
                                                                 "last") != picked.end());
                if (wanted)
                    levels.push_back(level);
            }
            for (int level : levels) {
                std::printf("%-9s %-7s %5d", mode.name, kDifficulties[d], level);
                std::string won;
                for (const Persona& persona : kPersonas) {
                    int wins = 0;
                    double seconds = 0.0;
                    std::string seedsWon;
                    for (int seed = 0; seed < seeds; ++seed) {
                        if (traced >= 0 && seed != traced)
                            continue;
                        if (traced >= 0)
                            std::printf("\n    %s, seed %d:\n", persona.name, seed);
                        uint32_t ms = 0;
                        if (PlayGame(persona, mode, d, level,
                                     1000u + static_cast<uint32_t>(seed) * 7919u, traced >= 0,
                                     ms)) {
                            ++wins;
                            seedsWon += " " + std::to_string(seed);
                        }
                        seconds += ms / 1000.0;
                    }
                    std::printf(" | %3d/%-4d %6.1f", wins, seeds, seconds / seeds);
                    if (!seedsWon.empty())
                        won += std::string("    ") + persona.name + " won seeds" + seedsWon + "\n";
                }
                std::printf("\n%s", listWins ? won.c_str() : "");
                std::fflush(stdout);
            }
        }
    }
    if (realTries == 0)
        return 0;

    // The relaxed player's easy first level, headless and in the real
    // program, beside each other.
    std::vector<const Mode*> played;
    for (const Mode& mode : kModes)
        if (modes.empty() || std::find(modes.begin(), modes.end(), mode.name) != modes.end())
            played.push_back(&mode);
    std::printf("\nThe relaxed player on easy level 1 (Joker: its whole quick game, %d rounds), "
                "headless over %d seeds and in the real program (%s) over %d tries, %d at once "
                "on Xvfb at 1280x800:\n",
                gGameTuning.joker.index[0], seeds, program.c_str(), realTries, parallel);
    const auto real = PlayReal(played, realTries, parallel, program, folder);
    std::printf("\n%-9s | %-8s %6s | %-8s %6s | %s\n", "mode", "headless", "time", "real", "time",
                "real games lost");
    for (const Mode* mode : played) {
        int wins = 0;
        double seconds = 0;
        for (int seed = 0; seed < seeds; ++seed) {
            uint32_t ms = 0;
            wins += PlayGame(kPersonas[3], *mode, 0, 1, 1000u + static_cast<uint32_t>(seed) * 7919u,
                             false, ms)
                        ? 1
                        : 0;
            seconds += ms / 1000.0;
        }
        const auto found = real.find(mode->name);
        const RealFigures f = found != real.end() ? found->second : RealFigures{};
        std::string lost;
        for (const std::string& detail : f.lost)
            lost += (lost.empty() ? "" : "; ") + detail;
        std::printf("%-9s | %3d/%-4d %6.1f | %3d/%-4d %6.1f | %s\n", mode->name, wins, seeds,
                    seconds / seeds, f.wins, f.games, f.games ? f.seconds / f.games : 0.0,
                    lost.c_str());
    }
    std::printf("load average at the end: %.1f\n", LoadAverage());
    return 0;
}
