/*
 * Checks the loaded game data against fixed expectations and collects each breach as one line of
 * text: the tuning values, the three board layouts, the tile kinds, the five mode tables and the
 * quest map. LoadAndLintGameData clears the data, reads config.xml and the mode files from a
 * folder, then calls LintGameData. LintGameData starts from the loader's own problem list and runs
 * every check through a Lint that appends to that same list. The checks read the global tables and
 * gGameTuning, so they are only meaningful once loading has run. Several quota bounds model a
 * paced player who clears one pair every kPairMs.
 */
#include "game/data/GameDataLint.h"

#include "game/data/DataProblems.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/MetamapNodes.h"
#include "game/data/ModeFiles.h"
#include "game/data/TileKinds.h"
#include "velk/data/vlkXmlData.h"
#include "velk/game/GameConfig.h"
#include "velk/game/GameTuning.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <map>
#include <queue>
#include <set>

namespace {

// A paced player clears one pair of cards in this time.
constexpr double kPairMs = 1600.0;
// The share of a Classic board's room a paced player may need before it
// fills: a fifth is left for the deal's bad luck. (The paced player of the
// shipped-level tests wins the first and last records of every board.)
constexpr double kClassicShare = 0.8;
// The card picture the board positions must leave room for.
constexpr float kCardWidth = 50.0f;
constexpr float kCardHeight = 54.0f;
// The picture the boards stand in, and the band of the frame drawn round
// each board's window: the frame stands whole inside the picture.
constexpr int kPictureWidth = 1024;
constexpr int kPictureHeight = 768;
// Width of the frame band on every side of a board's window; the window plus this band must fit
// inside the picture.
constexpr int kFrameMargin = 16;
// The three boards, easy to hard, as columns by rows.
constexpr int kBoardCols[3] = {7, 9, 11};
// Indexed by difficulty minus one, matching the order of the board records.
constexpr int kBoardRows[3] = {8, 10, 12};
// Each mode's table covers the quest's 56 nodes.
constexpr int kQuestNodes = 56;
// Each mode table must hold at least as many records as the quest has nodes.
constexpr int kMinLevels = 56;
// Achievement numbers of the quest unlock list.
constexpr int kAchievementCount = 20;
// The slowest a level's match wait may get along its table.
constexpr int kMinTimeMatch = 300;

// Turns printf-style failure messages into strings appended to a caller-owned list; it keeps a
// reference, so that list must outlive it.
class Lint {
public:
    explicit Lint(std::vector<std::string>& problems) : mProblems(problems) {}

    // The format attribute lets the compiler check the arguments; the format is argument 2 because
    // the implicit this counts as argument 1.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        // Every Fail call adds exactly one line and never stops the check that called it.
        mProblems.push_back(TString::VFormat(format, args).ToStd());
        va_end(args);
    }

private:
    std::vector<std::string>& mProblems;
};

