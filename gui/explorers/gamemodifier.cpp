/*
 * Applies edit commands to a game it does not own and reports for each one whether the game
 * changed. execute() maps an action to an edit, while board moves come in through addMove() with
 * the modifier keys held. Edits report through changed(), which marks both this object and the
 * game as modified, so a new command should end there too. Many edits work at the game's current
 * node, so steps that move this cursor are part of the result.
 */
#include "gamemodifier.h"

#include <commentdialog.h>
#include <reorderdialog.h>

#include <game.h>
#include <mergegame.h>
#include <pgncomment.h>
#include <pgnimport.h>

#include <QApplication>
#include <QClipboard>
#include <QWidget>

GameModifier::GameModifier(Game *game, QWidget *parent)
    : QObject(parent)
    , m_game(game)
{ }

// Only ever sets the flags: a command that changes nothing leaves an earlier true standing, and
// clearing it takes setModified(false). The argument is handed back so that callers can return it.
bool GameModifier::changed(bool change)
{
    if (change) {
        m_modified = true;
        m_game->setModified(true);
    }
    return change;
}

bool GameModifier::isVariationStart(unsigned short node) const
{
    if (node == 0 || node == Game::NoNode || m_game->isMainline(node))
        return false;
    return m_game->nextMove(m_game->previousMove(node)) != node;
}

bool GameModifier::addMove(Move move, Qt::KeyboardModifiers modifiers)
{
    // Other bits, such as the keypad's, are masked off because the tests below compare for
    // equality. Control with Alt matches none of them and adds the move plainly.
    const Qt::KeyboardModifiers keys = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Tested before the line end, since an insertion there still looks for a transposition. Shift
    // or Control alone have nothing to promote over or overwrite at a line end.
    if (keys == (Qt::ControlModifier | Qt::ShiftModifier))
        return insertMove(move);
    if (m_game->atLineEnd())
        return addMove(move);
    if (keys == Qt::ShiftModifier)
        return promoteMove(move);
    if (keys == Qt::ControlModifier)
        return replaceMove(move);
    return addMove(move);
}

// A move the game already has here, as continuation or variation, is only stepped into and returns
// false, so replaying known moves neither duplicates them nor marks the game.
bool GameModifier::addMove(Move move)
{
    if (!m_game->atLineEnd() && m_game->move(m_game->nextMove()) == move) {
        m_game->forward();
        return false;
    }
    const unsigned short variation = m_game->findVariation(move);
    if (variation != Game::NoNode) {
        m_game->enterVariation(variation);
        return false;
    }
    const unsigned short node = m_game->atLineEnd() ? m_game->addMove(move) : m_game->addVariation(move);
    return changed(node != Game::NoNode);
}

bool GameModifier::promoteMove(Move move)
{
    if (m_game->addVariation(move) == Game::NoNode)
        return false;
    m_game->promoteVariation();
    return changed(true);
}

bool GameModifier::replaceMove(Move move)
{
    // This is the game's own truncate(), not the method of this class, so the current move
    // inherits no comment or symbol from the old line end.
    m_game->truncate();
    m_game->addMove(move);
    return changed(true);
}

