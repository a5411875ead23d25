/*
 * Keeps one clsNodeMap per entry of the node table, along with the current node, the quest total,
 * the pending avatar or power-up reward and the finished flag, and turns the whole map into one
 * TokenString record and back. Read splits a saved record and finds the layout its values fit,
 * allowing one joined value or a missing finished flag. It then reads every value into locals held
 * to its range and commits them only at the end, so a refused record leaves the map as it was.
 * Load hands Read the rest of a stream and logs any repair or refusal. CompleteCurrentNode updates
 * locks, scores, difficulty flags and rewards from the node's definition.
 */
#include "game/progress/clsMetamap.h"

#include "framework/core/log/TLog.h"
#include "game/data/GameIds.h"
#include "game/data/LevelRecords.h"
#include "game/data/MetamapNodes.h"
#include "game/progress/TokenString.h"
#include "game/state/dtUserState.h"
#include "velk/game/GameTuning.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Reward numbers a node definition can name: 1 to 5 are power-ups won on a node's first win, and 6
// and 7 unlock an avatar.
constexpr int kRewardWild = 1;
constexpr int kRewardFreeze = 5;
constexpr int kRewardCat = 6;
constexpr int kRewardDog = 7;

// The values of a saved map, split at every '^'.
std::vector<TString> SplitValues(const TString& text) {
    std::vector<TString> values;
    int start = 0;
    for (;;) {
        const int found = text.FindFirstOf(TString("^"), start);
        if (found >= text.Length()) {
            values.push_back(text.Substring(start));
            return values;
        }
        values.push_back(text.Substring(start, found - start));
        start = found + 1;
    }
}

bool IsWholeInt(const TString& token) {
    int32_t value = 0;
    return TokenString::IsWholeInt(token, value);
}

// A value as the log shows it: at most 24 bytes, printable ASCII only.
std::string Shown(const TString& token) {
    std::string shown;
    for (int i = 0; i < token.Length() && i < 24; ++i) {
        const char c = token.CStr()[i];
        shown += c >= ' ' && c <= '~' ? c : '?';
    }
    return token.Length() > 24 ? shown + "..." : shown;
}

// Where a saved map's values lie: the node count after the has-current
// flag, the current index (when there is one) and the total; then five
// values per node and the finished flag.
struct Layout {
    // Whether the current node's index follows the has-current flag; with it, every later value
    // sits one place further on.
    bool withIndex = false;
    // The finished flag is missing.
    bool cutShort = false;
    // Without the index the version is at 0, the flag at 1, the total at 2, the node count at 3
    // and the nodes from 4. With the index, the total and count move to 3 and 4 and the nodes
    // start at 5. For 10 nodes that gives 4 + 50 + 1 = 55 values, or 56 with the index.
    size_t countAt() const { return withIndex ? 4 : 3; }
    size_t nodesAt() const { return countAt() + 1; }
    size_t Size(int nodes) const {
        return nodesAt() + 5 * static_cast<size_t>(nodes) + (cutShort ? 0 : 1);
    }
    // The values are as many as the layout has for these nodes, and the
    // node count says so; with countMayBeUnread, a count that is no number
    // (or none of 32 bits) is taken on the values' word.
    bool Fits(const std::vector<TString>& values, int nodes, bool countMayBeUnread) const {
        // The size is checked first, so indexing the count below stays inside the values.
        if (values.size() != Size(nodes))
            return false;
        int32_t count = 0;
        if (!TokenString::IsWholeInt(values[countAt()], count))
            return countMayBeUnread;
        return count == nodes;
    }
};

