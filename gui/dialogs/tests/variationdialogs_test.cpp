/*
 * Checks how the lines at a branch of a game are listed, chosen from a pop-up and put in a new
 * order. The tests build on one small game whose node numbers identify the lines: 3 for the main
 * move, 4 and 5 for the variations. Choosing a line in the pop-up does not move the game here; it
 * emits an action that the fixture records, and the test compares its key and value. The reorder
 * dialog, in contrast, changes the game itself at each step, so list and game are compared side by
 * side.
 */
#include "reorderdialog.h"
#include "variationdialog.h"
#include "variationlistwidget.h"

#include <appenvironment.h>
#include <game.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// 1.e4 e5 2.Nf3 with 2.Nc3!? and 2.f4! at the second move: nodes 1 e4, 2 e5, 3 Nf3, 4 Nc3, 5 f4.
Game branchingGame()
{
    Game game;
    for (const char *move : {"e4", "e5", "Nf3"})
        game.addMove(QString::fromLatin1(move));
    // A variation is added at the current node and the game then stands on the new move, which is
    // the one the NAG marks. Hence the return to node 2 before each variation, and once more at
    // the end so that the pop-up opens on the branch.
    game.goToNode(2);
    game.addVariation(QStringLiteral("Nc3"));
    game.addNag(SpeculativeMove);
    game.goToNode(2);
    game.addVariation(QStringLiteral("f4"));
    game.addNag(GoodMove);
    game.goToNode(2);
    return game;
}

VariationListWidget *list(QWidget *dialog)
{
    return dialog->findChild<VariationListWidget *>(QStringLiteral("movesWidget"));
}

QStringList texts(VariationListWidget *widget)
{
    QStringList rows;
    for (int row = 0; row < widget->count(); ++row)
        rows.append(widget->item(row)->text());
    return rows;
}

// The lines at a branch node in the game's order: the main continuation, then the variations.
QList<unsigned short> gameOrder(const Game &game, unsigned short branch)
{
    QList<unsigned short> lines = game.variations(branch);
    lines.prepend(game.nextMove(branch));
    return lines;
}

// Reads the node numbers row by row through moveAt(); the caller gives the row count, which must
// not exceed the number of lines.
QList<unsigned short> listOrder(const ReorderDialog &dialog, int rows)
{
    QList<unsigned short> lines;
    for (int row = 0; row < rows; ++row)
        lines.append(dialog.moveAt(row));
    return lines;
}

class VariationDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        game = branchingGame();
        window.resize(400, 300);
    }

    // A pop-up over the game's current node, recording what it asks the tab to do.
    QPointer<VariationDialog> popup()
    {
        // Made on the heap because the pop-up deletes itself when closed; the QPointer returned
        // turns null at that moment, so tests can tell deletion from hiding. The window is its
        // parent and frees one that is still open.
        auto *dialog = new VariationDialog(&game, &window);
        QObject::connect(dialog, &VariationDialog::actionRequested, &window,
                         [this](const Action &action) { actions.append(action); });
        dialog->show();
        return dialog;
    }

    // Declared before the window, so it is destroyed after it: a pop-up still owned by the window
    // never outlives the game it points to.
    Game game;
    QWidget window;
    QList<Action> actions;
};

} // namespace

TEST_F(VariationDialogTest, ListsTheLinesWithLabelsAndTheMainOneBold)
{
    VariationListWidget widget;
    widget.setGame(game, 2);
    EXPECT_EQ(texts(&widget), (QStringList {"2.Nf3", "A: 2.Nc3!?", "B: 2.f4!"}));
    EXPECT_EQ(widget.item(0)->font().weight(), QFont::Bold);
    EXPECT_NE(widget.item(1)->font().weight(), QFont::Bold);
    EXPECT_EQ(widget.item(2)->data(VariationListWidget::NodeRole).toUInt(), 5u);
    EXPECT_EQ(widget.item(2)->data(VariationListWidget::MoveTextRole).toString(), QStringLiteral("2.f4!"));
    EXPECT_EQ(widget.currentRow(), 0);
    EXPECT_EQ(widget.height(), widget.sizeHint().height());

    // The current node stands for itself; Black's moves read with the dots.
    game.goToNode(1);
    // Node 1 is the position after 1.e4, so the new line is a second reply for Black beside
    // 1...e5.
    game.addVariation(QStringLiteral("c5"));
    game.goToNode(1);
    widget.setGame(game, VariationListWidget::CurrentNode);
    EXPECT_EQ(texts(&widget), (QStringList {"1...e5", "A: 1...c5"}));
}

TEST_F(VariationDialogTest, KeysChooseTheLineAndClose)
{
    const struct
    {
        Qt::Key key;
        ActionKey action; // MoveBackward: nothing chosen
        // The index among the variations, without the main line. Letters give it directly, B being
        // 1, while digits count list rows from 0, so 2 is also variation 1 and 0 is the main line.
        int value;
        bool closed;
    } cases[] = {
        {Qt::Key_0, ActionKey::MoveForward, 0, true},
        {Qt::Key_B, ActionKey::EnterVariation, 1, true},
        {Qt::Key_2, ActionKey::EnterVariation, 1, true},
        {Qt::Key_A, ActionKey::EnterVariation, 0, true},
        {Qt::Key_3, ActionKey::MoveBackward, 0, false}, // past the last row
        {Qt::Key_C, ActionKey::MoveBackward, 0, false},
        {Qt::Key_Left, ActionKey::MoveBackward, 0, true},
        {Qt::Key_Return, ActionKey::MoveForward, 0, true},
        {Qt::Key_Enter, ActionKey::MoveForward, 0, true},
        {Qt::Key_Right, ActionKey::MoveForward, 0, true},
    };
    for (const auto &c : cases) {
        actions.clear();
        QPointer<VariationDialog> dialog = popup();
        QTest::keyClick(list(dialog), c.key);
        if (c.action == ActionKey::MoveBackward) {
            EXPECT_TRUE(actions.isEmpty()) << c.key;
        } else {
            ASSERT_EQ(actions.size(), 1) << c.key;
            EXPECT_EQ(actions[0].key(), c.action) << c.key;
            EXPECT_EQ(actions[0].value(), c.value) << c.key;
        }
        // The pointer may already be null, which counts as closed just as a hidden pop-up does.
        EXPECT_EQ(dialog && dialog->isVisible(), !c.closed) << c.key;
        // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
        // hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog.isNull(), c.closed) << "deleted on close " << c.key;
        // Frees the pop-up that a key without effect has left open; for the others the pointer is
        // null and this does nothing.
        delete dialog;
    }
}

