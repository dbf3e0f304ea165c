// The Player Explorer over a real database: opening for a name, the statistics and their
// searches, renaming and merging with the similarity rule, navigation, the rating chart and
// the database page; calculations run on the global thread pool.
#include "playerfixture.h"
#include "shelltestsupport.h"

#include <playerdialog.h>
#include <playertablemodel.h>
#include <playertableview.h>

#include <chartview.h>
#include <combolineedit.h>
#include <lineeditwidget.h>
#include <messagescript.h>
#include <selectionlistview.h>
#include <tabwidget.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace playertest;

namespace {

// Drives the player dialog against a database written anew for each test and checks what it shows,
// searches and changes. A choice in the player list or a switch of page starts calculations in the
// background, so the tests call settle() before they read statistics. select() and selectAlso()
// stand in for the user's choice in the list, and runFor() does its checks inside the dialog's own
// event loop. Message boxes are answered by a MessageScript whose answers are queued before the
// call that raises the question. Renames and merges change the database, so later steps of a test
// build on earlier ones.
class PlayerDialogTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_path = makeDatabase(m_folder, QStringLiteral("players.tqp"), playersPgn());
        m_database = openPlayerDatabase(m_path);
    }
    void TearDown() override
    {
        // The dialogs hold a raw pointer to this database. They are locals of the test bodies, so
        // they are gone by the time it is released here.
        m_database.reset();
        ShellTest::TearDown();
    }
    // Waits for every calculation of the dialog.
    static void settle(PlayerDialog &dialog)
    {
        // The wait runs the event loop, so finished calculations can report back to the dialog. On
        // a timeout ASSERT_TRUE leaves just this helper: the failure is recorded and the calling
        // test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isRunning(); }, 30000));
    }
    // Finds the row by its displayed text, makes it current and waits for the statistics, so a
    // caller can read them at once. A name missing from the list's present rows is recorded as a
    // failure, but the test continues.
    static void select(PlayerDialog &dialog, const QString &name)
    {
        QAbstractItemModel *model = dialog.playerList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) {
                dialog.playerList()->setCurrentIndex(model->index(row, 0));
                settle(dialog);
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
    }
    // Adds a name to the selection without clearing what is selected, which is how the tests get
    // more than one name chosen. It does not wait for calculations, and a name that is not listed
    // is passed over silently.
    static void selectAlso(PlayerDialog &dialog, const QString &name)
    {
        QAbstractItemModel *model = dialog.playerList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == name)
                dialog.playerList()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
    }
    // Runs showPlayer; the check runs once the dialog's calculations ended, then it closes.
    static void runFor(PlayerDialog &dialog, const QString &name, const std::function<void()> &check)
    {
        // The timer is armed first because showPlayer() returns only when the dialog closes; the
        // callback then runs from the dialog's event loop. Its captured references stay valid,
        // since runFor() is still on the stack at that point.
        QTimer::singleShot(0, &dialog, [&] {
            settle(dialog);
            check();
            // The dialog refuses to close while a calculation runs, so this has to come after
            // settle(); otherwise showPlayer() would not return.
            dialog.reject();
        });
        dialog.showPlayer(name);
    }
    static QStringList descriptions(PlayerTableView *table)
    {
        QStringList texts;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            texts << table->model()->index(row, 0).data().toString();
        return texts;
    }

    // The folder and its files go when the fixture is destroyed, which is after TearDown() has
    // released the database inside it.
    QTemporaryDir m_folder;
    QString m_path;
    std::unique_ptr<Database> m_database;
};

} // namespace

