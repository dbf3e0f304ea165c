/*
 * Merges the moves, comments and annotations of one game into a copy of another. append() looks
 * for the source's main-line positions among those of the target, so transpositions meet too, and
 * joins the rest of the source at the last one found, as a continuation or a variation. Copied
 * moves come through newNode(), whose m_limitReached flag stops further copying once the game is
 * full. The helpers may move the target's cursor, so the node to be current afterwards is tracked
 * separately.
 */
#include "mergegame.h"

#include <utility>

#include "pgncomment.h"

namespace {

quint64 lookupKey(const Board &board)
{
    // The lowest key bit gives way to the side to move, so the same placement with the other side
    // to move gets a different key.
    return (board.getKey() & ~quint64(1)) | board.toMove;
}

} // namespace

MergeGame::MergeGame(const Game &game)
    : m_game(game)
{ }

Game MergeGame::game() const
{
    Game copy(m_game);
    copy.setModified(m_game.isModified());
    return copy;
}

// Both arguments stay untouched and limitReached may be null. The result of append() is not passed
// on.
Game MergeGame::merge(const Game &target, const Game &source, CurrentMove currentMove, bool *limitReached)
{
    MergeGame merger(target);
    merger.append(source, currentMove);
    if (limitReached)
        *limitReached = merger.nodeLimitReached();
    return merger.game();
}

bool MergeGame::append(const Game &source, CurrentMove currentMove)
{
    m_source = source;
    // NoNode equals no source node visited, so synchronizeCurrentMove() then leaves the target's
    // own current move in place.
    m_sourceCurrentNode = currentMove == SourceCurrentMove ? source.current() : Game::NoNode;
    m_currentNode = m_game.current();
    m_limitReached = false;

    // Relays merge the same start comment on every refresh: add it only once.
    const QString startText = m_source.precomment(0);
    if (!startText.isEmpty() && !m_game.precomment(0).contains(startText))
        m_game.appendPrecomment(0, startText);

    unsigned short c = Game::NoNode;
    unsigned short d = Game::NoNode;
    // c is the target's node and d the source's node for the last shared position.
    const bool found = mergeToLastCommonPosition(c, d);
    if (found && m_source.nextMove(d) != Game::NoNode) {
        if (m_game.nextMove(c) == Game::NoNode)
            appendLine(m_source.nextMove(d), c, 0);
        else
            mergeLine(m_source.nextMove(d), m_game.nextMove(c), 0);
    }
    // Games with the same starting position always share node 0, so this concerns games that start
    // differently.
    if (!found)
        return false;
    m_game.updatePlyCount();
    m_game.refreshUndo();
    // Puts back the cursor that appendLine() may have moved, or sets it to the node paired with
    // the source's current move.
    m_game.setCurrent(m_currentNode);
    m_game.setModified(true);
    return true;
}

QHash<quint64, unsigned short> MergeGame::gamePositions(const Game &game) const
{
    // Depth-first walk over a stack of lines, each with the board before its first move. insert()
    // overwrites, so a repeated position stands for the node visited last.
    QHash<quint64, unsigned short> positions;
    const Board start = game.startingPosition();
    positions.insert(lookupKey(start), 0);
    if (game.nextMove(0) == Game::NoNode)
        return positions;
    QList<std::pair<Board, unsigned short>> stack {{start, game.nextMove(0)}};
    while (!stack.isEmpty()) {
        auto [position, n] = stack.takeLast();
        while (true) {
            position.doMove(game.move(n));
            positions.insert(lookupKey(position), n);
            const unsigned short next = game.nextMove(n);
            if (next == Game::NoNode)
                break;
            // Variations are kept under the node they follow, so they start from the board after
            // n, copied before this line plays on.
            if (const QList<unsigned short> *variations = std::as_const(game.m_variations).find(n)) {
                for (const unsigned short v : *variations)
                    stack.append({position, v});
            }
            n = next;
        }
    }
    return positions;
}

bool MergeGame::mergeToLastCommonPosition(unsigned short &targetNode, unsigned short &sourceNode)
{
    const QHash<quint64, unsigned short> positions = gamePositions(m_game);
    targetNode = Game::NoNode;
    sourceNode = Game::NoNode;
    Board board = m_source.startingPosition();
    // Node 0 has no move to play. A miss does not end the walk, since the games may meet later:
    // 1.Nf3 Nf6 2.Nc3 reaches the position of 1.Nc3 Nf6 2.Nf3 after three half-moves.
    for (unsigned short d = 0; d != Game::NoNode; d = m_source.nextMove(d)) {
        if (d != 0)
            board.doMove(m_source.move(d));
        const auto found = positions.constFind(lookupKey(board));
        if (found == positions.constEnd())
            continue;
        const unsigned short c = found.value();
        const bool annotated
            = !m_source.comment(d).isEmpty() || !m_source.nags(d).isEmpty() || m_source.variationCount(d) > 0;
        if (annotated)
            mergeMove(d, c, 0);
        else
            synchronizeCurrentMove(d, c);
        targetNode = c;
        sourceNode = d;
    }
    return targetNode != Game::NoNode;
}

void MergeGame::synchronizeCurrentMove(unsigned short s, unsigned short t)
{
    if (s == m_sourceCurrentNode)
        m_currentNode = t;
}

