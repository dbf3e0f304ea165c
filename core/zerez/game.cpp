// The tree of a game: construction, queries, navigation and adding moves.
#include "game.h"

#include <utility>

// Holds a game as a flat list of nodes linked by index: a node names the one it is played from and
// its main continuation, while other replies are listed per branching node in m_variations.
// Navigation keeps m_currentNode, m_currentBoard and m_depth in step, either by playing and taking
// back stored moves or by replaying the path from the start. A new move is given its undo
// information, appended, linked from its parent and played, so the cursor ends on the new node.
Game::Game()
{
    Board::initialize();
    // Node 0 stands for the starting position and has no move, so m_moves.at(0) is valid even in a
    // game without moves.
    m_moves.append(MoveNode());
    m_currentBoard = Board::p_standardBoard;
    m_tags.setValue(TagResult, PgnStandard::resultToString(ResultUnknown));
}

// The copy takes over tree, cursor and annotations but starts unmodified, whatever the state of
// its source.
Game::Game(const Game &other)
    : m_moves(other.m_moves)
    , m_currentNode(other.m_currentNode)
    , m_currentBoard(other.m_currentBoard)
    , m_modified(false)
    , m_nonstandardPosition(other.m_nonstandardPosition)
    , m_result(other.m_result)
    , m_precomments(other.m_precomments)
    , m_comments(other.m_comments)
    , m_variations(other.m_variations)
    , m_tags(other.m_tags)
    , m_depth(other.m_depth)
    , m_plyCount(other.m_plyCount)
    , m_nags(other.m_nags)
{ }

Game &Game::operator=(const Game &other)
{
    // Self-assignment keeps even the modified flag. Otherwise the copy is completed before this
    // game is touched.
    if (this != &other) {
        Game copy(other);
        *this = std::move(copy);
        m_modified = false;
    }
    return *this;
}

// ---- Queries

Board Game::startingPosition() const
{
    // The flag decides, not the presence of a FEN tag; when it is set, the tag is parsed anew on
    // every call.
    if (m_nonstandardPosition)
        return Board(m_tags.value(TagFEN));
    return Board::p_standardBoard;
}

// Replays the path from the start on a separate board, so the cursor stays where it is.
Board Game::position(unsigned short node) const
{
    Board board;
    goToNode(node, &board);
    return board;
}

Move Game::move(unsigned short node) const
{
    return hasMove(node) ? m_moves.at(node).move : Move();
}

unsigned short Game::previousMove(unsigned short node) const
{
    return hasMove(node) ? m_moves.at(node).previous : NoNode;
}

unsigned short Game::nextMove(unsigned short node) const
{
    return hasMove(node) ? m_moves.at(node).next : NoNode;
}

// Follows main continuations only: from a node inside a variation it gives the end of that
// variation, not of the game.
unsigned short Game::lastMove(unsigned short node) const
{
    if (!hasMove(node))
        return NoNode;
    while (m_moves.at(node).next != NoNode)
        node = m_moves.at(node).next;
    return node;
}

// A node continues its line when it is the main continuation of its previous node; the
// other children of a node are the first nodes of variations.
bool Game::continuesLine(unsigned short node) const
{
    const unsigned short previous = previousMove(node);
    return previous != NoNode && m_moves.at(previous).next == node;
}

bool Game::atLineStart(unsigned short node) const
{
    return node == 0 || (hasMove(node) && !continuesLine(node));
}

unsigned short Game::lineStart(unsigned short node) const
{
    if (!hasMove(node))
        return NoNode;
    while (node != 0 && continuesLine(node))
        node = m_moves.at(node).previous;
    return node;
}

unsigned short Game::variationStart(unsigned short node) const
{
    return lineStart(node);
}

bool Game::isMainline(unsigned short node) const
{
    // An unknown node yields NoNode rather than 0 and so does not count as main line.
    return lineStart(node) == 0;
}

int Game::depth(unsigned short node) const
{
    if (!hasMove(node))
        return 0;
    int count = 0;
    // Each step onto a node that begins a variation counts one level: if 3 branches from main-line
    // node 1 and 5 branches from 3, node 5 has depth 2.
    for (; node != 0 && node != NoNode; node = m_moves.at(node).previous) {
        if (!continuesLine(node))
            ++count;
    }
    return count;
}

// ---- Navigation

int Game::goToNode(unsigned short node, Board *board) const
{
    if (node == NoNode)
        node = 0;
    if (node >= m_moves.size())
        return m_depth;
    QList<Move> path;
    int variationDepth = 0;
    for (unsigned short n = node; n != 0 && n != NoNode; n = m_moves.at(n).previous) {
        path.append(m_moves.at(n).move);
        if (!continuesLine(n))
            ++variationDepth;
    }
    *board = startingPosition();
    // The path was gathered from the node back to the start, so it is played in reverse.
    for (auto it = path.crbegin(); it != path.crend(); ++it)
        board->doMove(*it);
    return variationDepth;
}

