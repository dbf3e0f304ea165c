// Editing the tree of a game: promoting, reordering and removing variations,
// cutting, taking back, the starting position, clearing and partial copies.
#include "game.h"

#include <QDate>

#include <utility>

// ---- Promoting and reordering

bool Game::promoteVariation()
{
    if (m_depth == 0)
        return false;
    // The current node may lie anywhere in the variation; the list at the branch node knows it by
    // its first move.
    const unsigned short first = variationStart(m_currentNode);
    const unsigned short branch = m_moves.at(first).previous;
    QList<unsigned short> &list = m_variations[branch];
    const qsizetype index = list.indexOf(first);
    if (index < 0) {
        if (list.isEmpty())
            m_variations.remove(branch);
        return false;
    }
    // The old continuation is read before the link is replaced and becomes the first variation.
    // With continuation 4 and variations 7 and 9, promoting 9 leaves 9 as the continuation and 4,
    // 7 as the list.
    const unsigned short old = m_moves.at(branch).next;
    m_moves[branch].next = first;
    list.removeAt(index);
    if (old != NoNode)
        list.prepend(old);
    if (list.isEmpty())
        m_variations.remove(branch);
    // The current line has become part of the line it branched from, one level up. The main line
    // changes only if the branch node lies on it.
    --m_depth;
    if (isMainline(branch))
        updatePlyCount();
    m_modified = true;
    return true;
}

bool Game::promoteVariation(unsigned short node)
{
    // Here the node must be the first move of a variation; a later move is not in the list and
    // gives false. The start node has nothing before it to branch from.
    if (!hasMove(node) || node == 0)
        return false;
    const unsigned short branch = m_moves.at(node).previous;
    QList<unsigned short> *found = m_variations.find(branch);
    if (!found || !found->contains(node))
        return false;
    QList<unsigned short> &list = *found;
    const unsigned short old = m_moves.at(branch).next;
    m_moves[branch].next = node;
    list.removeAll(node);
    if (old != NoNode)
        list.prepend(old);
    if (list.isEmpty())
        m_variations.remove(branch);
    // The current node may be in either exchanged line or elsewhere, so its depth is counted anew
    // instead of lowered by one.
    m_depth = depth(m_currentNode);
    if (isMainline(branch))
        updatePlyCount();
    m_modified = true;
    return true;
}

bool Game::promoteToMainline()
{
    // Each promotion lowers m_depth, so the number of levels is taken beforehand. On a failure,
    // the levels already promoted stay promoted.
    const int levels = m_depth;
    for (int i = 0; i < levels; ++i) {
        if (!promoteVariation())
            return false;
    }
    return true;
}

bool Game::moveVariation(int offset)
{
    if (m_depth == 0)
        return false;
    const unsigned short first = variationStart(m_currentNode);
    const unsigned short branch = m_moves.at(first).previous;
    QList<unsigned short> *found = m_variations.find(branch);
    if (!found)
        return false;
    QList<unsigned short> &list = *found;
    const qsizetype index = list.indexOf(first);
    if (index < 0 || index + offset < 0 || index + offset >= list.size())
        return false;
    list.move(index, index + offset);
    return true;
}

bool Game::reorderVariation(unsigned short node, int index)
{
    if (!hasMove(node) || node == 0)
        return false;
    QList<unsigned short> *found = m_variations.find(m_moves.at(node).previous);
    if (!found)
        return false;
    QList<unsigned short> &list = *found;
    const qsizetype at = list.indexOf(node);
    if (at < 0 || at == index || index < 0 || index >= list.size())
        return false;
    list.move(at, index);
    m_depth = depth(m_currentNode);
    m_modified = true;
    return true;
}

// ---- Removing

bool Game::removeVariation(unsigned short node)
{
    if (!hasMove(node))
        return false;
    const unsigned short first = variationStart(node);
    if (first == 0)
        return false;
    const unsigned short branch = m_moves.at(first).previous;
    QList<unsigned short> *found = m_variations.find(branch);
    if (!found || !found->contains(first))
        return false;

    // Leave the variations of the branch node when the current node lies in one of them.
    for (unsigned short n = m_currentNode; n != NoNode && n != 0; n = m_moves.at(n).previous) {
        // Going back from the current node, the move right after the branch node shows which line
        // it is in. If that is not the continuation, the current node steps back to the branch
        // node before compact(), which would otherwise send a removed node to the start of the
        // game.
        if (m_moves.at(n).previous == branch) {
            if (m_moves.at(branch).next != n)
                setCurrent(branch);
            break;
        }
    }
    // Unlinking the first move is enough: compact() drops the moves no longer reached, with their
    // texts and nested variations.
    found->removeAll(first);
    if (found->isEmpty())
        m_variations.remove(branch);
    m_modified = true;
    compact();
    return true;
}

