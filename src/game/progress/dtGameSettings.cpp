/*
 * Keeps each player's progress record in the preferences database and connects it to the game
 * script. One static table of profile keys drives both LoadUserData and Save. Each key ties a
 * stored name to a dtUserState field, with its range, its default and the load and save steps and
 * styles it belongs to. LoadUserData builds a fresh record, treats a profile of another version as
 * new, then reads the avatar, the quest map and the table's keys. A value that cannot be read
 * takes its default and its stored text is noted. Every store runs as one transaction that first
 * copies the noted texts under names ending in "Unread", then commits or rolls back.
 */
#include "game/progress/dtGameSettings.h"

#include "framework/core/log/TLog.h"
#include "framework/core/prefs/TPrefsDB.h"
#include "framework/script/engine/LuaApi.h"
#include "framework/script/host/TScript.h"
#include "framework/ui/script/TScriptBinding.h"
#include "game/data/GameIds.h"
#include "game/data/ModeFiles.h"
#include "game/progress/TokenString.h"
#include "game/progress/clsMetamap.h"
#include "game/state/dtUserState.h"
#include "velk/game/GameConfig.h"
#include "velk/game/GameStepGuard.h"
#include "velk/game/GameTuning.h"
#include "velk/globals/GameGlobals.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// A stored UserDataVersion that is not exactly this number makes LoadUserData read the profile as
// a new one.
constexpr int kProfileVersion = dtGameSettings::kProfileVersion;
// The lives of a fresh profile and of a quest load, whatever the game data
// says.
constexpr int kProfileLives = 3;

// These names are stored outside the key table's load walk: the version, the avatar (read on its
// own), the quest map text, and the instruction bits, which MarkInstructionShown also stores
// directly.
const TString kVersionKey("UserDataVersion");
const TString kAvatarKey("UserAvatar");
const TString kMetamapKey("UserMetamap");
const TString kInstructionsKey("UserLevelInstructions");
// Both are read and written with player index -1 rather than a player's own index; vlkUser's value
// picks the player whose vlkFirstTime flag ClearFirstTime and IsFirstTime use.
const TString kUserKey("vlkUser");
const TString kFirstTimeKey("vlkFirstTime");

// Indexed by avatar code 0..3, the range kAvatarRange allows; AvatarCodeOf and GetUserAvatarName
// rely on this order.
const char* const kAvatarNames[] = {"boy", "girl", "dog", "cat"};

// Where a key is read and written: in quick play (the empty style too), in
// the quest, or in both.
enum Styles : uint8_t { kNone = 0, kQuick = 1, kQuest = 2, kBoth = 3 };

// The steps of a load and of a save that walk the key table.
enum class LoadStep : uint8_t { kNever, kQuickValues, kQuestValues, kEveryStyle };
// Save walks the whole table once per step, in this order, so every head key is written before any
// style value, and tail keys come last.
enum class SaveStep : uint8_t { kHead, kStyleValues, kTail };

// One value of the progress record: a plain field, a field per mode, a
// field per mode and difficulty, or a byte.
struct Field {
    // The builders below set just one of the four member pointers. Get and Set test them in this
    // order, and the last branch uses byte.
    int32_t dtUserState::*scalar = nullptr;
    std::array<int32_t, kModeIdCount> dtUserState::*byMode = nullptr;
    dtUserState::PerMode dtUserState::*perMode = nullptr;
    uint8_t dtUserState::*byte = nullptr;
    // Used only by the byMode and perMode branches, and by a kRomeStart default to pick the Rome
    // start level.
    int mode = 0;
    int difficulty = 0;

    int32_t Get(const dtUserState& user) const {
        if (scalar)
            return user.*scalar;
        if (byMode)
            return (user.*byMode)[mode];
        if (perMode)
            return (user.*perMode)[mode][difficulty];
        // A byte field keeps only 8 bits through Set. Its keys are flags held to 0..1, so nothing
        // is lost.
        return user.*byte;
    }
    void Set(dtUserState& user, int32_t value) const {
        if (scalar)
            user.*scalar = value;
        else if (byMode)
            (user.*byMode)[mode] = value;
        else if (perMode)
            (user.*perMode)[mode][difficulty] = value;
        else
            user.*byte = static_cast<uint8_t>(value);
    }
};

// Each builder sets one member pointer, leaving the other three null, which is what Get and Set
// expect.
Field Scalar(int32_t dtUserState::*member) {
    Field field;
    field.scalar = member;
    return field;
}
Field ByMode(std::array<int32_t, kModeIdCount> dtUserState::*member, int mode) {
    Field field;
    field.byMode = member;
    field.mode = mode;
    return field;
}
Field PerMode(dtUserState::PerMode dtUserState::*member, int mode, int difficulty) {
    Field field;
    field.perMode = member;
    field.mode = mode;
    field.difficulty = difficulty;
    return field;
}
Field Byte(uint8_t dtUserState::*member) {
    Field field;
    field.byte = member;
    return field;
}

// A default of the game data: the game's lives, or the Rome start level of
// the difficulty (Rome keys only).
enum class Default : uint8_t { kValue, kGameLives, kRomeStart };

// The values a key may hold. A value stored outside is held to the nearest
// end, or, for a code (an avatar, a mode, a set of bits), to the key's
// default; a stored text read outside reads as the default.
struct Range {
    int32_t low = 0;
    int32_t high = INT32_MAX;
    bool code = false;
    // The lives a profile may hold: up to the game's own.
    bool lives = false;

