/*
 * Turns a level's board into the trace text and keeps the trace file in step with it. Describe
 * gives each tile on the board a number that lasts while the tile stays and drops the numbers of
 * tiles that are gone. Write asks Describe for the text and passes it to WriteText only when it
 * differs from the last text written. WriteText writes the whole text to a ".partial" file and
 * renames it over the trace; on any failure it logs one line and sets mFailed, which makes every
 * later write, the "closed" one included, do nothing.
 */
#include "game/levels/BoardTrace.h"

#include "framework/core/log/TLog.h"
#include "game/board/BoardSlots.h"
#include "game/board/BoardTile.h"
#include "game/levels/lvCorvaloJoker.h"
#include "game/levels/lvCorvaloLevel.h"
#include "game/levels/lvCorvaloRome.h"
#include "game/state/dtLevelState.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

BoardTrace::BoardTrace(std::string path) : mPath(std::move(path)) {}

// An unset variable and an empty one both give null, so no trace is made.
std::unique_ptr<BoardTrace> BoardTrace::FromEnvironment() {
    const char* path = std::getenv("CORVALO_BOARD_TRACE");
    if (!path || !*path)
        return nullptr;
    return std::make_unique<BoardTrace>(path);
}

std::string BoardTrace::Describe(const lvCorvaloLevel* level) const {
    std::ostringstream text;
    text << "level " << mLevels;
    const dtLevelState* state = level ? level->GetLevelState() : nullptr;
    // Without state or geometry, only the header line ending in "none" is written, and the tile
    // numbers are left as they were.
    if (!state || !level->GetGeometry()) {
        text << " none\n";
        return text.str();
    }
    const auto* joker = dynamic_cast<const lvCorvaloJoker*>(level);
    const auto* rome = dynamic_cast<const lvCorvaloRome*>(level);
    const BoardSlots& slots = state->GetSlots();
    const int slotCount = level->SlotCount();
    // The numbers of tiles gone from the board are dropped, so that a new
    // tile made where one of them stood in memory gets a number of its own
    // (unless it came in the very frame the other left).
    std::unordered_map<const BoardTile*, int> numbers;
    // This first pass fills the number map before any line is written, so mTileNumbers then holds
    // exactly the tiles on the board now. A known tile keeps its number, and a new one takes
    // mNextTileNumber, which only grows. Example: A was 1 and B was 2 last frame; B is gone and C
    // is new, so A stays 1, C gets 3 and B's entry is dropped.
    for (int slot = level->FirstPlaySlot(); slot < slotCount; ++slot)
        if (const BoardTile* tile = slots.tile[slot]; tile && slots.kind[slot] != 0) {
            const auto known = mTileNumbers.find(tile);
            numbers[tile] = known != mTileNumbers.end() ? known->second : mNextTileNumber++;
        }
    mTileNumbers = std::move(numbers);
    // The stream has no boolalpha set, so the bools print as 0 or 1.
    text << " mode " << level->GetModeId() << " input " << level->IsInputEnabled() << " busy "
         << level->IsAnyTileBusy() << " outcome " << level->GetOutcome() << " ended "
         << level->IsEnded() << " face " << (joker ? joker->GetFaceKind() : 0) << "\n";
    for (int slot = level->FirstPlaySlot(); slot < slotCount; ++slot) {
        const BoardTile* tile = slots.tile[slot];
        if (!tile || slots.kind[slot] == 0)
            continue;
        // The marks are indexed by slot and checked against their size, so a slot past their end
        // counts as unmarked; a level other than Rome always prints 0.
        const bool marked = rome && static_cast<size_t>(slot) < rome->GetMarks().size() &&
                            rome->GetMarks()[static_cast<size_t>(slot)] != 0;
        const TRect box = tile->GetHitBounds();
        // The hit box is relative to the board, so the board's offset is added to each edge. The
        // lookup always finds the number from the first pass, because both loops skip the same
        // slots.
        text << "slot " << slot << " kind " << slots.kind[slot] << " open "
             << level->IsClickable(slot) << " mark " << marked << " at "
             << box.left + level->GetBoardX() << " " << box.top + level->GetBoardY() << " "
             << box.right + level->GetBoardX() << " " << box.bottom + level->GetBoardY()
             << " shown " << TileStateShowsFace(tile->GetState()) << " tile " << mTileNumbers[tile]
             << "\n";
    }
    text << "end\n";
    return text.str();
}

void BoardTrace::Write(const lvCorvaloLevel* level) {
    std::string text = Describe(level);
    // An unchanged board still costs a Describe each frame, but no disk write.
    if (text != mWritten)
        WriteText(text);
}

void BoardTrace::WriteClosed() {
    WriteText("closed\n");
}

void BoardTrace::WriteText(const std::string& text) {
    if (mFailed)
        return;
    const std::string partial = mPath + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    // A short fwrite counts as a failure, and fclose is tried only on a file that opened.
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), mPath.c_str()) != 0) {
        // One line, then silence: a trace that cannot be written must not
        // fill the log at every frame.
        LogPrintf("board trace: cannot write \"%s\"; the trace stops", mPath.c_str());
        mFailed = true;
        return;
    }
    // This runs only after the rename succeeded.
    mWritten = text;
}
