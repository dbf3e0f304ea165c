// The move selection: rows in the helper's order (a scripted helper and our own), ticks from the
// preselection, the result text, the buttons and moves played on the board with modifiers.
#include "selectmovesdialog.h"

#include <appenvironment.h>
#include <applicationenvironment.h>
#include <gameboardview.h>
#include <helperrequest.h>
#include <services.h>
#include <test_paths.h>
#include <torvexhelper.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// The list is found by its object name each time, so no pointer outlives a dialog; findChild gives
// null for a name that no child has.
QListWidget *rows(SelectMovesDialog &dialog)
{
    return dialog.findChild<QListWidget *>(QStringLiteral("moveList"));
}

// Two standard roles carry labels of their own here: Reset is "Include all" and RestoreDefaults is
// "Exclude all", as ButtonsAndTicksEnableOk checks.
QPushButton *selectMovesButton(SelectMovesDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

bool okEnabled(SelectMovesDialog &dialog)
{
    return selectMovesButton(dialog, QDialogButtonBox::Ok)->isEnabled();
}

// Reads the visible row texts, top to bottom. It tells apart what dialog.moves() cannot: that
// result is empty both when every row is ticked and when none is.
QStringList tickedTexts(SelectMovesDialog &dialog)
{
    QStringList texts;
    for (int row = 0; row < rows(dialog)->count(); ++row) {
        if (rows(dialog)->item(row)->checkState() == Qt::Checked)
            texts.append(rows(dialog)->item(row)->text());
    }
    return texts;
}

// Runs the dialog against the scripted helper. A test writes the answer with reply() first and
// then calls open(), because setting a position is what sends the request. The folder carries both
// directions: the answer in mvmerit.reply and, in received.log, what the helper was sent.
class SelectMovesDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::resetSettings();
        // The folder reaches the helper through the environment. The variable is set only around
        // the constructor, so processes started later do not inherit it.
        qputenv("FAKE_HELPER_DIR", QFile::encodeName(folder.path()));
        Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, QStringLiteral(FAKE_HELPER_PATH)));
        qunsetenv("FAKE_HELPER_DIR");
    }
    // The cast names the service to replace; a bare nullptr would not say which one is meant.
    void TearDown() override { Services::add(static_cast<TorvexHelper *>(nullptr)); }

    // The helper's next answer: the moves best first, as merit lines.
    void reply(const QStringList &moves)
    {
        QFile file(folder.filePath(QStringLiteral("mvmerit.reply")));
        // Truncating replaces the former answer, so a test can script a second one. A failed
        // ASSERT leaves only this function, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Falling scores agree with the order of the list: three moves get 80, 70 and 60. The file
        // is closed when this function returns, so the text is complete before a request is made.
        int score = 80;
        for (const QString &move : moves) {
            file.write(QStringLiteral("info multipv 1 depth 10 score cp %1 merit 4 pv %2\n").arg(score).arg(move).toUtf8());
            score -= 10;
        }
    }
    // Opens the position with a preselection and waits for the answer's rows.
    void open(SelectMovesDialog &dialog, const QString &fen, const QString &preselected, int count)
    {
        // The old rows must go at once, before events are processed. If they stayed, the wait
        // below could be satisfied by a former answer with the same number of rows.
        dialog.setMoves(Board(fen), preselected);
        EXPECT_EQ(rows(dialog)->count(), 0);
        ASSERT_TRUE(processEventsUntil([&] { return rows(dialog)->count() == count; }));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(SelectMovesDialogTest, TicksThePreselectionAndGivesTheRowOrder)
{
    // An empty result has two meanings, and the OK state separates them: in the first case every
    // row is ticked, in the last one none is.
    const struct
    {
        const char *preselected;
        const char *ticked; // the result text
        bool ok;
    } cases[] = {
        {"", "", true}, // all moves
        {"d2d4 e2e4", "e2e4 d2d4", true}, // the rows' order, not the preselection's
        {"  g1f3   h2h4 ", "g1f3", true}, // an unlisted move is dropped
        {"h2h4 a2a3", "", false}, // nothing listed: no tick, and OK waits for one
    };
    // One answer serves the four cases and the dialog after them. With e2e4 in row 0 and d2d4 in
    // row 2, the preselection "d2d4 e2e4" comes back as "e2e4 d2d4".
    reply({QStringLiteral("e2e4"), QStringLiteral("g1f3"), QStringLiteral("d2d4"), QStringLiteral("c2c4")});
    for (const auto &c : cases) {
        SelectMovesDialog dialog;
        open(dialog, startFen, QString::fromLatin1(c.preselected), 4);
        EXPECT_EQ(dialog.moves(), QString::fromLatin1(c.ticked)) << c.preselected;
        EXPECT_EQ(okEnabled(dialog), c.ok) << c.preselected;
    }
    // The empty result of the first case is looked at more closely here: the four rows really are
    // ticked. Rows show numbered notation, while Qt::UserRole holds the coordinates that the
    // result is made of.
    SelectMovesDialog dialog;
    open(dialog, startFen, QString(), 4);
    EXPECT_EQ(tickedTexts(dialog), (QStringList{"1.e4", "1.Nf3", "1.d4", "1.c4"}));
    EXPECT_EQ(rows(dialog)->item(1)->data(Qt::UserRole), QStringLiteral("g1f3"));
    EXPECT_EQ(dialog.countChecked(), 4);
}

TEST_F(SelectMovesDialogTest, ButtonsAndTicksEnableOk)
{
    // Black is to move at move 23, and the queen on a5 takes the rook on d2 with check, hence
    // "23...Qxd2+" in row 0. The pawn move b7b5 is row 2, ticked by hand further down.
    reply({QStringLiteral("a5d2"), QStringLiteral("e8e7"), QStringLiteral("b7b5")});
    SelectMovesDialog dialog;
    open(dialog, QStringLiteral("4k3/1p6/8/q7/8/8/3R4/4K3 b - - 0 23"), QStringLiteral("e8e7"), 3);
    EXPECT_EQ(rows(dialog)->item(0)->text(), QStringLiteral("23...Qxd2+"));
    EXPECT_EQ(dialog.moves(), QStringLiteral("e8e7"));

    selectMovesButton(dialog, QDialogButtonBox::RestoreDefaults)->click(); // Exclude all
    EXPECT_EQ(dialog.countChecked(), 0);
    EXPECT_FALSE(okEnabled(dialog));
    rows(dialog)->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(okEnabled(dialog));
    EXPECT_EQ(dialog.moves(), QStringLiteral("b7b5"));
    selectMovesButton(dialog, QDialogButtonBox::Reset)->click(); // Include all
    EXPECT_EQ(dialog.countChecked(), 3);
    // Three ticks out of three give the empty text, the same value that as a preselection means
    // all moves.
    EXPECT_EQ(dialog.moves(), QString());
    EXPECT_EQ(selectMovesButton(dialog, QDialogButtonBox::Reset)->text(), QStringLiteral("Include all"));
    EXPECT_EQ(selectMovesButton(dialog, QDialogButtonBox::RestoreDefaults)->text(), QStringLiteral("Exclude all"));
}

TEST_F(SelectMovesDialogTest, MovesOnTheBoardTickWithTheirModifiers)
{
    reply({QStringLiteral("e2e4"), QStringLiteral("g1f3"), QStringLiteral("d2d4")});
    SelectMovesDialog dialog;
    open(dialog, startFen, QStringLiteral("e2e4"), 3);
    auto *board = dialog.findChild<GameBoardView *>(QStringLiteral("boardView"));
    const Board start(startFen);
    // Emits the board's signal directly instead of simulating the mouse. The results are read
    // right after the call, so the dialog has to handle the signal before emit returns. Moves are
    // parsed in the starting position, which must be the one the dialog was opened with.
    const auto play = [&](const char *move, Qt::KeyboardModifiers modifiers) {
        emit board->moveMade(start.parseMove(QString::fromLatin1(move)), modifiers);
    };
    // Without a modifier the move is added to the ticks, and e2e4 stays first because it is row 0.
    play("d2d4", Qt::NoModifier);
    EXPECT_EQ(dialog.moves(), QStringLiteral("e2e4 d2d4"));
    // Control makes the move the only tick, so e2e4 and d2d4 are cleared.
    play("g1f3", Qt::ControlModifier);
    EXPECT_EQ(dialog.moves(), QStringLiteral("g1f3"));
    // Control must not clear the ticks when the move has no row, otherwise the result would be
    // lost.
    play("a2a3", Qt::ControlModifier); // not listed
    EXPECT_EQ(dialog.moves(), QStringLiteral("g1f3"));
    // Shift takes away the one remaining tick, which leaves nothing to accept.
    play("g1f3", Qt::ShiftModifier);
    EXPECT_EQ(dialog.countChecked(), 0);
    EXPECT_FALSE(okEnabled(dialog));
    // Starting from no ticks shows which modifier counts: had Shift won, the list would still be
    // empty.
    play("e2e4", Qt::ShiftModifier | Qt::ControlModifier); // Control wins
    EXPECT_EQ(dialog.moves(), QStringLiteral("e2e4"));
    EXPECT_TRUE(okEnabled(dialog));
    // The board keeps the dialog's position.
    EXPECT_EQ(board->board().toFen(), startFen);
}

// Without an answer the list stays empty and OK, which would mean all moves, stays disabled; a
// second position empties the list and drops the first one's answer.
TEST_F(SelectMovesDialogTest, WaitsForTheHelper)
{
    QFile silent(folder.filePath(QStringLiteral("mvmerit.reply")));
    ASSERT_TRUE(silent.open(QIODevice::WriteOnly));
    silent.write("@silent\n");
    // Closing writes the buffered text out before the helper is asked.
    silent.close();
    SelectMovesDialog dialog;
    dialog.setFlipped(true);
    EXPECT_TRUE(dialog.findChild<GameBoardView *>(QStringLiteral("boardView"))->isFlipped());
    dialog.setMoves(Board(startFen), QString());
    // Waits until the request is in the helper's log. Checked earlier, the empty list would only
    // show that nothing had been asked yet.
    ASSERT_TRUE(processEventsUntil([&] {
        QFile log(folder.filePath(QStringLiteral("received.log")));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("mvmerit id");
    }));
    EXPECT_EQ(rows(dialog)->count(), 0);
    EXPECT_FALSE(okEnabled(dialog));

    reply({QStringLiteral("e7e5"), QStringLiteral("c7c5")});
    open(dialog, QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), QString(), 2);
    EXPECT_EQ(tickedTexts(dialog), (QStringList{"1...e5", "1...c5"}));
    EXPECT_TRUE(okEnabled(dialog));
    reply({QStringLiteral("g1f3")});
    open(dialog, QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"), QStringLiteral("g1f3"), 1);
    // The preselected move is the only row, so one tick is already all of them and the result is
    // empty.
    EXPECT_EQ(dialog.moves(), QString());
}

// Our helper lists the moves of the starting position, every one a legal move and ticked.
TEST(SelectMovesDialogHelper, ListsTheMeritsOfOurHelper)
{
    // There is no fixture here, so the test resets the settings, registers the helper and removes
    // it again itself.
    apptest::resetSettings();
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Documents/TORVEX Zerez"))));
    const QByteArray preload = qgetenv("LD_PRELOAD");
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    qputenv("LD_PRELOAD", QByteArray::fromStdString(testpaths::binDir() + "/libtorvex-testhome.so"));
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests,
        QString::fromStdString(testpaths::binDir()) + QStringLiteral("/torvex-qn2")));
    qputenv("LD_PRELOAD", preload);
    qunsetenv("TORVEX_TEST_HOME");

    SelectMovesDialog dialog;
    const Board start(startFen);
    dialog.setMoves(start, QString());
    // The wait ends with the first row, yet the next check already wants ten, so the dialog has to
    // fill the list in one go. The starting position has 20 legal moves; ten is a loose lower
    // bound.
    ASSERT_TRUE(processEventsUntil([&] { return rows(dialog)->count() > 0; }, 30000));
    QListWidget *list = rows(dialog);
    EXPECT_GE(list->count(), 10);
    for (int row = 0; row < list->count(); ++row) {
        // The stored coordinates are parsed back into a move, which must be legal and produce
        // exactly the text shown in its row.
        const Move move = start.parseMove(list->item(row)->data(Qt::UserRole).toString());
        EXPECT_TRUE(start.isMoveValid(move)) << list->item(row)->text().toStdString();
        EXPECT_EQ(list->item(row)->text(), start.moveToFullSan(move));
    }
    EXPECT_EQ(dialog.countChecked(), list->count());
    EXPECT_EQ(dialog.moves(), QString());
    EXPECT_TRUE(okEnabled(dialog));
    Services::add(static_cast<TorvexHelper *>(nullptr));
}
