// The header search form: the query its fields make, the rules of the rating and date
// fields, the remembered search, the one dialog of the program, and a search it composes
// run over a real database.
#include "playerfixture.h"
#include "shelltestsupport.h"

#include <headersearchdialog.h>

#include <database.h>
#include <databasefactory.h>
#include <quicksearch.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QApplication>

#include <daterangedialog.h>
#include <ecobrowserdialog.h>

namespace {

// Today is 15 June 2024 for these tests, so the expected upper year 2024 does not depend on the
// clock of the machine.
class HeaderSearchDialogTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        // The base comes first, and the date is fixed before a test body constructs a dialog,
        // because the reset state already shows a range that ends with the current year.
        ShellTest::SetUp();
        HeaderSearchDialog::setToday(QDate(2024, 6, 15));
    }
    void TearDown() override
    {
        // The date is set on the class, not on one dialog, so it would stay in force for later
        // tests in the same process unless it is cleared here.
        HeaderSearchDialog::setToday({});
        ShellTest::TearDown();
    }
};

} // namespace

TEST_F(HeaderSearchDialogTest, FieldsMakeTheQuery)
{
    HeaderSearchDialog dialog;
    EXPECT_EQ(dialog.query(), QString()) << "the reset state";
    EXPECT_EQ(dialog.dateRange()->text(), QStringLiteral("1800-2024"));
    EXPECT_EQ(dialog.whiteRating()->text(), QStringLiteral("0-4095"));
    const struct
    {
        // Each case fills a dialog that has just been reset, so the expected text holds only the
        // conditions of the fields it touches. The comparison is exact: quotes, backslashes and
        // the number of blanks count. A value with a blank or a quote is put in quotes, and a
        // quote inside it gets a backslash.
        std::function<void(HeaderSearchDialog &)> fill;
        const char *query;
    } cases[] = {
        {[](HeaderSearchDialog &d) { d.whitePlayer()->setText(QStringLiteral("Carlsen")); }, "White:Carlsen"},
        {[](HeaderSearchDialog &d) { d.whitePlayer()->setText(QStringLiteral("Carlsen, Magnus")); },
            "White:\"Carlsen, Magnus\""},
        {[](HeaderSearchDialog &d) { d.blackPlayer()->setText(QStringLiteral("O\"Neil")); }, "Black:\"O\\\"Neil\""},
        {[](HeaderSearchDialog &d) { d.whiteRating()->setText(QStringLiteral("2500-4095")); }, "WhiteElo:2500-4095"},
        {[](HeaderSearchDialog &d) { d.dateRange()->setText(QStringLiteral("2001-2005")); }, "Date:2001-2005"},
        {[](HeaderSearchDialog &d) {
             d.eventEdit()->setText(QStringLiteral("Open"));
             d.annotator()->setText(QStringLiteral("Me"));
         },
            "Event:Open      Annotator:Me"},
        {[](HeaderSearchDialog &d) { d.resultBoxes()[1]->setChecked(false), d.resultBoxes()[2]->setChecked(false); },
            "Result:1-0;*"},
        {[](HeaderSearchDialog &d) {
             // With no box checked the condition remains, with an empty list, whereas the reset
             // state gives no condition. Excluding all results therefore differs from accepting
             // all of them.
             for (QCheckBox *box : d.resultBoxes())
                 box->setChecked(false);
         },
            "Result:"},
        {[](HeaderSearchDialog &d) { d.minimumMoves()->setValue(1); }, "PlyCount:1-1998"},
        {[](HeaderSearchDialog &d) {
             // The form counts full moves, the query half-moves. Move 20 begins with half-move 2 *
             // 20 - 1 = 39, and move 40 ends with half-move 2 * 40 = 80. In the case above, a
             // minimum of 1 gives 1, and the upper end 1998 is 2 * 999.
             d.minimumMoves()->setValue(20);
             d.maximumMoves()->setValue(40);
         },
            "PlyCount:39-80"},
        {[](HeaderSearchDialog &d) { d.commentText()->setText(QStringLiteral("two words")); }, "comment:\"two words\""},
        {[](HeaderSearchDialog &d) { d.comments()->setChecked(true); }, "comment:"},
        {[](HeaderSearchDialog &d) {
             d.ignoreColors()->setChecked(true);
             d.variations()->setChecked(true);
         },
            "ignorecolor  variations:"},
    };
    for (const auto &c : cases) {
        // One dialog serves the whole table; without the reset, the fields of the previous case
        // would add their conditions.
        dialog.resetContents();
        c.fill(dialog);
        EXPECT_EQ(dialog.query(), QString::fromUtf8(c.query));
    }
    dialog.resetContents();
    dialog.commentText()->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog.comments()->isChecked()) << "a comment text checks Comments";
    dialog.searchMode()->setCurrentIndex(2);
    EXPECT_EQ(dialog.mode(), ExtendSet);
}