    // For a lives key the top is the larger of the game data's lives and kProfileLives. With 5
    // lives in the game data a stored 5 holds; with 2, the top is still 3.
    int32_t High() const { return lives ? std::max(gGameTuning.game.lives, kProfileLives) : high; }
    bool Holds(int64_t value) const { return value >= low && value <= High(); }
    // Examples: on kLevelRange a 0 becomes 1, the nearest end; on kAmount a -5 becomes 0. On
    // kAvatarRange, a code, a 7 becomes the key's default rather than 3.
    int32_t Hold(int64_t value, int32_t defaultValue) const {
        if (Holds(value))
            return static_cast<int32_t>(value);
        if (code)
            return defaultValue;
        return value < low ? low : High();
    }
};

// Plain counts: 0 to INT32_MAX, so a negative count is held to 0.
constexpr Range kAmount{};
constexpr Range kLevelRange{1, INT32_MAX, false, false};
constexpr Range kLivesRange{0, INT32_MAX, false, true};
constexpr Range kFlagRange{0, 1, true, false};
constexpr Range kDifficultyBits{0, 7, true, false};
constexpr Range kInstructionBits{0, 31, true, false};
constexpr Range kAvatarRange{0, 3, true, false};
// Mode ids are taken to run from kModeClassic to kModeRome, the same interval ModeIndexFromName
// and FindProfileKey loop over.
constexpr Range kModeRange{kModeClassic, kModeRome, true, false};

// One key of a profile. A mode-prefixed key's name follows the record's
// mode name ("Classic" + "UserBestCombo"). A flag reads true only for a
// stored 1 and is written as 1 or 0; a clamped counter is written as no
// more than its achievement threshold.
struct ProfileKey {
    // For a mode-prefixed key this is only the suffix; KeyName adds the record's mode name when
    // the key is read or written.
    TString name;
    Field field;
    // Used when defaultKind is kValue, and by a kRomeStart key of any mode but Rome.
    int32_t defaultValue = 0;
    Default defaultKind = Default::kValue;
    // kNever keys are skipped by every load step; the version, mode and avatar are handled apart.
    LoadStep load = LoadStep::kNever;
    Styles loadStyles = kNone;
    SaveStep save = SaveStep::kStyleValues;
    Styles saveStyles = kNone;
    bool modePrefixed = false;
    bool flag = false;
    // -1 means no cap; otherwise an index into the achievement thresholds, applied only when the
    // value is saved, never when it is loaded.
    int clampThreshold = -1;
    // The values the key may hold (see Range).
    Range range;

    // A kRomeStart key of Rome at difficulty 2 returns gGameTuning.rome.index[2]; the same
    // family's Classic key returns its plain default of 1. A kGameLives key follows the loaded
    // game data each time it is asked.
    int32_t DefaultValue() const {
        switch (defaultKind) {
        case Default::kGameLives:
            return gGameTuning.game.lives;
        case Default::kRomeStart:
            if (field.mode == kModeRome)
                return gGameTuning.rome.index[static_cast<size_t>(field.difficulty)];
            break;
        case Default::kValue:
            break;
        }
        return defaultValue;
    }
};

// Builds a key with a plain default that is neither flag, clamped nor prefixed; the helpers below
// adjust those afterwards.
ProfileKey Key(const char* name, Field field, int32_t defaultValue, LoadStep load,
               Styles loadStyles, SaveStep save, Styles saveStyles, Range range = kAmount) {
    ProfileKey key;
    key.range = range;
    key.name = TString(name);
    key.field = field;
    key.defaultValue = defaultValue;
    key.load = load;
    key.loadStyles = loadStyles;
    key.save = save;
    key.saveStyles = saveStyles;
    return key;
}

// A value every style reads and only the quest writes.
ProfileKey QuestValue(const char* name, Field field, Range range = kAmount) {
    return Key(name, field, 0, LoadStep::kEveryStyle, kBoth, SaveStep::kStyleValues, kQuest, range);
}

// A quest counter that is saved as no more than its achievement threshold, while the record itself
// keeps the full count.
ProfileKey Clamped(const char* name, int32_t dtUserState::*member, int threshold) {
    ProfileKey key = QuestValue(name, Scalar(member));
    key.clampThreshold = threshold;
    return key;
}

// Besides marking the key, it replaces the range with 0..1 as a code, so any other stored value
// reads as the default.
ProfileKey Flag(ProfileKey key) {
    key.flag = true;
    key.range = kFlagRange;
    return key;
}

// A quick-play-only value held in one dtUserState field. Stored per mode as, for instance,
// "BlitzUserLives", so the field always holds the loaded mode's value.
ProfileKey ModeKey(const char* suffix, int32_t dtUserState::*member, int32_t defaultValue,
                   Range range = kAmount) {
    ProfileKey key = Key(suffix, Scalar(member), defaultValue, LoadStep::kQuickValues, kQuick,
                         SaveStep::kStyleValues, kQuick, range);
    key.modePrefixed = true;
    return key;
}

// The quick-play values per mode and difficulty.
void AddFamily(std::vector<ProfileKey>& keys, const char* pattern,
               dtUserState::PerMode dtUserState::*member, std::initializer_list<int> modes,
               const char* const (&difficulties)[3], int32_t defaultValue, Default kind,
               Range range = kAmount) {
    // Three keys per mode, with difficulty indices 0..2 in the order of the names passed. For
    // example "User%sLevel%s" with Rome and "Hard" gives "UserRomeLevelHard" at difficulty 2.
    for (int mode : modes) {
        for (int d = 0; d < 3; ++d) {
            const TString name =
                TString::Format(pattern, ModeNameFromIndex(mode).CStr(), difficulties[d]);
            ProfileKey key =
                Key(name.CStr(), PerMode(member, mode, d), defaultValue, LoadStep::kQuickValues,
                    kQuick, SaveStep::kStyleValues, kQuick, range);
            key.defaultKind = kind;
            keys.push_back(key);
        }
    }
}