// Covers three ways to open: with no name the first row is taken, with an unlisted name no row is
// current but statistics are still shown, and with the name that is already current the
// calculation runs once more.
TEST_F(PlayerDialogTest, OpensForTheNameAsked)
{
    PlayerDialog dialog(m_database.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Player Explorer - players"));
    runFor(dialog, QString(), [&] {
        EXPECT_EQ(dialog.playerList()->currentIndex().row(), 0) << "the first listed name";
        EXPECT_EQ(dialog.playerName(), dialog.playerList()->currentIndex().data().toString());
        EXPECT_EQ(dialog.shownPlayer()->name(), dialog.playerName());
    });
    // The name is remembered per database, and closing with reject() is enough to store it.
    EXPECT_EQ(PlayerDialog::lastPlayer(m_database.get()), dialog.playerName());

    PlayerDialog unlisted(m_database.get());
    runFor(unlisted, QStringLiteral("Nobody"), [&] {
        EXPECT_FALSE(unlisted.playerList()->currentIndex().isValid());
        EXPECT_EQ(unlisted.shownPlayer()->name(), QStringLiteral("Nobody"));
        EXPECT_EQ(unlisted.gamesTable()->model()->rowCount(), 1) << "All games, none counted";
    });

    PlayerDialog again(m_database.get());
    select(again, QStringLiteral("Karpov"));
    // Created after select(), so the calculation started by that selection is not counted.
    QSignalSpy viewed(&again, &PlayerDialog::viewed);
    runFor(again, QStringLiteral("Karpov"), [&] {
        EXPECT_EQ(viewed.size(), 1) << "the current row's name is computed again";
        EXPECT_EQ(again.shownPlayer()->name(), QStringLiteral("Karpov"));
    });
}

// Each statistics row carries its own search text, and running that search must find as many games
// as the row counts. The names hold a quote, a backslash, a semicolon and markup, so a slip in
// escaping shows up as a wrong count.
TEST_F(PlayerDialogTest, EveryRowAndSegmentFindsExactlyItsGames)
{
    PlayerDialog dialog(m_database.get());
    dialog.resize(906, 980);
    // The cell rectangles used below come from a laid-out view, so the dialog is given a size and
    // shown here, and pending events are processed after each selection.
    dialog.show();
    for (const QString &name : {QStringLiteral("Smith, John"), QStringLiteral("O\"Neil, Pat"),
             QStringLiteral("Back\\slash; <b>&amp;")}) {
        select(dialog, name);
        QCoreApplication::processEvents();
        int rows = 0;
        for (PlayerTableView *table : {dialog.gamesTable(), dialog.whiteOpeningsTable(), dialog.blackOpeningsTable()}) {
            auto *model = table->playerModel();
            for (int row = 0; row < model->rowCount(); ++row) {
                ++rows;
                const PlayerResult result = model->row(row);
                EXPECT_EQ(countGames(m_database.get(), result.query), result.results.games())
                    << name.toStdString() << ": " << result.query.toStdString();
                // One press in the middle of each segment the bar draws.
                const QRect cell = table->visualRect(model->index(row, PlayerTableModel::ResultColumn));
                const int advance = table->fontMetrics().horizontalAdvance(QStringLiteral("100%"));
                // The bar gets what is left of the cell after the percentage text and the margins.
                // A cell 200 pixels wide with a text advance of 40 leaves 200 - 1 - 40 - 10 = 149
                // pixels.
                const int width = cell.width() - 1 - advance - 10;
                const int finished = result.results.finishedGames();
                int start = 0;
                for (Result segment : {WhiteWins, Draw, BlackWins}) {
                    // Ends are cumulative and rounded down, and the last segment takes the full
                    // width so that rounding leaves no gap. With 149 pixels and 3 wins, 2 draws
                    // and 3 losses the ends are 3 * 149 / 8 = 55, 5 * 149 / 8 = 93 and 149. The
                    // max() avoids a division by zero in rows without finished games.
                    const int end = segment == BlackWins ? width
                                                         : (segment == WhiteWins ? result.results.at(WhiteWins)
                                                                                 : result.results.at(WhiteWins) + result.results.at(Draw))
                            * width / std::max(finished, 1);
                    // A row without finished games has no bar, and a segment with no games, or one
                    // rounded down to nothing, has no pixel to press.
                    if (finished > 0 && end > start) {
                        const QString search = table->segmentSearch(
                            QPoint(cell.left() + advance + 6 + (start + end) / 2, cell.center().y()));
                        // Counted from the player's side: White's wins column holds his wins.
                        EXPECT_EQ(countGames(m_database.get(), search), result.results.at(segment))
                            << name.toStdString() << ": " << search.toStdString();
                    }
                    start = end;
                }
            }
        }
        // Without this a player whose tables stayed empty would pass with nothing compared.
        EXPECT_GE(rows, 3) << name.toStdString();
    }
    select(dialog, QStringLiteral("O\"Neil, Pat"));
    EXPECT_EQ(dialog.gamesTable()->playerModel()->result(0).finishedGames(), 8);
    dialog.hide();
}

// The steps run on one database and their counts add up: renamed goes 0, 1, 1, 2, 2 while the
// questions and messages go 0, 1, 3, 4, 5. Inserting or moving a step shifts the numbers expected
// after it.
TEST_F(PlayerDialogTest, RenamesAndMergesWithTheSimilarityRule)
{
    PlayerDialog dialog(m_database.get());
    QSignalSpy renamed(&dialog, &PlayerDialog::renamed);
    MessageScript script;

    select(dialog, QStringLiteral("Smith,John"));
    dialog.renamePlayer(QStringLiteral("Smith,John"));
    EXPECT_TRUE(renamed.isEmpty()) << "an unchanged name does nothing";

    // Spellings that differ in a space merge without a question.
    dialog.renamePlayer(QStringLiteral("Smith, John"));
    settle(dialog);
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), QStringLiteral("Smith,John"));
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Smith,John")), 0);
    // Five games of its own and the one taken over from the other spelling.
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Smith, John")), 6);
    EXPECT_TRUE(script.requests().isEmpty());

    // Six letters against eight differing in three small letters: asked; refused.
    select(dialog, QStringLiteral("Petrov"));
    // The answer has to be queued first, because the question is raised and answered inside
    // renamePlayer().
    script.escape();
    dialog.nameField()->setText(QStringLiteral("Petrov"));
    dialog.renamePlayer(QStringLiteral("Pxyzovan"));
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests().at(0).text,
        QStringLiteral("Do you want to merge 'Petrov' and 'Pxyzovan'?<br>This cannot be undone."));
    EXPECT_EQ(renamed.size(), 1);
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Petrov")), 1);

    // The question is asked for a name the filter hides, and for names of other scripts.
    dialog.filterField()->setText(QStringLiteral("Иванов"));
    select(dialog, QStringLiteral("Иванов, Иван"));
    script.escape();
    dialog.renamePlayer(QStringLiteral("Karpov"));
    script.escape();
    dialog.renamePlayer(QStringLiteral("Петров, Пётр"));
    EXPECT_EQ(script.requests().size(), 3);
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Иванов, Иван")), 1);

    // Accepted: the list shows all names again while the filter keeps its text.
    script.press(QMessageBox::Yes);
    dialog.renamePlayer(QStringLiteral("Karpov"));
    settle(dialog);
    EXPECT_EQ(renamed.size(), 2);
    EXPECT_EQ(dialog.filterField()->text(), QStringLiteral("Иванов"));
    // The expected number is read from the database after the merge, so the name merged away must
    // be gone from the list too.
    EXPECT_EQ(dialog.playerList()->model()->rowCount(), m_database->tagUniqueValues(TagWhite).size());
    EXPECT_EQ(dialog.shownPlayer()->name(), QStringLiteral("Karpov"));

    // A database that refuses writing: the lock's message, the old name shown again.
    select(dialog, QStringLiteral("Wide, Range"));
    // Locked after select() has settled and unlocked right after the rename, so that the rename is
    // the step that meets the refusal.
    m_database->lock(DatabaseProtection::Indexing);
    script.press(QMessageBox::Ok);
    dialog.renamePlayer(QStringLiteral("Range, Wide"));
    m_database->unlock(DatabaseProtection::Indexing);
    ASSERT_EQ(script.requests().size(), 5);
    EXPECT_EQ(script.requests().last().text, QStringLiteral("Please wait until the index is processed."));
    EXPECT_EQ(script.requests().last().title, QStringLiteral("Error"));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("Wide, Range"));
    EXPECT_EQ(renamed.size(), 2);
}

