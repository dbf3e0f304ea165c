// What a CTG record says: the book moves with their annotations, and the statistics of a
// position, put together into the move rows of a query.
#include "ctgbook.h"

#include "elo.h"
#include "log.h"
#include "nagset.h"
#include "services.h"

#include <QtEndian>

namespace {

// Squares run from 0 to 63, so 255 can't be mistaken for one.
constexpr int NoSlot = 255;
constexpr int KingSlot = 1;
// Annotation bytes above this are of the extended form.
constexpr quint8 PlainAnnotationLimit = 16;
// Bits of the statistics' recommendation byte.
constexpr unsigned RecommendedBit = 0x40;
constexpr unsigned PlayBit = 0x80;

quint32 bigEndian24(const unsigned char *bytes)
{
    return quint32(bytes[0]) << 16 | quint32(bytes[1]) << 8 | bytes[2];
}

// The squares of the white pieces by slot: the king, two queens, rooks, bishops and knights,
// eight pawns, each kind given in column order.
std::array<unsigned char, 18> pieceSlots(const Board &canonical)
{
    static const int firstSlot[7] = {0, 1, 2, 4, 6, 8, 10};
    static const int lastSlot[7] = {0, 1, 3, 5, 7, 9, 17};
    std::array<unsigned char, 18> slotSquares;
    slotSquares.fill(NoSlot);
    // The walk order numbers equal pieces: the first rook met gets slot 4, the second slot 5.
    // Another order would tie move bytes to the wrong piece.
    for (const unsigned char square : CtgBoard::m_transposedBoard) {
        const Piece piece = canonical.pieceAt(square);
        if (!Pieces::isWhite(piece))
            continue;
        const PieceType type = Pieces::pieceType(piece);
        // A third queen finds slots 2 and 3 taken and gets none, so no move byte can name it.
        for (int slot = firstSlot[type]; slot <= lastSlot[type]; ++slot) {
            if (slotSquares[slot] == NoSlot) {
                slotSquares[slot] = square;
                break;
            }
        }
    }
    return slotSquares;
}

void logError(const QString &text)
{
    Services::log()->error(LogArea::Book, text);
}

} // namespace

void CtgBook::CtgMove::normalize()
{
    static const int adjustment[4] = {-1, 0, 0, 1};
    const int c = annotation;
    // This value and 0x25 below are marks alone: they become 2 and 5, and playability stays as it
    // was.
    if (c == 0x22) {
        annotation = 2;
        return;
    }
    if (c == 0x25) {
        annotation = 5;
        return;
    }
    // Below 0x40 the top three bits are the playability itself, 0 or 1. From 0x40 on the two
    // lowest bits shift it: 0x60 gives 3 * 3 - 1 - 1 = 7, and 0x63 gives 3 * 3 + 1 - 1 = 9.
    playability = c / 32;
    if (c >= 0x40)
        playability = (c / 32) * 3 + adjustment[c & 3] - 1;
    annotation = quint8(c & 1);
}

// After normalize only 0, 1, 2 or 5 remain, so the 3 that counts as 1 and the values above 6 that
// count as no mark come from plain bytes.
int CtgBook::CtgMove::nag() const
{
    if (annotation == 3)
        return 1;
    return annotation <= 6 ? annotation : 0;
}

QList<CtgBook::CtgMove> CtgBook::readMoves(const Board &canonical)
{
    QList<CtgMove> moves;
    if (m_cursor < 0 || m_cursor >= m_pageSize)
        return moves;
    const int start = m_cursor;
    const int length = m_page[start];
    // The length byte counts itself, so this is the first byte of the statistics. The cursor moves
    // before any decoding, so skipped moves can't misplace it; at the page end readPositionData
    // finds no room and leaves the counts at zero.
    m_cursor = qMin(start + length, int(m_pageSize));
    if (length < 3)
        return moves;
    const std::array<unsigned char, 18> slotSquares = pieceSlots(canonical);
    const QString fen = canonical.toFen();
    // A length of 21 makes 10 pairs; the odd byte of an even length is left out.
    const int pairs = (length - 1) / 2;
    for (int pair = 0; pair < pairs; ++pair) {
        const int offset = start + 1 + 2 * pair;
        if (offset + 1 >= m_pageSize)
            break;
        const unsigned char code = m_page[offset];
        const quint8 annotation = m_page[offset + 1];
        const int slot = m_movedPiece[code];
        if (slot == 0) {
            logError(QStringLiteral("unknown piece %3 (page %1, board %2)").arg(m_pagePosition).arg(fen).arg(code));
            continue;
        }
        const unsigned char from = slotSquares[slot];
        if (from == NoSlot) {
            logError(
                QStringLiteral("incorrect square %3 (page %1, board %2)").arg(m_pagePosition).arg(fen).arg(from));
            continue;
        }
        // Squares are rank * 8 + file: from square 7 a file step of 1 leads to 0, and from 0 a
        // step of -1 leads to 7.
        const int fileStep = m_horizontalMove[code];
        const int rankStep = m_verticalMove[code];
        // Steps wrap around the board.
        const int to = (((from >> 3) + rankStep) & 7) * 8 + (((from & 7) + fileStep) & 7);
        Move move = canonical.createMove(from, to);
        // Only a move that exists is marked: a marked empty move would pass as a move.
        if (slot == KingSlot && (fileStep == 2 || fileStep == -2) && move.isLegal())
            move.setCastle();
        // The flag is the book's, not the move's: one such byte makes query normalize every move
        // of the record, the plain ones too.
        if (annotation > PlainAnnotationLimit)
            m_extendedAnnotations = true;
        if (move.isLegal() && !move.isNullMove()) {
            moves.append({move, 0, annotation});
        } else {
            logError(QStringLiteral("illegal move %3 (code %4, piece %5, modifiers %6/%7, page %1, board %2)")
                         .arg(m_pagePosition)
                         .arg(fen)
                         .arg(Move(from, (unsigned char)to).toAlgebraic())
                         .arg(code)
                         .arg(slot)
                         .arg(fileStep)
                         .arg(rankStep));
        }
    }
    return moves;
}

