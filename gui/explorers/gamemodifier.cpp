#include "gamemodifier.h"

#include <game.h>

#include <QWidget>

GameModifier::GameModifier(Game *game, QWidget *parent)
    : QObject(parent)
    , m_game(game)
{ }

bool GameModifier::addMove(Move move, Qt::KeyboardModifiers)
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
    m_modified = node != Game::NoNode;
    if (m_modified)
        m_game->setModified(true);
    return m_modified;
}

bool GameModifier::execute(const Action &action)
{
    bool changed = false;
    switch (action.key()) {
    case ActionKey::AddSymbol:
        if (m_game->atStart())
            return false;
        m_game->addNag(Nag(action.value()));
        changed = true;
        break;
    case ActionKey::RemoveAllSymbols:
        changed = m_game->removeNags();
        break;
    case ActionKey::RemoveAllComments:
        changed = m_game->removeComments();
        break;
    case ActionKey::RemoveAllVariations:
        changed = m_game->removeVariations();
        break;
    case ActionKey::RemoveVariation:
        changed = !m_game->isMainline() && m_game->removeVariation(m_game->current());
        break;
    case ActionKey::PromoteVariation:
        changed = m_game->promoteVariation();
        break;
    case ActionKey::PromoteToMainLine:
        changed = m_game->promoteToMainline();
        break;
    case ActionKey::TruncateNextMoves:
        changed = m_game->truncate();
        break;
    case ActionKey::TruncatePreviousMoves:
        changed = m_game->truncatePrevious();
        break;
    default:
        return false;
    }
    if (changed) {
        m_modified = true;
        m_game->setModified(true);
    }
    return changed;
}
