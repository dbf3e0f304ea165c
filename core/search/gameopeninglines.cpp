#include "gameopeninglines.h"

#include <board.h>
#include <openingindex.h>
#include <openingindexfile.h>

#include <algorithm>

namespace {

// Far beyond any opening line: a longer chain is taken as damage.
constexpr int LongestOpeningLine = 1000;

Move lineMove(const Board &board, quint16 stored)
{
    const Move wanted = Move::decode(stored);
    Move move = board.createMove(wanted.from(), wanted.to());
    if (move.isPromotion() && wanted.isPromotion())
        move.setPromotionPiece(wanted.promotedPiece());
    return move;
}

} // namespace

bool GameOpeningLines::knownMoves(quint32 opening, QList<Move> &moves)
{
    moves.clear();
    const OpeningIndexFile &file = OpeningIndex::data();
    if (opening == 0 || opening >= file.treeSize())
        return false;
    // The nodes from the first move to the one that gave the number.
    QList<quint32> chain;
    for (quint32 number = opening; number != 0; number = file.parentOfNumber(number)) {
        const quint32 node = file.nodeOfNumber(number);
        if (node == 0 || node == OpeningIndexFile::SeveralNodes || chain.size() > LongestOpeningLine)
            return false;
        chain.append(node);
    }
    std::reverse(chain.begin(), chain.end());
    Board board = Board::p_standardBoard;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const OpeningIndexFile::Node &node = file.tree(int(chain.at(i)));
        if (node.key != board.storedKey())
            return false;
        const bool last = i + 1 == chain.size();
        // The last child of a position also takes the moves the index does not list: the move
        // of the node that gave the number is the game's only where another child follows.
        if (last && (node.nextSibling == 0 || node.move == 0))
            break;
        const Move move = lineMove(board, node.move);
        if (node.move == 0 || move.moveIsZero())
            return false;
        board.doMove(move);
        moves.append(move);
    }
    return true;
}
