/*
 * Drives the header dialog through its named child widgets and checks the tags it gives back. Most
 * tests follow the same path: build a dialog, load it with setTags, act on fields, buttons or
 * keys, then read tags() or the widget itself. The fixture resets the application settings around
 * every test, so a test that needs another setting writes it before building the dialog it checks.
 * Tests that type with the keyboard or rely on focus first show the dialog and wait until its
 * window is active. The test for the previous header is the one that works on databases, built in
 * a temporary folder.
 */
#include "databasefixture.h"
#include "calendardialog.h"
#include "editheaderdialog.h"

#include <appenvironment.h>
#include <configuration.h>
#include <helperrequest.h>
#include <tagstablewidget.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QTimer>
#include <QToolButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

// Without a type argument the lookup is for a QLineEdit; buttons, group boxes and the table name
// their class, and findChild matches both class and object name.
template <typename T = QLineEdit>
T *field(EditHeaderDialog &dialog, const char *name)
{
    auto *widget = dialog.findChild<T *>(QLatin1String(name));
    // EXPECT is used because ASSERT contains a plain return, which does not compile in a function
    // that returns a value.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QPushButton *headerButton(EditHeaderDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

TagList tagsOf(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    TagList tags;
    for (const auto &[name, value] : pairs)
        tags.setValue(QString::fromLatin1(name), QString::fromUtf8(value));
    return tags;
}

// Gives the text of the checked result button, so callers compare with "1-0" or "0-1"; an empty
// string means that none of the four is checked.
QString checkedResult(EditHeaderDialog &dialog)
{
    for (const char *name : {"result1Button", "result5Button", "result0Button", "resultNoneButton"}) {
        auto *result = field<QRadioButton>(dialog, name);
        if (result->isChecked())
            return result->text();
    }
    return QString();
}

class EditHeaderDialogTest : public testing::Test
{
protected:
    // Reset on both sides: before, so that a test starts from the defaults, and after, so that a
    // value such as evaluationWin does not reach tests outside this fixture.
    void SetUp() override { apptest::resetSettings(); }
    void TearDown() override { apptest::resetSettings(); }
};

} // namespace