// Every timing value must be positive, and each achievement threshold must be reachable within the
// game's limits.
void CheckTuning(Lint& lint) {
    const TGameTuning& t = gGameTuning;
    if (t.game.lives <= 0)
        lint.Fail("config.xml: game.lives is %d", t.game.lives);
    if (t.game.velocity <= 0.0f)
        lint.Fail("config.xml: game.velocity is %g", static_cast<double>(t.game.velocity));
    // Pairs each value with its config name so a failure can name the field that is wrong.
    const struct {
        const char* name;
        int value;
    } times[] = {{"preLevel", t.time.preLevel},
                 {"initLevel", t.time.initLevel},
                 {"freeze", t.time.freeze},
                 {"showtime", t.time.showtime},
                 {"showCards", t.time.showCards},
                 {"revealWait", t.time.revealWait},
                 {"intervalShowCards", t.time.intervalShowCards},
                 {"intervalHideCards", t.time.intervalHideCards},
                 {"intervalShowGolden", t.time.intervalShowGolden},
                 {"clearTiles", t.time.clearTiles},
                 {"goldenAnim", t.time.timerPeriods[0]},
                 {"standAnim", t.time.timerPeriods[1]},
                 {"matchAnim", t.time.timerPeriods[2]},
                 {"bonusMatchAnim", t.time.timerPeriods[3]},
                 {"vanishAnim", t.time.vanishAnim},
                 {"hideAnim", t.time.hideAnim},
                 {"showAnim", t.time.showAnim}};
    for (const auto& time : times)
        if (time.value <= 0)
            lint.Fail("config.xml: time.%s is %d", time.name, time.value);
    for (int d = 0; d < 3; ++d) {
        if (t.blitz.timer[d] <= 0)
            lint.Fail("blitz.xml: timer.mode%d is %d", d + 1, t.blitz.timer[d]);
        if (t.rome.timer[d] <= 0)
            lint.Fail("rome.xml: timer.mode%d is %d", d + 1, t.rome.timer[d]);
    }
    const auto& a = t.achieve.thresholds;
    // With a range of 1 to 1, screen1 must be exactly 1.
    if (a[TGameTuning::kScreen1] <= 0 || a[TGameTuning::kScreen1] > 1)
        lint.Fail("config.xml: achieve.screen1 is %d (1 at most)", a[TGameTuning::kScreen1]);
    if (a[TGameTuning::kScreen5] <= 0 || a[TGameTuning::kScreen5] > 5)
        lint.Fail("config.xml: achieve.screen5 is %d (5 at most)", a[TGameTuning::kScreen5]);
    // Counted power-ups: one a level at least, so the quest can reach them.
    for (int k : {TGameTuning::kBomb, TGameTuning::kFreeze, TGameTuning::kWild,
                  TGameTuning::kShowtime, TGameTuning::kSidewinder})
        if (a[k] <= 0 || a[k] > kQuestNodes)
            lint.Fail("config.xml: achievement %d's threshold %d is out of the quest's reach", k,
                      a[k]);
    if (a[TGameTuning::kScore] <= 0)
        lint.Fail("config.xml: achieve.score is %d", a[TGameTuning::kScore]);
    // Unlock entries are 1-based achievement numbers and cannot exceed kAchievementCount.
    for (int n : t.achieve.unlockInQuestMode)
        if (n < 1 || n > kAchievementCount)
            lint.Fail("config.xml: achieve.unlockInQuestMode names achievement %d", n);
}

void CheckBoards(Lint& lint) {
    if (GetGameModeCount() != 3)
        lint.Fail("config.xml: %d board layouts (3 wanted)", GetGameModeCount());
    // If there are fewer than three layouts, the ones present are still checked; any beyond three
    // are ignored.
    for (int d = 0; d < std::min(GetGameModeCount(), 3); ++d) {
        const TGameModeRecord& b = *GetGameModeRecord(d);
        if (b.col != kBoardCols[d] || b.row != kBoardRows[d])
            lint.Fail("config.xml: board %d is %d x %d (%d x %d wanted)", d + 1, b.col, b.row,
                      kBoardCols[d], kBoardRows[d]);
        if (b.factorDecreaseTime <= 0.0f || b.factorDecreaseTime > 1.0f)
            lint.Fail("config.xml: board %d: factorDecreaseTime %g", d + 1,
                      static_cast<double>(b.factorDecreaseTime));
        if (b.minTimeBar <= 0)
            lint.Fail("config.xml: board %d: minTimeBar %d", d + 1, b.minTimeBar);
        // The window is read as x, y, width, height. For example, x 20 and width 980 pass: 20 − 16
        // = 4 and 20 + 980 + 16 = 1016, which is within 1024.
        const int* w = b.window;
        if (w[0] - kFrameMargin < 0 || w[1] - kFrameMargin < 0 ||
            w[0] + w[2] + kFrameMargin > kPictureWidth ||
            w[1] + w[3] + kFrameMargin > kPictureHeight)
            lint.Fail("config.xml: board %d: its frame (%d px round the window %d,%d,%d,%d) "
                      "stands past the %d x %d picture",
                      d + 1, kFrameMargin, w[0], w[1], w[2], w[3], kPictureWidth, kPictureHeight);
        if (b.positions.size() < 2 || b.col < 2)
            continue;
        // The horizontal pitch comes from the first two slots. The vertical pitch comes from slot
        // 0 and slot col, the first slot of the next row, with y falling row by row. For example,
        // y 400 against y 340 gives 60, which is at least 54.
        const float dx = b.positions[1].x - b.positions[0].x;
        const float dy = b.positions[0].y - b.positions[static_cast<size_t>(b.col)].y;
        if (dx < kCardWidth || dy < kCardHeight)
            lint.Fail("config.xml: board %d: a pitch of %g x %g leaves no room for the %g x %g "
                      "card",
                      d + 1, static_cast<double>(dx), static_cast<double>(dy),
                      static_cast<double>(kCardWidth), static_cast<double>(kCardHeight));
        const float width = static_cast<float>(b.window[2]);
        const float height = static_cast<float>(b.window[3]);
        // Slots are measured against the window's own width and height. Checking starts at index
        // col and stops at the first slot outside, so each board reports at most one slot.
        for (size_t s = static_cast<size_t>(b.col); s < b.positions.size(); ++s) {
            const TVec2& p = b.positions[s];
            if (p.x - kCardWidth / 2 < 0 || p.x + kCardWidth / 2 > width ||
                p.y - kCardHeight / 2 < 0 || p.y + kCardHeight / 2 > height) {
                lint.Fail("config.xml: board %d: play slot %d at (%g, %g) is outside its %g x %g "
                          "window",
                          d + 1, static_cast<int>(s), static_cast<double>(p.x),
                          static_cast<double>(p.y), static_cast<double>(width),
                          static_cast<double>(height));
                break;
            }
        }
    }
}