TEST_F(HeaderSearchDialogTest, RatingAndDateRules)
{
    HeaderSearchDialog dialog;
    // A single number is the lower bound: 2500 gives 2500-4095. When the bounds are reversed the
    // lower one is kept and repeated, so 2700-2500 gives 2700-2700. A missing lower bound becomes
    // 0, 5000 is cut to 4095, and text without a number brings back the full range.
    const struct
    {
        const char *typed;
        const char *rating;
    } ratings[] = {{"2500", "2500-4095"}, {"2700-2500", "2700-2700"}, {"-2000", "0-2000"}, {"5000", "4095-4095"},
        {"", "0-4095"}, {"abc", "0-4095"}};
    for (const auto &c : ratings) {
        dialog.whiteRating()->setText(QString::fromLatin1(c.typed));
        // setText() does not emit editingFinished, so the rule is called directly.
        dialog.eloEdited(dialog.whiteRating());
        EXPECT_EQ(dialog.whiteRating()->text(), QString::fromLatin1(c.rating)) << c.typed;
    }
    // The last case left the white field at 0-4095 and the black one was never filled, so both
    // ratings stand at their default here.
    dialog.eloEdited(dialog.blackRating());
    EXPECT_EQ(dialog.query(), QString()) << "the default range gives no condition";

    // Unlike a rating, a single year stays single. Years before 1800 are raised to it, so
    // 1650-1700 collapses to 1800-1800. A reversed range repeats its start, and an open end takes
    // the year of the fixed date. Month and day keep the precision typed, even when the two ends
    // differ in it.
    const struct
    {
        const char *typed;
        const char *date;
    } dates[] = {{"2001", "2001"}, {"1650", "1800"}, {"1650-1700", "1800-1800"}, {"2005-2001", "2005-2005"},
        {"2001-", "2001-2024"}, {"", "1800-2024"}, {"2001.03.05-2002.11", "2001.03.05-2002.11"}};
    for (const auto &c : dates) {
        dialog.dateRange()->setText(QString::fromLatin1(c.typed));
        dialog.onDateChanged();
        EXPECT_EQ(dialog.dateRange()->text(), QString::fromLatin1(c.date)) << c.typed;
    }
    // The last case left a narrower range, which would be a condition. The full range typed by
    // hand has to count as no condition, just like the untouched field.
    dialog.dateRange()->setText(QStringLiteral("1800-2024"));
    EXPECT_EQ(dialog.query(), QString());
}

TEST_F(HeaderSearchDialogTest, TheLastAcceptedSearchComesBack)
{
    HeaderSearchDialog dialog;
    dialog.restoreSearch();
    EXPECT_EQ(dialog.query(), QString()) << "nothing remembered yet";
    dialog.whitePlayer()->setText(QStringLiteral("Tal"));
    dialog.maximumMoves()->setValue(60);
    dialog.resultBoxes()[3]->setChecked(false);
    dialog.searchMode()->setCurrentIndex(1);
    // Kept as text to compare with after the restore. The search mode is checked separately
    // through mode().
    const QString accepted = dialog.query();
    dialog.storeSearch();

    // A cancelled run's edits are discarded at the next opening.
    dialog.whitePlayer()->setText(QStringLiteral("Botvinnik"));
    // Both this box and the mode below were stored with other values, so a restore that skipped
    // either would show up in the checks.
    dialog.resultBoxes()[3]->setChecked(true);
    dialog.searchMode()->setCurrentIndex(2);
    dialog.restoreSearch();
    EXPECT_EQ(dialog.query(), accepted);
    EXPECT_EQ(dialog.mode(), WithinSet);
    EXPECT_EQ(dialog.maximumMoves()->value(), 60);
    dialog.resetButton()->click();
    EXPECT_EQ(dialog.query(), QString());
}

TEST_F(HeaderSearchDialogTest, CalendarAndOpeningBrowserFillTheirFields)
{
    HeaderSearchDialog dialog;
    dialog.dateRange()->setText(QStringLiteral("2001.03-2002"));
    QDate starting, finish;
    // click() returns only after the modal dialog has closed, so the work on that dialog must be
    // queued beforehand. The timer fires in the dialog's own event loop, where activeModalWidget()
    // is the dialog just opened. The dates are copied out and checked once it is gone.
    QTimer::singleShot(0, [&] {
        auto *range = qobject_cast<DateRangeDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(range, nullptr);
        starting = range->startingDate();
        finish = range->finishDate();
        range->setFinishDate(QDate(2003, 7, 4));
        range->accept();
    });
    dialog.dateButton()->click();
    EXPECT_EQ(starting, QDate(2001, 3, 1)) << "an unknown day counts as the first";
    EXPECT_EQ(finish, QDate(2002, 12, 31)) << "the last day the year covers";
    // Accepting writes both ends as full dates, even the start that was not changed: 2001.03 has
    // become 2001.03.01.
    EXPECT_EQ(dialog.dateRange()->text(), QStringLiteral("2001.03.01-2003.07.04"));

    dialog.ecoRange()->setText(QStringLiteral("C42"));
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *browser = qobject_cast<EcoBrowserDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        shown = browser->eco();
        browser->reject();
    });
    dialog.ecoButton()->click();
    EXPECT_EQ(shown, QStringLiteral("C42")) << "positioned at the field's code";
    EXPECT_EQ(dialog.ecoRange()->text(), QStringLiteral("C42")) << "cancelled: unchanged";
    // The earlier timer fired once and is spent, so the second opening needs its own.
    QTimer::singleShot(0, [&] {
        auto *browser = qobject_cast<EcoBrowserDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        browser->setEco(QStringLiteral("B90-B99"));
        browser->accept();
    });
    dialog.ecoButton()->click();
    EXPECT_EQ(dialog.ecoRange()->text(), QStringLiteral("B90-B99"));
}

