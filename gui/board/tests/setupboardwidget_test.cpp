/*
 * Checks the position editor around the board: its undo history, reset, FEN copy and paste, the
 * menu of ready positions and the status text. Tests feed it positions parsed from FEN and read
 * back the placement, the number of history entries and the latest notice in the window. The
 * history tests use four positions that differ only in their rooks, so the placement alone
 * identifies the entry being shown.
 */
#include "boardtestsupport.h"

#include <setupboardview.h>
#include <setupboardwidget.h>

#include <appenvironment.h>
#include <notification.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace boardtest;

namespace {

// A FEN that fails to parse is reported with its text, but a board is still returned: the fatal
// ASSERT form can't be used in a function that returns a value.
Board position(const char *fen)
{
    Board board;
    EXPECT_TRUE(board.fromFen(QString::fromLatin1(fen))) << fen;
    return board;
}

QString placementOf(const Board &board)
{
    return board.toFen().section(QLatin1Char(' '), 0, 0);
}

const char *const A = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
const char *const B = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
const char *const C = "4k3/8/8/8/8/8/8/R3K2R w - - 0 1";
const char *const D = "4k3/8/8/8/8/8/8/4K2R w - - 0 1";

class SetupBoardWidgetTest : public testing::Test
{
protected:
    SetupBoardWidgetTest()
    {
        window.resize(684, 463); // the editor's own size
        // The window owns the editor and deletes it in its destructor, so the raw pointer needs no
        // clean-up.
        editor = new SetupBoardWidget(&window);
        window.show();
    }
    QString shown() const { return placementOf(editor->board()); }
    // The text of the notice shown last over the editor's window.
    QString notice() const
    {
        // Notices are looked up as descendants of the window. Earlier ones may still be there, so
        // the last is taken; with none, the result is an empty string.
        const QList<Notification *> bubbles = window.findChildren<Notification *>();
        return bubbles.isEmpty() ? QString() : bubbles.last()->label()->text();
    }

    QWidget window;
    SetupBoardWidget *editor;
};

} // namespace

TEST_F(SetupBoardWidgetTest, TheFirstPositionIsNotRecorded)
{
    EXPECT_EQ(shown(), placementOf(Board::p_standardBoard));
    editor->setBoard(position(A));
    // The only entry is A, so undo has nowhere to go and the starting position doesn't come back.
    // The count is of recorded entries, not of steps that can be undone.
    editor->undo();
    EXPECT_EQ(shown(), placementOf(position(A)));
    EXPECT_EQ(editor->undoCount(), 1);
}

TEST_F(SetupBoardWidgetTest, ANewChangeDropsTheUndonePart)
{
    for (const char *fen : {A, B, C})
        editor->setBoard(position(fen));
    editor->undo();
    editor->undo();
    EXPECT_EQ(shown(), placementOf(position(A)));
    // The history is A, B, C with A current. Recording D drops B and C and leaves A, D, so redo
    // finds nothing and the count is 2.
    editor->setBoard(position(D));
    editor->redo();
    EXPECT_EQ(shown(), placementOf(position(D)));
    EXPECT_EQ(editor->undoCount(), 2);
    editor->undo();
    EXPECT_EQ(shown(), placementOf(position(A)));
}

TEST_F(SetupBoardWidgetTest, CurrentGameWithoutAResetPositionGoesToTheFirstEntry)
{
    for (const char *fen : {A, B, C})
        editor->setBoard(position(fen));
    editor->undo();
    // From B, reset goes back to A but keeps the later entries, which is why redo reaches B again
    // and the count stays 3.
    editor->reset();
    EXPECT_EQ(shown(), placementOf(position(A)));
    editor->redo();
    EXPECT_EQ(shown(), placementOf(position(B)));
    EXPECT_EQ(editor->undoCount(), 3);

    // With a reset position: shown as a change of its own.
    editor->setResetPosition(position(D));
    // B is current now, so D replaces C: the history becomes A, B, D, again three entries.
    editor->reset();
    EXPECT_EQ(shown(), placementOf(position(D)));
    EXPECT_EQ(editor->undoCount(), 3);
}