// Every key of a profile but the version, the avatar and the quest map,
// in the order in which the load and the save walk them.
const std::vector<ProfileKey>& ProfileKeys() {
    // Built once on first use and kept for the program's life. FindProfileKey returns pointers
    // into it, and within each step its order is the order keys are read and written.
    static const std::vector<ProfileKey> keys = [] {
        using U = dtUserState;
        using T = TGameTuning;
        std::vector<ProfileKey> k;
        // Written, never read: the mode comes from the script.
        k.push_back(Key("UserMode", Scalar(&U::mode), kModeClassic, LoadStep::kNever, kNone,
                        SaveStep::kHead, kBoth, kModeRange));
        // Read on its own: it is this object's avatar too.
        k.push_back(Key("UserAvatar", Scalar(&U::avatar), 0, LoadStep::kNever, kNone,
                        SaveStep::kHead, kBoth, kAvatarRange));
        // In the quest these five fields are not read from the table: LoadUserData sets them
        // itself, and quest saves skip them.
        k.push_back(ModeKey("UserBestCombo", &U::bestCombo, 0));
        k.push_back(ModeKey("UserTotalScore", &U::totalScore, 0));
        k.push_back(ModeKey("UserLevel", &U::level, 1, kLevelRange));
        k.push_back(ModeKey("UserLives", &U::lives, kProfileLives, kLivesRange));
        k.push_back(ModeKey("UserInfiniteLevel", &U::infiniteLevel, 0));
        // Read and written in both styles, in the tail step, so a save writes them after every
        // style value.
        k.push_back(Key("UserAllQuest", Scalar(&U::allQuest), 0, LoadStep::kEveryStyle, kBoth,
                        SaveStep::kTail, kBoth, kFlagRange));
        k.push_back(Key("UserHalfQuest", Scalar(&U::halfQuest), 0, LoadStep::kEveryStyle, kBoth,
                        SaveStep::kTail, kBoth, kFlagRange));
        k.push_back(QuestValue("UserCombo25", Scalar(&U::combo25)));
        k.push_back(QuestValue("UserCombo50", Scalar(&U::combo50)));
        k.push_back(QuestValue("UserChain20", Scalar(&U::chain20)));
        // Threshold indices come from TGameTuning and pick entries of
        // gGameTuning.achieve.thresholds.
        k.push_back(Clamped("UserBomb", &U::bomb, T::kBomb));
        k.push_back(Clamped("UserFreeze", &U::freeze, T::kFreeze));
        k.push_back(Clamped("UserWild", &U::wild, T::kWild));
        k.push_back(Clamped("UserSideWinder", &U::sidewinder, T::kSidewinder));
        k.push_back(Clamped("UserShowTime", &U::showtime, T::kShowtime));
        k.push_back(QuestValue("UserScreen1", Scalar(&U::screen1)));
        k.push_back(QuestValue("UserScreen5", Scalar(&U::screen5)));
        // Read in every style, written by quick play only.
        const struct {
            const char* name;
            int mode;
        } quickBits[] = {{"UserBlitz", kModeBlitz},
                         {"UserRome", kModeRome},
                         {"UserClassic", kModeClassic},
                         {"UserStrategy", kModeStrategy},
                         {"UserJoker", kModeJoker}};
        // Every style reads these bits, but only a quick-play save writes them, so a quest save
        // leaves the stored bits as they were.
        for (const auto& bits : quickBits)
            k.push_back(Key(bits.name, ByMode(&U::quickDifficultyBits, bits.mode), 0,
                            LoadStep::kEveryStyle, kBoth, SaveStep::kStyleValues, kQuick,
                            kDifficultyBits));
        // scoreAchieved is stored under the name "UserMoney", as 1 or 0.
        k.push_back(Flag(QuestValue("UserMoney", Scalar(&U::scoreAchieved))));
        // Only a quest load reads it, from the kQuestValues step, and only a quest save writes it.
        // MarkInstructionShown also stores it at once under the same name.
        k.push_back(Key("UserLevelInstructions", Scalar(&U::instructionsShown), 0,
                        LoadStep::kQuestValues, kQuest, SaveStep::kStyleValues, kQuest,
                        kInstructionBits));
        const struct {
            const char* name;
            int mode;
        } questBits[] = {{"UserDiffBlitz", kModeBlitz},
                         {"UserDiffClassic", kModeClassic},
                         {"UserDiffCradle", kModeRome},
                         {"UserDiffJoker", kModeJoker},
                         {"UserDiffStrategy", kModeStrategy}};
        // These are the bits RecordNodeDifficulty raises when a quest node is won. Rome's are
        // stored under "UserDiffCradle".
        for (const auto& bits : questBits)
            k.push_back(
                QuestValue(bits.name, ByMode(&U::questDifficultyBits, bits.mode), kDifficultyBits));
        k.push_back(Flag(QuestValue("UserCatUnlocked", Byte(&U::catUnlocked))));
        k.push_back(Flag(QuestValue("UserDogUnlocked", Byte(&U::dogUnlocked))));

        // Labels for difficulty indices 0..2: score families name them by size, level and combo
        // families by difficulty.
        const char* const sizes[3] = {"Small", "Medium", "Large"};
        const char* const levels[3] = {"Easy", "Medium", "Hard"};
        AddFamily(k, "UserScore%s%s", &U::score,
                  {kModeClassic, kModeBlitz, kModeStrategy, kModeRome, kModeJoker}, sizes, 0,
                  Default::kValue);
        AddFamily(k, "UserHighScore%s%s", &U::highScore,
                  {kModeClassic, kModeBlitz, kModeStrategy, kModeRome, kModeJoker}, sizes, 0,
                  Default::kValue);
        AddFamily(k, "User%sLevel%s", &U::modeLevel,
                  {kModeClassic, kModeBlitz, kModeStrategy, kModeRome, kModeJoker}, levels, 1,
                  Default::kRomeStart, kLevelRange);
        // Joker is left out here, so Joker has no per-difficulty combo keys and its modeBestCombo
        // rows are only reset, never stored.
        AddFamily(k, "User%s%sCombo", &U::modeBestCombo,
                  {kModeClassic, kModeBlitz, kModeStrategy, kModeRome}, levels, 0, Default::kValue);
        // The modes are listed in another order, which changes only where these keys fall in the
        // table.
        AddFamily(k, "User%sLives%s", &U::modeLives,
                  {kModeBlitz, kModeClassic, kModeJoker, kModeRome, kModeStrategy}, levels, 0,
                  Default::kGameLives, kLivesRange);
        return k;
    }();
    return keys;
}

