/*
 * Tests the notation panel: its header, the browser that renders the moves as links, the edit
 * menu, and the mode that hides coming moves and asks for the next one. The fixture puts an
 * annotated game into a fake tab and uses that tab's panel. Input is sent as real key and mouse
 * events or as emitted signals, and the outcome is read from the requested actions or the rendered
 * text. Changes made directly to the game or the configuration show up only after the matching
 * update or configure call.
 */
#include "faketab.h"
#include "shelltestsupport.h"

#include <editmenu.h>
#include <gameheader.h>
#include <gameviewexplorer.h>
#include <guessgamedecorator.h>
#include <zerezbrowser.h>

#include <configuration.h>
#include <formatnotation.h>
#include <pgnimport.h>
#include <services.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace shelltest;

namespace {

// Nodes are numbered in the order of the text, variations included: e4 1, e5 2, Nf3 3, then f4 4,
// exf4 5, Nf3 6 in the variation, and 2... Nc6 is 7. From there on a main line node is its ply
// plus 3, so the 26th ply is node 29. The angle brackets in the event name test the escaping in
// the header.
const QString viewAnnotated = QStringLiteral(
    "[White \"Anna\"]\n[Black \"Bert\"]\n[Event \"Club <Cup>\"]\n[Result \"1-0\"]\n\n"
    "1. e4 {King's pawn} e5 2. Nf3 $1 (2. f4 exf4 {gambit} 3. Nf3) 2... Nc6 {develops} 3. Bb5 a6 4. Ba4 {pin} Nf6 "
    "5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 1-0\n");

Game viewParse(const QString &text)
{
    Game game;
    PgnImport import;
    EXPECT_TRUE(import.parseGame(&game, text));
    game.goToStart();
    game.setModified(false);
    return game;
}

// The view position of the first fragment whose link is the anchor.
QPoint anchorPoint(ZerezBrowser *browser, const QString &href)
{
    QTextDocument *document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) {
                // One character into the fragment places the cursor within the link. cursorRect
                // answers in viewport coordinates, which is what the mouse events below need.
                QTextCursor cursor(document);
                cursor.setPosition(it.fragment().position() + 1);
                return browser->cursorRect(cursor).center();
            }
    // Marks a link that was not found; callers compare with it before clicking.
    return {-1, -1};
}

class GameViewTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The tab owns the panel, so the plain pointer is valid only until TearDown resets the
        // tab, which happens before the base fixture is taken down.
        tab = std::make_unique<FakeTab>(0);
        tab->setGame(viewParse(viewAnnotated));
        panel = tab->gameView();
        panel->resize(600, 400);
        panel->updateGame();
    }

    void TearDown() override
    {
        tab.reset();
        ShellTest::TearDown();
    }

    // The command a key press requests, or None when the browser lets the key pass.
    ActionKey press(int key, Qt::KeyboardModifiers modifiers)
    {
        QSignalSpy spy(panel->browser(), &ZerezBrowser::actionRequested);
        // A key event starts out accepted, so the check below passes only if the browser has
        // expressly ignored a key it does not handle.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(panel->browser(), &event);
        if (spy.isEmpty()) {
            EXPECT_FALSE(event.isAccepted());
            return ActionKey::None;
        }
        EXPECT_EQ(spy.size(), 1);
        // The signal's first argument carries the Action, of which only the key is compared.
        return spy.first().first().value<Action>().key();
    }

    std::unique_ptr<FakeTab> tab;
    GameViewExplorer *panel = nullptr;
};

