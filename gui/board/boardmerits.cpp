/*
 * Finds moves for a square in a ranked list that is scanned from the front, so the first hit is
 * the best placed one. The two stepping lookups go on from a known entry and use the plain lookup
 * to start again at the top. None of them changes the list, and an empty Move() means that nothing
 * was found.
 */
#include "boardmerits.h"

namespace {

bool touches(Move move, unsigned char square)
{
    return !move.isNullMove() && move.contains(square);
}

} // namespace

Move BoardMerits::bestMove(unsigned char square) const
{
    for (const BoardMerit &entry : m_entries)
        if (touches(entry.move, square))
            return entry.move;
    return Move();
}

Move BoardMerits::bestMove(unsigned char square, Move after) const
{
    qsizetype start = 0;
    bool listed = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).move == after) {
            start = i + 1;
            listed = true;
            break;
        }
    }
    for (qsizetype i = start; i < m_entries.size(); ++i)
        if (touches(m_entries.at(i).move, square))
            return m_entries.at(i).move;
    // Wraps only if the given move was found; otherwise the scan above already covered the whole
    // list. With one touching move, that move follows itself.
    return listed ? bestMove(square) : Move();
}

Move BoardMerits::nextMove(unsigned char a, unsigned char b) const
{
    bool found = false;
    for (const BoardMerit &entry : m_entries) {
        if (!touches(entry.move, a))
            continue;
        if (found)
            return entry.move;
        // Set by each move touching a, so the next such move is returned. For e2e4, e2e3 with a on
        // e2 and b on e4 the result is e2e3.
        found = touches(entry.move, b);
    }
    return found ? bestMove(a) : Move();
}

QList<QPair<unsigned char, int>> BoardMerits::meritsFor(unsigned char from) const
{
    QList<QPair<unsigned char, int>> merits;
    quint64 taken = 0;
    for (const BoardMerit &entry : m_entries) {
        const Move move = entry.move;
        // An entry without a merit is skipped before its target is marked, so a later move to the
        // same square can still supply one.
        if (move.moveIsZero() || move.isNullMove() || move.from() != from || entry.merit == -1)
            continue;
        // One bit for each of the 64 squares; promotions to the same square thus give a single
        // mark.
        const quint64 bit = quint64(1) << move.to();
        if (taken & bit)
            continue;
        taken |= bit;
        merits.append({move.to(), entry.merit});
    }
    return merits;
}

QColor BoardMerits::color(int merit)
{
    static const QColor colors[9] = {QColor(255, 0, 0, 160), QColor(255, 128, 0, 160), QColor(255, 191, 0, 160),
        QColor(17, 204, 17, 96), QColor(17, 204, 17, 160), QColor(17, 204, 17, 160), QColor(255, 128, 0, 160),
        QColor(17, 204, 17, 96), QColor(17, 204, 17, 160)};
    // Keeps -1 and other stray values from indexing the table; alpha 0 makes the result invisible.
    if (merit < 0 || merit > 8)
        return QColor(204, 204, 204, 0);
    return colors[merit];
}