void CheckTileKinds(Lint& lint, const vlkXmlData& config) {
    // Counts the records of each kind; names that give kind 0 or less are not counted.
    std::array<int, kTileKindCount> seen{};
    for (int i = 0; i < config.GetRecordCount("tiles"); ++i) {
        const int kind = TileKindFromName(config.GetRecordName("tiles", i));
        if (kind > 0)
            ++seen[static_cast<size_t>(kind)];
        if (TileTypeFromName(config.GetRecordString("tiles", i, "type")) < 0)
            lint.Fail("config.xml: tile record %d has no known type", i + 1);
    }
    // Each kind from 1 up must appear exactly once. Its expected type follows its number: 1–8
    // game, 9–13 bonus, the rest special. The type is checked only when the kind is defined once.
    for (int kind = 1; kind < kTileKindCount; ++kind) {
        if (seen[static_cast<size_t>(kind)] != 1)
            lint.Fail("config.xml: tile kind %s is defined %d times", TileKindName(kind),
                      seen[static_cast<size_t>(kind)]);
        const int type = GetTileKind(kind)->type;
        const int wanted = kind <= 8    ? kTileTypeGame
                           : kind <= 13 ? kTileTypeBonus
                                        : kTileTypeSpecial;
        if (seen[static_cast<size_t>(kind)] == 1 && type != wanted)
            lint.Fail("config.xml: tile kind %s has type %d (%d wanted)", TileKindName(kind), type,
                      wanted);
    }
}

// The difficulty (1-3) a record asks for, or 0 when it names none.
int DifficultyOf(int mode) {
    // A record's mode field doubles as its difficulty; anything outside 1 to 3 yields 0.
    return mode >= 1 && mode <= 3 ? mode : 0;
}

// Maps difficulty 1–3 to board record 0–2; callers treat a null result as a missing board.
const TGameModeRecord* Board(int difficulty) {
    return GetGameModeRecord(difficulty - 1);
}

