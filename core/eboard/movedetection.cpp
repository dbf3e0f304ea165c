/*
 * Turns a board image into a chess event by listing the squares where it differs from an expected
 * position. detect() is the entry: it fills m_changes and m_emptied, tries a takeback, then a
 * result, and lets the two counts choose a checker for the rest. Apart from castling shown by the
 * king alone, a candidate is played out on the expected position by checkMove or checkMoves and
 * must reproduce the image. Moves found are left in m_move and m_nextMove, which are meaningful
 * only after an outcome that reports them.
 */
#include "movedetection.h"

namespace {

// Lies outside 0..63, so a variable still holding it was matched by no changed square.
constexpr unsigned char NoSquare = 255;

// Squares by name, a1 = 0.
// clang-format off
enum : unsigned char {
    // A square is its rank index times 8 plus its file index: e4 is 3 * 8 + 4 = 28.
    A1 = 0, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7,
    D4 = 27, E4 = 28, D5 = 35, E5 = 36,
    A8 = 56, C8 = 58, D8 = 59, E8 = 60, F8 = 61, G8 = 62, H8 = 63
};
// clang-format on

bool isLightCentreSquare(int square)
{
    return square == E4 || square == D5;
}

} // namespace

MoveDetection::MoveDetection(const Board &expected, Move lastMove)
    : m_position(expected)
    , m_lastMove(lastMove)
{ }

int MoveDetection::detect(const Board &board)
{
    findDifference(board);
    // Takebacks and results also change two or more squares, so they are tried before the counts;
    // later they would be taken for moves or for a mere change.
    if (isTakeback(board))
        return Takeback;
    if (isResult(board))
        return ResultDeclared;
    switch (m_changes.size()) {
    case 0:
        return NoChange;
    case 1:
        return PositionChanged;
    case 2:
        if (m_emptied == 2)
            return checkIdenticalRecapture(board) ? TwoMoves : PositionChanged;
        // King-only castling needs its own test: with the rook still in its corner, the full
        // placement comparison behind findMove would refuse it.
        return checkKingOnlyCastle(board) ? MoveMade : findMove(board);
    case 3:
        if (m_emptied == 1)
            return checkEnPassant(board) ? MoveMade : PositionChanged;
        if (m_emptied == 2)
            return checkRecapture(board) ? TwoMoves : PositionChanged;
        return PositionChanged;
    case 4:
        if (m_emptied == 0)
            return checkCastle(board) ? MoveMade : PositionChanged;
        return PositionChanged;
    default:
        return PositionChanged;
    }
}

// m_emptied is a balance, pieces gone minus pieces added: a quiet move gives 1 - 1 = 0, a capture
// 1, an en passant capture 2 - 1 = 1. The upward scan leaves m_changes sorted, which
// checkEnPassant relies on. Both are reset because detect() can run a second time within one call.
void MoveDetection::findDifference(const Board &board)
{
    m_changes.clear();
    m_emptied = 0;
    for (unsigned char square = 0; square < 64; ++square) {
        if (m_position.pieceAt(square) == board.pieceAt(square))
            continue;
        m_changes.append(square);
        if (board.pieceAt(square) == Empty)
            ++m_emptied;
        if (m_position.pieceAt(square) == Empty)
            --m_emptied;
    }
}

bool MoveDetection::changesAre(std::initializer_list<unsigned char> squares) const
{
    // Once the sizes agree, finding each listed square proves the sets equal, provided the list
    // repeats no square.
    if (qsizetype(squares.size()) != m_changes.size())
        return false;
    for (unsigned char square : squares)
        if (!changed(square))
            return false;
    return true;
}

bool MoveDetection::isTakeback(const Board &board)
{
    // There is no upper limit on the changes, so a castling, with its four squares, can be taken
    // back as well.
    if (m_changes.size() < 2 || !m_lastMove.isLegal() || !changed(m_lastMove.from())
        || !changed(m_lastMove.to()))
        return false;
    Board before = m_position;
    before.undoMove(m_lastMove);
    return before.isPositionSame(board, ComparePlacement);
}