TEST_F(EditHeaderDialogTest, TagsRoundTrip)
{
    const struct
    {
        const char *case_;
        TagList in;
        // A missing tag reads as a null QString, which compares equal to "", so an empty
        // expectation accepts a tag that is absent as well as one that is stored empty.
        std::vector<std::pair<const char *, const char *>> out; // "" for a tag left out
    } cases[] = {
        {"full header",
         tagsOf({{"White", "Kasparov, Garry"}, {"Black", "Karpov, Anatoly"}, {"WhiteElo", "2805"}, {"BlackElo", "2750"},
                 {"Event", "World Championship"}, {"Site", "Seville"}, {"Date", "1987.10.12"}, {"EventDate", "1987.10.12"},
                 {"Round", "1"}, {"ECO", "A29"}, {"Result", "1/2-1/2"}, {"Annotator", "Me"}}),
         {{"White", "Kasparov, Garry"}, {"WhiteElo", "2805"}, {"BlackElo", "2750"}, {"Date", "1987.10.12"},
          {"EventDate", "1987.10.12"}, {"ECO", "A29"}, {"Result", "1/2-1/2"}, {"Annotator", "Me"}}},
        {"ratings 0, 4095 and beyond, unreadable",
         tagsOf({{"WhiteElo", "0"}, {"BlackElo", "4095"}, {"Result", "1-0"}}),
         {{"WhiteElo", ""}, {"BlackElo", "4095"}, {"Result", "1-0"}}},
        {"rating above the range", tagsOf({{"WhiteElo", "5000"}, {"BlackElo", "abc"}}), {{"WhiteElo", "4095"}, {"BlackElo", ""}}},
        {"rating past 32 bits", tagsOf({{"WhiteElo", "99999999999"}}), {{"WhiteElo", ""}}},
        {"unknown dates", tagsOf({{"EventDate", "?"}, {"Date", "????.??.??"}}), {{"EventDate", ""}, {"Date", ""}}},
        {"partial dates", tagsOf({{"EventDate", "2024.??.??"}, {"Date", "2024.5.1"}}),
         {{"EventDate", "2024.??.??"}, {"Date", "2024.05.01"}}},
        {"lower-case ECO", tagsOf({{"ECO", "b12"}}), {{"ECO", "B12"}}},
        {"position", tagsOf({{"FEN", "8/8/8/8/8/8/k7/K7 w - - 0 1"}}), {{"FEN", "8/8/8/8/8/8/k7/K7 w - - 0 1"}}},
        {"unmatched result keeps the choice", tagsOf({{"Result", "garbage"}}), {{"Result", "*"}}},
    };
    // Ratings above the range are clamped (5000 gives 4095), while 0, text and a number too large
    // for 32 bits give no rating. Dates are padded, so 2024.5.1 becomes 2024.05.01, and a wholly
    // unknown date is dropped.
    for (const auto &c : cases) {
        // Each case needs a new dialog: the "garbage" result leaves the selection as it was, and
        // "*" is expected because nothing else has been chosen in this one.
        EditHeaderDialog dialog(nullptr, 0);
        dialog.setTags(c.in);
        const TagList out = dialog.tags();
        for (const auto &[name, value] : c.out)
            EXPECT_EQ(out.value(QString::fromLatin1(name), QString()), QString::fromUtf8(value)) << c.case_ << ' ' << name;
    }

    // Table rows: a standard name fills an empty field only, the first of two rows counts.
    EditHeaderDialog dialog(nullptr, 0);
    dialog.setTags(tagsOf({{"Event", "Open"}}));
    auto *table = field<TagsTableWidget>(dialog, "tagsTableWidget");
    table->addTag(QStringLiteral("Event"), QStringLiteral("Ignored"));
    table->addTag(QStringLiteral("Site"), QStringLiteral("Berlin"));
    table->addTag(QStringLiteral("Source"), QStringLiteral("First"));
    table->addTag(QStringLiteral("Source"), QStringLiteral("Second"));
    const TagList out = dialog.tags();
    EXPECT_EQ(out.value(TagEvent), QStringLiteral("Open"));
    EXPECT_EQ(out.value(TagSite), QStringLiteral("Berlin"));
    EXPECT_EQ(out.value(QStringLiteral("Source"), QString()), QStringLiteral("First"));
    // The title counts table rows, not the tags that survive: Event, Site and the two Source rows
    // make 4, although Event is overruled and one Source is dropped.
    EXPECT_EQ(dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->tabText(1), QStringLiteral("4 extra tags"));
}

TEST_F(EditHeaderDialogTest, TypedDatesAreNormalisedAlsoWhenAcceptedFromTheField)
{
    EditHeaderDialog dialog(nullptr, 0);
    dialog.setTags(TagList());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *date = field(dialog, "dateEdit");
    EXPECT_EQ(date->text(), QStringLiteral("????.??.??"));
    date->setFocus();
    // The field already holds the placeholder, so it is selected for the typing to replace it.
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("2024"));
    // Moving the focus away ends the editing, and that is when the typed year is filled up to a
    // full pattern.
    field(dialog, "roundEdit")->setFocus();
    EXPECT_EQ(date->text(), QStringLiteral("2024.??.??"));

    // The calendar starts on the first of an unknown month and gives back a full date.
    QDate shown;
    // Queued before the click, because the click does not return until the modal calendar closes;
    // the timer then fires inside the calendar's own event loop. Capturing shown by reference is
    // fine for the same reason: it outlives the call.
    QTimer::singleShot(0, [&shown] {
        auto *calendar = qobject_cast<CalendarDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(calendar, nullptr);
        shown = calendar->date();
        calendar->setDate(QDate(2024, 3, 9));
        calendar->accept();
    });
    field<QToolButton>(dialog, "dateButton")->click();
    EXPECT_EQ(shown, QDate(2024, 1, 1));
    EXPECT_EQ(date->text(), QStringLiteral("2024.03.09"));
    // The calendar was the active window, so the dialog has to become active again before the next
    // field can take the focus.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    QLineEdit *eventDate = field(dialog, "eventDateEdit");
    eventDate->setFocus();
    eventDate->selectAll();
    QTest::keyClicks(eventDate, QStringLiteral("2024.5.1"));
    // Ctrl+Return accepts while the cursor is still in the field, so no focus change has tidied
    // the text; tags() must still give the padded date.
    QTest::keyClick(eventDate, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.tags().value(TagEventDate), QStringLiteral("2024.05.01"));
}

