// Texts, NAGs, tags, result and status of a game, its move texts and the
// searches inside the tree.
#include "game.h"

#include "pgncomment.h"

namespace {

// Edits and reads what hangs on a game's nodes, and derives status, move texts and search results
// from the tree. Comments and precomments share the helpers for appending, setting and stripping,
// which work on UTF-8 stores keyed by node. Status and move texts start from the current board
// where they can and replay or take back moves otherwise. The searches walk the links between
// nodes on boards of their own, so the cursor does not move.
void appendText(NodeTexts &texts, unsigned short node, QByteArrayView text, bool &modified)
{
    if (text.isEmpty())
        return;
    const QByteArrayView old = texts.utf8(node);
    // Appending the very text already stored changes nothing and leaves the game unmodified. Only
    // the whole text is compared, not a part of it.
    if (old == text)
        return;
    // Joined with a space unless one side brings its own.
    const bool spaced = !old.isEmpty() && !old.endsWith(' ') && !text.endsWith(' ');
    texts.append(node, text, spaced);
    modified = true;
}

void setText(NodeTexts &texts, unsigned short node, const QString &text)
{
    texts.set(node, text.toUtf8());
}

bool stripCommands(NodeTexts &texts)
{
    bool changed = false;
    for (const unsigned short node : texts.nodes()) {
        const QString text = texts.value(node);
        if (!PgnComment::isSpecial(text))
            continue;
        const QString stripped = PgnComment::stripSpecial(text);
        // A text that stripping leaves as it was does not count as a change, so the game is not
        // marked modified for it.
        if (stripped == text)
            continue;
        // A text of nothing but commands stays stored, empty.
        if (stripped.isEmpty())
            texts.setEmpty(node);
        else
            setText(texts, node, stripped);
        changed = true;
    }
    return changed;
}

} // namespace

// ---- Comments and precomments

void Game::setComment(unsigned short node, const QString &text)
{
    setText(m_comments, node, text);
    m_modified = true;
}

void Game::setPrecomment(unsigned short node, const QString &text)
{
    setText(m_precomments, node, text);
    m_modified = true;
}

void Game::appendComment(unsigned short node, const QString &text)
{
    // The helper gets m_modified by reference and sets it only when text was really added, unlike
    // setComment, which sets it on every call.
    appendText(m_comments, node, text.toUtf8(), m_modified);
}

void Game::appendUtf8Comment(unsigned short node, QByteArrayView text)
{
    appendText(m_comments, node, text, m_modified);
}

void Game::appendPrecomment(unsigned short node, const QString &text)
{
    appendText(m_precomments, node, text.toUtf8(), m_modified);
}

bool Game::removeComments()
{
    // False tells the caller that there was nothing to remove; the modified flag then keeps its
    // value.
    if (m_comments.isEmpty() && m_precomments.isEmpty())
        return false;
    m_comments.clear();
    m_precomments.clear();
    m_modified = true;
    return true;
}

bool Game::removeSpecialComments()
{
    // Both stores are processed before the results are combined; a direct || would skip the
    // precomments once a comment had changed.
    const bool comments = stripCommands(m_comments);
    const bool precomments = stripCommands(m_precomments);
    if (comments || precomments)
        m_modified = true;
    return comments || precomments;
}

unsigned short Game::findComment(const QString &text) const
{
    // A search text without capitals ignores case, one with capitals respects it: "mate" finds
    // "Mate", but "Mate" does not find "mate".
    const Qt::CaseSensitivity sensitivity = text == text.toLower() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // All precomments are searched before any comment, so a match in a precomment wins even if a
    // comment on an earlier node matches too.
    for (const NodeTexts *texts : {&m_precomments, &m_comments}) {
        for (const unsigned short node : texts->nodes()) {
            if (texts->value(node).contains(text, sensitivity))
                return node;
        }
    }
    return NoNode;
}

// ---- NAGs

void Game::addNag(unsigned short node, Nag nag)
{
    m_nags[node].addNag(nag);
    m_modified = true;
}

void Game::setNags(unsigned short node, const NagSet &nags)
{
    m_nags.insert(node, nags);
    m_modified = true;
}

bool Game::removeNags()
{
    if (m_nags.isEmpty())
        return false;
    m_nags.clear();
    m_modified = true;
    return true;
}

// ---- Tags and result

void Game::setTag(Tag t, const QString &value)
{
    m_tags.setValue(t, value);
    m_modified = true;
}

void Game::setTag(const QString &name, const QString &value)
{
    m_tags.setValue(name, value);
    m_modified = true;
}