TEST_F(HeaderSearchDialogTest, OneDialogOwnedByTheMainWindow)
{
    // Allocated on the heap because the test destroys this window halfway through.
    auto *first = new QMainWindow;
    first->show();
    HeaderSearchDialog *dialog = HeaderSearchDialog::instance();
    EXPECT_EQ(dialog->parentWidget(), first);
    EXPECT_EQ(HeaderSearchDialog::instance(), dialog);
    delete first; // the dialog goes with its window

    QMainWindow second;
    second.show();
    // The earlier dialog died with its parent, so instance() has to build another under the window
    // that exists now; handing out the old pointer would be a use after delete.
    HeaderSearchDialog *again = HeaderSearchDialog::instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget(), &second);
    again->whitePlayer()->setText(QStringLiteral("x"));
    EXPECT_EQ(again->query(), QStringLiteral("White:x"));
}

TEST_F(HeaderSearchDialogTest, ComposedSearchesFindTheirGames)
{
    // Declared before the database so that it is destroyed after it: the folder's files are
    // removed when this object goes.
    QTemporaryDir folder;
    // Game 1 has the quoted name as White, 2550, 2003 and four half-moves. Game 2 has the colours
    // swapped, 2400, 2010 and two half-moves. Game 3 spells the name with a blank for the quote
    // and has 2650, 1995 and one half-move.
    const auto database = playertest::openPlayerDatabase(playertest::makeDatabase(folder, QStringLiteral("names.tqp"),
        QStringLiteral(
            "[White \"O\\\"Neil, Pat\"]\n[Black \"Smith\"]\n[WhiteElo \"2550\"]\n[Date \"2003.01.01\"]\n"
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
            "[White \"Smith\"]\n[Black \"O\\\"Neil, Pat\"]\n[WhiteElo \"2400\"]\n[Date \"2010.01.01\"]\n"
            "[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n\n"
            "[White \"O Neil, Pat\"]\n[Black \"Smith\"]\n[WhiteElo \"2650\"]\n[Date \"1995.01.01\"]\n"
            "[Result \"*\"]\n\n1. c4 *\n\n")));
    HeaderSearchDialog dialog;
    const struct
    {
        std::function<void(HeaderSearchDialog &)> fill;
        // From 2500 up, 2550 and 2650 match. The years 2001-2005 hold only the game of 2003. A
        // minimum of two moves starts at half-move 3, which only game 1 reaches.
        int games;
    } cases[] = {
        {[](HeaderSearchDialog &d) { d.whitePlayer()->setText(QStringLiteral("O\"Neil, Pat")); }, 1},
        {[](HeaderSearchDialog &d) {
             // As White the quoted name matches game 1 alone; ignoring colours adds game 2. Game 3
             // stays out because of its spelling, but plain Neil in the next case finds it along
             // with game 1.
             d.whitePlayer()->setText(QStringLiteral("O\"Neil, Pat"));
             d.ignoreColors()->setChecked(true);
         },
            2},
        {[](HeaderSearchDialog &d) { d.whitePlayer()->setText(QStringLiteral("Neil")); }, 2},
        {[](HeaderSearchDialog &d) { d.whiteRating()->setText(QStringLiteral("2500-4095")); }, 2},
        {[](HeaderSearchDialog &d) {
             // This drops the 1-0 game and leaves the draw and the unfinished game.
             d.resultBoxes()[0]->setChecked(false);
             d.resultBoxes()[1]->setChecked(false);
         },
            2},
        {[](HeaderSearchDialog &d) { d.dateRange()->setText(QStringLiteral("2001-2005")); }, 1},
        {[](HeaderSearchDialog &d) { d.minimumMoves()->setValue(2); }, 1},
    };
    for (const auto &c : cases) {
        dialog.resetContents();
        c.fill(dialog);
        EXPECT_EQ(playertest::countGames(database.get(), dialog.query()), c.games) << dialog.query().toStdString();
    }
}
