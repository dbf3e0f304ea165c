// Engine evaluations along a game. `Evaluation` is one point of a game's evaluation graph;
// `EvaluationHistory` keeps the engine's line of each ply of a game played against it and gives
// the quantities on which its resignation and its answer to a draw offer are decided (the rules
// themselves are the position's).
#pragma once

#include "analysis.h"

#include "board.h"

#include <QList>
#include <QPair>
#include <QString>

class Evaluation
{
public:
    Move move() const { return m_move; }
    void setMove(Move move) { m_move = move; }
    unsigned short id() const { return m_id; }
    void setId(unsigned short id) { m_id = id; }
    int evaluation() const { return m_evaluation; }
    void setEvaluation(int evaluation) { m_evaluation = evaluation; }
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }

private:
    Move m_move;
    unsigned short m_id = 0xFFFF;
    int m_evaluation = 0;
    QString m_label;
};

// A game's evaluations in game order, the first of the starting position.
using EvaluationList = QList<Evaluation>;

class EvaluationHistory
{
public:
    // The engine's line for the game's ply count key; a newer line of the same ply replaces it.
    void add(qint64 key, const Analysis &analysis);
    // Drops the entries after the ply count (a take-back).
    void truncate(qint64 key);
    void clear() { m_entries.clear(); }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    const Analysis &at(int index) const { return m_entries.at(index).second; }
    const Analysis &operator[](int index) const { return at(index); }
    qint64 key(int index) const { return m_entries.at(index).first; }
    Analysis find(qint64 key) const;

    // Centipawns from the colour's side; 0 outside the list.
    int evaluation(int index, Color color) const;
    int lastEvaluation(Color color) const { return evaluation(size() - 1, color); }
    int delta(Color color) const;
    int movesSinceRaise(Color color) const;

    void setEngineElo(int elo) { m_engineElo = elo; }
    int engineElo() const { return m_engineElo; }
    // The engine of that colour resigns / accepts a draw offer.
    bool isResignable(const Board &board, Color color) const;
    bool isDrawish(const Board &board, Color color) const;

private:
    QList<QPair<qint64, Analysis>> m_entries;
    // A full-strength engine unless the play tab limits it; the resign margin grows fast
    // below it.
    int m_engineElo = 2800;
};