void Game::setTags(const TagList &tags)
{
    m_tags = tags;
    m_modified = true;
}

bool Game::removeTag(const QString &name)
{
    if (!m_tags.contains(name))
        return false;
    m_tags.remove(name);
    // Without its FEN tag the game can no longer name a special start, so startingPosition() must
    // fall back to the standard board.
    if (name == QLatin1String("FEN"))
        m_nonstandardPosition = false;
    m_modified = true;
    return true;
}

void Game::setDeleted(bool deleted)
{
    m_tags.setValue(TagDeleted, deleted ? QStringLiteral("1") : QString());
}

void Game::setResult(Result result)
{
    // The member and the tag are written together, since status() reads the one and the tag list
    // shows the other.
    m_result = result;
    m_tags.setValue(TagResult, PgnStandard::resultToString(result));
    m_modified = true;
}

// ---- Status

Game::Status Game::status() const
{
    // The order matters: a recorded result comes before anything on the board, and checkmate
    // before the move count, so a mate delivered on the hundredth half-move still counts as mate.
    if (m_result != ResultUnknown)
        return ResultGiven;
    if (m_currentBoard.isCheckmate())
        return Checkmate;
    if (m_currentBoard.isStalemate())
        return Stalemate;
    if (m_currentBoard.isMaterialDraw())
        return InsufficientMaterial;
    // The clock counts half-moves, so 100 of them are fifty moves by each side.
    if (m_currentBoard.halfMoveClock >= 100)
        return FiftyMoveRule;
    if (m_currentNode == 0)
        return GoingOn;

    // Walks back from the current node on a copy of the board, taking back one move at a time and
    // comparing each earlier position with the current one.
    Board earlier = m_currentBoard;
    int repetitions = 0;
    for (unsigned short n = m_currentNode; n != 0 && n != NoNode; n = m_moves.at(n).previous) {
        const Move m = m_moves.at(n).move;
        earlier.undoMove(m);
        // A capture (or castling onto the rook) cannot be undone by later play: no earlier
        // position can repeat the current one.
        if (earlier.pieceAt(m.to()) != Empty)
            break;
        // The current position is the first occurrence, so two earlier matches make three. After
        // Nf3 Nf6 Ng1 Ng8 played twice from the start, the matches are found after ply 4 and at
        // ply 0.
        if (earlier.getKey() == m_currentBoard.getKey() && earlier.toMove == m_currentBoard.toMove
            && ++repetitions == 2)
            return ThreefoldRepetition;
    }
    return GoingOn;
}

// Judges checkmate by the current board, so the status must have been taken at the same position.
Result Game::resultFromStatus(Status status) const
{
    switch (status) {
    case GoingOn:
    case ResultGiven:
        return m_result;
    case Checkmate:
        // The side to move is the one that is mated: with White to move, Black has won.
        return m_currentBoard.sideToMove() == White ? BlackWins : WhiteWins;
    case Stalemate:
    case InsufficientMaterial:
    case ThreefoldRepetition:
    case FiftyMoveRule:
        return Draw;
    }
    return ResultUnknown;
}

// ---- Move texts

QString Game::nodeToSan(unsigned short node) const
{
    QString san;
    appendNodeSan(node, san);
    return san;
}

void Game::appendNodeSan(unsigned short node, QString &text) const
{
    const Move m = move(node);
    if (m.moveIsZero())
        return;
    // SAN is written from the position before the move, so the branches below look for the
    // cheapest way to get that board. The next move or a variation at the cursor needs no work at
    // all.
    const unsigned short previous = m_moves.at(node).previous;
    if (previous == m_currentNode)
        m_currentBoard.appendSan(m, text);
    // The move just played is written from the current position taken back one move,
    // which spares replaying the game from its start.
    else if (node == m_currentNode)
        m_currentBoard.before(m).appendSan(m, text);
    else
        position(previous).appendSan(m, text);
}

QString Game::moveToSan() const
{
    return nodeToSan(nextMove());
}

QString Game::previousMoveToSan() const
{
    return nodeToSan(m_currentNode);
}

