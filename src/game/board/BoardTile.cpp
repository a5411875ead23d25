/*
 * Reads a tile's kind number from its kind record, and sorts the display states into those that
 * show the face and those that do not.
 */
#include "game/board/BoardTile.h"

#include "game/data/TileKinds.h"

int BoardTile::GetKind() const {
    return mKind ? mKind->kind : 0;
}

bool TileStateShowsFace(uint32_t state) {
    switch (state) {
    case kTileStateFaceUp:
    case kTileStateMatch:
    case kTileStateRedMatch:
    case kTileStateStand:
    case kTileStateFaint:
    case kTileStateBombMark:
    case kTileStateWildMark:
    case kTileStateGlow:
        return true;
    default:
        return false;
    }
}