// The layout the values fit, the has-current flag's first: whole, else
// with one value that holds two numbers joined by another character than
// '^' (split in place), else cut short by the finished flag.
bool FindLayout(std::vector<TString>& values, int nodes, bool flagSaysIndex, bool countMayBeUnread,
                Layout& layout, std::string& repair) {
    // Each fit is tried with the flag's word before its opposite, and whole values are tried
    // before a repaired split, which comes before a cut-short record, so the least repair that
    // lines the values up wins.
    for (bool cutShort : {false, true}) {
        for (bool withIndex : {flagSaysIndex, !flagSaysIndex}) {
            layout = Layout{withIndex, cutShort};
            if (layout.Fits(values, nodes, countMayBeUnread))
                return true;
        }
        if (cutShort)
            break;
        // One value that is two numbers joined by a wrong separator.
        size_t joined = values.size();
        // The version at index 0 is left out of this count, so a split is tried only when exactly
        // one later value fails to read.
        int unreadable = 0;
        for (size_t i = 1; i < values.size(); ++i) {
            if (!IsWholeInt(values[i])) {
                ++unreadable;
                joined = i;
            }
        }
        if (unreadable != 1)
            continue;
        const TString& both = values[joined];
        // Each position drops one character and reads both sides: "12x3" fails at 1 ("x3") and
        // splits at 2 into 12 and 3. Both sides keep at least one character.
        for (int at = 1; at + 1 < both.Length(); ++at) {
            const TString first = both.Substring(0, at);
            const TString second = both.Substring(at + 1);
            if (!IsWholeInt(first) || !IsWholeInt(second))
                continue;
            // The split is made on a copy, and values changes only when it fits, so after a failed
            // try the cut-short tests see the original values.
            std::vector<TString> split = values;
            split[joined] = first;
            split.insert(split.begin() + static_cast<long>(joined) + 1, second);
            for (bool withIndex : {flagSaysIndex, !flagSaysIndex}) {
                layout = Layout{withIndex, false};
                if (layout.Fits(split, nodes, countMayBeUnread)) {
                    repair = "value " + std::to_string(joined + 1) + " (\"" + Shown(both) +
                             "\") is read as two values";
                    values.swap(split);
                    return true;
                }
            }
        }
    }
    return false;
}

// Why no layout fits, for the log.
std::string WhyUnfit(const std::vector<TString>& values, int nodes, bool flagSaysIndex) {
    // The reasons are judged against the whole layout the flag asks for, so a missing finished
    // flag shows as one value too few.
    const Layout expected{flagSaysIndex, false};
    int32_t count = 0;
    const bool hasCount = values.size() > expected.countAt();
    // A readable count that disagrees with the node table is reported alone, before any size
    // difference.
    if (hasCount && TokenString::IsWholeInt(values[expected.countAt()], count) && count != nodes)
        return "has " + std::to_string(count) + " nodes, the node table " + std::to_string(nodes);
    const size_t size = expected.Size(nodes);
    // Read after "it".
    const std::string unreadCount =
        hasCount && !TokenString::IsWholeInt(values[expected.countAt()], count)
            ? "has a node count \"" + Shown(values[expected.countAt()]) +
                  "\" that cannot be read and "
            : "";
    return unreadCount + (values.size() < size ? "is cut short: it " : "") + "has " +
           std::to_string(values.size()) + " values where " + std::to_string(size) +
           " were expected";
}

// The board size code (1, 2 or 3) of a mode's level record.
bool LevelRecordMode(int mode, int index, int& code) {
    // Each mode has its own record table; an unknown mode or a null record gives false and leaves
    // code as it was.
    switch (mode) {
    case kModeClassic:
        if (const TClassicLevelRecord* record = GetClassicLevel(index)) {
            code = record->mode;
            return true;
        }
        return false;
    case kModeStrategy:
        if (const TStrategyLevelRecord* record = GetStrategyLevel(index)) {
            code = record->mode;
            return true;
        }
        return false;
    case kModeBlitz:
        if (const TBlitzLevelRecord* record = GetBlitzLevel(index)) {
            code = record->mode;
            return true;
        }
        return false;
    case kModeJoker:
        if (const TJokerLevelRecord* record = GetJokerLevel(index)) {
            code = record->mode;
            return true;
        }
        return false;
    case kModeRome:
        if (const TRomeLevelRecord* record = GetRomeLevel(index)) {
            code = record->mode;
            return true;
        }
        return false;
    default:
        return false;
    }
}

int LevelCount(int mode) {
    switch (mode) {
    case kModeClassic:
        return GetClassicLevelCount();
    case kModeStrategy:
        return GetStrategyLevelCount();
    case kModeBlitz:
        return GetBlitzLevelCount();
    case kModeJoker:
        return GetJokerLevelCount();
    case kModeRome:
        return GetRomeLevelCount();
    default:
        return 0;
    }
}

} // namespace

clsNodeMap::clsNodeMap(const TNodeDefinition* nodeDefinition)
    : definition(nodeDefinition), lives(gGameTuning.game.lives) {}

clsNodeMap::~clsNodeMap() = default;

// Gives -1 for a node without a definition or for a k outside its neighbour list.
int clsNodeMap::GetNeighbour(int k) const {
    if (!definition || k < 0 || k >= static_cast<int>(definition->neighbours.size()))
        return -1;
    return definition->neighbours[static_cast<size_t>(k)];
}