// Checks shared by every mode table. Record must provide mode, kinds, maxCounts (parallel to
// kinds), timeTile, timeMatch and timeMatchDec.
template <typename Record>
void CheckCommon(Lint& lint, const char* file, int index, const Record& r) {
    if (!DifficultyOf(r.mode))
        lint.Fail("%s: level %d: mode %d is not 1 to 3", file, index + 1, r.mode);
    if (r.kinds.empty())
        lint.Fail("%s: level %d deals no tiles", file, index + 1);
    for (size_t k = 0; k < r.kinds.size(); ++k) {
        const int kind = r.kinds[k];
        // Kinds above kTileMushroom may be dealt only if they are power-ups, and each power-up
        // needs a positive cap at its own index in maxCounts.
        if (kind > kTileMushroom && !IsPowerUpKind(kind))
            lint.Fail("%s: level %d deals the special kind %s", file, index + 1,
                      TileKindName(kind));
        if (IsPowerUpKind(kind) && (k >= r.maxCounts.size() || r.maxCounts[k] <= 0))
            lint.Fail("%s: level %d: the power-up %s has no cap", file, index + 1,
                      TileKindName(kind));
    }
    if (r.timeTile <= 0 || r.timeMatch <= 0)
        lint.Fail("%s: level %d: timeTile %d, timeMatch %d", file, index + 1, r.timeTile,
                  r.timeMatch);
    // For example, timeMatch 1500 with steps of 50 falls to 500 and passes; steps of 61 give 280,
    // which is below 300 and fails.
    if (r.timeMatch - 20 * r.timeMatchDec < kMinTimeMatch)
        lint.Fail("%s: level %d: timeMatch %d less 20 steps of %d falls below %d ms", file,
                  index + 1, r.timeMatch, r.timeMatchDec, kMinTimeMatch);
}

// A paced player keeps a Classic board from filling: with r tiles cleared
// in a row period, the rows entering outrun the player by W - r tiles a
// period, and the free rows last (H - initRows) W / (W - r) periods.
void CheckClassic(Lint& lint) {
    for (int i = 0; i < GetClassicLevelCount(); ++i) {
        const TClassicLevelRecord& r = *GetClassicLevel(i);
        CheckCommon(lint, "classic.xml", i, r);
        if (r.quota <= 0 || r.timeBar <= 0 || r.initRows <= 0)
            lint.Fail("classic.xml: level %d: quota %d, timeBar %d, initRows %d", i + 1, r.quota,
                      r.timeBar, r.initRows);
        // Without a positive quota and timeBar the bound below would be meaningless, so the level
        // gets only the failure above.
        if (r.quota <= 0 || r.timeBar <= 0)
            continue;
        // Quick play counts the last record as the first step past the
        // table, so its rows come faster by the board's factor.
        const bool last = i + 1 == GetClassicLevelCount();
        for (int d = 1; d <= 3; ++d) {
            const TGameModeRecord* b = Board(d);
            // The row period never drops below the board's minimum.
            const double timeBar = last && b ? r.timeBar * b->factorDecreaseTime : r.timeBar;
            // Tiles a paced player clears per row period. For example, a period of 4000 ms (at or
            // above minTimeBar) gives 2 × 4000 / 1600 = 5 tiles.
            const double tiles =
                b ? 2.0 * std::max(timeBar, static_cast<double>(b->minTimeBar)) / kPairMs : 0.0;
            // If the player clears a full row's width per period, the board never fills, so no
            // bound applies.
            if (!b || tiles >= b->col)
                continue;
            // For example, on a 7 × 8 board with 5 tiles per period and 3 initial rows: 0.8 × 5 ×
            // (8 − 3) × 7 / (7 − 5) = 70. A quota of 70 passes and 71 fails.
            const double bound =
                kClassicShare * tiles * (b->row - r.initRows) * b->col / (b->col - tiles);
            if (r.quota > bound)
                lint.Fail("classic.xml: level %d: quota %d is beyond a paced player on board %d "
                          "(%.1f)",
                          i + 1, r.quota, d, bound);
        }
    }
}

void CheckBlitz(Lint& lint) {
    // Uses the shortest timer across all difficulties, so every level's quota must fit the hardest
    // clock.
    const int shortest =
        *std::min_element(gGameTuning.blitz.timer.begin(), gGameTuning.blitz.timer.end());
    for (int i = 0; i < GetBlitzLevelCount(); ++i) {
        const TBlitzLevelRecord& r = *GetBlitzLevel(i);
        CheckCommon(lint, "blitz.xml", i, r);
        // The timer is in seconds. For example, 60 s gives 1.4 × 60000 / 1600 = 52.5 pairs as the
        // most a quota may ask.
        const double bound = 1.4 * shortest * 1000.0 / kPairMs;
        if (r.quota <= 0 || r.quota > bound)
            lint.Fail("blitz.xml: level %d: quota %d (a paced player clears %.1f in %d s)", i + 1,
                      r.quota, bound, shortest);
    }
}