TEST_F(GameViewTest, KeysFollowTheVariationPopupSetting)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        ActionKey popupOff;
        ActionKey popupOn;
    };
    // The setting swaps the two meanings of Right: with the popup off, Control asks for it, and
    // with the popup on, Control suppresses it. The other keys do not depend on it. The keypad
    // flag must not hide Home, while Shift with Up and Alt with Down are left to others.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, ActionKey::MoveForward, ActionKey::MoveForwardWithPopup},
        {Qt::Key_Right, Qt::ControlModifier, ActionKey::MoveForwardWithPopup, ActionKey::MoveForward},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, ActionKey::MoveForwardWithPopup, ActionKey::MoveForward},
        {Qt::Key_Left, Qt::ControlModifier, ActionKey::ExitVariation, ActionKey::ExitVariation},
        {Qt::Key_Up, Qt::NoModifier, ActionKey::Move5MovesBackward, ActionKey::Move5MovesBackward},
        {Qt::Key_Down, Qt::NoModifier, ActionKey::Move5MovesForward, ActionKey::Move5MovesForward},
        {Qt::Key_Left, Qt::NoModifier, ActionKey::MoveBackward, ActionKey::MoveBackward},
        {Qt::Key_Home, Qt::KeypadModifier, ActionKey::MoveToTheStartOfTheGame, ActionKey::MoveToTheStartOfTheGame},
        {Qt::Key_End, Qt::NoModifier, ActionKey::MoveToTheEndOfTheGame, ActionKey::MoveToTheEndOfTheGame},
        {Qt::Key_Up, Qt::ShiftModifier, ActionKey::None, ActionKey::None},
        {Qt::Key_Down, Qt::AltModifier, ActionKey::None, ActionKey::None},
        {Qt::Key_PageDown, Qt::NoModifier, ActionKey::None, ActionKey::None},
    };
    for (bool popup : {false, true}) {
        Services::configuration()->setValue(Configuration::boardShowVariations, popup);
        // The setting is read again by configure, so a change without this call would not reach
        // the keys.
        panel->configure();
        for (const Case &c : cases)
            EXPECT_EQ(int(press(c.key, c.modifiers)), int(popup ? c.popupOn : c.popupOff))
                << "key " << c.key << " modifiers " << int(c.modifiers) << " popup " << popup;
    }
}

TEST_F(GameViewTest, UpLeavesAVariation)
{
    // Two plies lead to 1... e5, where the variation 2. f4 branches off. On the main line the same
    // key would ask for five moves back.
    tab->game().forward(2);
    tab->game().enterVariation(tab->game().variations().first());
    ASSERT_FALSE(tab->game().isMainline());
    EXPECT_EQ(press(Qt::Key_Up, Qt::NoModifier), ActionKey::ExitVariation);
}

TEST_F(GameViewTest, DoubleClickOnACommentRequestsItsEditing)
{
    ZerezBrowser *browser = panel->browser();
    tab->show();
    // Node 7 is 2... Nc6 with the comment "develops".
    const QPoint comment = anchorPoint(browser, QStringLiteral("cmt:7"));
    ASSERT_NE(comment, QPoint(-1, -1)) << browser->toHtml().toStdString();
    EXPECT_EQ(browser->moveAt(comment), 7);
    // 0xFFFF is the answer for a point with no move under it.
    EXPECT_EQ(browser->moveAt(QPoint(-50, -50)), 0xFFFF);

    QSignalSpy actions(browser, &ZerezBrowser::actionRequested);
    QTest::mouseDClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, comment);
    ASSERT_EQ(actions.size(), 1);
    const Action action = actions.first().first().value<Action>();
    EXPECT_EQ(action.key(), ActionKey::EditComment);
    EXPECT_EQ(action.value(), 7);

    actions.clear();
    // Near the bottom right corner of the 600 by 400 panel there is no comment, so nothing may be
    // requested.
    QTest::mouseDClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(590, 390));
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(GameViewTest, ClickOnAMoveLeavesThePanelAsItsLink)
{
    tab->show();
    QSignalSpy clicks(panel, &GameViewExplorer::clicked);
    // Node 5 is exf4, a move inside the variation, so the link carries the node number and not the
    // ply.
    const QPoint move = anchorPoint(panel->browser(), QStringLiteral("move:5"));
    ASSERT_NE(move, QPoint(-1, -1));
    QTest::mouseClick(panel->browser()->viewport(), Qt::LeftButton, Qt::NoModifier, move);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toUrl().scheme(), QStringLiteral("move"));
    EXPECT_EQ(clicks.first().first().toUrl().path(), QStringLiteral("5"));
}

TEST_F(GameViewTest, ColumnSettingReplacesTheWriterOnlyWhenItChanges)
{
    ZerezBrowser *browser = panel->browser();
    FormatNotation *first = browser->writer();
    // Configuring again without a change must keep the very same writer object, hence the
    // comparison of pointers.
    browser->configure();
    EXPECT_EQ(browser->writer(), first);
    Services::configuration()->setValue(Configuration::gameViewColumnView, true);
    browser->configure();
    EXPECT_NE(qobject_cast<FormatColumnNotation *>(browser->writer()), nullptr);
    // The configuration is shared through Services, so the setting is put back.
    Services::configuration()->setValue(Configuration::gameViewColumnView, false);
}

