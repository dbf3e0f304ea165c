// The helper's judgement of the moves of one position: each move's merit class, its score and,
// for the worst moves, the reply that refutes it, best first. Read by the coach, the game board
// (merit marks and move suggestions) and the select-moves dialog.
#pragma once

#include "move.h"

#include <QList>
#include <QPair>

// The merit class of a move, 0 to 8 as the helper reports it: 0 a blunder and 1 a mistake (the
// bad classes; only class 0 carries a refutation), 5 a very good move that stands out; 6 to 8 are
// drawn as squares, the others as circles. -1 means no merit.
enum Merit : int { NoMerit = -1, Blunder = 0, Mistake = 1, StandOutMove = 5, TopMerit = 8 };

class MeritList
{
public:
    struct Evaluation
    {
        Move move;
        Move refutation;
        Merit merit = NoMerit;
        // Centipawns from the side to move's point of view; mates on the comment scale.
        int score = 0;

        bool isValid() const { return !move.moveIsZero() && !move.isNullMove() && merit != NoMerit; }
    };

    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }
    void addEvaluation(const Evaluation &entry) { m_entries.append(entry); }
    const QList<Evaluation> &entries() const { return m_entries; }

    Move operator[](int index) const { return m_entries.at(index).move; }
    Move bestMove() const;
    // The first move from or to the square.
    Move bestMove(unsigned char square) const;
    // The next move after the given one that touches the square, wrapping to the first; from the
    // top, without wrapping, when the given move is not listed.
    Move bestMove(unsigned char square, Move after) const;
    // Among the moves touching a, the one after the first that also touches b, wrapping.
    Move nextMove(unsigned char a, unsigned char b) const;
    Move refutation(Move move) const;
    Merit evaluate(Move move) const;
    int score(int index) const;
    int score() const { return score(0); }
    // For each destination of the moves from the square, the merit of the first such move.
    QList<QPair<unsigned char, int>> meritsFor(unsigned char square) const;
    // The first move of class 5 or better is of class 5 exactly.
    bool hasKillerMove() const;

    // The mark of a merit on the board as 0xAARRGGBB (the toolkit's QRgb, painted through
    // QColor::fromRgba).
    static quint32 color(Merit merit);

private:
    const Evaluation *find(Move move) const;

    QList<Evaluation> m_entries;
};