void CheckStrategy(Lint& lint) {
    for (int i = 0; i < GetStrategyLevelCount(); ++i) {
        const TStrategyLevelRecord& r = *GetStrategyLevel(i);
        CheckCommon(lint, "strategy.xml", i, r);
        // Any non-positive field skips the per-board bounds for that level.
        if (r.errorRow <= 0 || r.quota <= 0 || r.initRows <= 0) {
            lint.Fail("strategy.xml: level %d: quota %d, errorRow %d, initRows %d", i + 1, r.quota,
                      r.errorRow, r.initRows);
            continue;
        }
        for (int d = 1; d <= 3; ++d) {
            const TGameModeRecord* b = Board(d);
            if (!b)
                continue;
            // A board starts with at most its own rows.
            const double bound = 1.4 * r.errorRow * (b->row - std::min(r.initRows, b->row) + 1);
            if (r.quota > bound)
                lint.Fail("strategy.xml: level %d: quota %d is beyond %.1f on board %d", i + 1,
                          r.quota, bound, d);
        }
    }
}

void CheckRome(Lint& lint) {
    const auto& index = gGameTuning.rome.index;
    // The start indices are 1-based, must lie within the table and must rise strictly from easy to
    // hard.
    for (int d = 0; d < 3; ++d)
        if (index[d] < 1 || index[d] > GetRomeLevelCount() || (d > 0 && index[d] <= index[d - 1]))
            lint.Fail("rome.xml: index.mode%d is %d", d + 1, index[d]);
    for (int i = 0; i < GetRomeLevelCount(); ++i) {
        const TRomeLevelRecord& r = *GetRomeLevel(i);
        CheckCommon(lint, "rome.xml", i, r);
        // The difficulty range the level lies in.
        int range = 1;
        // Finds the last start index at or below the level's number. For example, with starts {1,
        // 20, 40}, level 25 falls in range 2.
        while (range < 3 && i + 1 >= index[static_cast<size_t>(range)])
            ++range;
        if (r.mode != range)
            lint.Fail("rome.xml: level %d has mode %d in the range of difficulty %d", i + 1, r.mode,
                      range);
        // gpx is 1-based; a null result means the row is missing and the level's remaining checks
        // are skipped.
        const std::vector<int>* marks = GetRomeGraphics(r.gpx - 1);
        const TGameModeRecord* b = Board(range);
        if (!marks) {
            lint.Fail("rome.xml: level %d: gpx %d names no row of romegpx.xml", i + 1, r.gpx);
            continue;
        }
        // The marks row needs one entry per board slot; when the count differs, the mark count is
        // not judged.
        if (b && static_cast<int>(marks->size()) != b->positionCount) {
            lint.Fail("rome.xml: level %d: gpx row %d has %d slots for a board of %d", i + 1, r.gpx,
                      static_cast<int>(marks->size()), b->positionCount);
            continue;
        }
        // Only nonzero entries count as marks.
        const int count =
            static_cast<int>(std::count_if(marks->begin(), marks->end(), [](int v) { return v; }));
        const int timer = gGameTuning.rome.timer[static_cast<size_t>(range - 1)];
        // For example, a 90 s timer gives 0.7 × 90000 / 1600 = 39.375 as the most marks allowed.
        const double bound = 0.7 * timer * 1000.0 / kPairMs;
        if (count <= 0 || count > bound)
            lint.Fail("rome.xml: level %d: %d marks (a paced player clears %.1f in %d s)", i + 1,
                      count, bound, timer);
    }
}

void CheckJoker(Lint& lint) {
    for (int i = 0; i < GetJokerLevelCount(); ++i) {
        const TJokerLevelRecord& r = *GetJokerLevel(i);
        const TGameModeRecord* b = Board(r.mode);
        if (!b)
            continue; // dropped by the loader and reported there
        if (r.rounds <= 0 || r.roundsToWin <= 0 || r.roundsToWin > r.rounds || r.initTiles <= 0)
            lint.Fail("joker.xml: level %d: rounds %d, roundsToWin %d, init_tiles %d", i + 1,
                      r.rounds, r.roundsToWin, r.initTiles);
        // The last round of a quest level deals init_tiles + rounds - 1.
        const int good = r.initTiles + r.rounds - 1;
        if (good * 3 > b->cells)
            lint.Fail("joker.xml: level %d: %d good cards on a board of %d", i + 1, good, b->cells);
    }
    for (int d = 0; d < 3; ++d) {
        // The index value is the number of Joker levels at that difficulty, and three cards per
        // level must fit the board's cells.
        const int levels = gGameTuning.joker.index[static_cast<size_t>(d)];
        const TGameModeRecord* b = Board(d + 1);
        if (levels <= 0 || (b && levels * 3 > b->cells))
            lint.Fail("joker.xml: index.mode%d is %d", d + 1, levels);
    }
}