// For example, Blitz with "UserLives" gives "BlitzUserLives". A mode with no name, such as -1,
// gives the bare suffix.
TString KeyName(const ProfileKey& key, const dtUserState& user) {
    return key.modePrefixed ? ModeNameFromIndex(user.mode) + key.name : key.name;
}

// A flag is written as 0 or 1 whatever the field holds. A clamped counter of 12 with a threshold
// of 10 is written as 10.
int32_t StoredValue(const ProfileKey& key, const dtUserState& user) {
    const int32_t value = key.field.Get(user);
    if (key.flag)
        return value != 0 ? 1 : 0;
    if (key.clampThreshold >= 0)
        return std::min(value,
                        gGameTuning.achieve.thresholds[static_cast<size_t>(key.clampThreshold)]);
    return value;
}

// The profile key stored under a name (a mode-prefixed key under any
// mode's name, or none); null for any other name.
const ProfileKey* FindProfileKey(const TString& name) {
    // A linear search in which the first match wins. "StrategyUserBestCombo" finds the
    // UserBestCombo key through the inner loop; the bare "UserBestCombo" matches it too.
    for (const ProfileKey& key : ProfileKeys()) {
        if (key.name == name)
            return &key;
        for (int mode = kModeClassic; key.modePrefixed && mode <= kModeRome; ++mode) {
            if (ModeNameFromIndex(mode) + key.name == name)
                return &key;
        }
    }
    return nullptr;
}

// Every name a profile's values are stored under.
std::vector<TString> ProfileKeyNames() {
    // For a mode-prefixed key, both the bare suffix and all five prefixed names are listed, so
    // NoteWholeProfile collects stored values under any of them.
    std::vector<TString> names = {kVersionKey, kMetamapKey};
    for (const ProfileKey& key : ProfileKeys()) {
        names.push_back(key.name);
        for (int mode = kModeClassic; key.modePrefixed && mode <= kModeRome; ++mode)
            names.push_back(ModeNameFromIndex(mode) + key.name);
    }
    return names;
}

// A value about to be stored, held to the key's range; logged when held.
// shown is the value as it came.
int32_t HeldForStore(int player, const TString& key, const Range& range, int64_t value,
                     int32_t defaultValue, const TString& shown) {
    // Logs only when holding changed the value, for example a level of 0 stored as 1. The 64-bit
    // value is compared, so an overflowing input is always reported.
    const int32_t held = range.Hold(value, defaultValue);
    if (held != value)
        LogPrintf("dtGameSettings: player %d's \"%s\" of %s is outside %d to %d; it is stored "
                  "as %d",
                  player, key.CStr(), shown.CStr(), range.low, range.High(), held);
    return held;
}

// An integer of a player's record; the default when it is not stored.
// False, with a log line, when the stored text is not a whole number in
// the key's range (a damaged value: 99999999999 is no more the largest
// score there is than "x" is a score): the value is the default then, and
// text the stored text.
bool ReadInRange(TPrefsDB& prefs, int player, const TString& key, const Range& range,
                 int32_t defaultValue, int32_t& value, TString& text) {
    // Set first, so both an absent key and an unreadable text leave the default in value.
    value = defaultValue;
    // An absent key counts as read: nothing is noted, and text stays as the caller passed it.
    if (!prefs.HasValue(key, player))
        return true;
    text = prefs.GetValue(key, TString(""), player);
    int64_t stored = 0;
    // Parsing into 64 bits lets a value beyond 32 bits fail the range check instead of wrapping
    // into it.
    if (TokenString::IsWholeNumber(text, stored) && range.Holds(stored)) {
        value = static_cast<int32_t>(stored);
        return true;
    }
    // The log shows at most 40 characters, with every byte outside printable ASCII as '?',
    // followed by "..." when the text was longer.
    std::string shown = text.Substring(0, 40).ToStd();
    for (char& c : shown)
        c = c >= ' ' && c <= '~' ? c : '?';
    LogPrintf("dtGameSettings: player %d's \"%s\" reads \"%s%s\", which is not a whole number "
              "from %d to %d; it is read as %d, and the stored text is kept aside when the value "
              "is next stored",
              player, key.CStr(), shown.c_str(), text.Length() > 40 ? "..." : "", range.low,
              range.High(), value);
    return false;
}

// Returns null rather than throwing when allocation fails.
vlkGameSettings* CreateGameSettings() {
    return new (std::nothrow) dtGameSettings;
}

// Does anything only when the global settings object is a dtGameSettings; it then reloads the
// current player's profile and saves it straight away.
void LoadProfileAfterGameData() {
    if (auto* settings = dynamic_cast<dtGameSettings*>(gGameSettings))
        settings->ChangeUserData();
}

} // namespace

// Compares without case, so "blitz" and "BLITZ" both give Blitz; any other name gives -1.
int ModeIndexFromName(const TString& name) {
    TString lower = name;
    lower.ToLower();
    for (int mode = kModeClassic; mode <= kModeRome; ++mode) {
        TString candidate = ModeNameFromIndex(mode);
        candidate.ToLower();
        if (lower == candidate)
            return mode;
    }
    return -1;
}