// One node per entry of the node table, in its order, so a node's index is its definition's index.
// The leading :: calls the free table function rather than the member of that name.
clsMetamap::clsMetamap(dtUserState* owner) : mOwner(owner) {
    const int count = ::GetNodeCount();
    mNodes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        mNodes.push_back(std::make_unique<clsNodeMap>(GetNodeDefinition(i)));
}

clsMetamap::~clsMetamap() = default;

// The order written here is the one Layout describes and Read expects: the flag is 1 and followed
// by the index, or 0 alone, and each node gives lock, unlock not yet shown, completion, best score
// and lives.
void clsMetamap::Save(TokenString& out) const {
    out.AppendInt(kStreamVersion);
    if (mCurrent) {
        out.AppendInt(1);
        out.AppendInt(GetCurrentNodeIndex());
    } else {
        out.AppendInt(0);
    }
    out.AppendInt(mQuestTotal);
    out.AppendInt(GetNodeCount());
    for (const auto& node : mNodes) {
        out.AppendInt(node->locked ? 1 : 0);
        out.AppendInt(node->unlockNotYetShown ? 1 : 0);
        out.AppendInt(node->completed ? 1 : 0);
        out.AppendInt(node->bestScore);
        out.AppendInt(node->lives);
    }
    const uint8_t finished = mQuestFinished ? 1 : 0;
    out.AppendBool(finished);
}