TEST_F(GameViewTest, ShowMoveAtTheStartAndTheOpenMenu)
{
    ZerezBrowser *browser = panel->browser();
    browser->showMove(9);
    EXPECT_GT(browser->textCursor().position(), 0);
    // popup returns at once, whereas exec would wait for the menu to close. Going to the start
    // must then scroll to the top and close the menu.
    browser->editMenu()->menu()->popup(QPoint(0, 0));
    ASSERT_TRUE(browser->editMenu()->menu()->isVisible());
    browser->showMove(0);
    EXPECT_EQ(browser->textCursor().position(), 0);
    EXPECT_FALSE(browser->editMenu()->menu()->isVisible());

    const QRect line = browser->moveCoordinates();
    EXPECT_EQ(line.width(), browser->width());
    EXPECT_EQ(line.left(), browser->mapToGlobal(QPoint(0, 0)).x());
    // The comment, variation and order dialogs find the line through the meta-object.
    QRect found;
    // A lookup by name is checked only at run time, so renaming the method or making it not
    // invokable would still compile and fail here.
    EXPECT_TRUE(QMetaObject::invokeMethod(browser, "moveCoordinates", Qt::DirectConnection, Q_RETURN_ARG(QRect, found)));
    EXPECT_EQ(found, line);
}

// The question stands in the notation itself, at the start of a game too, for either side.
TEST_F(GameViewTest, GuessDecoratorAsksForTheNextMove)
{
    struct Case {
        QString pgn;
        int plies;
        QString question; // empty: at the line end, no question
    };
    const QString question = QStringLiteral("What would you play here?");
    const QString blackStarts = QStringLiteral(
        "[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"]\n[SetUp \"1\"]\n\n"
        "1... e5 2. Nf3 Nc6 *\n");
    // 22 plies are eleven full moves, so White is asked at move 12; one ply later Black is asked
    // with "12...". In the second game Black moves first, so the start reads "1..." and one ply
    // later it is White's move 2. At ply 26 the line is over and no question appears.
    const Case cases[] = {
        {viewAnnotated, 22, QStringLiteral("12. ") + question},
        {viewAnnotated, 23, QStringLiteral("12... ") + question},
        {viewAnnotated, 0, QStringLiteral("1. ") + question},
        {blackStarts, 0, QStringLiteral("1... ") + question},
        {blackStarts, 1, QStringLiteral("2. ") + question},
        {viewAnnotated, 26, QString()},
    };
    for (const Case &c : cases) {
        Game source = viewParse(c.pgn);
        source.forward(c.plies);
        tab->setGame(source);
        panel->hideNextMoves(true);
        panel->updateMove();
        const QString shown = panel->browser()->toPlainText();
        const Game *decorated = panel->gameDecorator()->game();
        // The decorated game ends at the current position, even at ply 0 where it has no moves.
        EXPECT_TRUE(decorated->atLineEnd()) << c.plies;
        if (c.question.isEmpty()) {
            EXPECT_EQ(decorated->result(), WhiteWins);
            EXPECT_FALSE(shown.contains(question)) << shown.toStdString();
        } else {
            // The real result stays hidden while there are moves left to guess, since 1-0 would
            // give something away.
            EXPECT_EQ(decorated->result(), ResultUnknown);
            EXPECT_TRUE(shown.contains(c.question)) << c.plies << ": " << shown.toStdString();
        }
        // Switched off again so that the next row starts with a newly made decorator.
        panel->hideNextMoves(false);
    }
}

