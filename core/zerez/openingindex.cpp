#include "openingindex.h"

#include "game.h"
#include "simplegame.h"

namespace {

OpeningIndex::ChildLookup s_lookup = nullptr;
quint32 s_identity = 0;

// The index holds moves in their stored form without the capture bit.
constexpr quint16 StoredMoveMask = 0x7FFF;

// The move as this position plays it (kind bits as the index holds them); the empty move when
// the position does not allow it.
Move legalMove(const Board &board, Move stored)
{
    Move move = board.createMove(stored.from(), stored.to());
    if (move.isPromotion() && stored.isPromotion())
        move.setPromotionPiece(stored.promotedPiece());
    return move;
}

// `next()` gives the main line's moves one by one, then the empty move. Each position is asked
// with the move played from it; the position where the game ends is asked with the empty move.
// A move that is not set ends the game; one the position does not allow is asked as it is (the
// index then answers "cannot tell") and ends the walk.
template<typename NextMove>
quint32 walk(NextMove next)
{
    Board board = Board::p_standardBoard;
    quint32 entry = 0;
    for (;;) {
        const Move stored = next();
        const Move move = stored.moveIsZero() ? Move() : legalMove(board, stored);
        const quint16 asked = (move.moveIsZero() ? stored : move).getSmallMove() & StoredMoveMask;
        const quint32 found = s_lookup(entry, board.storedKey(), asked);
        if (found == 0)
            return entry;
        entry = found;
        if (move.moveIsZero())
            return entry;
        board.doMove(move);
    }
}

} // namespace

void OpeningIndex::setChildLookup(ChildLookup lookup)
{
    s_lookup = lookup;
}

OpeningIndex::ChildLookup OpeningIndex::childLookup()
{
    return s_lookup;
}

void OpeningIndex::setIdentity(quint32 identity)
{
    s_identity = identity;
}

quint32 OpeningIndex::identity()
{
    return s_identity;
}

quint32 OpeningIndex::signature(const SimpleGame &game)
{
    if (!s_lookup || game.hasNonstandardPosition())
        return 0;
    SimpleGame::iterator it = game.begin();
    const SimpleGame::iterator end = game.end();
    return walk([&it, &end] {
        if (it == end)
            return Move();
        const Move move = *it;
        ++it;
        return move;
    });
}

quint32 OpeningIndex::signature(const Game &game)
{
    if (!s_lookup || game.hasNonstandardPosition())
        return 0;
    unsigned short node = 0;
    return walk([&game, &node] {
        node = node == Game::NoNode ? node : game.nextMove(node);
        return node == Game::NoNode ? Move() : game.move(node);
    });
}

bool OpeningIndex::isIndexMatched(const QByteArray &bitmap, quint32 n)
{
    const quint32 byte = n / 8;
    return byte < quint32(bitmap.size()) && (quint8(bitmap[byte]) & (1u << (n % 8)));
}

void OpeningIndex::setBitInstance(QByteArray &bitmap, quint32 n)
{
    const quint32 byte = n / 8;
    if (byte < quint32(bitmap.size()))
        bitmap[byte] = char(quint8(bitmap[byte]) | (1u << (n % 8)));
}

void OpeningIndex::setBitRange(QByteArray &bitmap, quint32 a, quint32 b)
{
    const quint32 bits = quint32(bitmap.size()) * 8;
    if (bits == 0 || a > b || a >= bits)
        return;
    b = qMin(b, bits - 1);
    const quint32 first = a / 8;
    const quint32 last = b / 8;
    const quint8 from = quint8(0xFFu << (a % 8));
    const quint8 upTo = quint8(0xFFu >> (7 - b % 8));
    if (first == last) {
        bitmap[first] = char(quint8(bitmap[first]) | (from & upTo));
        return;
    }
    bitmap[first] = char(quint8(bitmap[first]) | from);
    for (quint32 byte = first + 1; byte < last; ++byte)
        bitmap[byte] = char(0xFF);
    bitmap[last] = char(quint8(bitmap[last]) | upTo);
}

bool OpeningIndex::containsPosition(const OpeningIndexSignature &signature, quint32 n)
{
    return isIndexMatched(signature.bitmap, n);
}

bool OpeningIndex::surelyReached(const OpeningIndexSignature &signature, quint32 n)
{
    return isIndexMatched(signature.reached, n);
}

Move OpeningIndex::movePlayed(const OpeningIndexSignature &signature, quint32 n)
{
    for (const auto &group : signature.groups) {
        if (isIndexMatched(group.second, n))
            return group.first;
    }
    return Move();
}