// An index outside the five modes gives empty text, which KeyName and FindProfileKey then put in
// front of a suffix.
TString ModeNameFromIndex(int index) {
    switch (index) {
    case kModeClassic:
        return TString("Classic");
    case kModeStrategy:
        return TString("Strategy");
    case kModeBlitz:
        return TString("Blitz");
    case kModeJoker:
        return TString("Joker");
    case kModeRome:
        return TString("Rome");
    default:
        return TString("");
    }
}

// Only the exact lower-case "easy" and "medium" match, so any other text, "Easy" included, gives
// 2.
int DifficultyIndexFromName(const TString& name) {
    if (name == TString("easy"))
        return 0;
    if (name == TString("medium"))
        return 1;
    return 2;
}

// The bindings are made only when a game script exists. Either way the object becomes the level
// services' progress, which the destructor undoes.
dtGameSettings::dtGameSettings() {
    if (TScript* script = GetGameScript()) {
        BindScriptFunction(*script, "gfn_changeUserData", this,
                           &dtGameSettings::ScriptChangePlayer);
        BindScriptFunction(*script, "gnf_changeAvatar", this, &dtGameSettings::ChangeAvatar);
        BindScriptFunction(*script, "gfn_isShownInstruction", this,
                           &dtGameSettings::MarkInstructionShown);
        BindScriptFunction(*script, "gfn_getCurrentUserAvatar", this,
                           &dtGameSettings::GetCurrentUserAvatarName);
        BindScriptFunction(*script, "gfn_startGameAgain", this,
                           &dtGameSettings::ScriptStartGameAgain);
    }
    GetLevelServices().progress = this;
}

// Clears progress only while it still points here. ReplaceUserState(nullptr) also drops the quest
// map it published.
dtGameSettings::~dtGameSettings() {
    ForgetScriptBindings(this);
    LevelServices& services = GetLevelServices();
    if (services.progress == this)
        services.progress = nullptr;
    ReplaceUserState(nullptr);
}

dtUserState* dtGameSettings::GetUserState() {
    return static_cast<dtUserState*>(mProgress.get());
}

// The published quest map is cleared before the old record is freed, so services never hold a map
// that is gone. It is cleared only when it is the old record's own map.
void dtGameSettings::ReplaceUserState(dtUserState* state) {
    // Nobody may read the old map once it is gone.
    LevelServices& services = GetLevelServices();
    dtUserState* old = GetUserState();
    if (old && services.questMap == old->GetMetamap())
        services.questMap = nullptr;
    mProgress.reset(state);
    if (state)
        services.questMap = state->GetMetamap();
}

// An unset gGameStyle counts as quick play.
bool dtGameSettings::IsQuickStyle() {
    const TString style = GetScriptGlobal("gGameStyle");
    return style.IsEmpty() || style == TString("quick");
}

// For example, "UserBomb" is kept aside as "UserBombUnread".
TString dtGameSettings::UnreadKeyOf(const TString& key) {
    return key + TString("Unread");
}

// Notes every stored value under the profile's names, the version excepted since kProfileKeyNames
// starts with it. KeepUnreadAside later copies them beside the new profile the next store writes.
void dtGameSettings::NoteWholeProfile(TPrefsDB& prefs, int player, const TString& version) {
    mUnreadVersion = version;
    for (const TString& key : ProfileKeyNames()) {
        if (prefs.HasValue(key, player))
            mUnread.push_back({key, prefs.GetValue(key, TString(""), player)});
    }
    LogPrintf("dtGameSettings: player %d's profile is of version \"%s\", not %d: it is read as a "
              "new one, and its %zu stored values are kept aside when it is next saved",
              player, version.Substring(0, 40).CStr(), kProfileVersion, mUnread.size());
}