bool Game::removeVariations()
{
    if (m_variations.isEmpty())
        return false;
    while (m_depth > 0)
        backward(1);
    m_variations.clear();
    m_modified = true;
    compact();
    return true;
}

void Game::cutAfter(unsigned short node)
{
    // The moves after the node stay in m_moves, merely unreachable, until compact() runs; node
    // numbers are unchanged up to then. Alternatives to the node itself belong to the node before
    // it and remain.
    m_moves[node].next = NoNode;
    m_variations.remove(node);
}

bool Game::truncate()
{
    if (atLineEnd())
        return false;
    cutAfter(m_currentNode);
    m_modified = true;
    compact();
    return true;
}

bool Game::takeback(int n)
{
    // Moves are taken back from the end, wherever the current node was. With nothing to cut the
    // tree stays, but the result is still reset, in the field and in the tag.
    goToEnd();
    backward(n);
    if (!atLineEnd()) {
        cutAfter(m_currentNode);
        compact();
    }
    m_result = ResultUnknown;
    m_tags.setValue(TagResult, PgnStandard::resultToString(ResultUnknown));
    m_modified = true;
    return true;
}

bool Game::truncatePrevious()
{
    if (m_currentNode == 0)
        return false;
    const unsigned short current = m_currentNode;
    const unsigned short previous = m_moves.at(current).previous;

    // The new starting position is the one before the current move.
    Board before = m_currentBoard;
    before.undoMove(m_moves.at(current).move);

    // The alternatives to the current move become the start node's variations (none when
    // the current move is the first move). When the current node begins a variation, the
    // line it branched from is kept among them.
    QList<unsigned short> siblings = previous == 0 ? QList<unsigned short>() : m_variations.value(previous);
    if (previous != 0 && !continuesLine(current)) {
        siblings.removeAll(current);
        const unsigned short old = m_moves.at(previous).next;
        if (old != NoNode)
            siblings.prepend(old);
    }
    // Both lists go: that of the previous node has been copied to siblings, and that of the start
    // node belonged to the old beginning.
    m_variations.remove(previous);
    m_variations.remove(0);
    m_moves[0].next = current;
    m_moves[current].previous = 0;
    for (const unsigned short v : std::as_const(siblings))
        m_moves[v].previous = 0;
    if (!siblings.isEmpty())
        m_variations.insert(0, siblings);

    m_tags.setValue(TagFEN, before.toFen());
    m_nonstandardPosition = true;
    // compact() drops what came before, and the current move becomes node 1 on the main line. This
    // is why the depth is 0 and one move from the new starting position gives the board.
    compact();
    m_depth = 0;
    m_currentBoard = startingPosition();
    m_currentBoard.doMove(m_moves.at(m_currentNode).move);
    return true;
}

// ---- Clearing and the starting position

void Game::clearMoves()
{
    m_precomments.clear();
    m_comments.clear();
    m_variations.clear();
    m_nags.clear();
    // Resized rather than replaced, so that a reader clearing one game for the next keeps
    // the memory of the nodes; nodes shared with a copy handed out (a reader's last game)
    // make way for as much room of this game's own.
    if (!m_moves.isDetached()) {
        const qsizetype room = m_moves.capacity();
        m_moves = QList<MoveNode>();
        m_moves.reserve(room);
    }
    m_moves.resize(1);
    m_moves[0] = MoveNode();
    m_currentNode = 0;
    m_depth = 0;
    m_plyCount = 0;
    m_currentBoard = startingPosition();
    m_modified = true;
}

void Game::clear()
{
    m_tags.clear();
    // The tags and this flag are reset first because clearMoves() asks for the starting position;
    // m_modified comes last because clearMoves() sets it.
    m_nonstandardPosition = false;
    clearMoves();
    m_result = ResultUnknown;
    m_tags.setValue(TagResult, PgnStandard::resultToString(ResultUnknown));
    m_modified = false;
}

void Game::setStartTags(const Board &board)
{
    // The standard position later in a game (a move number or a clock of its own) keeps
    // its FEN, so that the moves keep their numbers.
    const Board &standard = Board::p_standardBoard;
    if (board.getKey() == standard.getKey() && board.toMove == standard.toMove && board.moveNumber <= 1
        && board.halfMoveClock == 0) {
        m_nonstandardPosition = false;
        m_tags.remove(TagFEN);
    } else {
        m_nonstandardPosition = true;
        m_tags.setValue(TagFEN, board.toFen());
    }
}