TEST_F(EditHeaderDialogTest, EcoFieldTakesOnlyCodesAndFollowsTheSetting)
{
    EditHeaderDialog locked(nullptr, 0);
    EXPECT_TRUE(field(locked, "ecoEdit")->isReadOnly()) << "key 96 is on by default";

    // The sense is inverse to the field: with the setting on the code is read-only, with it off it
    // can be typed. It is written before the second dialog is built.
    apptest::setSetting(Configuration::advancedOverwriteEco, false);
    EditHeaderDialog dialog(nullptr, 0);
    QLineEdit *eco = field(dialog, "ecoEdit");
    EXPECT_FALSE(eco->isReadOnly());
    const struct
    {
        const char *typed;
        const char *shown;
    } cases[] = {{"B12", "B12"}, {"b12", ""}, {"F12", ""}, {"E9x", "E9"}, {"A001", "A00"}};
    // Refused keys are dropped one at a time. In "b12" the small b is refused, and then neither 1
    // nor 2 can start a code, so nothing remains; in "A001" just the fourth character is lost. An
    // unfinished "E9" may stand. Loading "b12" through setTags differs: there it is raised to
    // "B12".
    for (const auto &c : cases) {
        eco->clear();
        QTest::keyClicks(eco, QString::fromLatin1(c.typed));
        EXPECT_EQ(eco->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(EditHeaderDialogTest, SwapResetAndExtraTagKeys)
{
    EditHeaderDialog dialog(nullptr, 0);
    dialog.setTags(tagsOf({{"White", "Anna"}, {"WhiteElo", "2100"}, {"Black", "Bert"}, {"Result", "0-1"},
                           {"FEN", "8/8/8/8/8/8/k7/K7 w - - 0 1"}, {"Source", "Club"}}));
    field<QPushButton>(dialog, "swapButton")->click();
    TagList tags = dialog.tags();
    EXPECT_EQ(tags.value(TagWhite), QStringLiteral("Bert"));
    EXPECT_EQ(tags.value(TagBlack), QStringLiteral("Anna"));
    // The rating moves with its player: Bert had none, so White's is now empty and Anna's 2100 is
    // on Black's side.
    EXPECT_EQ(tags.value(TagWhiteElo), QString());
    EXPECT_EQ(tags.value(TagBlackElo), QStringLiteral("2100"));

    headerButton(dialog, QDialogButtonBox::Reset)->click();
    tags = dialog.tags();
    EXPECT_EQ(tags.value(TagWhite), QString());
    EXPECT_EQ(tags.value(TagResult), QStringLiteral("*"));
    // Reset clears names, result and extra tags but keeps the position.
    EXPECT_EQ(tags.value(TagFEN), QStringLiteral("8/8/8/8/8/8/k7/K7 w - - 0 1"));
    EXPECT_EQ(field(dialog, "dateEdit")->text(), QStringLiteral("????.??.??"));
    EXPECT_FALSE(tags.hasExtraTags());
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Extra tags"));

    // Ctrl+= adds a row only on the page of the table.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *table = field<TagsTableWidget>(dialog, "tagsTableWidget");
    // Sent while the first page is still in front, so no row may appear; the same key after the
    // page change adds one.
    QTest::keyClick(&dialog, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(table->rowCount(), 0);
    tabs->setCurrentIndex(1);
    QTest::keyClick(&dialog, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Extra tags")) << "an empty name does not count";
}

TEST_F(EditHeaderDialogTest, HelperVerdictPresetsTheResult)
{
    apptest::setSetting(Configuration::evaluationWin, 300);
    EditHeaderDialog dialog(nullptr, 0);
    // Starting from "1-0" rather than "*" makes it visible that a verdict below the threshold
    // changes nothing.
    dialog.setTags(tagsOf({{"Result", "1-0"}}));
    auto *helper = dialog.findChild<HelperRequest *>();
    ASSERT_NE(helper, nullptr);
    const struct
    {
        const char *line;
        const char *checked;
    } cases[] = {{"result 20", "1-0"}, {"result -450", "0-1"}, {"result 0", "0-1"}, {"result 300", "1-0"}};
    // The cases share one dialog and depend on their order, each starting from the result the last
    // one left. With a threshold of 300, 20 leaves "1-0", -450 switches to "0-1", 0 leaves that
    // alone, and 300 gives "1-0", so the limit itself counts as a win.
    for (const auto &c : cases) {
        helper->setResponse({QString::fromLatin1(c.line)});
        EXPECT_EQ(checkedResult(dialog), QString::fromLatin1(c.checked)) << c.line;
    }
}

TEST_F(EditHeaderDialogTest, PreviousHeaderFromTheDatabase)
{
    // Declared first so that it is destroyed last: the databases are released before the folder is
    // deleted, and the dialogs, which hold plain pointers to them, go earlier still.
    QTemporaryDir folder;
    const QString pgn = QStringLiteral(
        "[Event \"Spring Open\"]\n[Site \"Leiden\"]\n[Date \"2024.04.06\"]\n[Round \"3\"]\n[White \"Anna\"]\n"
        "[Black \"Bert\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n"
        "[Event \"Autumn Cup\"]\n[Site \"Delft\"]\n[Date \"2024.10.12\"]\n[Round \"5\"]\n[White \"Carl\"]\n"
        "[Black \"Dora\"]\n[Result \"0-1\"]\n\n1. d4 0-1\n\n");
    auto database = dbtest::openDatabase(dbtest::makeDatabaseFromPgn(folder, QStringLiteral("two.tqp"), pgn));
    auto empty = dbtest::openDatabase(dbtest::makeDatabase(folder, QStringLiteral("empty.tqp"), 0));

    // Game 1 has no predecessor, and a new game, number 0, has none in an empty database, so the
    // button is disabled in both.
    EditHeaderDialog first(database.get(), 1);
    EXPECT_FALSE(headerButton(first, QDialogButtonBox::RestoreDefaults)->isEnabled());
    EditHeaderDialog unsavedInEmpty(empty.get(), 0);
    EXPECT_FALSE(headerButton(unsavedInEmpty, QDialogButtonBox::RestoreDefaults)->isEnabled());

    const struct
    {
        int game;
        const char *event;
        const char *site;
    } cases[] = {{2, "Spring Open", "Leiden"}, {0, "Autumn Cup", "Delft"}};
    // Game 2 takes its header from game 1, while number 0 takes it from the last game stored, here
    // the second.
    for (const auto &c : cases) {
        EditHeaderDialog dialog(database.get(), c.game);
        dialog.setTags(tagsOf({{"White", "Emil"}, {"Black", "Fay"}, {"Result", "1-0"}}));
        QPushButton *previous = headerButton(dialog, QDialogButtonBox::RestoreDefaults);
        EXPECT_EQ(previous->text(), QStringLiteral("Use previous header"));
        ASSERT_TRUE(previous->isEnabled()) << c.game;
        previous->click();
        const TagList tags = dialog.tags();
        EXPECT_EQ(tags.value(TagEvent), QString::fromLatin1(c.event)) << c.game;
        EXPECT_EQ(tags.value(TagSite), QString::fromLatin1(c.site)) << c.game;
        EXPECT_EQ(tags.value(TagWhite), QStringLiteral("Emil")) << c.game;
        // Players and result belong to the game being edited and must survive. The second case
        // shows it for the result, since the header copied from there says 0-1.
        EXPECT_EQ(tags.value(TagResult), QStringLiteral("1-0")) << c.game;
        // Checks just that some round is filled in, not which one.
        EXPECT_FALSE(tags.value(TagRound).isEmpty()) << c.game;
    }
}

TEST_F(EditHeaderDialogTest, SeveralGamesHideTheFieldsOfOneGame)
{
    EditHeaderDialog dialog(nullptr, 0);
    // A child of a hidden window is never visible, so without this the checks for hidden fields
    // would pass whatever the dialog did.
    dialog.show();
    dialog.showIndividualTags(false);
    EXPECT_FALSE(field<QGroupBox>(dialog, "playersGroup")->isVisible());
    EXPECT_FALSE(field(dialog, "ecoEdit")->isVisible());
    EXPECT_FALSE(field<QRadioButton>(dialog, "result1Button")->isVisible());
    // The event can be common to several games, so its field stays.
    EXPECT_TRUE(field(dialog, "eventEdit")->isVisible());
    dialog.showIndividualTags(true);
    EXPECT_TRUE(field<QGroupBox>(dialog, "playersGroup")->isVisible());
}