TEST_F(GameViewTest, HiddenMovesRenderOnEveryMoveAndHideEditing)
{
    panel->hideNextMoves(true);
    AbstractGameDecorator *guessing = panel->gameDecorator();
    panel->hideNextMoves(true);
    // Hiding twice keeps the decorator already in place.
    EXPECT_EQ(panel->gameDecorator(), guessing);
    EXPECT_FALSE(panel->header()->isSaveEnabled());
    EXPECT_EQ(panel->browser()->contextMenuPolicy(), Qt::NoContextMenu);
    // The quotes belong to the search: without them "move:1" would also match move:11.
    EXPECT_FALSE(panel->html().contains(QStringLiteral("\"move:1\"")));
    // Eight main line plies end at 4... Nf6, node 11 because of the three variation moves. Node
    // 12, the castling that follows, has to stay hidden.
    tab->game().forward(8);
    panel->updateMove();
    EXPECT_TRUE(panel->html().contains(QStringLiteral("\"move:11\"")));
    EXPECT_FALSE(panel->html().contains(QStringLiteral("\"move:12\"")));

    panel->setReadOnly(true);
    // Showing the moves again restores saving and the context menu even though the panel has
    // become read-only meanwhile.
    panel->hideNextMoves(false);
    EXPECT_TRUE(panel->header()->isSaveEnabled());
    EXPECT_EQ(panel->browser()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(panel->html().contains(QStringLiteral("\"move:29\"")));
}

TEST_F(GameViewTest, HeaderSaveButtonDeletedGamesAndSubtitle)
{
    GameHeader *header = panel->header();
    tab->show();
    // The condition is negated twice: it holds when the button is hidden, as it must be for an
    // unmodified game. isHidden reports the button's own state, whereas isVisible would depend on
    // its parents too.
    EXPECT_FALSE(header->saveButton()->isHidden() == false);
    EXPECT_TRUE(header->label()->text().contains(QStringLiteral("Club &lt;Cup&gt;")));
    EXPECT_TRUE(header->label()->text().endsWith(QStringLiteral("</body></html>")));
    // Without a subtitle no line break may be left over at the end; the subtitle set at the end of
    // this test brings its own.
    EXPECT_FALSE(header->label()->text().contains(QStringLiteral("<br></body>")));
    EXPECT_EQ(header->label()->tooltipFor(QStringLiteral("Event")), QStringLiteral("Show tournament table"));
    EXPECT_EQ(header->label()->tooltipFor(QStringLiteral("White")), QStringLiteral("Show player statistics"));

    tab->game().setModified(true);
    // Setting the flag on the game does not reach the header by itself.
    panel->updateHeader();
    EXPECT_TRUE(header->saveButton()->isHidden() == false);
    QSignalSpy actions(panel, &AbstractExplorer::actionRequested);
    header->saveButton()->click();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().first().value<Action>().key(), ActionKey::SaveGame);

    panel->setReadOnly(true);
    // Becoming read-only alone leaves the button showing; it goes with the next header update.
    EXPECT_TRUE(header->saveButton()->isHidden() == false);
    panel->updateHeader();
    EXPECT_FALSE(header->saveButton()->isHidden() == false);

    tab->game().setDeleted(true);
    panel->updateHeader();
    EXPECT_TRUE(header->label()->text().contains(QStringLiteral("* {color: gray}")));
    tab->game().setDeleted(false);
    panel->updateHeader();
    EXPECT_FALSE(header->label()->text().contains(QStringLiteral("gray")));

    panel->setSubtitle(QStringLiteral("Round two"));
    EXPECT_TRUE(header->label()->text().contains(QStringLiteral("<br>Round two</body>")));
}

// The browser reports the point in its viewport's coordinates, as a scroll area does.
TEST_F(GameViewTest, ContextMenuOpensAtThePointOverTheMoveThere)
{
    ZerezBrowser *browser = panel->browser();
    tab->show();
    // The global positions compared below are settled only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    const QPoint move = anchorPoint(browser, QStringLiteral("move:5"));
    ASSERT_NE(move, QPoint(-1, -1));
    // If the two mappings agreed, the test could not tell which of them the browser used for the
    // menu.
    ASSERT_NE(browser->viewport()->mapToGlobal(move), browser->mapToGlobal(move)) << "the view has a frame";
    emit browser->customContextMenuRequested(move);
    QMenu *menu = browser->editMenu()->menu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), browser->viewport()->mapToGlobal(move));

    QSignalSpy actions(panel, &AbstractExplorer::actionRequested);
    // Calling the signal acts as a choice in the menu. The action has to name node 5, the move
    // under the point, and not the game's current node.
    menu->triggered(browser->editMenu()->entry(ActionKey::TruncateNextMoves));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().first().value<Action>().moveId(), 5);
    menu->close();
}

TEST_F(GameViewTest, ContextMenuActsOnTheNodeItWasOpenedOn)
{
    ZerezBrowser *browser = panel->browser();
    QSignalSpy actions(panel, &AbstractExplorer::actionRequested);
    // The menu is prepared for node 7 while the game itself is never moved there, so the id in the
    // action can come only from this call.
    browser->editMenu()->updateActions(tab->game(), 7);
    QAction *entry = browser->editMenu()->actions().first();
    browser->editMenu()->menu()->triggered(entry);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().first().value<Action>().moveId(), 7);
}

} // namespace