QString Game::uciGameString(unsigned short node, NullMoveBehavior behavior) const
{
    // The default argument NoNode, like any unknown number, selects the current node.
    if (!hasMove(node))
        node = m_currentNode;
    const Board start = startingPosition();
    const Board &standard = Board::p_standardBoard;
    // Compares positions rather than the nonstandard flag, so a game whose FEN tag describes the
    // usual start still gets "startpos".
    QString command = (start.getKey() == standard.getKey() && start.toMove == standard.toMove)
        ? QStringLiteral("position startpos")
        : QStringLiteral("position fen ") + start.toFen();

    QList<Move> path;
    bool hasNullMove = false;
    for (unsigned short n = node; n != 0 && n != NoNode; n = m_moves.at(n).previous) {
        path.append(m_moves.at(n).move);
        hasNullMove = hasNullMove || m_moves.at(n).move.isNullMove();
    }
    // Engines do not know null moves: send the position of the requested node itself.
    if (hasNullMove && behavior != NullMoveAsMove)
        return QStringLiteral("position fen ") + position(node).toFen();
    if (path.isEmpty())
        return command;
    QStringList moves;
    moves.reserve(path.size());
    // The path was collected from the node back to the start. Reversed, 1. e4 e5 gives "position
    // startpos moves e2e4 e7e5".
    for (auto it = path.crbegin(); it != path.crend(); ++it)
        moves += it->toAlgebraic();
    return command + QStringLiteral(" moves ") + moves.join(QLatin1Char(' '));
}

// ---- Searches

unsigned short Game::findVariation(unsigned short node, Move m) const
{
    // Looks only at variations that branch from the node; its main continuation is not considered.
    for (const unsigned short v : m_variations.value(node)) {
        if (m_moves.at(v).move == m)
            return v;
    }
    return NoNode;
}

unsigned short Game::findPosition(const Board &target, ComparePositions mode) const
{
    return searchLine(startingPosition(), 0, target, mode, 0);
}

// The given board must be the position before the node's move, because the search plays that move
// first; for node 0 it is the starting position itself.
unsigned short Game::findPosition(
    const Board &from, unsigned short node, const Board &target, ComparePositions mode) const
{
    if (!hasMove(node))
        return NoNode;
    // Passing the node's real depth makes the nesting limit count from the main line, not from
    // where the search begins.
    return searchLine(from, node, target, mode, depth(node));
}

// Depth first: the position at a node, then the variations that branch there, then the
// rest of the line. Each line level is one recursion, bounded by MaxVariationDepth.
unsigned short Game::searchLine(
    Board board, unsigned short node, const Board &target, ComparePositions mode, int level) const
{
    for (unsigned short n = node; n != NoNode; n = m_moves.at(n).next) {
        if (n != 0)
            board.doMove(m_moves.at(n).move);
        // Key and side to move are a cheap filter before the full comparison. A placement search
        // must also accept positions that differ in these, so it skips the filter.
        const bool candidate = mode == ComparePlacement
            || (board.getKey() == target.getKey() && board.toMove == target.toMove);
        if (candidate && board.isPositionSame(target, mode))
            return n;
        // At the limit the line itself is still searched to its end; only its variations are left
        // out.
        if (level >= MaxVariationDepth)
            continue;
        const QList<unsigned short> *variations = m_variations.find(n);
        if (!variations)
            continue;
        for (const unsigned short v : *variations) {
            // The board is passed by value, so each variation starts from the position at n and
            // this line continues undisturbed.
            const unsigned short found = searchLine(board, v, target, mode, level + 1);
            if (found != NoNode)
                return found;
        }
    }
    return NoNode;
}

unsigned short Game::findMainlinePosition(const Board &target) const
{
    // The target's pawns still on their home ranks. They stay the same during the walk, so they
    // are computed once.
    const quint64 whitePawns = target.bbPawns & target.bbWhite & Board::g_bbRankMask[1];
    const quint64 blackPawns = target.bbPawns & target.bbBlack & Board::g_bbRankMask[6];
    Board board = startingPosition();
    unsigned short n = 0;
    while (true) {
        if (board.getKey() == target.getKey() && board.toMove == target.toMove
            && board.isPositionSame(target, ComparePlacementAndSide))
            return n;
        n = m_moves.at(n).next;
        if (n == NoNode)
            return NoNode;
        // Ends the walk early: a pawn that has left its home rank never returns, so a target that
        // needs it there cannot come up later in the line.
        if (!target.isPositionReachableFrom(whitePawns, blackPawns, board))
            return NoNode;
        board.doMove(m_moves.at(n).move);
    }
}

// True only if the node lies in a variation that branches from the given node. If 1 continues with
// 2 and has a variation 3-4, then for branch 1 node 4 gives true, but node 2 and everything after
// it gives false.
bool Game::isMoveInTree(unsigned short branch, unsigned short node) const
{
    if (!hasMove(node) || !hasMove(branch) || node == branch)
        return false;
    for (unsigned short n = node; n != NoNode; n = m_moves.at(n).previous) {
        const unsigned short previous = m_moves.at(n).previous;
        if (previous == branch)
            return m_moves.at(branch).next != n;
    }
    return false;
}
