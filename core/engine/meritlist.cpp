/*
 * Answers questions about the rated moves of a position by scanning the list from the front.
 * Entries stay in the order they were added and nothing here sorts them, so the first match counts
 * as the best one and the caller must add the best move first. Lookups that find nothing give a
 * default Move, NoMerit or 0.
 */
#include "meritlist.h"

namespace {

bool touches(Move move, unsigned char square)
{
    return !move.isNullMove() && move.contains(square);
}

} // namespace

const MeritList::Evaluation *MeritList::find(Move move) const
{
    for (const Evaluation &entry : m_entries) {
        if (entry.move == move)
            return &entry;
    }
    return nullptr;
}

Move MeritList::bestMove() const
{
    return m_entries.isEmpty() ? Move() : m_entries.constFirst().move;
}

Move MeritList::bestMove(unsigned char square) const
{
    for (const Evaluation &entry : m_entries) {
        if (touches(entry.move, square))
            return entry.move;
    }
    return Move();
}

Move MeritList::bestMove(unsigned char square, Move after) const
{
    qsizetype start = 0;
    // Tells a search that began after a listed move, which may wrap, from one that already covered
    // the whole list.
    bool listed = false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).move == after) {
            start = i + 1;
            listed = true;
            break;
        }
    }
    for (qsizetype i = start; i < m_entries.size(); ++i) {
        if (touches(m_entries.at(i).move, square))
            return m_entries.at(i).move;
    }
    return listed ? bestMove(square) : Move();
}

Move MeritList::nextMove(unsigned char a, unsigned char b) const
{
    // With X, Y and Z touching a, and Y the first that also touches b, the answer is Z; if Z is
    // that move, the search wraps to X.
    bool found = false;
    for (const Evaluation &entry : m_entries) {
        if (!touches(entry.move, a))
            continue;
        if (found)
            return entry.move;
        found = touches(entry.move, b);
    }
    return found ? bestMove(a) : Move();
}

Move MeritList::refutation(Move move) const
{
    const Evaluation *entry = find(move);
    return entry ? entry->refutation : Move();
}

Merit MeritList::evaluate(Move move) const
{
    const Evaluation *entry = find(move);
    return entry ? entry->merit : NoMerit;
}

int MeritList::score(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).score : 0;
}

QList<QPair<unsigned char, int>> MeritList::meritsFor(unsigned char square) const
{
    QList<QPair<unsigned char, int>> merits;
    // One bit per destination square, so promotions to the same square yield a single entry, that
    // of the move listed first.
    quint64 taken = 0;
    for (const Evaluation &entry : m_entries) {
        const Move move = entry.move;
        if (move.moveIsZero() || move.isNullMove() || move.from() != square || entry.merit == NoMerit)
            continue;
        const quint64 bit = quint64(1) << move.to();
        if (taken & bit)
            continue;
        taken |= bit;
        merits.append({move.to(), entry.merit});
    }
    return merits;
}

bool MeritList::hasKillerMove() const
{
    // Entries below class 5 are passed over and the first one at or above it decides: 6 followed
    // by 5 gives false.
    for (const Evaluation &entry : m_entries) {
        if (entry.merit >= StandOutMove)
            return entry.merit == StandOutMove;
    }
    return false;
}

quint32 MeritList::color(Merit merit)
{
    // Indexed by the merit itself, so the table needs TopMerit + 1 entries.
    static constexpr quint32 colors[9] = {0xa0ff0000, 0xa0ff8000, 0xa0ffbf00, 0x6011cc11, 0xa011cc11, 0xa011cc11,
        0xa0ff8000, 0x6011cc11, 0xa011cc11};
    // NoMerit ends up here and gets a colour with alpha 0, which paints nothing.
    if (merit < 0 || merit > TopMerit)
        return 0x00cccccc;
    return colors[merit];
}