// The record of a node's level: its difficulty and what it deals.
struct NodeLevel {
    // Set only when the node's mode table has the record.
    bool exists = false;
    int difficulty = 0;
    std::vector<int> kinds;
};

// Looks up the record a node plays by its mode and record index; level 0 and level 1 both resolve
// to record 0. An unknown mode leaves exists false.
NodeLevel LevelOfNode(const TNodeDefinition& node) {
    NodeLevel level;
    const int index = NodeRecordIndex(node.level);
    // Generic, so one body serves every record type that has mode and kinds fields.
    auto take = [&](const auto* record) {
        if (!record)
            return;
        level.exists = true;
        level.difficulty = record->mode;
        level.kinds = record->kinds;
    };
    switch (node.mode) {
    case kModeClassic:
        take(GetClassicLevel(index));
        break;
    case kModeStrategy:
        take(GetStrategyLevel(index));
        break;
    case kModeBlitz:
        take(GetBlitzLevel(index));
        break;
    case kModeRome:
        take(GetRomeLevel(index));
        break;
    case kModeJoker:
        // Joker records supply no kinds here, so Joker nodes never fail the power-up order check.
        if (const TJokerLevelRecord* joker = GetJokerLevel(index)) {
            level.exists = true;
            level.difficulty = joker->mode;
        }
        break;
    default:
        break;
    }
    return level;
}

// The power-up kind of a node reward code; 0 for the others.
int RewardedKind(int reward) {
    // Index 0 is a placeholder so that reward codes 1–5 index directly; every other code gives 0.
    static const int kKinds[] = {0,          kTileWild, kTileBomb, kTileSidewinder, kTileShowtime,
                                 kTileFreeze};
    return reward >= 1 && reward <= 5 ? kKinds[reward] : 0;
}