void Game::setCurrent(unsigned short node)
{
    if (node >= m_moves.size())
        node = 0;
    m_depth = goToNode(node, &m_currentBoard);
    m_currentNode = node;
}

void Game::goToNode(unsigned short node)
{
    if (node >= m_moves.size())
        node = 0;
    if (node != m_currentNode)
        setCurrent(node);
}

void Game::goToStart()
{
    m_currentNode = 0;
    m_depth = 0;
    m_currentBoard = startingPosition();
}

void Game::goToEnd()
{
    goToStart();
    // A main line may hold every node of the game, so step without a smaller cap.
    forward(MaxNodes);
}

int Game::forward(int n)
{
    int steps = 0;
    // Only main continuations are followed, so m_depth cannot change here.
    while (steps < n && m_moves.at(m_currentNode).next != NoNode) {
        m_currentNode = m_moves.at(m_currentNode).next;
        m_currentBoard.doMove(m_moves.at(m_currentNode).move);
        ++steps;
    }
    return steps;
}

int Game::backward(int n)
{
    int steps = 0;
    while (steps < n && m_moves.at(m_currentNode).previous != NoNode) {
        // Relies on the undo information stored with the move, which must belong to the position
        // it was played from.
        m_currentBoard.undoMove(m_moves.at(m_currentNode).move);
        // Tested before the cursor moves, because it is the node being left that tells whether a
        // variation ends here.
        if (m_currentNode != 0 && !continuesLine(m_currentNode))
            --m_depth;
        m_currentNode = m_moves.at(m_currentNode).previous;
        ++steps;
    }
    return steps;
}

void Game::enterVariation(unsigned short node)
{
    if (!m_variations.value(m_currentNode).contains(node))
        return;
    m_currentNode = node;
    m_currentBoard.doMove(m_moves.at(node).move);
    ++m_depth;
}

bool Game::exitVariation()
{
    if (m_depth == 0)
        return false;
    // Steps back to the variation's first move, then once more to take that move back too. The
    // cursor lands on the branching node, and the last step lowers m_depth.
    const unsigned short first = lineStart(m_currentNode);
    while (m_currentNode != first)
        backward(1);
    backward(1);
    return true;
}

bool Game::returnFromVariation(const Place &answered)
{
    if (m_depth == 0 || !hasMove(answered.node))
        return false;
    const unsigned short branch = m_moves.at(lineStart(m_currentNode)).previous;
    if (branch == NoNode || m_moves.at(answered.node).previous != branch)
        return false;
    // Naming the branch as previous is not enough: a node replaced as main continuation keeps that
    // link although nothing leads to it any more. It must still be the continuation or a listed
    // variation.
    if (m_moves.at(branch).next != answered.node) {
        const QList<unsigned short> *variations = std::as_const(m_variations).find(branch);
        if (!variations || !variations->contains(answered.node))
            return false;
    }
    m_currentNode = answered.node;
    m_depth = answered.depth;
    m_currentBoard = answered.board;
    return true;
}

// ---- Adding moves

unsigned short Game::appendNode(Move m, unsigned short previous)
{
    if (m_moves.size() >= MaxNodes)
        return NoNode;
    m_moves.emplaceBack(m, previous);
    return static_cast<unsigned short>(m_moves.size() - 1);
}

// A move as a new node stores it: with the undo information of the current position, from
// which it is played, so that stepping back restores clocks and rights exactly whatever
// the move's source. Prepared before it is stored, so that it is written once; inline, as
// a reader prepares every move it reads.
inline Move Game::preparedMove(Move m, MoveOrigin origin) const
{
    if (origin == MoveOrigin::CurrentPosition)
        return m;
    Move stored(unsigned(m.getSmallMove()));
    m_currentBoard.fillUndo(stored);
    return stored;
}

// The move as prepared is played, not read back from the node list just written.
inline void Game::playNewNode(unsigned short node, Move stored)
{
    m_currentBoard.doMove(stored);
    m_currentNode = node;
}

// Makes the move the main continuation of the current node, replacing the link to an earlier one.
// It leaves m_plyCount alone; callers that extend the main line must update it.
unsigned short Game::createMove(Move m, MoveOrigin origin)
{
    const Move stored = preparedMove(m, origin);
    const unsigned short node = appendNode(stored, m_currentNode);
    if (node == NoNode)
        return NoNode;
    m_moves[m_currentNode].next = node;
    playNewNode(node, stored);
    m_modified = true;
    return node;
}

unsigned short Game::createMove(const QString &text)
{
    const Move m = m_currentBoard.parseMove(text);
    if (m.moveIsZero())
        return NoNode;
    return createMove(m, MoveOrigin::CurrentPosition);
}