// Checks the rule on its own, without a dialog or a question. One changed small letter passes in
// Kasparov/Kasparow, while one changed capital in Garry/Harry is enough to fail. Accents are not
// folded: Müller, Jörg and Muller, Jorg count as different names.
TEST_F(PlayerDialogTest, SimilarNames)
{
    const struct
    {
        // The names are UTF-8 literals, hence fromUtf8() in the loop below; reading them as
        // Latin-1 would garble the Cyrillic and accented ones.
        const char *a;
        const char *b;
        bool similar;
    } cases[] = {
        {"Smith, John", "Smith,John", true},
        {"Smith J", "Smith, John", true}, // an initial: a prefix of the longer name
        {"Petrov", "Pxyzovan", false},
        {"Kasparov, Garry", "Kasparow, Garry", true}, // one small letter in 14
        {"Kasparov, Garry", "Kasparov, Harry", false}, // a capital counts 3
        {"Иванов, Иван", "Иванов, Иван", true},
        {"Иванов, Иван", "Петров, Пётр", false},
        {"Иванов, Иван", "Иванов,Иван", true},
        {"123", "456", false},
        {"Müller, Jörg", "Muller, Jorg", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlayerDialog::areNamesSimilar(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.similar)
            << c.a << " / " << c.b;
}

// Follows a merge from two selected names to four, through a refused question, down to three names
// that are merged. It ends with a second selection that shrinks to one name and so leaves merge
// mode.
TEST_F(PlayerDialogTest, MergeMode)
{
    PlayerDialog dialog(m_database.get());
    MessageScript script;
    select(dialog, QStringLiteral("Smith J"));
    selectAlso(dialog, QStringLiteral("Smith,John"));
    EXPECT_TRUE(dialog.isMergeMode());
    EXPECT_FALSE(dialog.innerTabs()->isTabVisible(0));
    EXPECT_TRUE(dialog.innerTabs()->tabBar()->isHidden()) << "the Merge page alone";
    EXPECT_FALSE(dialog.nameField()->isVisible() && dialog.isVisible());
    EXPECT_EQ(dialog.mergeList()->stringList(),
        QStringList({QStringLiteral("Smith J (1 games)"), QStringLiteral("Smith,John (1 games)")}));
    EXPECT_EQ(dialog.commonNameField()->text(), QStringLiteral("Smith,John"));
    EXPECT_TRUE(dialog.mergeButton()->isEnabled());

    // A typed name stays; an emptied field takes the next proposal.
    dialog.commonNameField()->setText(QStringLiteral("Smith, J."));
    selectAlso(dialog, QStringLiteral("Smith, John"));
    EXPECT_EQ(dialog.commonNameField()->text(), QStringLiteral("Smith, J."));
    dialog.commonNameField()->clear();
    EXPECT_FALSE(dialog.mergeButton()->isEnabled());
    selectAlso(dialog, QStringLiteral("Karpov"));
    EXPECT_EQ(dialog.commonNameField()->text(), QStringLiteral("Smith, John"));

    // "Karpov" is not like the common name: the question lists it and the common name.
    script.escape();
    dialog.mergeButton()->click();
    ASSERT_EQ(script.requests().size(), 1);
    EXPECT_EQ(script.requests().at(0).text,
        QStringLiteral("Really merge these players? This cannot be undone.\n\nFollowing names are not similar:\n"
                       "Karpov\nSmith, John"));
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Smith J")), 1);

    // Removing entries from the merge list deselects their names.
    QAbstractItemModel *merge = dialog.mergeList()->model();
    merge->removeRow(0); // Karpov
    EXPECT_TRUE(dialog.isMergeMode());
    QSignalSpy renamed(&dialog, &PlayerDialog::renamed);
    // No answer is queued for this click: with Karpov removed, the three names left are alike and
    // the merge needs no question.
    dialog.mergeButton()->click();
    settle(dialog);
    // One signal for each name that changes, Smith J and Smith,John; the common name itself is not
    // renamed. Its 5 games and their 1 + 1 make the 7 below.
    EXPECT_EQ(renamed.size(), 2);
    EXPECT_EQ(m_database->gamesByPlayer(QStringLiteral("Smith, John")), 7);
    EXPECT_FALSE(dialog.isMergeMode());
    EXPECT_EQ(dialog.playerList()->currentIndex().data().toString(), QStringLiteral("Smith, John"));
    EXPECT_EQ(dialog.shownPlayer()->name(), QStringLiteral("Smith, John"));

    select(dialog, QStringLiteral("Karpov"));
    selectAlso(dialog, QStringLiteral("Petrov"));
    ASSERT_TRUE(dialog.isMergeMode());
    // Row 1 is Petrov, so Karpov is the name that stays selected.
    merge->removeRow(1);
    settle(dialog);
    EXPECT_FALSE(dialog.isMergeMode()) << "one name left: single mode";
    EXPECT_EQ(dialog.shownPlayer()->name(), QStringLiteral("Karpov"));
}

// A page is 15 rows and moves stop at the ends of the list. With rows 0 to 19, Page Down goes from
// 1 to 16, from 14 it would reach 29 and stops at 19, and Page Up from 19 lands on 4.
TEST_F(PlayerDialogTest, KeysMoveThroughTheList)
{
    const auto tournaments = openPlayerDatabase(makeDatabase(m_folder, QStringLiteral("events.tqp"), tournamentsPgn()));
    // Declared after its database, so it is destroyed before it.
    PlayerDialog dialog(tournaments.get());
    QListView *list = dialog.playerList();
    const int last = list->model()->rowCount() - 1;
    ASSERT_EQ(last, 19);
    list->setCurrentIndex(list->model()->index(0, 0));
    dialog.changeCurrent(Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), 0);
    dialog.changeCurrent(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    dialog.changeCurrent(Qt::Key_PageDown);
    EXPECT_EQ(list->currentIndex().row(), 16);
    list->setCurrentIndex(list->model()->index(last - 5, 0));
    dialog.changeCurrent(Qt::Key_PageDown);
    EXPECT_EQ(list->currentIndex().row(), last);
    dialog.changeCurrent(Qt::Key_PageDown);
    EXPECT_EQ(list->currentIndex().row(), last);
    dialog.changeCurrent(Qt::Key_PageUp);
    EXPECT_EQ(list->currentIndex().row(), last - 15);
    // The moves above did not wait for their calculations, so several requests may overlap; the
    // statistics shown must belong to the last row reached.
    settle(dialog);
    EXPECT_EQ(dialog.shownPlayer()->name(), list->currentIndex().data().toString()) << "the newest request shown";
}

TEST_F(PlayerDialogTest, RatingsOpeningsAndTheDatabasePage)
{
    PlayerDialog dialog(m_database.get());
    select(dialog, QStringLiteral("Smith, John"));
    EXPECT_TRUE(dialog.innerTabs()->isTabVisible(1)) << "the Rating page";
    EXPECT_EQ(dialog.ratingChart()->yMinimum(), 2200);
    EXPECT_EQ(dialog.ratingChart()->yMaximum(), 2700);
    EXPECT_EQ(dialog.gamesLabel()->text(), QStringLiteral("Games (%1):").arg(dialog.shownPlayer()->dateRange()));
    EXPECT_EQ(descriptions(dialog.gamesTable()),
        QStringList({QStringLiteral("All games"), QStringLiteral("White"), QStringLiteral("Black")}));
    select(dialog, QStringLiteral("Wide, Range"));
    EXPECT_EQ(dialog.ratingChart()->yMinimum(), 1700);
    EXPECT_EQ(dialog.ratingChart()->yMaximum(), 2800);

    EXPECT_FALSE(dialog.innerTabs()->tabBar()->isHidden()) << "Games and Rating";

    select(dialog, QStringLiteral("Blackonly"));
    EXPECT_FALSE(dialog.innerTabs()->isTabVisible(1));
    // The dialog is not shown in this test, so isVisible() would be false for each of its widgets.
    // isHidden() tells whether a widget itself was hidden.
    EXPECT_TRUE(dialog.innerTabs()->tabBar()->isHidden()) << "the Games page alone needs no tab bar";
    EXPECT_TRUE(dialog.whiteLabel()->isHidden());
    EXPECT_TRUE(dialog.whiteOpeningsTable()->isHidden());
    EXPECT_FALSE(dialog.blackOpeningsTable()->isHidden());

    // The database statistics are computed once; the Players page computes the last player.
    dialog.modeTabs()->setCurrentIndex(1);
    settle(dialog);
    EXPECT_EQ(dialog.databaseStack()->currentIndex(), 1);
    EXPECT_EQ(dialog.statisticsTable()->playerModel()->result(0).games(), m_database->size());
    // Created after the earlier selections, so the one signal expected below belongs to the return
    // to the Players page.
    QSignalSpy viewed(&dialog, &PlayerDialog::viewed);
    dialog.modeTabs()->setCurrentIndex(0);
    settle(dialog);
    EXPECT_EQ(viewed.size(), 1);
    EXPECT_EQ(dialog.shownPlayer()->name(), QStringLiteral("Blackonly"));
    dialog.modeTabs()->setCurrentIndex(1);
    settle(dialog);
    EXPECT_EQ(dialog.databaseCalculations(), 1);
}

// No name was selected and showPlayer() was not called, so going to the database page and back
// finds no last player to compute.
TEST_F(PlayerDialogTest, NoPlayerChosenAndNoClosingWhileCalculating)
{
    const auto other = openPlayerDatabase(makeDatabase(m_folder, QStringLiteral("other.tqp"), roundRobinPgn()));
    PlayerDialog dialog(other.get());
    dialog.modeTabs()->setCurrentIndex(1);
    dialog.modeTabs()->setCurrentIndex(0);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("No player chosen."));
    EXPECT_TRUE(dialog.nameField()->isReadOnly());

    // Nothing settles between the page switch and the isRunning() check, because waiting would end
    // the very calculation that must block reject().
    dialog.show();
    EXPECT_TRUE(dialog.isRunning());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "a task still works on the dialog's statistics";
    settle(dialog);
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PlayerDialogTest, ChoosingGamesClosesTheDialog)
{
    PlayerDialog dialog(m_database.get());
    QSignalSpy selected(&dialog, &PlayerDialog::gamesSelected);
    // Unlike runFor() this never calls reject(): the click itself has to close the dialog, or
    // showPlayer() would not return. The table has its rows only after settle(), so the click
    // waits for that.
    QTimer::singleShot(0, &dialog, [&] {
        settle(dialog);
        QTest::mouseClick(dialog.gamesTable()->viewport(), Qt::LeftButton, {},
            dialog.gamesTable()->visualRect(dialog.gamesTable()->model()->index(0, 0)).center());
    });
    EXPECT_EQ(dialog.showPlayer(QStringLiteral("Karpov")), int(QDialog::Accepted));
    // Fatal on a mismatch, because the next line reads the first entry and would fail on an empty
    // spy.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("ignorecolor White:\"Karpov!\""));
}
