// The board trace: a player who reads only the trace file and clicks the
// middles of the boxes it gives wins, the file says what the board holds,
// and nothing is written unless the environment asks for it.

#include "game/levels/BoardTrace.h"
#include "game/levels/lvCorvaloClassic.h"
#include "game/levels/lvCorvaloJoker.h"

#include "game/support/LevelFixture.h"
#include "support/BoardTraceReader.h"
#include "support/LogText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using leveltest::LevelTest;
using support::ParseBoardTrace;
using support::TracedBoard;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BoardTraceTest : public LevelTest {
protected:
    void TearDown() override {
        unsetenv("CORVALO_BOARD_TRACE");
        LevelTest::TearDown();
    }

    // Every tile gets a box of its own, apart from the others, as the
    // game's tiles have on the screen.
    void LayOutTiles() {
        BoardSlots& s = Slots();
        for (int slot = 0; slot < s.Size(); ++slot)
            if (FakeBoardTile* tile = TileAt(slot)) {
                tile->hitLeft = static_cast<float>(slot * 12);
                tile->hitTop = static_cast<float>(slot % 3 * 7);
                tile->hitSize = 10.0f;
            }
    }
    TracedBoard Written() { return ParseBoardTrace(ReadText(Path())); }
    std::filesystem::path Path() const { return mFolder.Path() / "board.txt"; }

    // Plays the open level to its end with a player who knows the board
    // only from the trace; true when it was won.
    bool PlayFromTrace(BoardTrace& trace) {
        uint32_t now = 0, next = 0;
        for (int frame = 0; frame < 40000 && Level() && !Level()->IsEnded(); ++frame) {
            Frame();
            now += 16;
            LayOutTiles();
            trace.Write(Level());
            const TracedBoard board = Written();
            EXPECT_TRUE(board.read);
            if (now < next || !board.Playing())
                continue;
            for (const support::TracedSlot* slot : support::PerfectMove(board)) {
                game->OnMouseDown(slot->CentreX(), slot->CentreY());
                Frame();
                now += 16;
            }
            next = now + 1600;
        }
        return Level() && Level()->GetOutcome() == lvCorvaloLevel::kWon;
    }

    support::TempFolder mFolder{"corvalo-trace-"};
};

TEST_F(BoardTraceTest, APlayerWhoReadsOnlyTheTraceWinsClassicAndBlitz) {
    for (const char* mode : {"Classic", "Blitz"}) {
        BoardTrace trace(Path().string());
        game->SetLevel(nullptr);
        user->modeLevel[mode[0] == 'C' ? kModeClassic : kModeBlitz][0] = 1;
        Open(mode, "quick", "easy");
        ASSERT_NE(nullptr, Level()) << mode;
        EXPECT_TRUE(PlayFromTrace(trace)) << mode << ": " << Level()->Describe();
    }
}

// A driver clicks a tile once, when the trace says the board takes clicks
// ("input 1 busy 0") and the tile is open: every such click is taken, and
// its tile answers (it turns, takes no more clicks or leaves). The moves
// come as fast as the trace allows, in every mode, so that each moment of
// a turn meets a click; where no pair is known, one open tile is turned
// while a settled group's tiles have still to start leaving (the trace
// then says "busy 0"), the moment that drivers doubted.
TEST_F(BoardTraceTest, AClickWhereTheTraceSaysTheBoardTakesItIsTakenAndAnswered) {
    int beforeLeaving = 0;
    for (const char* mode : {"Classic", "Blitz", "Strategy", "Rome", "Joker"}) {
        SCOPED_TRACE(mode);
        BoardTrace trace(Path().string());
        game->SetLevel(nullptr);
        Open(mode, "quick", "easy");
        ASSERT_NE(nullptr, Level());
        // The clicked tiles (their trace numbers) still to answer, and the
        // frame of each click.
        std::map<int, int> unanswered;
        int taken = 0;
        for (int frame = 0; frame < 20000 && Level() && !Level()->IsEnded(); ++frame) {
            Frame();
            LayOutTiles();
            trace.Write(Level());
            const TracedBoard seen = Written();
            for (auto it = unanswered.begin(); it != unanswered.end();) {
                const auto tile = std::find_if(seen.slots.begin(), seen.slots.end(),
                                               [&](const auto& s) { return s.tile == it->first; });
                if (tile == seen.slots.end() || tile->shown || !tile->open) {
                    it = unanswered.erase(it);
                    continue;
                }
                ASSERT_LT(frame - it->second, 400)
                    << "the click on tile " << it->first << " (slot " << tile->slot
                    << ") got no answer in 400 frames:\n"
                    << ReadText(Path());
                ++it;
            }
            const BoardSlots& slots = Slots();
            bool leaving = false;
            for (int i = 0; i < slots.Size(); ++i)
                leaving = leaving || (slots.kind[i] != 0 && slots.command[i] == kCmdRemove &&
                                      slots.busy[i] == 0);
            std::vector<const support::TracedSlot*> move = support::PerfectMove(seen);
            if (move.empty() && leaving && seen.Playing() && !seen.busy)
                for (const support::TracedSlot& s : seen.slots)
                    if (s.open) {
                        move = {&s};
                        break;
                    }
            for (const support::TracedSlot* slot : move) {
                // The trace as it stands at this click.
                LayOutTiles();
                trace.Write(Level());
                const TracedBoard board = Written();
                const support::TracedSlot* now = board.Find(slot->slot);
                if (!board.Playing() || board.busy || !now || !now->open)
                    break;
                const auto* joker = dynamic_cast<const lvCorvaloJoker*>(Level());
                const size_t before =
                    joker ? joker->GetClickList().size() : Level()->GetClicks().size();
                beforeLeaving += leaving;
                game->OnMouseDown(now->CentreX(), now->CentreY());
                const size_t after =
                    joker ? joker->GetClickList().size() : Level()->GetClicks().size();
                ASSERT_EQ(before + 1, after)
                    << "a click on slot " << now->slot << " was dropped where the trace said "
                    << "the board takes it (frame " << frame << ", " << Level()->Describe()
                    << "):\n"
                    << ReadText(Path());
                unanswered[now->tile] = frame;
                ++taken;
            }
        }
        EXPECT_GT(taken, 1) << Level()->Describe() << "\n" << ReadText(Path());
    }
    EXPECT_GT(beforeLeaving, 0);
}

