#include "openingindex.h"

#include "game.h"
#include "simplegame.h"

namespace {

OpeningIndex::ChildLookup s_lookup = nullptr;

} // namespace

void OpeningIndex::setChildLookup(ChildLookup lookup)
{
    s_lookup = lookup;
}

OpeningIndex::ChildLookup OpeningIndex::childLookup()
{
    return s_lookup;
}

quint32 OpeningIndex::signature(const SimpleGame &game)
{
    if (!s_lookup || game.hasNonstandardPosition())
        return 0;
    Board board = Board::p_standardBoard;
    quint32 entry = 0;
    for (SimpleGame::iterator it = game.begin(); it != game.end(); ++it) {
        const Move stored = *it;
        const Move move = board.createMove(stored.from(), stored.to());
        if (move.moveIsZero())
            break;
        const quint32 next = s_lookup(entry, board.storedKey(), stored.getSmallMove());
        if (next == 0)
            break;
        entry = next;
        Move full = move;
        if (stored.isPromotion())
            full.setPromotionPiece(PieceType(stored.promotedPiece()));
        board.doMove(full);
    }
    return entry;
}

quint32 OpeningIndex::signature(const Game &game)
{
    if (!s_lookup || game.hasNonstandardPosition())
        return 0;
    Board board = Board::p_standardBoard;
    quint32 entry = 0;
    for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node)) {
        const Move played = game.move(node);
        if (board.createMove(played.from(), played.to()).moveIsZero())
            break;
        const quint32 next = s_lookup(entry, board.storedKey(), played.getSmallMove());
        if (next == 0)
            break;
        entry = next;
        board.doMove(played);
    }
    return entry;
}
