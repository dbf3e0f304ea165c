/*
 * Builds a menu of editing commands and fits it to one move of a game. Each entry carries its
 * `Action` as data, and `entry` finds it again by key. `updateActions` must run before the menu is
 * shown: it notes the move and decides what is visible. With a menu of its own the class emits the
 * chosen action with that move's id; with a menu passed in, it only fills and updates it.
 */
#include "editmenu.h"

#include <game.h>
#include <nagset.h>
#include <pgncomment.h>

#include <QAction>
#include <QMenu>

EditMenu::EditMenu(QMenu *menu)
    : QObject(menu)
    , m_menu(menu)
{
    // The owner of the menu routes the entries by the commands they carry.
    fill();
}

EditMenu::EditMenu(QWidget *parent)
    : QObject(parent)
    , m_menu(new QMenu(parent))
{
    fill();
    connect(m_menu, &QMenu::triggered, this, [this](QAction *chosen) {
        // Entries that others put into this menu also trigger the signal; they carry no command
        // from here and are skipped.
        if (!m_actions.contains(chosen))
            return;
        Action action = Action::fromVariant(chosen->data());
        // The id is the one given to `updateActions`, so 0xFFFF is passed on as it is and not
        // replaced by the current move.
        action.setMoveId(m_node);
        emit actionRequested(action);
    });
}

QMenu *EditMenu::addSubmenu(const QString &key, const QString &title)
{
    QMenu *submenu = m_menu->addMenu(title);
    // The key is the untranslated title, so `updateActions` finds the submenu in every language.
    m_submenus.insert(key, submenu);
    return submenu;
}

void EditMenu::fill()
{
    QMenu *insert = addSubmenu(QStringLiteral("Insert"), tr("Insert"));
    add(insert, tr("Comment..."), ActionKey::EditComment);
    add(insert, tr("Preceding comment..."), ActionKey::EditPrecomment);
    insert->addSeparator();
    add(insert, tr("Best move"), ActionKey::InsertBestMove);
    add(insert, tr("Null move"), ActionKey::InsertNullMove);
    insert->addSeparator();

    QMenu *remove = addSubmenu(QStringLiteral("Remove"), tr("Remove"));
    add(remove, tr("Current symbol"), ActionKey::RemoveSymbol);
    add(remove, tr("Current variation"), ActionKey::RemoveVariation);
    add(remove, tr("Current highlight"), ActionKey::RemoveHighlights);
    remove->addSeparator();
    add(remove, tr("Last move"), ActionKey::TruncateLastMove);
    add(remove, tr("All previous moves"), ActionKey::TruncatePreviousMoves);
    add(remove, tr("All next moves"), ActionKey::TruncateNextMoves);
    remove->addSeparator();
    add(remove, tr("All variations"), ActionKey::RemoveAllVariations);
    add(remove, tr("All comments"), ActionKey::RemoveAllComments);
    add(remove, tr("All special comments"), ActionKey::RemoveSpecialComments);
    add(remove, tr("All symbols"), ActionKey::RemoveAllSymbols);
    add(remove, tr("All except moves"), ActionKey::RemoveAllAnnotations);

    QMenu *variation = addSubmenu(QStringLiteral("Variation"), tr("Variation"));
    add(variation, tr("Promote"), ActionKey::PromoteVariation);
    add(variation, tr("Promote to main line"), ActionKey::PromoteToMainLine);
    add(variation, tr("Move up"), ActionKey::MoveVariationUp);
    add(variation, tr("Move down"), ActionKey::MoveVariationDown);
    add(variation, tr("Reorder..."), ActionKey::ReorderVariations);

    addNags(addSubmenu(QStringLiteral("Set move symbol"), tr("Set move symbol")), {1, 2, 3, 4, 5, 6, 7});
    addNags(addSubmenu(QStringLiteral("Set evaluation symbol"), tr("Set evaluation symbol")),
        {10, 13, 14, 15, 16, 17, 18, 19, 44});
    addNags(addSubmenu(QStringLiteral("Add other symbol"), tr("Add other symbol")),
        {36, 40, 132, 140, 142, 146, 22, 147, 138});

    add(m_menu, tr("Toggle Diagram"), ActionKey::ToggleDiagram)->setCheckable(true);
}