TEST_F(BoardTraceTest, TheFileSaysWhatTheBoardHoldsAndWhereEachTileIs) {
    Open("Classic", "quick", "easy");
    ASSERT_TRUE(WaitForInput());
    LayOutTiles();
    BoardTrace trace(Path().string());
    trace.CountLevel();
    trace.Write(Level());
    const TracedBoard board = Written();
    ASSERT_TRUE(board.read) << ReadText(Path());
    EXPECT_EQ(1, board.level);
    EXPECT_EQ(kModeClassic, board.mode);
    EXPECT_TRUE(board.input);
    EXPECT_EQ(0, board.outcome);
    EXPECT_EQ(0, board.face);
    size_t tiles = 0;
    const BoardSlots& s = Slots();
    for (int slot = Level()->GetGeometry()->col; slot < s.Size(); ++slot) {
        if (s.kind[slot] == 0)
            continue;
        ++tiles;
        const support::TracedSlot* traced = board.Find(slot);
        ASSERT_NE(nullptr, traced) << "slot " << slot;
        EXPECT_EQ(s.kind[slot], traced->kind);
        EXPECT_EQ(Level()->IsClickable(slot), traced->open);
        EXPECT_EQ(Level()->GetBoardX() + slot * 12, traced->left);
        EXPECT_EQ(Level()->GetBoardY() + slot % 3 * 7 + 10, traced->bottom);
    }
    EXPECT_GT(tiles, 0u);
    EXPECT_EQ(tiles, board.slots.size());

    // A tile clicked is no longer open; the file follows the board.
    const support::TracedSlot first = board.slots.front();
    game->OnMouseDown(first.CentreX(), first.CentreY());
    Frame();
    LayOutTiles();
    trace.Write(Level());
    ASSERT_NE(nullptr, Written().Find(first.slot));
    EXPECT_FALSE(Written().Find(first.slot)->open) << ReadText(Path());
}

