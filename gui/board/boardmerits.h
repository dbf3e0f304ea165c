// The helper's merits of the moves of the shown position, as the game board reads them:
// move suggestions while the pointer rests on a square, and the quality marks on the
// target squares of a dragged piece. Entries keep the helper's order (best first).
// The board takes them through GameBoardView::setMerits; the helper client fills them.
#pragma once

#include <move.h>

#include <QColor>
#include <QList>
#include <QPair>

struct BoardMerit
{
    Move move;
    // The merit class 0 (a blunder) to 8; -1 for none.
    int merit = -1;
};

class BoardMerits
{
public:
    BoardMerits() = default;
    explicit BoardMerits(const QList<BoardMerit> &entries)
        : m_entries(entries)
    {
    }

    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    QList<BoardMerit> entries() const { return m_entries; }

    // The first move that starts or ends on the square.
    Move bestMove(unsigned char square) const;
    // The next move after the given one that touches the square, wrapping to the first;
    // from the top, without wrapping, when the given move is not listed.
    Move bestMove(unsigned char square, Move after) const;
    // Among the moves touching a, the one after the first that also touches b, wrapping.
    Move nextMove(unsigned char a, unsigned char b) const;
    // For each target square of the moves from the square, the merit of the first such move.
    QList<QPair<unsigned char, int>> meritsFor(unsigned char from) const;

    // The display colour of a merit class; outside the classes nothing visible.
    static QColor color(int merit);

private:
    QList<BoardMerit> m_entries;
};