unsigned short Game::addMove(Move m, MoveOrigin origin)
{
    // The same limit as in appendNode, so createMove below cannot fail and the ply count is
    // adjusted only for a stored move.
    if (isFull())
        return NoNode;
    const bool mainline = isMainline();
    // Must be read before createMove, which moves the cursor to the new node, where nothing
    // follows. Overwriting after ply 10 of a 40-ply main line leaves 11 plies, hence the recount
    // instead of an increment.
    const bool overwrites = !atLineEnd();
    const unsigned short node = createMove(m, origin);
    if (mainline) {
        if (overwrites)
            updatePlyCount();
        else
            ++m_plyCount;
    }
    return node;
}

unsigned short Game::addMove(const QString &text)
{
    const Move m = m_currentBoard.parseMove(text);
    if (m.moveIsZero())
        return NoNode;
    return addMove(m, MoveOrigin::CurrentPosition);
}

// Leaves the branch's main continuation as it is, even when there is none, so the new node is one
// level deeper and the main line's ply count does not change.
unsigned short Game::addVariation(Move m, MoveOrigin origin)
{
    const unsigned short branch = m_currentNode;
    const Move stored = preparedMove(m, origin);
    const unsigned short node = appendNode(stored, branch);
    if (node == NoNode)
        return NoNode;
    m_variations[branch].append(node);
    playNewNode(node, stored);
    ++m_depth;
    m_modified = true;
    return node;
}

unsigned short Game::addVariation(const QString &text)
{
    const Move m = m_currentBoard.parseMove(text);
    if (m.moveIsZero())
        return NoNode;
    return addVariation(m, MoveOrigin::CurrentPosition);
}

unsigned short Game::addVariation(unsigned short node, const MoveList &moves)
{
    // Refusing at equality keeps one node spare for the main-line move that may be repeated below.
    if (moves.isEmpty() || m_moves.size() + moves.size() >= MaxNodes)
        return NoNode;
    const unsigned short saved = m_currentNode;
    goToNode(node);
    const unsigned short branch = m_currentNode;

    unsigned short first = NoNode;
    // Index of the first move still to be added once the first node exists; it drops to 0 when
    // that node repeats a main-line move instead of holding moves.first().
    qsizetype following = 1;
    if (!atLineEnd(branch)) {
        first = addVariation(moves.first());
    } else if (m_depth != 0) {
        first = createMove(moves.first());
    } else if (branch != 0) {
        // The end of the main line: the line becomes a variation that repeats the last
        // main-line move, so the main line itself never grows here.
        const Move last = m_moves.at(branch).move;
        // After 1. e4 e5, adding Nf3 at the end steps back to e4, opens a variation with a second
        // e5 and continues it with Nf3. The main line keeps 2 plies, and the returned node is the
        // repeated e5.
        backward(1);
        first = addVariation(last);
        following = 0;
    } else {
        ++m_plyCount;
        first = createMove(moves.first());
    }

    if (first != NoNode) {
        for (qsizetype i = following; i < moves.size() && m_moves.size() < MaxNodes; ++i) {
            // Main line is possible here only when the game had no moves; each stored move then
            // counts as a ply.
            const bool mainline = m_depth == 0;
            if (createMove(moves.at(i)) == NoNode)
                break;
            if (mainline)
                ++m_plyCount;
        }
    }
    // Nodes were only appended, so the saved number still holds; the replay also restores board
    // and depth.
    setCurrent(saved);
    return first;
}

void Game::updatePlyCount()
{
    int plies = 0;
    for (unsigned short n = m_moves.at(0).next; n != NoNode; n = m_moves.at(n).next)
        ++plies;
    m_plyCount = plies;
}

// Gives every stored move the undo information of the position it is played from. Nodes
// copied in from another game (merging) may carry clocks of a transposed position.
void Game::refreshUndo()
{
    // An explicit stack instead of recursion, so deep nesting cannot exhaust the call stack. Each
    // entry pairs a node with the position after its move.
    QList<std::pair<Board, unsigned short>> stack {{startingPosition(), 0}};
    const auto prepared = [this](const Board &board, unsigned short node) {
        Move m(unsigned(m_moves.at(node).move.getSmallMove()));
        board.fillUndo(m);
        m_moves[node].move = m;
        return m;
    };
    while (!stack.isEmpty()) {
        auto [position, e] = stack.takeLast();
        while (true) {
            // Variations of e are prepared before the line moves on, while the board still shows
            // the position they branch from.
            if (const QList<unsigned short> *variations = std::as_const(m_variations).find(e)) {
                for (const unsigned short v : *variations)
                    stack.append({position.after(prepared(position, v)), v});
            }
            const unsigned short f = m_moves.at(e).next;
            if (f == NoNode)
                break;
            position.doMove(prepared(position, f));
            e = f;
        }
    }
}