// What a player remembers of the board: which faces are shown, and which
// tile is which as rows push the tiles up (a player who turned a card knows
// it after it slid).
TEST_F(BoardTraceTest, EachTileSaysWhetherItsFaceIsShownAndKeepsItsNumberAsItSlides) {
    Open("Classic", "quick", "easy");
    auto* classic = dynamic_cast<lvCorvaloClassic*>(Level());
    ASSERT_NE(nullptr, classic);
    ASSERT_TRUE(WaitForInput());
    LayOutTiles();
    BoardTrace trace(Path().string());
    trace.Write(Level());
    TracedBoard board = Written();
    ASSERT_TRUE(board.read) << ReadText(Path());
    // The ordinary cards are dealt face down (a power-up glows face up).
    std::map<int, int> numberAt; // slot -> tile number
    int turned = -1;
    for (const support::TracedSlot& s : board.slots) {
        EXPECT_TRUE(s.kind > kTileMushroom || !s.shown) << "slot " << s.slot;
        EXPECT_GT(s.tile, 0) << "slot " << s.slot;
        numberAt[s.slot] = s.tile;
        if (s.kind <= kTileMushroom && turned < 0)
            turned = s.slot;
    }
    std::set<int> numbers;
    for (const auto& [slot, number] : numberAt)
        numbers.insert(number);
    EXPECT_EQ(numberAt.size(), numbers.size()) << "each tile has a number of its own";

    // A card turned up shows its face.
    ASSERT_GE(turned, 0) << ReadText(Path());
    Click(turned);
    Frames(3);
    LayOutTiles();
    trace.Write(Level());
    board = Written();
    ASSERT_NE(nullptr, board.Find(turned));
    EXPECT_TRUE(board.Find(turned)->shown) << ReadText(Path());
    WaitForInput();

    // A new row pushes every tile up one row: each keeps its number in its
    // new slot, and the row that came in has numbers never seen before.
    for (int i = 0; i < 2000 && !classic->IsNewRowAllowed(); ++i)
        Frame();
    ASSERT_TRUE(classic->IsNewRowAllowed());
    const int columns = Level()->GetGeometry()->col;
    LayOutTiles();
    trace.Write(Level());
    numberAt.clear();
    for (const support::TracedSlot& s : Written().slots)
        numberAt[s.slot] = s.tile;
    classic->gfn_onNewRow();
    ASSERT_TRUE(WaitForInput());
    LayOutTiles();
    trace.Write(Level());
    board = Written();
    for (const auto& [slot, number] : numberAt) {
        const support::TracedSlot* moved = board.Find(slot + columns);
        ASSERT_NE(nullptr, moved) << "slot " << slot << " moved up to " << slot + columns;
        EXPECT_EQ(number, moved->tile) << "slot " << slot << " moved up to " << slot + columns;
    }
    int fresh = 0;
    for (const support::TracedSlot& s : board.slots)
        if (s.slot < 2 * columns) {
            ++fresh;
            for (const auto& [slot, number] : numberAt)
                EXPECT_NE(number, s.tile) << "new slot " << s.slot << " has the number of " << slot;
        }
    EXPECT_EQ(columns, fresh) << ReadText(Path());
}

TEST_F(BoardTraceTest, AJokerRoundNamesTheFaceToFindAndForgetsFoundCards) {
    Open("Joker", "quick", "easy");
    auto* joker = dynamic_cast<lvCorvaloJoker*>(Level());
    ASSERT_NE(nullptr, joker);
    ASSERT_TRUE(WaitForInput());
    LayOutTiles();
    BoardTrace trace(Path().string());
    trace.Write(Level());
    TracedBoard board = Written();
    EXPECT_EQ(joker->GetFaceKind(), board.face);
    std::vector<const support::TracedSlot*> move = support::PerfectMove(board);
    ASSERT_EQ(1u, move.size());
    EXPECT_EQ(joker->GetFaceKind(), move[0]->kind);
    const int found = move[0]->slot;
    game->OnMouseDown(move[0]->CentreX(), move[0]->CentreY());
    Frame();
    trace.Write(Level());
    board = Written();
    ASSERT_NE(nullptr, board.Find(found));
    EXPECT_FALSE(board.Find(found)->open);
    EXPECT_EQ(joker->GetGoodCards() - 1, joker->GetToFind());
}

TEST_F(BoardTraceTest, OnlyTheEnvironmentTurnsItOnAndTheClosedBoardSaysSo) {
    unsetenv("CORVALO_BOARD_TRACE");
    EXPECT_EQ(nullptr, BoardTrace::FromEnvironment());
    setenv("CORVALO_BOARD_TRACE", "", 1);
    EXPECT_EQ(nullptr, BoardTrace::FromEnvironment());

    // A game object made without the variable writes nothing.
    Open("Classic", "quick", "easy");
    Frames(5);
    EXPECT_FALSE(std::filesystem::exists(Path()));

    setenv("CORVALO_BOARD_TRACE", Path().c_str(), 1);
    game->SetLevel(nullptr);
    game.reset();
    game = std::make_unique<gmCorvalo>(screen.get());
    gCurrentGame = game.get();
    game->Update(16);
    EXPECT_EQ("level 0 none\n", ReadText(Path()));
    Open("Classic", "quick", "easy");
    Frame();
    TracedBoard board = Written();
    EXPECT_TRUE(board.read);
    EXPECT_EQ(1, board.level);
    EXPECT_FALSE(board.slots.empty());
    gCurrentGame = nullptr;
    game.reset();
    EXPECT_EQ("closed\n", ReadText(Path()));
    EXPECT_FALSE(std::filesystem::exists(Path().string() + ".partial"));
}

TEST_F(BoardTraceTest, AFileThatCannotBeWrittenGivesOneLogLine) {
    Open("Classic", "quick", "easy");
    const std::filesystem::path path = mFolder.Path() / "no such folder" / "board.txt";
    BoardTrace trace(path.string());
    for (int i = 0; i < 3; ++i) {
        Frame();
        trace.Write(Level());
    }
    trace.WriteClosed();
    const std::string log = support::ReadLogText();
    const std::string line = "board trace: cannot write \"" + path.string() + "\"";
    const size_t at = log.find(line);
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_EQ(std::string::npos, log.find(line, at + 1)) << log;
}

} // namespace