// Expects the cursor on the length byte of the move list and, when the statistics fit into the
// page, leaves it behind them.
CtgBook::CtgPosition CtgBook::readPositionData(const Board &canonical)
{
    CtgPosition position;
    position.moves = readMoves(canonical);
    if (m_cursor + m_statisticsSize > m_pageSize)
        return position;
    const unsigned char *statistics = m_page.data() + m_cursor;
    position.wins = bigEndian24(statistics + 3);
    position.losses = bigEndian24(statistics + 6);
    position.draws = bigEndian24(statistics + 9);
    position.ratedGames = bigEndian24(statistics + 16);
    position.ratingSum = qFromBigEndian<quint32>(statistics + 19);
    position.opponentRatedGames = bigEndian24(statistics + 23);
    position.opponentRatingSum = qFromBigEndian<quint32>(statistics + 26);
    const unsigned recommendation = statistics[30];
    position.recommendation = (recommendation & RecommendedBit) ? 1 : (recommendation & PlayBit) ? 2 : 0;
    m_cursor += m_statisticsSize;
    return position;
}

// Moves the shared cursor, so a caller must have read its own record in full before; query holds
// the parent's moves in a local copy.
MoveData CtgBook::positionStatistics(const Board &child, bool whiteMoved)
{
    MoveData row;
    const Board canonical = normalizedBoard(child);
    if (!findPosition(canonical))
        return row;
    const CtgPosition position = readPositionData(canonical);
    // The stored side to move is the mover's opponent.
    row.setAverageRating(int(position.blackRating()));
    row.setResult(Draw, int(position.draws));
    double percentage = 0.0;
    // The stored wins belong to the side to move in the child. With 20 wins and 30 losses after a
    // White move, White gets 30 and Black 20.
    if (whiteMoved) {
        row.setResult(WhiteWins, int(position.losses));
        row.setResult(BlackWins, int(position.wins));
        percentage = row.percentage();
    } else {
        row.setResult(WhiteWins, int(position.wins));
        row.setResult(BlackWins, int(position.losses));
        percentage = 100.0 - row.percentage();
    }
    // Here whiteRating is the average of the mover's opponents, and the percentage is the mover's
    // own, turned round above when Black moved.
    row.setRatingPerformance(Elo::performance(position.whiteRating(), percentage));
    // In a query this value gives way to the playability of the move itself.
    row.setPlayability(position.recommendation == 2 ? 100.0 : position.recommendation == 0 ? 50.0 : 0.0);
    return row;
}

void CtgBook::query(const Board &board)
{
    MoveDataList rows;
    if (!isOpen()) {
        setMoves(rows);
        emit finished();
        if (!m_lastError.isEmpty())
            emit error(m_lastError);
        return;
    }
    const Board canonical = normalizedBoard(board);
    if (findPosition(canonical)) {
        CtgPosition position = readPositionData(canonical);
        if (m_extendedAnnotations)
            for (CtgMove &move : position.moves)
                move.normalize();
        // The canonical form has White to move, so the colour must come from the real board.
        const bool whiteMoves = board.sideToMove() == White;
        for (const CtgMove &move : std::as_const(position.moves)) {
            MoveData row = positionStatistics(canonical.after(move.move), whiteMoves);
            if (row.games() < 1)
                continue;
            const Move real = normalizedMove(board, move.move);
            if (!real.isLegal())
                continue;
            row.setMove(real);
            row.setMoveText(board.moveToFullSan(real) + NagSet::nagToString(Nag(move.nag())));
            row.setPlayability(move.playability);
            rows.append(row);
        }
    }
    rows.adjustPlayability(board.sideToMove());
    // The rows must be in place before the signal, since a receiver may fetch them with moves() at
    // once.
    setMoves(rows);
    emit finished();
}