// The old record and map are released before anything is read, so a failed load never leaves them
// in place.
void dtGameSettings::LoadUserData() {
    ReplaceUserState(nullptr);
    auto* user = new dtUserState;
    TString modeName = GetScriptGlobal("gGameMode");
    if (modeName.IsEmpty())
        modeName = TString("Classic");
    // An unknown mode name leaves mode at -1, and mode-prefixed keys are then stored under their
    // bare suffix.
    user->mode = ModeIndexFromName(modeName);
    user->SetMetamap(std::make_unique<clsMetamap>());

    TPrefsDB& prefs = *GetPrefs();
    const int player = GetCurrentUserIndex();
    // The noted texts belong to the player just loaded; KeepUnreadAside copies them only for that
    // player.
    mUnread.clear();
    mUnreadVersion = TString();
    mUnreadPlayer = player;
    // A player without a version is a new one; one of another version
    // is read as a new one, its stored values kept aside.
    const TString version = prefs.GetValue(kVersionKey, TString(""), player);
    int32_t versionNumber = -1;
    // A missing version reads as empty text, which fails IsWholeInt. Without a stored version the
    // profile is only given defaults, with nothing noted; a stored but different version is noted
    // whole.
    if (!TokenString::IsWholeInt(version, versionNumber) || versionNumber != kProfileVersion) {
        if (prefs.HasValue(kVersionKey, player))
            NoteWholeProfile(prefs, player, version);
        SetDefaultUserData(user);
        ReplaceUserState(user);
        return;
    }
    // A value read back out of its range reads as the default, its text
    // noted.
    auto readHeld = [&](const TString& key, const Range& range, int32_t defaultValue) {
        int32_t value = 0;
        TString text;
        if (!ReadInRange(prefs, player, key, range, defaultValue, value, text))
            mUnread.push_back({key, text});
        return value;
    };
    // mAvatar is kept apart from the record so that SetDefaultUserData can give a new profile the
    // same avatar.
    mAvatar = readHeld(kAvatarKey, kAvatarRange, 0);
    user->avatar = mAvatar;
    if (prefs.HasValue(kMetamapKey, player)) {
        const TString stored = prefs.GetValue(kMetamapKey, TString(""), player);
        // A refused read leaves the map as freshly built, every node locked and no current node.
        const clsMetamap::ReadReport read = user->GetMetamap()->Read(stored);
        if (read.reading == clsMetamap::Reading::kRepaired)
            LogPrintf("dtGameSettings: player %d's quest map was read in part: %s; the rest was "
                      "read as stored",
                      player, read.what.CStr());
        else if (read.reading == clsMetamap::Reading::kRefused)
            LogPrintf("dtGameSettings: player %d's quest map cannot be read: it %s; the quest "
                      "starts afresh",
                      player, read.what.CStr());
        // Both a repaired and a refused map note the stored text, so the original survives under
        // "UserMetamapUnread".
        if (read.reading != clsMetamap::Reading::kWhole)
            mUnread.push_back({kMetamapKey, stored});
    }

    const bool quick = IsQuickStyle();
    const Styles style = quick ? kQuick : kQuest;
    auto readStep = [&](LoadStep step) {
        for (const ProfileKey& key : ProfileKeys()) {
            if (key.load != step || !(key.loadStyles & style))
                continue;
            const int32_t value = readHeld(KeyName(key, *user), key.range, key.DefaultValue());
            // A flag reads 1 only for a stored 1; its range already sends anything else to the
            // default.
            key.field.Set(*user, key.flag ? (value == 1 ? 1 : 0) : value);
        }
    };
    if (quick) {
        readStep(LoadStep::kQuickValues);
    } else {
        // Quest play starts from these values rather than stored ones: the total comes from the
        // quest map already read, and the level from its current node when there is one.
        user->level = 1;
        user->roundCounter = 1;
        user->bestCombo = 0;
        user->lives = kProfileLives;
        user->infiniteLevel = 0;
        user->totalScore = user->GetMetamap()->GetQuestTotal();
        readStep(LoadStep::kQuestValues);
        if (user->GetMetamap()->HasCurrentNode())
            user->level = user->GetMetamap()->GetCurrentNodeLevel();
    }
    // Cleared in both styles before the values every style reads.
    user->levelScore = 0;
    readStep(LoadStep::kEveryStyle);
    ReplaceUserState(user);
}

// Returns true with nothing kept when storing for another player than the one loaded. A text whose
// Unread key already exists is not overwritten but listed in earlier. The pointers in kept point
// into mUnread and stay valid until Finish clears it.
bool dtGameSettings::KeepUnreadAside(TPrefsDB& prefs, int player, KeptAside& kept) {
    if (player != mUnreadPlayer)
        return true;
    for (const UnreadValue& unread : mUnread) {
        const TString aside = UnreadKeyOf(unread.key);
        if (prefs.HasValue(aside, player)) {
            kept.earlier.push_back(&unread);
            continue;
        }
        if (!prefs.SetValue(aside, unread.text, player, false))
            return false;
        kept.now.push_back(&unread);
    }
    return true;
}

// A failed store rolls back the whole transaction. After a commit it logs what was kept aside, as
// one line for a profile of another version or one line per key otherwise, and forgets the noted
// texts.
bool dtGameSettings::Finish(TPrefsDB& prefs, int player, bool stored, const KeptAside& kept) {
    if (!stored) {
        prefs.Rollback();
        return false;
    }
    if (!prefs.Commit()) {
        LogPrintf("dtGameSettings: the changes to player %d's profile could not be committed",
                  player);
        return false;
    }
    if (!mUnreadVersion.IsEmpty() && !kept.now.empty()) {
        LogPrintf("dtGameSettings: player %d's profile of version \"%s\" was kept aside: %zu "
                  "stored values under their keys followed by \"Unread\" (\"%s\" and so on)",
                  player, mUnreadVersion.Substring(0, 40).CStr(), kept.now.size(),
                  UnreadKeyOf(kept.now.front()->key).CStr());
    } else {
        for (const UnreadValue* unread : kept.now)
            LogPrintf("dtGameSettings: player %d's \"%s\" that could not be read (%d bytes) was "
                      "kept aside as \"%s\"",
                      player, unread->key.CStr(), unread->text.Length(),
                      UnreadKeyOf(unread->key).CStr());
    }
    if (mUnreadVersion.IsEmpty()) {
        for (const UnreadValue* unread : kept.earlier)
            LogPrintf("dtGameSettings: player %d's \"%s\" could not be read; \"%s\" holds an "
                      "earlier copy, which stays, so this text was not kept",
                      player, unread->key.CStr(), UnreadKeyOf(unread->key).CStr());
    } else if (!kept.earlier.empty()) {
        LogPrintf("dtGameSettings: %zu values of player %d's profile of version \"%s\" already had "
                  "an earlier copy kept aside, which stays; these were not kept",
                  kept.earlier.size(), player, mUnreadVersion.Substring(0, 40).CStr());
    }
    // The notes are dropped only after a successful commit, so a rolled-back store tries again
    // next time.
    if (player == mUnreadPlayer) {
        mUnread.clear();
        mUnreadVersion = TString();
    }
    return true;
}

// Stores one key in its own transaction, together with any noted texts, as ChangeAvatar,
// MarkInstructionShown and the script stores do.
bool dtGameSettings::StoreNow(const TString& key, const TString& text) {
    TPrefsDB& prefs = *GetPrefs();
    const int player = GetCurrentUserIndex();
    KeptAside kept;
    const bool stored =
        KeepUnreadAside(prefs, player, kept) && prefs.SetValue(key, text, player, false);
    if (!stored)
        LogPrintf("dtGameSettings: player %d's \"%s\" could not be stored", player, key.CStr());
    return Finish(prefs, player, stored, kept);
}