TEST_F(VariationDialogTest, ArrowsMoveAndAHeldRightChoosesOnce)
{
    QPointer<VariationDialog> dialog = popup();
    // The list starts on row 0, so two steps down reach row 2, the line of node 5.
    QTest::keyClick(list(dialog), Qt::Key_Down);
    QTest::keyClick(list(dialog), Qt::Key_Down);
    EXPECT_EQ(dialog->current(), 5);
    // The repeats of a Right held since the board went forward choose nothing.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    // The last argument of the event marks it as an auto-repeat. keyClick() sends only fresh
    // presses, so this one is built by hand.
    QApplication::sendEvent(list(dialog), &repeated);
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(list(dialog), Qt::Key_Right);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].key(), ActionKey::EnterVariation);
    EXPECT_EQ(actions[0].value(), 1);
}

TEST_F(VariationDialogTest, DoubleClickChoosesItsRow)
{
    QPointer<VariationDialog> dialog = popup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    VariationListWidget *widget = list(dialog);
    const QPoint centre = widget->visualItemRect(widget->item(1)).center();
    // The first click only selects. That a single action is recorded after both calls shows that
    // the double click alone makes the choice.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].key(), ActionKey::EnterVariation);
    EXPECT_EQ(actions[0].value(), 0);
    EXPECT_FALSE(dialog && dialog->isVisible());
}

TEST_F(VariationDialogTest, ReorderKeepsTheGameInTheListsOrder)
{
    // Node 5 is the first move of the second variation, so the dialog opens on row 2 although the
    // game does not stand at the branch itself.
    game.goToNode(5); // in the second variation
    ReorderDialog dialog(&game);
    QSignalSpy updates(&dialog, &ReorderDialog::updated);
    VariationListWidget *widget = list(&dialog);
    EXPECT_EQ(widget->currentRow(), 2);
    EXPECT_EQ(listOrder(dialog, 3), (QList<unsigned short> {3, 4, 5}));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *up = dialog.findChild<QPushButton *>(QStringLiteral("upButton"));
    QPushButton *down = dialog.findChild<QPushButton *>(QStringLiteral("downButton"));
    // A button with this role makes the box emit neither accepted nor rejected, so moving a line
    // does not close the dialog.
    EXPECT_EQ(buttons->buttonRole(up), QDialogButtonBox::ResetRole);

    // The steps run on the same dialog, each starting from the order the last one left. In
    // moveRow() the last number is the row before which the moved one is inserted, counted before
    // the move: from row 0, 3 means the end and 2 the middle, so {3, 4, 5} becomes {4, 3, 5} in
    // the last step.
    const struct
    {
        const char *step;
        std::function<void()> run;
        QList<unsigned short> order;
    } steps[] = {
        {"first variation up", [&] { widget->setCurrentRow(1); up->click(); }, {4, 3, 5}},
        {"main line dragged to the end",
         [&] { widget->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3); }, {3, 5, 4}},
        {"last row dragged to the top",
         [&] { widget->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0); }, {4, 3, 5}},
        {"main line down", [&] { widget->setCurrentRow(0); down->click(); }, {3, 4, 5}},
        {"variation down", [&] { widget->setCurrentRow(1); down->click(); }, {3, 5, 4}},
        {"last row down: nothing", [&] { widget->setCurrentRow(2); down->click(); }, {3, 5, 4}},
        {"first row up: nothing", [&] { widget->setCurrentRow(0); up->click(); }, {3, 5, 4}},
        {"second variation up", [&] { widget->setCurrentRow(2); up->click(); }, {3, 4, 5}},
        {"main line dragged to the middle",
         [&] { widget->model()->moveRow(QModelIndex(), 0, QModelIndex(), 2); }, {4, 3, 5}},
    };
    for (const auto &step : steps) {
        step.run();
        EXPECT_EQ(listOrder(dialog, 3), step.order) << step.step;
        // The game follows at once, without the dialog being accepted. The lines keep their node
        // numbers when they move, which is why the same numbers can describe both orders.
        EXPECT_EQ(gameOrder(game, 2), step.order) << step.step;
        // Bold type and letters belong to the row, not to the move: whichever line comes first is
        // the main one, and the others are lettered afresh.
        EXPECT_TRUE(widget->item(0)->font().bold()) << step.step;
        EXPECT_TRUE(widget->item(1)->text().startsWith(QStringLiteral("A: "))) << step.step;
        EXPECT_TRUE(widget->item(2)->text().startsWith(QStringLiteral("B: "))) << step.step;
    }
    // Nine steps were run, and the two at the ends of the list changed nothing and must not
    // signal.
    EXPECT_EQ(updates.count(), 7);
}
