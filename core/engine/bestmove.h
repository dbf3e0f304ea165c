// The vote of a tab's panels on the best move of the position on the board. Each panel is one
// source: it proposes a move with a priority (an engine line 1000 + its depth, a tablebase answer
// 2000, a book its move-quality figure) or withdraws with the zero move. The highest priority
// reported last wins; a new position drops every proposal.
#pragma once

#include "board.h"

#include <QHash>

class BestMove
{
public:
    BestMove() = default;

    void setPosition(const Board &board);
    // Records a proposal; true when the elected move changed.
    bool update(Move move, int priority, int source);
    // Withdraws a proposal; true when the elected move changed.
    bool removeSource(int source);

    Move bestMove() const;
    int highestPriority() const;
    bool isValid() const { return bestMove().isLegal(); }

private:
    struct Proposal
    {
        Move move;
        int priority = 0;
    };

    QHash<int, Proposal> m_sources;
    int m_currentSource = 0;
    quint64 m_positionKey = 0;
};