// Puts the move before the old continuation and, once the new order reaches a position of the old
// line, moves the remainder behind it. Take 1.Nc3 Nf6 2.Nf3 Nc6 and insert Nf3, Nf6 and Nc3 from
// the start: the first turns the old line into a variation, the second finds no match, the third
// reaches the position after 2.Nf3, so Nc6 follows and the variation goes. Without a match the
// result is still true, as the move was added.
bool GameModifier::insertMove(Move move)
{
    if (m_game->atLineEnd()) {
        if (m_game->addMove(move) == Game::NoNode)
            return false;
    } else if (!promoteMove(move)) {
        return false;
    }
    changed(true);
    const unsigned short inserted = m_game->current();
    const unsigned short p = m_game->previousMove(inserted);
    if (p == 0 || p == Game::NoNode || isVariationStart(p))
        return true;
    unsigned short branch = m_game->previousMove(p);
    if (branch == Game::NoNode)
        return true;
    // Back to the nearest node where a variation branches off, unless a line start comes first.
    while (m_game->variations(branch).isEmpty()) {
        if (branch == 0 || isVariationStart(branch))
            return true;
        branch = m_game->previousMove(branch);
    }
    const Board target = m_game->position();
    // A copy does the searching, because the game's own cursor must stay on the inserted move for
    // the appending below. Its node numbers serve for the game too until the variation is removed.
    Game walk = *m_game;
    walk.goToNode(branch);
    unsigned short node = walk.variations(branch).first();
    walk.goToNode(node);
    while (true) {
        // Only the first variation at the branch is followed. The side to move is compared besides
        // the key, so that the moves taken over suit the player whose turn it is.
        if (walk.position().getKey() == target.getKey() && walk.position().sideToMove() == target.sideToMove())
            break;
        node = walk.nextMove(node);
        if (node == Game::NoNode)
            return true;
        walk.goToNode(node);
    }
    // The rest of that variation continues the inserted move; the variation itself goes.
    QList<Move> rest;
    for (unsigned short n = walk.nextMove(node); n != Game::NoNode; n = walk.nextMove(n))
        rest.append(walk.move(n));
    for (Move m : rest)
        m_game->addMove(m);
    // Removing a variation may renumber the nodes: the path of moves finds the inserted one again.
    QList<Move> path;
    for (unsigned short n = inserted; n != 0 && n != Game::NoNode; n = m_game->previousMove(n))
        path.prepend(m_game->move(n));
    m_game->removeVariation(walk.variations(branch).first());
    m_game->goToNode(0);
    for (Move m : path) {
        const unsigned short next = m_game->nextMove(m_game->current());
        if (next != Game::NoNode && m_game->move(next) == m)
            m_game->forward();
        else if (m_game->findVariation(m) != Game::NoNode)
            m_game->enterVariation(m_game->findVariation(m));
    }
    return true;
}

bool GameModifier::toggleDiagram()
{
    m_game->setComment(PgnComment::toggleDiagram(m_game->comment()));
    return changed(true);
}

bool GameModifier::removeCurrentNags()
{
    if (m_game->nags().isEmpty())
        return false;
    m_game->setNags(NagSet());
    return changed(true);
}

bool GameModifier::truncate()
{
    if (m_game->atLineEnd())
        return false;
    // The end of the line is looked up and read before the cut, because its comment and symbols go
    // with it.
    unsigned short last = m_game->current();
    while (m_game->nextMove(last) != Game::NoNode)
        last = m_game->nextMove(last);
    // The plain comment and the symbols other than move assessments pass to the new last move.
    const QString comment = PgnComment::stripSpecial(m_game->comment(last)).trimmed();
    NagSet nags = m_game->nags(last);
    nags.removeNagRange(Nag(1), Nag(9));
    m_game->truncate();
    if (!comment.isEmpty())
        m_game->appendComment(comment);
    for (int i = 0; i < nags.nagCount(); ++i)
        m_game->addNag(nags.nag(i));
    return changed(true);
}

bool GameModifier::truncateLastMove()
{
    if (!m_game->atLineEnd() || m_game->atStart())
        return false;
    // At a line end, a variation's first move is also its only one, so the whole variation goes.
    // The game leaves it first, so as not to stand on a removed node. Otherwise stepping back lets
    // truncate() cut one move and pass on its comment.
    const unsigned short node = m_game->current();
    if (isVariationStart(node)) {
        m_game->exitVariation();
        return changed(m_game->removeVariation(node));
    }
    m_game->backward();
    return truncate();
}

bool GameModifier::removeEverything()
{
    // Called one by one, as joining the calls with || would skip the rest after the first success.
    const bool variations = m_game->removeVariations();
    const bool comments = m_game->removeComments();
    const bool nags = m_game->removeNags();
    return changed(variations || comments || nags);
}

bool GameModifier::mergeGame()
{
    const QString text = QApplication::clipboard()->text().trimmed();
    Game source;
    PgnImport import;
    if (text.isEmpty() || !import.parseGame(&source, text)) {
        emit notify(tr("There is no PGN game in clipboard."));
        return false;
    }
    const Board mine = m_game->startingPosition();
    const Board theirs = source.startingPosition();
    if (mine.getKey() != theirs.getKey() || mine.sideToMove() != theirs.sideToMove()) {
        emit notify(tr("Merged game should have the same starting position."));
        return false;
    }
    *m_game = MergeGame::merge(*m_game, source, MergeGame::KeepCurrentMove);
    m_game->setModified(true);
    emit notify(tr("Game from clipboard appended to current"));
    return changed(true);
}

