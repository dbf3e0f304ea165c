/*
 * Tests which entries of the edit menu show for a given move and what is sent when one is chosen.
 * A PGN text is parsed into a game, updateActions() takes that game and a node number, and the
 * entries are then looked up by key. Nodes are numbered in the order the moves stand in the text,
 * variations included, and 0 is the start. The menu keeps the node number and sends it along with
 * the chosen action.
 */
#include <editmenu.h>

#include <pgnimport.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Nodes: 1 e4, 2 e5 {x}, 3 Nf3 $1, 4 f4 (first variation), 5 exf4, 6 d4 (second variation),
// 7 Nc6, 8 Bb5.
const QString fixture = QStringLiteral("1. e4 e5 {x} 2. Nf3 $1 (2. f4 exf4) (2. d4) 2... Nc6 3. Bb5 *");

TEST(EditMenu, EntriesShowForTheMoveTheyApplyTo)
{
    Game game;
    PgnImport import;
    ASSERT_TRUE(import.parseGame(&game, fixture));
    // The game stays at its start while the cases ask about other nodes, so the entries have to
    // follow the node argument and not the game's own position.
    game.goToStart();
    QWidget parent;
    EditMenu menu(&parent);

    struct Case {
        unsigned short node;
        ActionKey key;
        bool shown;
    };
    // TruncateLastMove belongs to the last move of a line: 5 ends the first variation and 8 the
    // main line. Node 4 still has 5 after it, so it shows TruncateNextMoves instead. Node 4 can
    // move up because 6 is a second variation at the same place.
    const Case cases[] = {
        {0, ActionKey::EditComment, false},
        {0, ActionKey::EditPrecomment, true},
        {0, ActionKey::TruncatePreviousMoves, false},
        {0, ActionKey::ToggleDiagram, false},
        {1, ActionKey::EditComment, true},
        {2, ActionKey::EditComment, false}, // it has a comment
        {3, ActionKey::EditPrecomment, false}, // the comment after e5 precedes it
        {3, ActionKey::RemoveSymbol, true},
        {1, ActionKey::RemoveSymbol, false},
        {3, ActionKey::PromoteVariation, false},
        {4, ActionKey::PromoteVariation, true},
        {4, ActionKey::RemoveVariation, true},
        {4, ActionKey::MoveVariationUp, true},
        {4, ActionKey::PromoteToMainLine, false}, // branches from the main line
        {4, ActionKey::EditPrecomment, true},
        {5, ActionKey::TruncateLastMove, true},
        {5, ActionKey::TruncateNextMoves, false},
        {4, ActionKey::TruncateLastMove, false},
        {4, ActionKey::TruncateNextMoves, true},
        {8, ActionKey::TruncateLastMove, true},
    };
    // One menu serves all cases, so an update must also bring back entries that an earlier one has
    // hidden.
    for (const Case &c : cases) {
        menu.updateActions(game, c.node);
        QAction *entry = menu.entry(c.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isVisible(), c.shown) << "node " << c.node << " key " << int(c.key);
    }
    // A submenu disappears as a whole when nothing in it applies, as at the start, and returns
    // with a move that can use it.
    menu.updateActions(game, 0);
    EXPECT_FALSE(menu.submenu(QStringLiteral("Variation"))->menuAction()->isVisible());
    EXPECT_FALSE(menu.submenu(QStringLiteral("Set move symbol"))->menuAction()->isVisible());
    menu.updateActions(game, 4);
    EXPECT_TRUE(menu.submenu(QStringLiteral("Variation"))->menuAction()->isVisible());
}

TEST(EditMenu, MoveUpAndDownNeedASiblingAndNestedLinesCanGoToTheMainLine)
{
    // 3 c5, 4 Nf3 in the variation, 5 Nc3 nested; in the second game 3 c5 and 4 e6 are siblings.
    const QString nested = QStringLiteral("1. e4 e5 (1... c5 2. Nf3 (2. Nc3)) 2. Nf3 *");
    const QString siblings = QStringLiteral("1. e4 e5 (1... c5) (1... e6) 2. Nf3 *");
    const struct
    {
        // Refers to the strings above, which therefore have to outlive the table.
        const QString &pgn;
        unsigned short node;
        // One flag covers both directions: nodes 3 and 4 of the siblings show both entries, so
        // what counts is having a sibling and not being first or last.
        bool moves; // up and down
        // True for a line that branches from another variation, such as node 5 inside the line of
        // node 3. A line directly off the main line does not get this entry.
        bool toMainLine;
    } cases[] = {
        {nested, 3, false, false},
        {nested, 5, false, true},
        {siblings, 3, true, false},
        {siblings, 4, true, false},
        {siblings, 2, false, false}, // the main line
    };
    QWidget parent;
    EditMenu menu(&parent);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pgn.toStdString() + " node " + std::to_string(c.node));
        Game game;
        PgnImport import;
        ASSERT_TRUE(import.parseGame(&game, c.pgn));
        menu.updateActions(game, c.node);
        EXPECT_EQ(menu.entry(ActionKey::MoveVariationUp)->isVisible(), c.moves);
        EXPECT_EQ(menu.entry(ActionKey::MoveVariationDown)->isVisible(), c.moves);
        EXPECT_EQ(menu.entry(ActionKey::PromoteToMainLine)->isVisible(), c.toMainLine);
    }
}

TEST(EditMenu, SymbolEntriesAndTheChosenNode)
{
    QWidget parent;
    EditMenu menu(&parent);
    QStringList texts;
    for (QAction *action : menu.submenu(QStringLiteral("Set move symbol"))->actions())
        texts.append(action->text());
    // Must be an ASSERT, because first() and at(1) below need a filled list.
    ASSERT_EQ(texts.size(), 7);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("!  "))) << texts.first().toStdString();

    Game game;
    QSignalSpy requests(&menu, &EditMenu::actionRequested);
    // The game is empty, so node 9 has no move in it; the menu still passes the number on
    // unchanged as the action's moveId.
    menu.updateActions(game, 9);
    // Emits the menu's signal directly, without opening the menu. The entry at position 1 carries
    // the value 2.
    emit menu.menu()->triggered(menu.submenu(QStringLiteral("Set move symbol"))->actions().at(1));
    ASSERT_EQ(requests.size(), 1);
    const Action action = requests.first().first().value<Action>();
    EXPECT_EQ(action.key(), ActionKey::AddSymbol);
    EXPECT_EQ(action.value(), 2);
    EXPECT_EQ(action.moveId(), 9);
}

// A borrowed menu is routed by its owner: the entries carry their commands, the edit menu
// itself sends nothing.
TEST(EditMenu, ABorrowedMenuLeavesTheEntriesToItsOwner)
{
    // Passing a QMenu instead of a plain widget makes the edit menu place its entries in that
    // menu.
    QMenu owned;
    EditMenu menu(&owned);
    QSignalSpy requests(&menu, &EditMenu::actionRequested);
    QAction *entry = menu.entry(ActionKey::TruncateNextMoves);
    ASSERT_NE(entry, nullptr);
    // The owner reads the command from the entry's data, so it has to be there without any call to
    // updateActions().
    EXPECT_EQ(Action::fromVariant(entry->data()).key(), ActionKey::TruncateNextMoves);
    // Both the entry's own trigger and the menu's signal are tried, and neither may lead to a
    // request.
    entry->trigger();
    emit owned.triggered(entry);
    EXPECT_TRUE(requests.isEmpty());
}

} // namespace