bool MoveDetection::isResult(const Board &board)
{
    if (m_changes.size() < 2)
        return false;
    static const unsigned char centre[] = {D4, E4, D5, E5};
    bool centreChanged = false;
    int kings = 0, lightKings = 0;
    for (unsigned char square : centre) {
        centreChanged = centreChanged || changed(square);
        if (board.pieceTypeAt(square) == King) {
            ++kings;
            if (isLightCentreSquare(square))
                ++lightKings;
        }
    }
    // The four centre squares all touch one another, so two kings standing there can never be a
    // legal position, and the signal cannot be confused with play.
    if (!centreChanged || kings != 2)
        return false;
    // Kings on e4 and d5 give 2 light squares, a white win; on d4 and e5 they give 0, a black win;
    // one of each is a draw.
    m_result = lightKings == 2 ? WhiteWins : lightKings == 0 ? BlackWins : Draw;
    return true;
}

bool MoveDetection::checkKingOnlyCastle(const Board &board)
{
    const bool white = m_position.sideToMove() == White;
    const unsigned char home = white ? E1 : E8;
    const Piece king = white ? WhiteKing : BlackKing;
    const struct
    {
        unsigned char target;
        unsigned char right;
    } sides[] = {
        {white ? C1 : C8, white ? Board::WhiteQueenSide : Board::BlackQueenSide},
        {white ? G1 : G8, white ? Board::WhiteKingSide : Board::BlackKingSide},
    };
    // The rook is not looked at beyond the fact that its corner has not changed, since exactly the
    // king's two squares may differ. The castling right and the legality test stand in for the
    // placement comparison.
    for (const auto &side : sides) {
        if (!changesAre({home, side.target}) || board.pieceAt(side.target) != king
            || board.pieceAt(home) != Empty || !(m_position.castling & side.right))
            continue;
        m_move = m_position.createMove(home, side.target);
        return m_move.isLegal();
    }
    return false;
}

int MoveDetection::findMove(const Board &board)
{
    const unsigned char first = m_changes.at(0), second = m_changes.at(1);
    // Two emptied squares were already sent to checkIdenticalRecapture, so past this test exactly
    // one of the two is empty, and that is where the piece came from.
    if (board.pieceAt(first) != Empty && board.pieceAt(second) != Empty)
        return PositionChanged;
    const unsigned char from = board.pieceAt(first) == Empty ? first : second;
    const unsigned char to = from == first ? second : first;
    const Color mover = board.pieceColorAt(to);

    if (mover == m_position.sideToMove()) {
        Move move(from, to);
        if (m_position.pieceAt(from) != board.pieceAt(to)) {
            // A different piece on arrival can only be a promoted pawn; checkMove then decides
            // whether the move really promotes.
            if (m_position.pieceTypeAt(from) != Pawn)
                return PositionChanged;
            move.setPromotionPiece(board.pieceTypeAt(to));
        }
        return checkMove(move, board) ? MoveMade : PositionChanged;
    }
    // The side not to move has moved again. After e2-e4 the image may show the pawn on e3: e4 is
    // empty and e3 filled, and from the position before the last move this reads as e2-e3.
    if (mover == oppositeColor(m_position.sideToMove()) && m_lastMove.isLegal())
        return detectWithoutLastMove(board);
    return PositionChanged;
}

int MoveDetection::detectWithoutLastMove(const Board &board)
{
    // The player moved the piece of the last move again: take that move back and read the
    // board as a different move from the position before it.
    m_position.undoMove(m_lastMove);
    const Move lastMove = m_lastMove;
    // The nested detect() must find no legal last move, or it could report a takeback or enter
    // this method again without end.
    m_lastMove = Move();
    const int inner = detect(board);
    m_lastMove = lastMove;
    return inner == MoveMade ? TakebackAndMove : PositionChanged;
}

// Relies on the ascending order of m_changes: for White the target on the sixth rank comes last,
// for Black the target on the third rank comes first.
bool MoveDetection::checkEnPassant(const Board &board)
{
    const unsigned char c0 = m_changes.at(0), c1 = m_changes.at(1), c2 = m_changes.at(2);
    auto onRank = [](unsigned char square, int rank) { return square / 8 == rank; };
    auto sameKindApart = [this](unsigned char a, unsigned char b) {
        return m_position.pieceAt(a) != m_position.pieceAt(b) && m_position.pieceTypeAt(a) != NoPieceType
            && m_position.pieceTypeAt(a) == m_position.pieceTypeAt(b);
    };
    unsigned char from, target;
    if (m_position.sideToMove() == White) {
        if (!onRank(c2, 5) || !onRank(c0, 4) || !onRank(c1, 4) || board.pieceAt(c2) != WhitePawn
            || !sameKindApart(c0, c1))
            return false;
        // The captured pawn stands directly behind the target, so the mover is the other one. For
        // e5xd6 the changes are 35, 36 and 43; 43 is not 36 + 8, so the mover is 36, e5.
        from = c2 == c1 + 8 ? c0 : c1;
        target = c2;
    } else {
        if (!onRank(c0, 2) || !onRank(c1, 3) || !onRank(c2, 3) || board.pieceAt(c0) != BlackPawn
            || !sameKindApart(c1, c2))
            return false;
        from = c1 == c0 + 8 ? c2 : c1;
        target = c0;
    }
    Move move(from, target);
    move.setEnPassant();
    return checkMove(move, board);
}