bool dtGameSettings::Save() {
    dtUserState* user = GetUserState();
    if (!user) {
        LogPrintf("dtGameSettings: no player progress to save");
        return false;
    }
    TPrefsDB& prefs = *GetPrefs();
    const int player = GetCurrentUserIndex();
    // One transaction: a save that stops half way (a failed store, a
    // killed program) leaves the last whole profile, and the texts it
    // replaces that could not be read are kept aside with it.
    KeptAside kept;
    // The version is written first. Without it, the next load would read every other value as a
    // new profile's.
    bool stored = KeepUnreadAside(prefs, player, kept) &&
                  prefs.SetInt(kVersionKey, kProfileVersion, player, false);
    const Styles style = IsQuickStyle() ? kQuick : kQuest;
    auto writeStep = [&](SaveStep step) {
        for (const ProfileKey& key : ProfileKeys()) {
            // Once a store fails, every remaining step writes nothing and the transaction is
            // rolled back below.
            if (!stored)
                return;
            if (key.save != step || !(key.saveStyles & style))
                continue;
            const TString name = KeyName(key, *user);
            // Held again on save, so an out-of-range field in memory is stored as its nearest end
            // or default and logged, never stored raw.
            const int32_t value = StoredValue(key, *user);
            stored = prefs.SetInt(name,
                                  HeldForStore(player, name, key.range, value, key.DefaultValue(),
                                               TString::Format("%d", value)),
                                  player, false);
        }
    };
    writeStep(SaveStep::kHead);
    writeStep(SaveStep::kStyleValues);
    writeStep(SaveStep::kTail);
    // The map text goes last. With no map, empty text is stored, which a later Read refuses.
    if (stored) {
        TokenString map;
        if (clsMetamap* metamap = user->GetMetamap())
            metamap->Save(map);
        stored = prefs.SetValue(kMetamapKey, map.text, player, false);
    }
    if (!stored) {
        prefs.Rollback();
        LogPrintf("dtGameSettings: the profile of player %d could not be stored; the one saved "
                  "before stays",
                  player);
        return false;
    }
    return Finish(prefs, player, true, kept);
}

// Saving right after loading writes the version and defaults of a new or other-version profile,
// and keeps aside any texts noted while reading.
void dtGameSettings::ChangeUserData() {
    LoadUserData();
    Save();
}

void dtGameSettings::ChangePlayer() {
    ChangeUserData();
    HoldInputUntilSaved("the player's change goes on");
}

int dtGameSettings::ScriptChangePlayer(lua_State* state) {
    return GuardedScriptCall(state, "gfn_changeUserData", GameStepGuard::Touches::kPlayer,
                             [this] { ChangePlayer(); });
}

int dtGameSettings::ScriptStartGameAgain(lua_State* state) {
    return GuardedScriptCall(state, "gfn_startGameAgain", GameStepGuard::Touches::kLevel,
                             [this] { StartGameAgain(); });
}

// In the quest, the level survives ResetForNewGame, and the current node's lives take the record's
// reset lives. Both styles end by saving the whole profile.
void dtGameSettings::StartGameAgain() {
    dtUserState* user = GetUserState();
    if (!user) {
        LogPrintf("dtGameSettings: no player progress; no game to start again");
        return;
    }
    if (IsQuickStyle()) {
        user->ResetQuickGame(ModeIndexFromName(GetScriptGlobal("gGameMode")),
                             DifficultyIndexFromName(GetScriptGlobal("gGameDifficulty")));
    } else {
        const int level = user->level;
        user->ResetForNewGame();
        user->level = level;
        if (clsMetamap* map = user->GetMetamap())
            map->SetCurrentNodeLives(user->lives);
    }
    Save();
}

// With no record or no map, empty text is stored.
void dtGameSettings::SaveMetamap() {
    dtUserState* user = GetUserState();
    TokenString map;
    if (clsMetamap* metamap = user ? user->GetMetamap() : nullptr)
        metamap->Save(map);
    StoreNow(kMetamapKey, map.text);
}

void dtGameSettings::SetCurrentUserInt(const TString& key, int value) {
    StoreScriptInt(key, value);
}

// A name outside the table is stored as the value converted to a whole number. A profile key is
// held to its range and default first.
void dtGameSettings::StoreScriptInt(const TString& key, double value) {
    const ProfileKey* profileKey = FindProfileKey(key);
    if (!profileKey) {
        StoreNow(key, TString::Format("%d", LuaToInteger<int32_t>(value)));
        return;
    }
    // A number beyond 64 bits is as far outside every range as the end.
    const int64_t whole = std::isnan(value)  ? INT64_MIN
                          : value <= -9.2e18 ? INT64_MIN
                          : value >= 9.2e18  ? INT64_MAX
                                             : static_cast<int64_t>(value);
    StoreNow(key, TString::Format("%d", HeldForStore(GetCurrentUserIndex(), key, profileKey->range,
                                                     whole, profileKey->DefaultValue(),
                                                     TString::Format("%.17g", value))));
}

// A name outside the table is stored as given. A profile key's text that is no whole number is
// stored as the key's default; a number is held to its range.
void dtGameSettings::StoreScriptText(const TString& key, const TString& text) {
    const ProfileKey* profileKey = FindProfileKey(key);
    int64_t value = 0;
    if (!profileKey) {
        StoreNow(key, text);
    } else if (!TokenString::IsWholeNumber(text, value)) {
        LogPrintf("dtGameSettings: player %d's \"%s\" of \"%s\" is not a number; it is stored as "
                  "%d",
                  GetCurrentUserIndex(), key.CStr(), text.Substring(0, 40).CStr(),
                  profileKey->DefaultValue());
        StoreNow(key, TString::Format("%d", profileKey->DefaultValue()));
    } else {
        StoreNow(key,
                 TString::Format("%d", HeldForStore(GetCurrentUserIndex(), key, profileKey->range,
                                                    value, profileKey->DefaultValue(), text)));
    }
}