clsMetamap::ReadReport clsMetamap::Read(const TString& text) {
    ReadReport report;
    // Each refusal returns at once, before any member is written.
    auto refuse = [&report](const std::string& why) {
        report.reading = Reading::kRefused;
        report.what = TString(why.c_str());
        return report;
    };
    if (text.IsEmpty())
        return refuse("is empty");
    std::vector<TString> values = SplitValues(text);
    int32_t version = 0;
    // A version that reads as another number is another layout; one that
    // reads as no number (or none of 32 bits) is a damaged token, and the
    // map is read when its values line up with this version's, as they do
    // when only the node count cannot be read: when that token is the one
    // fault of the text.
    const bool versionRead = TokenString::IsWholeInt(values[0], version);
    // A readable version other than this one is never reread under this layout.
    if (versionRead && version != kStreamVersion)
        return refuse("is of version " + std::to_string(version) + ", not " +
                      std::to_string(kStreamVersion));
    const int nodes = GetNodeCount();
    int32_t flag = 0;
    const bool flagRead = values.size() > 1 && TokenString::IsWholeInt(values[1], flag);
    // A flag that cannot be read is taken to promise an index; FindLayout still tries the other
    // choice.
    const bool flagSaysIndex = !flagRead || flag != 0;
    Layout layout;
    std::vector<std::string> notes;
    std::string repair;
    int32_t count = 0;
    // countMayBeUnread is versionRead, so when the version is damaged the count must read and
    // match. At most one of the two tokens is ever taken on the values' word.
    if (!FindLayout(values, nodes, flagSaysIndex, versionRead, layout, repair)) {
        if (versionRead)
            return refuse(WhyUnfit(values, nodes, flagSaysIndex));
        const Layout expected{flagSaysIndex, false};
        const std::string start = "does not start with a version (\"" + Shown(values[0]) + "\")";
        if (values.size() > expected.countAt() &&
            !TokenString::IsWholeInt(values[expected.countAt()], count))
            return refuse(start + " and has a node count \"" + Shown(values[expected.countAt()]) +
                          "\" that cannot be read either");
        return refuse(start + ", and its values cannot be lined up with version " +
                      std::to_string(kStreamVersion) + "'s");
    }
    const bool countRead = TokenString::IsWholeInt(values[layout.countAt()], count);
    const bool tokenTaken = !versionRead || !countRead;
    // Because only one token can be taken, its note is always the first, which the refusal check
    // below relies on.
    if (!versionRead)
        notes.push_back("its version \"" + Shown(values[0]) +
                        "\" cannot be read; its values line up with version " +
                        std::to_string(kStreamVersion) + "'s " + std::to_string(nodes) +
                        " nodes, so it is read as version " + std::to_string(kStreamVersion));
    if (!countRead)
        notes.push_back("its node count \"" + Shown(values[layout.countAt()]) +
                        "\" cannot be read; its values line up with the map's " +
                        std::to_string(nodes) + " nodes, so it is read as " +
                        std::to_string(nodes));
    if (!repair.empty())
        notes.push_back(repair);
    if (layout.withIndex != flagSaysIndex || !flagRead)
        notes.push_back("its has-current flag \"" + Shown(values[1]) + "\" is read as " +
                        (layout.withIndex ? "1" : "0"));

    // Every value lined up with its field: read them, holding each to its
    // range.
    clsNodeMap* current = nullptr;
    if (layout.withIndex) {
        int32_t index = -1;
        // An index that does not read, or lies outside the nodes, falls back to node 0; with no
        // nodes at all the map has no current node.
        if (TokenString::IsWholeInt(values[2], index) && index >= 0 && index < nodes) {
            current = mNodes[static_cast<size_t>(index)].get();
        } else if (nodes > 0) {
            current = mNodes[0].get();
            notes.push_back("its current node " + Shown(values[2]) + " is outside its " +
                            std::to_string(nodes) + " nodes, so it started at node 0");
        }
    }
    // The upper bound for saved lives is the tuned count, raised to 3 when that is lower.
    const int maxLives = std::max(gGameTuning.game.lives, 3);
    // The fallbacks a value takes when its token cannot be read: locked, unlock not yet shown, not
    // completed and score 0. Lives falls back to the tuned default below.
    struct NodeValues {
        bool locked = true;
        bool lockRead = true;
        bool notYetShown = true;
        bool completed = false;
        int32_t best = 0;
        int32_t lives = 0;
    };
    std::vector<NodeValues> read(static_cast<size_t>(nodes));
    std::vector<std::string> heldValues;
    // Returns true and sets out when the token reads within [low, high]; otherwise out is left
    // alone and the value is named for the notes.
    auto field = [&](size_t at, int node, const char* name, int32_t low, int32_t high,
                     int32_t& out) {
        int32_t value = 0;
        if (TokenString::IsWholeInt(values[at], value) && value >= low && value <= high) {
            out = value;
            return true;
        }
        heldValues.push_back("node " + std::to_string(node) + "'s " + name + " \"" +
                             Shown(values[at]) + "\"");
        return false;
    };
    // Summed in 64 bits, since each best score may reach INT32_MAX.
    int64_t sum = 0;
    for (int i = 0; i < nodes; ++i) {
        NodeValues& node = read[static_cast<size_t>(i)];
        const size_t at = layout.nodesAt() + 5 * static_cast<size_t>(i);
        int32_t value = 0;
        node.lockRead = field(at, i, "lock", 0, 1, value);
        // lockRead is kept apart from locked so the pass below can open only the locks that could
        // not be read.
        node.locked = !node.lockRead || value == 1;
        node.notYetShown = !field(at + 1, i, "opening shown", 0, 1, value) || value == 1;
        node.completed = field(at + 2, i, "completion", 0, 1, value) && value == 1;
        if (!field(at + 3, i, "best score", 0, INT32_MAX, node.best))
            node.best = 0;
        if (!field(at + 4, i, "lives", 0, maxLives, node.lives))
            node.lives = gGameTuning.game.lives;
        sum += node.best;
    }
    // A lock that cannot be read: open when a won node leads to the node,
    // as winning that node opened it.
    for (int i = 0; i < nodes; ++i) {
        const NodeValues& node = read[static_cast<size_t>(i)];
        if (!node.completed)
            continue;
        const TNodeDefinition* definition = mNodes[static_cast<size_t>(i)]->definition;
        // Only a neighbour's unreadable lock is opened; a lock read as 1 stays locked even next to
        // a won node.
        for (size_t k = 0; definition && k < definition->neighbours.size(); ++k) {
            const int next = definition->neighbours[k];
            if (next >= 0 && next < nodes && !read[static_cast<size_t>(next)].lockRead)
                read[static_cast<size_t>(next)].locked = false;
        }
    }
    if (!heldValues.empty()) {
        std::string list;
        // At most four values are named; the rest are only counted.
        for (size_t i = 0; i < heldValues.size() && i < 4; ++i)
            list += (i ? ", " : "") + heldValues[i];
        if (heldValues.size() > 4)
            list += " and " + std::to_string(heldValues.size() - 4) + " more";
        notes.push_back(list + " cannot be read, so a fresh node's values take their places");
    }
    int32_t total = 0;
    // The total sits just before the node count in either layout. A negative or unreadable total
    // becomes the sum of the read best scores, clamped to INT32_MAX: with best scores 300 and 500
    // it reads as 800.
    if (!TokenString::IsWholeInt(values[layout.countAt() - 1], total) || total < 0) {
        total = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
        notes.push_back("its total \"" + Shown(values[layout.countAt() - 1]) +
                        "\" cannot be read, so it is the sum of the best scores, " +
                        std::to_string(total));
    }
    bool finished = false;
    // A cut-short record has no finished flag, so values.back() would be the last node's lives.
    if (layout.cutShort) {
        notes.push_back("it is cut short by its last value, so the quest reads as not finished");
    } else {
        int32_t value = 0;
        if (TokenString::IsWholeInt(values.back(), value))
            finished = value != 0;
        else
            notes.push_back("its finished flag \"" + Shown(values.back()) +
                            "\" cannot be read, so the quest reads as not finished");
    }
    // A version or count taken on the values' word needs every other value
    // to read as it stands: with a second fault the values could as well
    // be of another layout.
    if (tokenTaken && notes.size() > 1) {
        std::string others;
        for (size_t i = 1; i < notes.size(); ++i)
            others += (i > 1 ? "; " : "") + notes[i];
        const std::string token =
            versionRead
                ? "has a node count \"" + Shown(values[layout.countAt()]) + "\" that cannot be read"
                : "does not start with a version (\"" + Shown(values[0]) + "\")";
        return refuse(token + ", and not every other value reads as it stands (" + others + ")");
    }

    // Only from here on is the map written; every refusal above returned while the members still
    // held their earlier values.
    mCurrent = current;
    mQuestTotal = total;
    for (int i = 0; i < nodes; ++i) {
        clsNodeMap& node = *mNodes[static_cast<size_t>(i)];
        const NodeValues& from = read[static_cast<size_t>(i)];
        node.locked = from.locked;
        node.unlockNotYetShown = from.notYetShown;
        node.completed = from.completed;
        node.bestScore = from.best;
        node.lives = from.lives;
    }
    mQuestFinished = finished;
    // Any note, even a single repair, marks the reading as repaired.
    if (!notes.empty()) {
        std::string what;
        for (const std::string& note : notes)
            what += (what.empty() ? "" : "; ") + note;
        report.reading = Reading::kRepaired;
        report.what = TString(what.c_str());
    }
    return report;
}

