// Merges the moves and annotations of one game into another: the user's
// "Merge game" command and every refresh of a live relay. The target's tree is
// extended in place (no compaction), and never beyond the node limit.
#pragma once

#include <QHash>

#include "game.h"

class MergeGame
{
public:
    enum CurrentMove { KeepCurrentMove = 0, SourceCurrentMove = 1 };

    explicit MergeGame(const Game &game);

    // True when a common position was found.
    bool append(const Game &source, CurrentMove currentMove);
    // The merged game; unlike a plain copy it keeps the modified flag, so that callers
    // know the merge changed it.
    Game game() const;
    // True when a merge stopped because the next node would pass the node limit; what was
    // merged before that point is kept.
    bool nodeLimitReached() const { return m_limitReached; }

    static Game merge(
        const Game &target, const Game &source, CurrentMove currentMove, bool *limitReached = nullptr);

private:
    bool mergeToLastCommonPosition(unsigned short &targetNode, unsigned short &sourceNode);
    QHash<quint64, unsigned short> gamePositions(const Game &game) const;
    void mergeMove(unsigned short s, unsigned short t, int level);
    unsigned short copyMove(unsigned short s, unsigned short t, int level);
    unsigned short appendLine(unsigned short s, unsigned short t, int level);
    unsigned short insertLine(unsigned short s, unsigned short p, int level);
    unsigned short mergeLine(unsigned short s, unsigned short t, int level);
    bool areGamesSame() const;
    void addSource(unsigned short node);
    void synchronizeCurrentMove(unsigned short s, unsigned short t);
    unsigned short newNode(Move m, unsigned short previous);

    Game m_game;
    Game m_source;
    unsigned short m_currentNode = Game::NoNode;
    unsigned short m_sourceCurrentNode = Game::NoNode;
    bool m_limitReached = false;
};
