#include "gameopeninglines.h"

#include <board.h>
#include <openingindex.h>
#include <openingindexfile.h>

#include <algorithm>

namespace {

constexpr quint32 LineWithoutNode = 0xFFFFFFFF;
constexpr quint32 LineFromSeveralNodes = 0xFFFFFFFE;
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

GameOpeningLines::GameOpeningLines()
{
    const OpeningIndexFile &file = OpeningIndex::data();
    const quint32 size = file.treeSize();
    m_via.assign(size, LineWithoutNode);
    m_parent.assign(size, LineWithoutNode);
    for (quint32 n = 0; n < size; ++n) {
        quint32 children = 0;
        for (quint32 child = file.tree(int(n)).firstChild; child && child < size && children < size;
             child = file.tree(int(child)).nextSibling, ++children) {
            const quint32 opening = file.tree(int(child)).opening;
            if (opening == 0 || opening >= size)
                continue;
            m_via[opening] = m_via[opening] == LineWithoutNode ? child : LineFromSeveralNodes;
            m_parent[opening] = n;
        }
    }
}

bool GameOpeningLines::knownMoves(quint32 opening, QList<Move> &moves) const
{
    moves.clear();
    if (opening == 0 || opening >= m_via.size())
        return false;
    // The nodes from the first move to the one that gave the number.
    QList<quint32> chain;
    for (quint32 number = opening; number != 0; number = m_parent[number]) {
        if (number >= m_via.size() || m_via[number] == LineWithoutNode || m_via[number] == LineFromSeveralNodes
            || chain.size() > LongestOpeningLine)
            return false;
        chain.append(m_via[number]);
    }
    std::reverse(chain.begin(), chain.end());
    const OpeningIndexFile &file = OpeningIndex::data();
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