bool clsMetamap::Load(TokenString& in) {
    // Everything from the stream's position to its end, separators included, is this map's record.
    // The position is set past the end, so any later read gives the empty text.
    const uint32_t length = static_cast<uint32_t>(in.text.Length());
    const TString text =
        in.position < length ? in.text.Substring(static_cast<int>(in.position)) : TString("");
    in.position = length + 1;
    const ReadReport report = Read(text);
    // A repaired map is kept and counts as loaded, with the repairs logged; only a refusal returns
    // false.
    switch (report.reading) {
    case Reading::kWhole:
        return true;
    case Reading::kRepaired:
        LogPrintf("clsMetamap: the saved quest map was read in part: %s", report.what.CStr());
        return true;
    case Reading::kRefused:
        break;
    }
    LogPrintf("clsMetamap: the saved quest map %s; it was not read, the map stays as it was",
              report.what.CStr());
    return false;
}

void clsMetamap::CompleteCurrentNode(int score) {
    if (!mCurrent)
        return;
    // Taken before completed is set, so a power-up is granted only on the node's first win.
    const bool firstWin = !mCurrent->completed;
    mCurrent->completed = true;
    mCurrent->lives = gGameTuning.game.lives;
    if (const TNodeDefinition* definition = mCurrent->definition) {
        // Neighbour indices outside the node list are skipped; the rest are unlocked whatever
        // their earlier state.
        for (auto it = definition->neighbours.rbegin(); it != definition->neighbours.rend(); ++it) {
            if (*it >= 0 && *it < GetNodeCount())
                mNodes[static_cast<size_t>(*it)]->locked = false;
        }
    }
    // The total grows only by the improvement: a best of 300 and a score of 500 add 200 and make
    // 500 the best, while a score of 250 changes neither.
    if (score > mCurrent->bestScore) {
        mQuestTotal += score - mCurrent->bestScore;
        mCurrent->bestScore = score;
    }
    RecordNodeDifficulty(mCurrent);
    // The owner holds the avatar unlock flags, so without it, or without a definition, no reward
    // is handed out.
    if (!mOwner || !mCurrent->definition)
        return;
    switch (mCurrent->definition->reward) {
    case kRewardCat:
        // The pending reward is set only when the avatar was not already unlocked, so winning its
        // node again raises no second pop-up.
        if (!mOwner->catUnlocked) {
            mOwner->catUnlocked = 1;
            mPendingReward = kRewardCat;
        }
        break;
    case kRewardDog:
        if (!mOwner->dogUnlocked) {
            mOwner->dogUnlocked = 1;
            mPendingReward = kRewardDog;
        }
        break;
    default:
        // A power-up joins the cards with the node's first win; the level
        // tells the player so.
        if (firstWin && mCurrent->definition->reward >= kRewardWild &&
            mCurrent->definition->reward <= kRewardFreeze)
            mWonPowerUp = mCurrent->definition->reward;
        break;
    }
}