TEST_F(SetupBoardWidgetTest, AHalfMoveClockAloneIsNotRecorded)
{
    Board board = position(A);
    editor->setBoard(board);
    // The clock is the only difference, so the board takes the new value without gaining an undo
    // step.
    board.halfMoveClock = 12;
    editor->setBoard(board);
    EXPECT_EQ(editor->undoCount(), 1);
    EXPECT_EQ(editor->board().halfMoveClock, 12);
}

TEST_F(SetupBoardWidgetTest, PasteFen)
{
    QClipboard *clipboard = QApplication::clipboard();
    editor->setBoard(position(A));
    // The surrounding spaces and the newline have to be trimmed before parsing.
    clipboard->setText(QStringLiteral("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"));
    editor->pasteFen();
    EXPECT_EQ(editor->board().toFen(), Board::p_standardBoard.toFen());
    EXPECT_EQ(editor->undoCount(), 2);

    const struct
    {
        const char *name;
        QString clipboard;
        QString notice;
    } cases[] = {
        {"a game", QStringLiteral("[Event \"Club\"]\n[Result \"1-0\"]\n\n1. e4 1-0"),
         QStringLiteral("There is a whole game in the clipboard. Use %1 to copy current position.")
             .arg(QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText))},
        {"a word, markup kept as text", QStringLiteral(" <b>castle</b> "),
         QStringLiteral("Text in clipboard does not represent valid FEN:<br><i>&lt;b&gt;castle&lt;/b&gt;</i>")},
        {"nothing", QStringLiteral("  \n"), QStringLiteral("There is no text in clipboard.")},
    };
    // Each failed paste must leave the standard position from the successful one in place, so the
    // cases don't depend on each other.
    for (const auto &c : cases) {
        clipboard->setText(c.clipboard);
        editor->pasteFen();
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(notice().toStdString(), c.notice.toStdString()) << c.name;
        EXPECT_EQ(editor->board().toFen(), Board::p_standardBoard.toFen()) << c.name;
    }
    // A long paste is shown by its start, enough for any FEN.
    clipboard->setText(QString(300, QLatin1Char('x')));
    // Of the 300 characters, 99 are shown, followed by one ellipsis character.
    editor->pasteFen();
    EXPECT_EQ(notice(), QStringLiteral("Text in clipboard does not represent valid FEN:<br><i>%1</i>")
                            .arg(QString(99, QLatin1Char('x')) + QChar(0x2026)));
}

TEST_F(SetupBoardWidgetTest, CopyFenAndTheReadyPositions)
{
    editor->setBoard(position(B));
    editor->copyFen();
    EXPECT_EQ(QApplication::clipboard()->text(), position(B).toFen());

    QPushButton button;
    editor->configurePasteMenu(&button);
    EXPECT_EQ(button.text(), QStringLiteral("Select position"));
    // The order is checked as well as the texts, since the triggers below pick their entries by
    // index.
    QStringList entries;
    for (QAction *action : button.menu()->actions())
        entries.append(action->text());
    // No electronic board is connected.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Empty board"), QStringLiteral("Starting position"),
                                    QStringLiteral("Current game"), QStringLiteral("Paste from clipboard")}));
    button.menu()->actions().at(0)->trigger();
    EXPECT_EQ(shown(), QStringLiteral("8/8/8/8/8/8/8/8"));
    button.menu()->actions().at(1)->trigger();
    EXPECT_EQ(shown(), placementOf(Board::p_standardBoard));
}

TEST_F(SetupBoardWidgetTest, StatusOfSmallPositions)
{
    const struct
    {
        const char *fen;
        QString status;
    } cases[] = {
        {A, QString()},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", QStringLiteral("No black king")},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", QStringLiteral("No white king")},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", QStringLiteral("Side to move has opponent in check already")},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", QStringLiteral("Black has too many pawns")},
    };
    for (const auto &c : cases) {
        // The position goes in through the inner board view, not the editor's own setBoard, and
        // the status must follow it. An empty status means no complaint; the last case has nine
        // black pawns, eight on the seventh rank and one on a6.
        editor->boardView()->setBoard(position(c.fen));
        EXPECT_EQ(editor->status().toStdString(), c.status.toStdString()) << c.fen;
    }
}
