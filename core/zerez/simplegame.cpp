/*
 * Holds a game as packed two-byte moves with an optional start board and answers questions by
 * walking them. The iterators are raw pointers into the byte array. find and signature replay the
 * moves on a Board and stop at the first one it rejects, while == and compare look at the stored
 * moves without replaying them. A null m_start stands for the standard position.
 */
#include "simplegame.h"

#include "openingindex.h"
#include "signaturebuilder.h"

namespace {

constexpr quint64 Rank2 = 0x000000000000FF00ull;
constexpr quint64 Rank7 = 0x00FF000000000000ull;

// Clears the lowest bit, so 7 bytes count as 6. Iterators advance by two and loops test for
// inequality, so an odd end would be stepped over.
int wholePlies(const QByteArray &moves)
{
    return int(moves.size() & ~qsizetype(1));
}

} // namespace

SimpleGame::SimpleGame(const QByteArray &moves)
    : m_moves(moves)
    , m_end(wholePlies(moves))
{ }

SimpleGame::SimpleGame(const QByteArray &moves, const Board &start)
    : m_start(std::make_unique<Board>(start))
    , m_moves(moves)
    , m_end(wholePlies(moves))
{ }

SimpleGame::SimpleGame(const SimpleGame &other)
    : m_start(other.m_start ? std::make_unique<Board>(*other.m_start) : nullptr)
    , m_moves(other.m_moves)
    , m_end(other.m_end)
{ }

SimpleGame &SimpleGame::operator=(const SimpleGame &other)
{
    if (this != &other) {
        m_start = other.m_start ? std::make_unique<Board>(*other.m_start) : nullptr;
        m_moves = other.m_moves;
        m_end = other.m_end;
    }
    return *this;
}

SimpleGame::~SimpleGame() = default;

Board SimpleGame::startingPosition() const
{
    return m_start ? *m_start : Board::p_standardBoard;
}

SimpleGame::iterator SimpleGame::begin() const
{
    // Valid only while this game lives and keeps its bytes. Reading as uchar keeps bytes from 0x80
    // up positive when two are joined into a move.
    return iterator(reinterpret_cast<const uchar *>(m_moves.constData()));
}

SimpleGame::iterator SimpleGame::end() const
{
    return iterator(reinterpret_cast<const uchar *>(m_moves.constData()) + m_end);
}

quint16 SimpleGame::find(const Board &position, Move *move) const
{
    if (move)
        *move = Move();
    Board board = startingPosition();
    // Pawns still on their home rank have never moved; the reachability test below takes them to
    // give up before the game ends.
    const quint64 whiteHome = position.pieces(White, Pawn) & Rank2;
    const quint64 blackHome = position.pieces(Black, Pawn) & Rank7;
    auto same = [&position](const Board &b) {
        return b.storedKey() == position.storedKey() && b.isPositionSame(position);
    };
    // Each position is tested before its move is played, so ply 0 is the start and the earliest
    // occurrence wins. The final position is tested after the loop.
    quint16 ply = 0;
    for (iterator it = begin(); it != end(); ++it, ++ply) {
        if (same(board)) {
            if (move)
                *move = board.checkedMove(*it);
            return ply;
        }
        if (!position.isPositionReachableFrom(whiteHome, blackHome, board))
            return NotFound;
        // A move the position does not allow ends the game.
        if (board.playStored(*it).moveIsZero())
            return NotFound;
    }
    return same(board) ? ply : NotFound;
}

bool SimpleGame::operator==(const SimpleGame &other) const
{
    const Board a = startingPosition();
    const Board b = other.startingPosition();
    return a.storedKey() == b.storedKey() && m_moves == other.m_moves;
}

int SimpleGame::compare(const SimpleGame &other) const
{
    if (hasNonstandardPosition() != other.hasNonstandardPosition())
        return 3;
    // Once the shared plies agree, length decides: 20 plies against 30 give 1, the reverse gives
    // 0.
    const int common = qMin(plyCount(), other.plyCount());
    iterator mine = begin();
    iterator theirs = other.begin();
    for (int i = 0; i < common; ++i, ++mine, ++theirs) {
        if (*mine != *theirs)
            return 3;
    }
    if (plyCount() < other.plyCount())
        return 1;
    if (plyCount() > other.plyCount())
        return 0;
    return 2;
}

GameSignature SimpleGame::signature(Result result, int whiteElo, int blackElo, int year) const
{
    Board board = startingPosition();
    SignatureBuilder builder(board);
    for (iterator it = begin(); it != end(); ++it) {
        // The stored form lacks undo data and, for some writers, the capture flag: the
        // position completes it, and a move it does not allow ends the game.
        const Move m = board.checkedMove(*it);
        if (m.moveIsZero())
            break;
        board.doMove(m);
        // The builder got the start position above and now gets each position after its move, so
        // doMove has to come first.
        builder.add(board, m);
    }
    GameSignature sig = builder.signature();
    sig.setMetadata(result, whiteElo, blackElo, year);
    sig.setOpening(OpeningIndex::signature(*this));
    return sig;
}