bool GameModifier::editComment()
{
    if (m_game->atStart())
        return editPrecomment();
    return editComment(m_game->current());
}

bool GameModifier::editComment(unsigned short node)
{
    CommentDialog dialog(qobject_cast<QWidget *>(parent()));
    dialog.setText(m_game->comment(node));
    if (dialog.exec() != QDialog::Accepted || dialog.text() == m_game->comment(node))
        return false;
    m_game->setComment(node, dialog.text());
    return changed(true);
}

bool GameModifier::editPrecomment()
{
    const unsigned short node = m_game->current();
    unsigned short owner = node;
    // At the game start or a variation's first move, the text is the precomment of that node. On
    // the main line's first move it belongs to node 0. Further on, as at 2.Nf3 after 1.e4 e5, it
    // is the comment of e5.
    if (node != 0 && !isVariationStart(node)) {
        const unsigned short previous = m_game->previousMove(node);
        // In the middle of a line the text before a move is the comment after the one before it.
        if (previous != 0 && previous != Game::NoNode)
            return editComment(previous);
        owner = 0;
    }
    CommentDialog dialog(qobject_cast<QWidget *>(parent()));
    dialog.setText(m_game->precomment(owner));
    if (dialog.exec() != QDialog::Accepted || dialog.text() == m_game->precomment(owner))
        return false;
    m_game->setPrecomment(owner, dialog.text());
    return changed(true);
}

bool GameModifier::reorderVariations()
{
    if (m_game->isMainline())
        return false;
    bool updated = false;
    ReorderDialog dialog(m_game, qobject_cast<QWidget *>(parent()));
    // The signal decides, not the result of exec(). The local flag can be captured by reference
    // because exec() blocks until the dialog is closed.
    connect(&dialog, &ReorderDialog::updated, this, [&updated] { updated = true; });
    dialog.exec();
    return changed(updated);
}

bool GameModifier::execute(const Action &action)
{
    switch (action.key()) {
    case ActionKey::EditComment:
        return editComment();
    case ActionKey::EditPrecomment:
        return editPrecomment();
    case ActionKey::ReorderVariations:
        return reorderVariations();
    case ActionKey::AddSymbol:
        if (m_game->atStart())
            return false;
        m_game->addNag(Nag(action.value()));
        return changed(true);
    case ActionKey::ToggleDiagram:
        return toggleDiagram();
    case ActionKey::MoveVariationUp:
        return changed(m_game->moveVariation(-1));
    case ActionKey::MoveVariationDown:
        return changed(m_game->moveVariation(1));
    case ActionKey::PromoteVariation:
        return changed(m_game->promoteVariation());
    case ActionKey::PromoteToMainLine:
        return changed(m_game->promoteToMainline());
    case ActionKey::RemoveSymbol:
        m_game->setNags(NagSet());
        return changed(true);
    case ActionKey::RemoveAllComments:
        return changed(m_game->removeComments());
    case ActionKey::RemoveSpecialComments:
        return changed(m_game->removeSpecialComments());
    case ActionKey::RemoveAllAnnotations:
        return removeEverything();
    case ActionKey::RemoveCurrentSymbol:
        return removeCurrentNags();
    case ActionKey::RemoveAllSymbols:
        return changed(m_game->removeNags());
    case ActionKey::RemoveVariation:
        // The main line test comes first, so removeVariation() is not called for a main line move.
        return changed(!m_game->isMainline() && m_game->removeVariation(m_game->current()));
    case ActionKey::RemoveAllVariations:
        return changed(m_game->removeVariations());
    case ActionKey::TruncateNextMoves:
        return truncate();
    case ActionKey::TruncatePreviousMoves:
        return changed(m_game->truncatePrevious());
    case ActionKey::TruncateLastMove:
        return truncateLastMove();
    case ActionKey::MergeGame:
        return mergeGame();
    default:
        return false;
    }
}