// Our piece left a and captured on t, then their piece from b took it there. Three changes must
// fill three different roles; if two share one, another stays NoSquare and checkMoves refuses.
bool MoveDetection::checkRecapture(const Board &board)
{
    const Color us = m_position.sideToMove(), them = oppositeColor(us);
    unsigned char a = NoSquare, b = NoSquare, t = NoSquare;
    for (unsigned char square : std::as_const(m_changes)) {
        const Color before = m_position.pieceColorAt(square), now = board.pieceColorAt(square);
        if (before == us && now == NoColor)
            a = square;
        else if (before == them && now == NoColor)
            b = square;
        else if (before == them && now == them)
            t = square;
        else
            return false;
    }
    return checkMoves(a, t, b, board);
}

// When the recapturing piece equals the captured one, its square looks unchanged. After Nc3xd5 and
// e6xd5 a black pawn stands on d5 as before, and only c3 and e6 differ.
bool MoveDetection::checkIdenticalRecapture(const Board &board)
{
    const Color us = m_position.sideToMove(), them = oppositeColor(us);
    unsigned char a = NoSquare, b = NoSquare;
    for (unsigned char square : std::as_const(m_changes)) {
        if (m_position.pieceColorAt(square) == us)
            a = square;
        else if (m_position.pieceColorAt(square) == them)
            b = square;
    }
    if (a == NoSquare || b == NoSquare)
        return false;
    // The player may be in the middle of capturing on b.
    if (m_position.createMove(a, b).isLegal())
        return false;
    const Piece recapturer = m_position.pieceAt(b);
    // The capture square left no trace, so each square now holding such a piece is tried, and the
    // first that explains the whole image is taken.
    for (unsigned char t = 0; t < 64; ++t)
        if (board.pieceAt(t) == recapturer && checkMoves(a, t, b, board))
            return true;
    return false;
}

bool MoveDetection::checkCastle(const Board &board)
{
    const bool white = m_position.sideToMove() == White;
    Move move;
    if (white ? changesAre({A1, C1, D1, E1}) : changesAre({A8, C8, D8, E8}))
        move = white ? Move(E1, C1) : Move(E8, C8);
    else if (white ? changesAre({E1, F1, G1, H1}) : changesAre({E8, F8, G8, H8}))
        move = white ? Move(E1, G1) : Move(E8, G8);
    else
        return false;
    move.setCastle();
    return checkMove(move, board);
}

// Only the squares and the promotion piece are taken from the candidate; createMove builds the
// move that is tested and stored. A pawn still standing as a pawn on the last rank is therefore
// not yet a move.
bool MoveDetection::checkMove(const Move &move, const Board &board)
{
    Move m = m_position.createMove(move.from(), move.to());
    if (!m.isLegal())
        return false;
    // A piece changed on its way is a promotion only where the move is one.
    if (move.isPromotion() != m.isPromotion())
        return false;
    if (move.isPromotion())
        m.setPromotionPiece(move.promotedPiece());
    const bool matches = m_position.after(m).isPositionSame(board, ComparePlacement);
    if (matches)
        m_move = m;
    return matches;
}

// Plays a to b and then c to b, so b is the square where both captures happen. The results are
// stored only after both moves are legal and the final placement matches.
bool MoveDetection::checkMoves(unsigned char a, unsigned char b, unsigned char c, const Board &board)
{
    if (a == NoSquare || b == NoSquare || c == NoSquare)
        return false;
    const Move first = m_position.createMove(a, b);
    if (!first.isLegal())
        return false;
    const Board between = m_position.after(first);
    const Move second = between.createMove(c, b);
    if (!second.isLegal())
        return false;
    if (!between.after(second).isPositionSame(board, ComparePlacement))
        return false;
    m_move = first;
    m_nextMove = second;
    return true;
}