void EditMenu::addNags(QMenu *menu, const QList<int> &nags)
{
    // All these entries share the key `AddSymbol` and differ in the value, so `entry` would find
    // just the first of them. A symbol that equals its explanation is shown once.
    for (int value : nags) {
        const Nag nag = Nag(value);
        const QString symbol = NagSet::nagToString(nag);
        const QString explanation = NagSet::explanation(nag);
        add(menu, symbol == explanation ? symbol : symbol + QStringLiteral("  ") + explanation,
            Action(ActionKey::AddSymbol, value));
    }
}

QAction *EditMenu::add(QMenu *menu, const QString &text, const Action &action)
{
    QAction *entry = menu->addAction(text);
    entry->setData(action.toVariant());
    m_actions.append(entry);
    return entry;
}

QAction *EditMenu::entry(ActionKey key) const
{
    for (QAction *action : m_actions)
        if (Action::fromVariant(action->data()).key() == key)
            return action;
    return nullptr;
}

void EditMenu::updateActions(const Game &game, unsigned short node)
{
    m_node = node;
    // 0xFFFF stands for the game's current position; node 0 is the start, before any move.
    const unsigned short at = node == 0xFFFF ? game.current() : node;
    const bool start = at == 0;
    const bool inVariation = !start && !game.isMainline(at);
    const unsigned short previous = start ? Game::NoNode : game.previousMove(at);
    // The first move of a variation is one that its predecessor doesn't continue with.
    const bool firstOfVariation = inVariation && game.nextMove(previous) != at;
    // The node before the first move of the node's line.
    unsigned short branch = at;
    while (inVariation && branch != 0 && branch != Game::NoNode) {
        const unsigned short before = game.previousMove(branch);
        if (game.nextMove(before) != branch) {
            branch = before;
            break;
        }
        branch = before;
    }
    const bool hasContinuation = !game.atLineEnd(at);

    bool precomment;
    // Text before a move is normally the comment after the previous move. The first move of the
    // game or of a variation has a precomment of its own instead. The entry shows only while that
    // text is empty, except at the start, where it always shows.
    if (start)
        precomment = true;
    else if (firstOfVariation || previous == 0)
        precomment = PgnComment::text(game.precomment(at)).isEmpty();
    else
        precomment = PgnComment::text(game.comment(previous)).isEmpty();

    // Tolerates a missing entry and leaves the action alone when nothing changes.
    const auto show = [](QAction *action, bool visible) {
        if (action && action->isVisible() != visible)
            action->setVisible(visible);
    };
    show(entry(ActionKey::EditComment), !start && PgnComment::text(game.comment(at)).isEmpty());
    show(entry(ActionKey::EditPrecomment), precomment);
    show(entry(ActionKey::PromoteVariation), inVariation);
    show(entry(ActionKey::ReorderVariations), inVariation);
    show(entry(ActionKey::RemoveVariation), inVariation);
    // The submenu is used without a null check, so the key here and those in the loop below must
    // match the ones in `fill`.
    show(m_submenus.value(QStringLiteral("Variation"))->menuAction(), inVariation);
    // When the variation branches directly off the main line, a single promotion already gets
    // there, so the entry shows only for nested ones.
    show(entry(ActionKey::PromoteToMainLine), inVariation && !game.isMainline(branch));
    // Moving up or down needs a second variation at the same branching point to change places
    // with.
    const bool siblings = inVariation && game.variationCount(branch) >= 2;
    show(entry(ActionKey::MoveVariationUp), siblings);
    show(entry(ActionKey::MoveVariationDown), siblings);
    // At the end of a line the last move can be cut; elsewhere the entry for all next moves takes
    // its place.
    show(entry(ActionKey::TruncateLastMove), !hasContinuation);
    show(entry(ActionKey::TruncateNextMoves), hasContinuation);
    show(entry(ActionKey::TruncatePreviousMoves), !start);
    show(entry(ActionKey::ToggleDiagram), !start);
    for (const char *name : {"Set move symbol", "Set evaluation symbol", "Add other symbol"})
        show(m_submenus.value(QString::fromLatin1(name))->menuAction(), !start);
    show(entry(ActionKey::RemoveSymbol), !game.nags(at).isEmpty());
    // The start has no move to hold a comment, so its highlights are looked up in the precomment
    // of node 0.
    show(entry(ActionKey::RemoveHighlights),
        PgnComment::hasHighlight(start ? game.precomment(0) : game.comment(at)));
    if (QAction *diagram = entry(ActionKey::ToggleDiagram))
        diagram->setChecked(PgnComment::containsDiagram(game.comment(at)));
}
