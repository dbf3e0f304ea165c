/*
 * Fills a menu with editing entries and enables them by position in the game. A triggered entry is
 * sent on as actionRequested(); nothing is edited here. updateActions() has to be called when the
 * game or its node changes, since nothing here watches the game.
 */
#include "editmenu.h"

#include <game.h>

#include <QAction>
#include <QMenu>

EditMenu::EditMenu(QMenu *menu)
    : QObject(menu)
{
    menu->addSeparator();
    add(menu, tr("Promote variation"), ActionKey::PromoteVariation);
    add(menu, tr("Promote to main line"), ActionKey::PromoteToMainLine);
    add(menu, tr("Remove variation"), ActionKey::RemoveVariation);
    menu->addSeparator();
    add(menu, tr("Remove next moves"), ActionKey::TruncateNextMoves);
    add(menu, tr("Remove previous moves"), ActionKey::TruncatePreviousMoves);
    add(menu, tr("Remove all variations"), ActionKey::RemoveAllVariations);
    add(menu, tr("Remove all comments"), ActionKey::RemoveAllComments);
    add(menu, tr("Remove all symbols"), ActionKey::RemoveAllSymbols);
}

QAction *EditMenu::add(QMenu *menu, const QString &text, ActionKey key)
{
    QAction *action = menu->addAction(text);
    // The key is stored in the entry so that updateActions() can tell the entries apart without
    // relying on their order or their translated text.
    action->setData(Action(key).toVariant());
    connect(action, &QAction::triggered, this, [this, key] { emit actionRequested(Action(key)); });
    m_actions.append(action);
    return action;
}

void EditMenu::updateActions(const Game &game, unsigned short node)
{
    const unsigned short at = node == 0xFFFF ? game.current() : node;
    for (QAction *action : m_actions) {
        const ActionKey key = Action::fromVariant(action->data()).key();
        bool enabled = true;
        switch (key) {
        case ActionKey::PromoteVariation:
        case ActionKey::PromoteToMainLine:
        case ActionKey::RemoveVariation:
            // These three act on a variation, so they are off on the main line.
            enabled = !game.isMainline(at);
            break;
        case ActionKey::TruncateNextMoves:
            enabled = !game.atLineEnd(at);
            break;
        case ActionKey::TruncatePreviousMoves:
            // Node 0 is the start of the game, with no moves before it.
            enabled = at != 0;
            break;
        default:
            break;
        }
        action->setEnabled(enabled);
    }
}