void clsMetamap::ResetScoresAndLives() {
    // Without a current node nothing is reset. Only the current node's best score is cleared,
    // while the quest total drops to 0 and every node's lives return to the tuned default.
    if (!mCurrent)
        return;
    mCurrent->bestScore = 0;
    mQuestTotal = 0;
    for (auto it = mNodes.rbegin(); it != mNodes.rend(); ++it)
        (*it)->lives = gGameTuning.game.lives;
}

int clsMetamap::NodeDifficulty(const TNodeDefinition& definition) {
    // 0 means there is no difficulty to record: a node without a level, an empty table or a
    // missing record. A mode outside the known range counts as difficulty 1.
    if (definition.level <= 0)
        return 0;
    if (definition.mode < kModeClassic || definition.mode > kModeRome)
        return 1;
    const int count = LevelCount(definition.mode);
    int code = 0;
    // A level past the table counts as its last record; an empty table
    // gives no difficulty at all.
    if (count <= 0 ||
        !LevelRecordMode(definition.mode, std::min(definition.level, count) - 1, code))
        return 0;
    // Board size code 1 gives difficulty 1, code 2 gives 2, and any other code gives 3.
    return code == 1 ? 1 : code == 2 ? 2 : 3;
}

void clsMetamap::RecordNodeDifficulty(const clsNodeMap* node) {
    if (!node || !node->definition)
        return;
    const int difficulty = NodeDifficulty(*node->definition);
    if (difficulty == 0)
        return;
    // Difficulties 1, 2 and 3 become the distinct bits 1, 2 and 4, recorded per mode.
    const int flag = difficulty == 1 ? 1 : difficulty == 2 ? 2 : 4;
    if (mOwner)
        mOwner->AddDifficultyFlag(node->definition->mode, flag);
}

// Returns nullptr for any index outside the nodes; the lookups below rely on that.
clsNodeMap* clsMetamap::GetNode(int index) const {
    if (index < 0 || index >= GetNodeCount())
        return nullptr;
    return mNodes[static_cast<size_t>(index)].get();
}

int clsMetamap::GetNodeMode(int index) const {
    const clsNodeMap* node = GetNode(index);
    return node && node->definition ? node->definition->mode : 0;
}

bool clsMetamap::IsNodeLocked(int index) const {
    const clsNodeMap* node = GetNode(index);
    return !node || node->locked;
}

bool clsMetamap::SetCurrentNode(int index) {
    clsNodeMap* node = GetNode(index);
    if (!node)
        return false;
    mCurrent = node;
    return true;
}

// Found by comparing pointers, so the cost grows with the node count; gives -1 without a current
// node.
int clsMetamap::GetCurrentNodeIndex() const {
    for (size_t i = 0; mCurrent && i < mNodes.size(); ++i) {
        if (mNodes[i].get() == mCurrent)
            return static_cast<int>(i);
    }
    return -1;
}

int clsMetamap::GetCurrentNodeLives() const {
    return mCurrent ? mCurrent->lives : 0;
}

// A life count of 0 or less is stored as 1.
void clsMetamap::SetCurrentNodeLives(int lives) {
    if (mCurrent)
        mCurrent->lives = lives > 0 ? lives : 1;
}

int clsMetamap::GetCurrentNodeReward() const {
    return mCurrent && mCurrent->definition ? mCurrent->definition->reward : 0;
}

int clsMetamap::GetCurrentNodeGoal() const {
    return mCurrent && mCurrent->definition ? mCurrent->definition->goal : 0;
}

int clsMetamap::GetCurrentNodeLevel() const {
    return mCurrent && mCurrent->definition ? mCurrent->definition->level : -1;
}

// True only while a 6 or 7 is pending; a won power-up is kept apart, in mWonPowerUp.
bool clsMetamap::IsAvatarUnlockPending() const {
    return mPendingReward == kRewardCat || mPendingReward == kRewardDog;
}