// Carries what is attached to source node s over to t, for paired moves and freshly copied ones
// alike.
void MergeGame::mergeMove(unsigned short s, unsigned short t, int level)
{
    const NagSet nags = m_source.nags(s);
    for (int i = 0; i < nags.nagCount(); ++i)
        m_game.addNag(t, nags.nag(i));
    const QString precomment = PgnComment::merge(m_game.precomment(t), m_source.precomment(s));
    if (precomment != m_game.precomment(t))
        m_game.setPrecomment(t, precomment);
    const QString comment = PgnComment::merge(m_game.comment(t), m_source.comment(s));
    if (comment != m_game.comment(t))
        m_game.setComment(t, comment);

    // Source variations below the permitted depth are dropped, which also bounds the recursion
    // through mergeLine() and insertLine().
    if (level < Game::MaxVariationDepth) {
        const QList<unsigned short> targetVariations = m_game.variations(t);
        for (const unsigned short x : m_source.variations(s)) {
            if (m_limitReached)
                break;
            bool matched = false;
            for (const unsigned short y : targetVariations) {
                if (m_game.move(y) == m_source.move(x)) {
                    matched = true;
                    mergeLine(x, y, level + 1);
                }
            }
            if (!matched)
                insertLine(x, t, level + 1);
        }
    }
    synchronizeCurrentMove(s, t);
}

unsigned short MergeGame::newNode(Move m, unsigned short previous)
{
    // After one failure nothing more is added until append() clears the flag, so a line is cut at
    // its end and has no gaps.
    if (m_limitReached)
        return Game::NoNode;
    const unsigned short node = m_game.appendNode(m, previous);
    if (node == Game::NoNode)
        m_limitReached = true;
    return node;
}

unsigned short MergeGame::copyMove(unsigned short s, unsigned short t, int level)
{
    const unsigned short node = newNode(m_source.move(s), t);
    if (node == Game::NoNode)
        return Game::NoNode;
    // Linked only once the node exists; on failure t keeps its old successor.
    if (t != Game::NoNode)
        m_game.m_moves[t].next = node;
    mergeMove(s, node, level);
    return node;
}

unsigned short MergeGame::appendLine(unsigned short s, unsigned short t, int level)
{
    unsigned short d = t;
    if (t != 0 && m_game.isMainline(t) && m_game.current() == m_game.lastMove()
        && m_game.result() != ResultUnknown) {
        // A finished game's main line never grows: the continuation becomes a variation
        // that repeats the last move.
        m_game.goToNode(t);
        // Stepping back makes the new line an alternative to move t. A finished 1.e4 e5 merged
        // with 2.Nf3 gets the variation 1...e5 2.Nf3.
        m_game.backward(1);
        if (m_game.isFull()) {
            m_limitReached = true;
            return Game::NoNode;
        }
        d = m_game.addVariation(m_game.move(t));
    }
    bool appended = false;
    for (; s != Game::NoNode; s = m_source.nextMove(s)) {
        const unsigned short node = copyMove(s, d, level);
        if (node == Game::NoNode)
            break;
        d = node;
        appended = true;
    }
    // If nothing was copied, d is no new move and gets no source comment.
    if (appended)
        addSource(d);
    return d;
}

unsigned short MergeGame::insertLine(unsigned short s, unsigned short p, int level)
{
    // When the game fills up midway, the shortened line stays; NoNode means not even its first
    // move fitted.
    const unsigned short first = newNode(m_source.move(s), Game::NoNode);
    if (first == Game::NoNode)
        return Game::NoNode;
    mergeMove(s, first, level);
    m_game.m_moves[first].previous = p;
    m_game.m_variations[p].append(first);
    unsigned short last = first;
    for (s = m_source.nextMove(s); s != Game::NoNode; s = m_source.nextMove(s)) {
        const unsigned short node = copyMove(s, last, level);
        if (node == Game::NoNode)
            break;
        last = node;
    }
    return last;
}

unsigned short MergeGame::mergeLine(unsigned short s, unsigned short t, int level)
{
    // Without a shared first move the source line becomes an alternative to t, under t's
    // predecessor.
    if (!(m_source.move(s) == m_game.move(t))) {
        const unsigned short last = insertLine(s, m_game.previousMove(t), level);
        if (last != Game::NoNode)
            addSource(last);
        return 0;
    }
    unsigned short r = t;
    while (true) {
        mergeMove(s, r, level);
        s = m_source.nextMove(s);
        const unsigned short u = m_game.nextMove(r);
        if (s == Game::NoNode)
            return r;
        if (u == Game::NoNode)
            return appendLine(s, r, level);
        // Source e4 e5 Nf3 against target e4 e5 Nc3 merges two moves and then hangs Nf3 under e5.
        if (!(m_source.move(s) == m_game.move(u))) {
            const unsigned short last = insertLine(s, r, level);
            if (last != Game::NoNode)
                addSource(last);
            return r;
        }
        r = u;
    }
}

bool MergeGame::areGamesSame() const
{
    for (const Tag t : {TagWhite, TagBlack, TagSite, TagEvent, TagResult, TagDate}) {
        if (m_game.tag(t) != m_source.tag(t))
            return false;
    }
    return true;
}

// Marks the end of an added line with the source's header, unless the six compared tags agree and
// the source counts as the same game.
void MergeGame::addSource(unsigned short node)
{
    if (node != Game::NoNode && !areGamesSame())
        m_game.setComment(node, m_source.tags().header());
}