void Game::setStartingBoard(const Board &board)
{
    setStartTags(board);
    clearMoves();
}

namespace {

// Re-creates a stored move in another position. A promotion keeps its piece: the
// position's default would turn underpromotions into queens.
Move recreate(const Board &board, Move original)
{
    Move m = board.createMove(original.from(), original.to());
    if (m.isLegal() && m.isPromotion() && original.isPromotion())
        m.setPromotionPiece(original.promotedPiece());
    return m;
}

} // namespace

void Game::updateStartingBoard(const Board &board)
{
    setStartTags(board);
    // Each entry is a position and the node just reached in it. One line is followed to its end
    // while its variations wait on the stack, so deep nesting needs no recursion.
    QList<std::pair<Board, unsigned short>> stack {{startingPosition(), 0}};
    while (!stack.isEmpty()) {
        auto [position, e] = stack.takeLast();
        while (true) {
            const unsigned short f = m_moves.at(e).next;
            Move replayed;
            if (f != NoNode) {
                replayed = recreate(position, m_moves.at(f).move);
                if (replayed.moveIsZero()) {
                    // A continuation impossible in the new position ends the line here; cutAfter()
                    // also removes the variations branching at e.
                    cutAfter(e);
                    break;
                }
                m_moves[f].move = replayed;
            }
            // Variations also branch at the end of a line, where e has no continuation.
            if (QList<unsigned short> *found = m_variations.find(e)) {
                QList<unsigned short> &list = *found;
                for (qsizetype i = 0; i < list.size();) {
                    const unsigned short v = list.at(i);
                    const Move variation = recreate(position, m_moves.at(v).move);
                    if (variation.moveIsZero()) {
                        // The next variation moves into this index, so i is not advanced.
                        list.removeAt(i);
                        continue;
                    }
                    m_moves[v].move = variation;
                    stack.append({position.after(variation), v});
                    ++i;
                }
                if (list.isEmpty())
                    m_variations.remove(e);
            }
            if (f == NoNode)
                break;
            // The continuation is played only now, because the variations at e start from the
            // position before it.
            position.doMove(replayed);
            e = f;
        }
    }
    m_modified = true;
    compact();
    goToStart();
}

// ---- Partial copies

Game Game::truncated(bool alsoBranches) const
{
    Game copy(*this);
    copy.cutAfter(copy.m_currentNode);
    if (alsoBranches) {
        unsigned short node = copy.m_currentNode;
        for (int level = 0; level < copy.m_depth && node != 0; ++level) {
            const unsigned short first = copy.lineStart(node);
            if (first == 0 || first == NoNode)
                break;
            const unsigned short branch = copy.m_moves.at(first).previous;
            const unsigned short continuation = copy.m_moves.at(branch).next;
            if (continuation != NoNode)
                copy.m_moves[continuation].next = NoNode;
            node = branch;
        }
    }
    return copy;
}

Game Game::copyMoves(const Game &game)
{
    Game copy(game);
    // Promoting the current line until it is the main line lets truncate() and removeVariations()
    // leave just the moves up to the current position.
    while (copy.m_depth != 0) {
        if (!copy.promoteVariation())
            break;
    }
    if (!copy.atLineEnd())
        copy.truncate();
    copy.m_comments.clear();
    copy.m_precomments.clear();
    copy.m_nags.clear();
    copy.removeVariations();
    // The moves can be replayed only from their own starting position, so the FEN survives the
    // clearing of the tags.
    const QString fen = copy.m_tags.value(TagFEN);
    copy.m_tags.clear();
    if (!fen.isEmpty())
        copy.m_tags.setValue(TagFEN, fen);
    copy.m_tags.setValue(TagDate, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    copy.m_result = ResultUnknown;
    copy.m_tags.setValue(TagResult, PgnStandard::resultToString(ResultUnknown));
    copy.updatePlyCount();
    return copy;
}

Game Game::copyMainline(const Game &game)
{
    Game copy;
    // The list is taken whole, variation moves included; without m_variations nothing leads to
    // them.
    copy.m_moves = game.m_moves;
    copy.m_nonstandardPosition = game.m_nonstandardPosition;
    const QString fen = game.m_tags.value(TagFEN);
    if (!fen.isEmpty())
        copy.m_tags.setValue(TagFEN, fen);
    copy.m_plyCount = game.m_plyCount;
    copy.m_result = game.m_result;
    copy.goToStart();
    return copy;
}