// For a profile key, an absent, non-numeric or out-of-range value returns the caller's
// defaultValue, not the key's, and logs nothing. Other names go to the base class.
int dtGameSettings::ReadUserInt(const TString& key, int defaultValue, int index) {
    const ProfileKey* profileKey = FindProfileKey(key);
    if (!profileKey)
        return vlkGameSettings::ReadUserInt(key, defaultValue, index);
    TPrefsDB& prefs = *GetPrefs();
    if (!prefs.HasValue(key, index))
        return defaultValue;
    int64_t stored = 0;
    if (TokenString::IsWholeNumber(prefs.GetValue(key, TString(""), index), stored) &&
        profileKey->range.Holds(stored))
        return static_cast<int32_t>(stored);
    return defaultValue;
}

// The avatar comes from mAvatar, not the stored key. Quick-play lives start at kProfileLives,
// while per-difficulty lives follow the game data.
void dtGameSettings::SetDefaultUserData(dtUserState* user) {
    if (!user)
        return;
    dtUserState& u = *user;
    u.mode = kModeClassic;
    u.avatar = mAvatar;
    u.bestCombo = 0;
    u.levelScore = 0;
    u.totalScore = 0;
    u.level = 1;
    u.roundCounter = 1;
    u.lives = kProfileLives;
    u.infiniteLevel = 0;
    u.allQuest = u.halfQuest = 0;
    for (int32_t* counter : {&u.combo25, &u.combo50, &u.chain20, &u.bomb, &u.freeze, &u.wild,
                             &u.sidewinder, &u.showtime, &u.screen1, &u.screen5})
        *counter = 0;
    u.quickDifficultyBits.fill(0);
    u.spareWord0 = u.spareWord1 = 0;
    u.scoreAchieved = 0;
    u.instructionsShown = 0;
    u.questDifficultyBits.fill(0);
    for (dtUserState::PerMode* table : {&u.score, &u.highScore, &u.modeBestCombo})
        for (auto& row : *table)
            row.fill(0);
    u.catUnlocked = u.dogUnlocked = 0;
    for (int mode = kModeClassic; mode < kModeIdCount; ++mode) {
        u.modeLevel[mode].fill(1);
        u.modeLives[mode].fill(gGameTuning.game.lives);
    }
    // Rome's levels then replace the 1s with the game data's start level of each difficulty.
    for (size_t d = 0; d < 3; ++d)
        u.modeLevel[kModeRome][d] = gGameTuning.rome.index[d];
}

// Matches the names exactly as written in kAvatarNames; anything else gives -1.
int dtGameSettings::AvatarCodeOf(const TString& name) {
    for (int code = 0; code < 4; ++code) {
        if (name.Equals(TString(kAvatarNames[code])))
            return code;
    }
    return -1;
}

void dtGameSettings::ChangeAvatar(const TString& name) {
    // An unknown name gives code 0, the first of kAvatarNames, so an avatar is always set.
    mAvatar = std::max(AvatarCodeOf(name), 0);
    if (dtUserState* user = GetUserState())
        user->avatar = mAvatar;
    StoreNow(kAvatarKey, TString::Format("%d", mAvatar));
}

// Returns 1 only the first time a mode's instructions are marked, storing the raised bits at once.
// A mode already marked, an unknown mode or no record returns 0. For example, Blitz then Rome
// gives bits 2 | 8 = 10.
int dtGameSettings::MarkInstructionShown(const TString& modeName) {
    const struct {
        const char* name;
        int bit;
    } bits[] = {{"Classic", 1}, {"Blitz", 2}, {"Strategy", 4}, {"Rome", 8}, {"Joker", 16}};
    dtUserState* user = GetUserState();
    if (!user)
        return 0;
    for (const auto& entry : bits) {
        if (!modeName.Equals(TString(entry.name)))
            continue;
        if (user->instructionsShown & entry.bit)
            return 0;
        user->instructionsShown |= entry.bit;
        StoreNow(kInstructionsKey, TString::Format("%d", user->instructionsShown));
        return 1;
    }
    return 0;
}

// Reads the stored code of any player straight from the preferences, not from the loaded record. A
// code outside 0..3 gives empty text.
TString dtGameSettings::GetUserAvatarName(int userIndex) {
    const int code = GetPrefs()->GetInt(kAvatarKey, 0, userIndex);
    if (code < 0 || code > 3)
        return TString("");
    return TString::Format("%s", kAvatarNames[code]);
}

TString dtGameSettings::GetCurrentUserAvatarName() {
    return GetUserAvatarName(GetCurrentUserIndex());
}

void dtGameSettings::ClearFirstTime() {
    TPrefsDB& prefs = *GetPrefs();
    // The last argument here is true, unlike the profile stores, which pass false inside their
    // transactions.
    prefs.SetInt(kFirstTimeKey, 1, prefs.GetInt(kUserKey, 0, -1), true);
}

bool dtGameSettings::IsFirstTime() {
    TPrefsDB& prefs = *GetPrefs();
    // An absent flag reads 0, so a player never marked counts as first time.
    return prefs.GetInt(kFirstTimeKey, 0, prefs.GetInt(kUserKey, 0, -1)) == 0;
}

// The creator makes the settings object, and the game data loader reloads the profile once game
// data is loaded.
void InstallGameSettings() {
    SetGameSettingsCreator(&CreateGameSettings);
    InstallGameDataLoaders(&LoadProfileAfterGameData);
}