void CheckQuest(Lint& lint) {
    const int count = GetNodeCount();
    if (count != kQuestNodes)
        lint.Fail("metamap.xml: %d nodes (%d wanted)", count, kQuestNodes);
    // Nodes are walked in index order, so "before" means a lower node number, not map distance.
    std::set<int> rewarded; // power-ups handed out by the nodes before
    // Indexed by mode and then difficulty 1–3; slot 0 is never set.
    std::array<std::array<bool, 4>, kModeIdCount> played{};
    // The node that plays each record of each mode.
    std::array<std::map<int, int>, kModeIdCount> records;
    for (int i = 0; i < count; ++i) {
        const TNodeDefinition& node = *GetNodeDefinition(i);
        const NodeLevel level = LevelOfNode(node);
        // The player sees the node's number as its level.
        if (ShownNodeLevel(node.level) != i + 1)
            lint.Fail("metamap.xml: node %d shows \"Level %d\" (level %d; %d wanted)", i + 1,
                      ShownNodeLevel(node.level), node.level, i);
        if (node.mode > 0 && node.mode < kModeIdCount) {
            // emplace fails on a repeated record index and returns the first node that claimed it.
            // Levels 0 and 1 of the same mode therefore collide, since both map to record 0.
            const auto [at, fresh] =
                records[static_cast<size_t>(node.mode)].emplace(NodeRecordIndex(node.level), i);
            if (!fresh)
                lint.Fail("metamap.xml: nodes %d and %d play the same level record of their mode",
                          at->second + 1, i + 1);
        }
        if (!level.exists) {
            lint.Fail("metamap.xml: node %d: level %d is not in its mode's table", i + 1,
                      node.level);
        } else {
            if (DifficultyOf(level.difficulty))
                played[static_cast<size_t>(node.mode)][static_cast<size_t>(level.difficulty)] =
                    true;
            // Each power-up dealt must already have been granted by an earlier node's reward.
            for (int kind : level.kinds)
                if (IsPowerUpKind(kind) && !rewarded.count(kind))
                    lint.Fail("metamap.xml: node %d deals %s before the quest rewards it", i + 1,
                              TileKindName(kind));
        }
        // The reward is added after this node's own check, so a node cannot deal the power-up it
        // hands out.
        if (const int kind = RewardedKind(node.reward))
            rewarded.insert(kind);
        // Neighbours are 0-based indices and must name existing nodes.
        for (int n : node.neighbours)
            if (n < 0 || n >= count)
                lint.Fail("metamap.xml: node %d unlocks node %d, which does not exist", i + 1,
                          n + 1);
    }
    // Every mode from kModeClassic up must have a node at each of the three difficulties, unless
    // the map is empty.
    for (int mode = kModeClassic; mode < kModeIdCount; ++mode)
        for (int d = 1; d <= 3; ++d)
            if (count > 0 && !played[static_cast<size_t>(mode)][static_cast<size_t>(d)])
                lint.Fail("metamap.xml: no node plays mode %d at difficulty %d", mode, d);

    // Every node is reached from the first.
    std::vector<bool> reached(static_cast<size_t>(count), false);
    std::queue<int> next;
    if (count > 0) {
        reached[0] = true;
        next.push(0);
    }
    while (!next.empty()) {
        const int i = next.front();
        next.pop();
        for (int n : GetNodeDefinition(i)->neighbours)
            if (n >= 0 && n < count && !reached[static_cast<size_t>(n)]) {
                reached[static_cast<size_t>(n)] = true;
                next.push(n);
            }
    }
    for (int i = 0; i < count; ++i)
        if (!reached[static_cast<size_t>(i)])
            lint.Fail("metamap.xml: node %d cannot be reached", i + 1);
}

void CheckTableSizes(Lint& lint) {
    const struct {
        const char* file;
        int count;
    } tables[] = {{"classic.xml", GetClassicLevelCount()},
                  {"blitz.xml", GetBlitzLevelCount()},
                  {"strategy.xml", GetStrategyLevelCount()},
                  {"rome.xml", GetRomeLevelCount()},
                  {"joker.xml", GetJokerLevelCount()}};
    for (const auto& table : tables)
        if (table.count < kMinLevels)
            lint.Fail("%s: %d levels (%d at least)", table.file, table.count, kMinLevels);
    // game.xml must name exactly five modes.
    if (GetGameModeNameCount() != 5)
        lint.Fail("game.xml: %d modes (5 wanted)", GetGameModeNameCount());
}

} // namespace

std::vector<std::string> LintGameData(const vlkXmlData& config) {
    // Problems the loaders recorded come first; each check then appends its own, in the order the
    // calls below run.
    std::vector<std::string> problems = GetDataProblems();
    Lint lint(problems);
    CheckTuning(lint);
    CheckBoards(lint);
    CheckTileKinds(lint, config);
    CheckTableSizes(lint);
    CheckClassic(lint);
    CheckBlitz(lint);
    CheckStrategy(lint);
    CheckRome(lint);
    CheckJoker(lint);
    CheckQuest(lint);
    return problems;
}

std::vector<std::string> LoadAndLintGameData(const TString& folder) {
    // Clears earlier data so that a second load does not mix tables from two folders.
    ResetGameData();
    TString path = folder;
    // Adds a trailing slash unless the folder is empty. For example, "data" becomes
    // "data/config.xml", while an empty folder reads "config.xml".
    if (!path.IsEmpty() && path.CharAt(path.Length() - 1) != '/')
        path += '/';
    vlkXmlData config(path + TString("config.xml"));
    // Without a readable config nothing else is loaded or checked, and this single line is the
    // whole result.
    if (config.IsEmpty())
        return {"config.xml: cannot be read in " + folder.ToStd()};
    ReadGameTuning(config);
    // The tables receive the folder as given, not the slash-ended path.
    LoadConfigTables(config, folder);
    LoadModeFiles(folder);
    return LintGameData(config);
}
