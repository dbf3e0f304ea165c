// The match set-up dialog over engine records made here and a native database of start games.
#include "matchdialog.h"
#include "shelltestsupport.h"

#include <appenvironment.h>

#include <bookcombobox.h>
#include <configuration.h>
#include <database.h>
#include <databaselist.h>
#include <enginecombobox.h>
#include <enginelist.h>
#include <engineoption.h>
#include <timecontrol.h>
#include <services.h>
#include <shellmessages.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

// A record as the engine list keeps it, without running anything.
EngineData record(const QString &label, int threads = 0, int hash = 0, bool strengthLimit = false)
{
    EngineData data;
    data.setExecutable(QStringLiteral("/usr/games/stockfish"));
    data.setLabel(label);
    data.setUseDefaults(false);
    QStringList lines;
    // The options are parsed from the lines a UCI engine prints about itself, so the record knows
    // their names and ranges although no engine is started.
    lines << QStringLiteral("option name Threads type spin default 1 min 1 max 512")
          << QStringLiteral("option name Hash type spin default 16 min 1 max 33554432");
    // Only records made with this flag declare a strength limit. The Elo test relies on that
    // difference and on the minimum of 1320.
    if (strengthLimit)
        lines << QStringLiteral("option name UCI_LimitStrength type check default false")
              << QStringLiteral("option name UCI_Elo type spin default 1350 min 1320 max 3190");
    for (const QString &line : lines)
        data.addOption(EngineOption::fromUciString(line));
    // Zero leaves the option declared but without a configured value.
    if (threads)
        data.setOptionValue(QStringLiteral("Threads"), threads);
    if (hash)
        data.setOptionValue(QStringLiteral("Hash"), hash);
    return data;
}

class MatchDialogTest : public ShellTest
{
protected:
    // Saving empty lists under both settings groups keeps the engines of one test out of the next.
    // It happens before the base class takes its own fixture down.
    void TearDown() override
    {
        EngineList().save(EngineList::settingsGroup);
        EngineList().save(QStringLiteral("EngineMatchEngines"));
        ShellTest::TearDown();
    }
    // Replaces the whole stored list. Tests call it before they build a dialog, and the order
    // given here is the order of the indexes that choose() takes.
    static void setEngines(const QList<EngineData> &records)
    {
        EngineList list;
        for (const EngineData &data : records)
            list << data;
        list.save(EngineList::settingsGroup);
    }
    // Both arguments are positions in the list passed to setEngines(), starting at 0.
    static void choose(MatchDialog &dialog, int white, int black)
    {
        dialog.engineCombo(White)->comboBox()->setCurrentIndex(white);
        dialog.engineCombo(Black)->comboBox()->setCurrentIndex(black);
    }
    // The entry is looked up by its data and not by a fixed index, because the entries vary:
    // "Current" exists only once the dialog has a game. A mode that is not offered gives index -1,
    // which clears the selection.
    static void setMode(MatchDialog &dialog, MatchDialog::Mode mode)
    {
        dialog.positionCombo()->setCurrentIndex(dialog.positionCombo()->findData(mode));
    }
    // Runs exec() and answers with accept() once the dialog shows; the dialog's result.
    static int execAndAccept(MatchDialog &dialog)
    {
        // exec() blocks, so the answer must be queued first; the timer fires once the dialog's
        // event loop runs. A dialog that refuses accept() stays visible, and reject() then ends
        // the loop. Rejected therefore means "refused", and the test does not hang.
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.accept();
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.exec();
    }
};

TEST_F(MatchDialogTest, EqualLabelsAreToldApartByThreadsThenHashThenNumber)
{
    setEngines({record(QStringLiteral("Fish"), 2, 64), record(QStringLiteral("Fish"), 4, 64),
            record(QStringLiteral("Fish"), 4, 128), record(QStringLiteral("Fish"), 4, 128), record(QStringLiteral("Other"))});
    MatchDialog dialog(nullptr);
    // Each row adds one more tie. Engines 0 and 4 differ by label, 0 and 1 by 2 against 4 threads,
    // 1 and 2 share 4 threads but have 64 against 128 MB, and 2 and 3 are equal in everything, so
    // only a number can tell them apart.
    const QList<std::tuple<int, int, QString, QString>> cases = {
        {0, 4, QStringLiteral("Fish"), QStringLiteral("Other")},
        {0, 1, QStringLiteral("Fish (2 threads)"), QStringLiteral("Fish (4 threads)")},
        {1, 2, QStringLiteral("Fish (64 MB)"), QStringLiteral("Fish (128 MB)")},
        {2, 3, QStringLiteral("Fish 1"), QStringLiteral("Fish 2")},
    };
    // The last pass leaves engines 2 and 3 chosen, and the match checked below depends on that for
    // its "Fish 1" and "Fish 2".
    for (const auto &[white, black, first, second] : cases) {
        choose(dialog, white, black);
        EXPECT_EQ(dialog.uniqueNames(), qMakePair(first, second)) << white << black;
    }
    // The names become the engines' labels in the match, and the event preview's.
    dialog.eventEdit()->setText(QStringLiteral("%1 v %2, %n games, %t"));
    // This is the value that %n turns into in the event text, and also the match's total number of
    // games.
    dialog.roundsSpin()->setValue(6);
    dialog.setTimeControlText(QStringLiteral("300"));
    const Match match = dialog.match();
    EXPECT_EQ(match.label(White), QStringLiteral("Fish 1"));
    EXPECT_EQ(match.label(Black), QStringLiteral("Fish 2"));
    // The part for %t is taken from TimeControl itself, so the test holds whatever wording the
    // description has.
    EXPECT_EQ(match.event(), QStringLiteral("Fish 1 v Fish 2, 6 games, ") + TimeControl(QStringLiteral("300")).description());
    EXPECT_EQ(dialog.previewEventText()->text(), match.event());
    EXPECT_EQ(match.totalGames(), 6);
    EXPECT_EQ(match.timeControl(), QStringLiteral("300"));
}

TEST_F(MatchDialogTest, EloLimitAndPonderingApplyOnlyWhereTheEngineAllowsThem)
{
    EngineData remote = record(QStringLiteral("Remote"));
    remote.setRemote(true);
    setEngines({record(QStringLiteral("Plain")), record(QStringLiteral("Limited"), 0, 0, true), remote});
    // Limit and pondering are switched on for both colours before the dialog is built. Whatever is
    // missing below is then due to the chosen engines and not to a setting that was off.
    apptest::setSetting(Configuration::engineMatchWhiteEloLimit, true);
    apptest::setSetting(Configuration::engineMatchBlackEloLimit, true);
    apptest::setSetting(Configuration::engineMatchWhiteElo, 2000);
    apptest::setSetting(Configuration::engineMatchBlackElo, 2000);
    apptest::setSetting(Configuration::engineMatchWhitePonder, true);
    apptest::setSetting(Configuration::engineMatchBlackPonder, true);
    MatchDialog dialog(nullptr);
    // isVisible() is false for every child of a hidden dialog, so without this the checks for
    // visible widgets would fail and those for hidden ones would prove nothing.
    dialog.show();
    choose(dialog, 0, 1);
    EXPECT_FALSE(dialog.eloCheck(White)->isVisible());
    EXPECT_FALSE(dialog.eloSpin(White)->isVisible());
    EXPECT_TRUE(dialog.eloSpin(Black)->isVisible());
    // The lower bound comes from the engine's own UCI_Elo line. The stored 2000 lies between its
    // 1320 and 3190 and so reaches the match unchanged.
    EXPECT_EQ(dialog.eloSpin(Black)->minimum(), 1320);
    EXPECT_FALSE(dialog.ponderCheck(White)->isVisible());
    Match match = dialog.match();
    EXPECT_EQ(match.eloLimit(White), 0); // its stored check box is on, but the engine has no limit
    EXPECT_EQ(match.eloLimit(Black), 2000);
    EXPECT_FALSE(match.ponder(White) || match.ponder(Black));
    // Now White is the remote engine and Black is still the local "Limited". One remote engine is
    // enough: pondering then applies to both colours.
    choose(dialog, 2, 1);
    EXPECT_TRUE(dialog.ponderCheck(White)->isVisible());
    match = dialog.match();
    EXPECT_TRUE(match.ponder(White) && match.ponder(Black));
}

TEST_F(MatchDialogTest, DatabaseStartsSkipFinishedGamesAndAnEmptyListIsRefused)
{
    setEngines({record(QStringLiteral("A")), record(QStringLiteral("B"))});
    // Game 2 is the only one that ends in mate. Each game has a different first move, so the first
    // move of a start position tells which game it came from.
    const QString file = writeDatabase(path(QStringLiteral("starts.tqp")),
            {makeGame(QStringLiteral("W1"), QStringLiteral("B1"), QStringLiteral("e4 e5 Nf3")),
                    makeGame(QStringLiteral("W2"), QStringLiteral("B2"), QStringLiteral("f3 e5 g4 Qh4")),
                    makeGame(QStringLiteral("W3"), QStringLiteral("B3"), QStringLiteral("d4 d5")),
                    makeGame(QStringLiteral("W4"), QStringLiteral("B4"), QStringLiteral("c4"))});
    // Declared before the dialog, which is handed only a raw pointer, so the database is destroyed
    // after it.
    std::unique_ptr<Database> database(openDatabase(file));
    MatchDialog dialog(nullptr);
    ASSERT_TRUE(dialog.addDatabase(database.get(), true));
    choose(dialog, 0, 1);
    setMode(dialog, MatchDialog::Subsequent);
    dialog.gameSpin()->setValue(1);
    dialog.plySpin()->setValue(-1);
    // With colours reversed each start serves two games, so 5 rounds need 5 / 2 rounded up, that
    // is 3 starts. Games 1 to 3 are read and c4 of game 4 must not turn up.
    dialog.roundsSpin()->setValue(5);
    dialog.reverseCheck()->setChecked(true);
    Match match = dialog.match();
    // Three starts read, game 2 ends in mate: games 1 and 3 remain, each played with both colour
    // assignments, and the list starts over.
    QStringList firstMoves;
    // Games of a match are counted from 1. Each start is rewound because its cursor stands at the
    // position to play from, and not at the first move.
    for (int g = 1; g <= 5; ++g) {
        Game start = match.position(g);
        start.goToStart();
        firstMoves << start.moveToSan();
    }
    // Games 1 and 2 of the match use the first start, 3 and 4 the second, and 5 wraps round to the
    // first. If the mate had been kept, f3 would stand in the third and fourth places.
    EXPECT_EQ(firstMoves, (QStringList{QStringLiteral("e4"), QStringLiteral("e4"), QStringLiteral("d4"), QStringLiteral("d4"),
                                  QStringLiteral("e4")}));
    // One game is asked for, beginning at the mate. It is dropped and game 3 is not read in its
    // place, so the list is empty.
    EXPECT_EQ(dialog.loadGames(2, 1, -1, MatchDialog::Subsequent).size(), 0);

    // Only the mate within reach: no start position, and the dialog stays open.
    dialog.gameSpin()->setValue(2);
    dialog.roundsSpin()->setValue(1);
    // The reply to the message box has to be scripted before exec(), because the box comes up
    // inside accept().
    ShellMessages::script({QVariant()});
    EXPECT_EQ(execAndAccept(dialog), QDialog::Rejected);
    EXPECT_EQ(ShellMessages::shownTexts().size(), 1);
    // Without any database the same.
    MatchDialog none(nullptr);
    setMode(none, MatchDialog::Random);
    EXPECT_TRUE(none.loadGames(1, 3, -1, MatchDialog::Random).isEmpty());
    ShellMessages::script({QVariant()});
    EXPECT_EQ(execAndAccept(none), QDialog::Rejected);
    // The match itself never divides by an empty list: the standard start.
    Match empty;
    empty.setPositions({});
    EXPECT_EQ(empty.position(3).position().toFen(), Game().position().toFen());
}

TEST_F(MatchDialogTest, CurrentStartNeedsAGameAndSettingsRoundTrip)
{
    setEngines({record(QStringLiteral("A")), record(QStringLiteral("B"))});
    // The stored mode is one that this dialog cannot offer until it has a game.
    apptest::setSetting(Configuration::engineMatchMode, int(MatchDialog::Current));
    {
        MatchDialog dialog(nullptr);
        EXPECT_EQ(dialog.currentMode(), MatchDialog::Current);
        EXPECT_EQ(dialog.eventEdit()->text(), dialog.defaultPattern());
        // The engines are chosen in the opposite order to the list, so that finding "B" as White
        // in the next dialog shows that the choice was stored.
        choose(dialog, 1, 0);
        EXPECT_EQ(execAndAccept(dialog), QDialog::Accepted);
        // Without a game there is no "Current" entry, and the stored choice reads "Standard".
        EXPECT_EQ(dialog.positionCombo()->findData(MatchDialog::Current), -1);
        EXPECT_EQ(dialog.positionCombo()->count(), 3);
        EXPECT_EQ(dialog.match().positionMode(), Match::StandardPosition);
    }
    EXPECT_EQ(Services::configuration()->intValue(Configuration::engineMatchMode), int(MatchDialog::Standard));
    // A pattern left at its default is stored as an empty title, although the edit field showed
    // the default text.
    EXPECT_EQ(Services::configuration()->textValue(Configuration::engineMatchTitle), QString());
    EXPECT_EQ(Services::configuration()->textValue(Configuration::engineMatchTime), QStringLiteral("300"));
    {
        MatchDialog dialog(nullptr);
        EXPECT_EQ(dialog.engineCombo(White)->engineData().label(), QStringLiteral("B"));
        Game game = makeGame(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("e4 e5 Nf3"));
        game.goToStart();
        // The cursor now stands after e4 e5, with Nf3 still ahead of it.
        game.forward(2);
        dialog.setGame(&game);
        // This must follow setGame(), since only a dialog with a game has the "Current" entry to
        // select.
        setMode(dialog, MatchDialog::Current);
        dialog.eventEdit()->setText(QStringLiteral("My %n"));
        EXPECT_EQ(execAndAccept(dialog), QDialog::Accepted);
        const Game start = dialog.match().position(1);
        // The start position ends at the cursor: the two plies before it are kept and Nf3 is cut
        // off. The result is open, so the engines can play on.
        EXPECT_EQ(start.plyCount(), 2);
        EXPECT_EQ(start.result(), ResultUnknown);
        // A final current position is refused.
        Game mate = makeGame(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("f3 e5 g4 Qh4"));
        mate.goToEnd();
        dialog.setGame(&mate);
        setMode(dialog, MatchDialog::Current);
        ShellMessages::script({QVariant()});
        EXPECT_EQ(execAndAccept(dialog), QDialog::Rejected);
        EXPECT_TRUE(ShellMessages::shownTexts().contains(QStringLiteral("Current position is final and cannot be played")));
    }
    // The pattern is stored as typed, with %n not yet replaced by a number.
    EXPECT_EQ(Services::configuration()->textValue(Configuration::engineMatchTitle), QStringLiteral("My %n"));
}

// The database list: empty databases are not offered, the newest entries stand above the
// older ones and "Select another database..." stays last; the file chooser refuses what it
// cannot use with its warning and adds the rest. Only the database kinds show the group, and
// only "Subsequent from database" lets the starting game be chosen, up to the database's size.
TEST_F(MatchDialogTest, TheDatabaseListAndItsFileChooser)
{
    setEngines({record(QStringLiteral("A")), record(QStringLiteral("B"))});
    // Makes n games that differ only in the players' names. The tests below tell the databases
    // apart by their size.
    auto games = [](int n) {
        QList<Game> list;
        for (int i = 0; i < n; ++i)
            list << makeGame(QStringLiteral("W%1").arg(i), QStringLiteral("B%1").arg(i), QStringLiteral("e4 e5"));
        return list;
    };
    std::unique_ptr<Database> first(openDatabase(writeDatabase(path(QStringLiteral("first.tqp")), games(3))));
    std::unique_ptr<Database> second(openDatabase(writeDatabase(path(QStringLiteral("second.tqp")), games(5))));
    std::unique_ptr<Database> empty(openDatabase(writeDatabase(path(QStringLiteral("empty.tqp")), {})));
    const QString unusable = path(QStringLiteral("broken.tqp"));
    {
        QFile file(unusable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists and has the extension of a supported format, so it gets past the format
        // check and fails only when it is opened. The path with ".xyz" below fails at the format
        // check instead.
        file.write("not a database at all");
    }
    // Only the path is kept here, because the dialog has to open this database itself through the
    // file chooser.
    const QString fourth = writeDatabase(path(QStringLiteral("fourth.tqp")), games(7));

    MatchDialog dialog(nullptr);
    // The dialog must be on screen for the visibility checks of the database group further down to
    // mean anything.
    dialog.show();
    QComboBox *list = dialog.databaseCombo();
    // An empty database is turned down with false and leaves no entry, as the list of three
    // entries below confirms.
    EXPECT_FALSE(dialog.addDatabase(empty.get(), true));
    ASSERT_TRUE(dialog.addDatabase(first.get(), false));
    ASSERT_TRUE(dialog.addDatabase(second.get(), true));
    auto entries = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    const QString other = QStringLiteral("Select another database...");
    EXPECT_EQ(entries(), (QStringList {second->name() + QStringLiteral(" (5 games)"), first->name() + QStringLiteral(" (3 games)"), other}));
    EXPECT_EQ(dialog.currentDatabase(), second.get());

    // Replies are used up in order, one for each chooser or message box. Three refused files take
    // two each, the path and the answer to the warning, and the last file takes one. That makes
    // the seven replies here and the seven texts expected below.
    ShellMessages::script({QStringLiteral("/nowhere/games.xyz"), QVariant(), unusable, QVariant(),
        empty->filename(), QVariant(), fourth});
    for (int attempt = 0; attempt < 4; ++attempt)
        dialog.openDatabase();
    EXPECT_EQ(ShellMessages::shownTexts(),
        (QStringList {QStringLiteral("Open database"), QStringLiteral("Error: unsupported format"), QStringLiteral("Open database"),
            QStringLiteral("Error: cannot open database\nbroken.tqp"), QStringLiteral("Open database"),
            QStringLiteral("This database is empty."), QStringLiteral("Open database")}));
    // Three entries stood here before, and only the fourth file was accepted. The new order is
    // second, fourth, first and the chooser entry.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(1), QStringLiteral("fourth (7 games)")) << "the third entry goes above the two last";
    EXPECT_EQ(list->itemText(3), other);
    // Stops the test before the next line would dereference a null pointer.
    ASSERT_NE(dialog.currentDatabase(), nullptr);
    EXPECT_EQ(dialog.currentDatabase()->size(), 7) << "the added database is chosen";

    QGroupBox *group = dialog.findChild<QGroupBox *>(QStringLiteral("databaseGroup"));
    // One row for each mode: whether the database group shows, and whether the starting game can
    // be set. "Random" shows the group but leaves the game spin box disabled.
    const struct
    {
        MatchDialog::Mode mode;
        bool shown;
        bool gameChosen;
    } kinds[] = {{MatchDialog::Subsequent, true, true}, {MatchDialog::Random, true, false},
        {MatchDialog::Standard, false, false}};
    for (const auto &kind : kinds) {
        setMode(dialog, kind.mode);
        EXPECT_EQ(group->isVisible(), kind.shown) << kind.mode;
        EXPECT_EQ(dialog.gameSpin()->isEnabled(), kind.gameChosen) << kind.mode;
    }
    setMode(dialog, MatchDialog::Subsequent);
    // The limit follows the database that is now current, the one with 7 games, and no longer the
    // 5 of the one chosen before.
    EXPECT_EQ(dialog.gameSpin()->maximum(), 7);
}

// The engines' records carry the book choice as their own book option; the bound settings and
// the books come back in the next dialog.
TEST_F(MatchDialogTest, BooksAndBoundSettingsComeBack)
{
    setEngines({record(QStringLiteral("A")), record(QStringLiteral("B"))});
    {
        MatchDialog dialog(nullptr);
        choose(dialog, 0, 1);
        // Index 1 is the engine's internal book, as the check below makes sure, and index 0 leaves
        // the engine without its own book.
        dialog.bookCombo(White)->setCurrentIndex(1);
        dialog.bookCombo(Black)->setCurrentIndex(0);
        ASSERT_EQ(dialog.bookCombo(White)->currentBook(), QStringLiteral("internal:"));
        const Match match = dialog.match();
        // The choice of book reaches the engine through its OwnBook option: true for White with
        // the internal book, false for Black.
        EXPECT_EQ(match.engine(White).configuredOptionValue(QStringLiteral("OwnBook")).toBool(), true);
        EXPECT_EQ(match.engine(Black).configuredOptionValue(QStringLiteral("OwnBook")).toBool(), false);
        EXPECT_EQ(match.book(White), QStringLiteral("internal:"));
        dialog.roundsSpin()->setValue(12);
        dialog.reverseCheck()->setChecked(false);
        dialog.findChild<QComboBox *>(QStringLiteral("evaluationCombo"))->setCurrentIndex(2);
        dialog.findChild<QCheckBox *>(QStringLiteral("saveClockCheck"))->setChecked(true);
        dialog.findChild<QCheckBox *>(QStringLiteral("adjudicationCheck"))->setChecked(false);
        dialog.plySpin()->setValue(8);
        dialog.setTimeControlText(QStringLiteral("120+1"));
        EXPECT_EQ(execAndAccept(dialog), QDialog::Accepted);
    }
    // The values are checked twice: first as accept() stored them, then through a new dialog,
    // which shows that they are also read back.
    AbstractConfiguration *settings = Services::configuration();
    EXPECT_EQ(settings->intValue(Configuration::engineMatchGames), 12);
    EXPECT_FALSE(settings->boolValue(Configuration::engineMatchSwitchColors));
    EXPECT_EQ(settings->intValue(Configuration::engineMatchEvaluation), 2);
    EXPECT_TRUE(settings->boolValue(Configuration::engineMatchSaveClock));
    EXPECT_FALSE(settings->boolValue(Configuration::engineMatchAdjudication));
    EXPECT_EQ(settings->textValue(Configuration::engineMatchWhiteBook), QStringLiteral("internal:"));
    EXPECT_EQ(settings->textValue(Configuration::engineMatchTime), QStringLiteral("120+1"));
    // The first dialog is already destroyed, so whatever this one shows can only come from what
    // was stored.
    MatchDialog again(nullptr);
    EXPECT_EQ(again.roundsSpin()->value(), 12);
    EXPECT_EQ(again.plySpin()->value(), 8);
    EXPECT_EQ(again.bookCombo(White)->currentBook(), QStringLiteral("internal:"));
    EXPECT_EQ(again.bookCombo(Black)->currentIndex(), 0);
    EXPECT_EQ(again.findChild<QComboBox *>(QStringLiteral("evaluationCombo"))->currentIndex(), 2);
    EXPECT_EQ(again.engineCombo(Black)->engineData().label(), QStringLiteral("B"));
    EXPECT_EQ(again.match().timeControl(), QStringLiteral("120+1"));
}

// Every widget of the form is found by its name, of its kind and with its text.
TEST_F(MatchDialogTest, EveryWidgetOfTheFormCarriesItsName)
{
    MatchDialog dialog(nullptr);
    struct Named
    {
        const char *name;
        const char *kind;
        const char *text;
    };
    // A null text means that only the name and the kind are checked, as for combo boxes, spin
    // boxes and tabs.
    const Named widgets[] = {
        {"basicTab", "QWidget", nullptr},
        {"whiteGroup", "QGroupBox", "Engines:"},
        {"whiteLabel", "QLabel", "White:"},
        {"engine1ComboBox", "EngineComboBox", nullptr},
        {"whiteBookLabel", "QLabel", "Book:"},
        {"whiteBookCombo", "BookComboBox", nullptr},
        {"ponder1Check", "QCheckBox", "Ponder"},
        {"whiteEloCheck", "QCheckBox", "Elo limit"},
        {"whiteEloSpin", "QSpinBox", nullptr},
        {"blackLabel", "QLabel", "Black:"},
        {"engine2ComboBox", "EngineComboBox", nullptr},
        {"blackBookLabel", "QLabel", "Book:"},
        {"blackBookCombo", "BookComboBox", nullptr},
        {"ponder2Check", "QCheckBox", "Ponder"},
        {"blackEloCheck", "QCheckBox", "Elo limit"},
        {"blackEloSpin", "QSpinBox", nullptr},
        {"timeGroup", "QGroupBox", "Time control:"},
        {"timeControlWidget", "TimeControlWidget", nullptr},
        {"matchGroup", "QGroupBox", "Games:"},
        {"positionLabel", "QLabel", "Starting position:"},
        {"positionCombo", "QComboBox", nullptr},
        {"roundsLabel", "QLabel", "Rounds:"},
        {"roundsSpin", "QSpinBox", nullptr},
        {"reverseCheck", "QCheckBox", "Reverse colors"},
        {"databaseGroup", "QGroupBox", "Database"},
        {"databaseLabel", "QLabel", "Database:"},
        {"databaseCombo", "QComboBox", nullptr},
        {"gameLabel", "QLabel", "Starting game:"},
        {"gameSpin", "QSpinBox", nullptr},
        {"plyLabel", "QLabel", "Starting ply:"},
        {"plySpin", "QSpinBox", nullptr},
        {"advancedTab", "QWidget", nullptr},
        {"detailsGroup", "QGroupBox", "Match details:"},
        {"label", "QLabel", "Save analysis:"},
        {"evaluationCombo", "QComboBox", nullptr},
        {"saveClockCheck", "QCheckBox", "Save clock"},
        {"adjudicationCheck", "QCheckBox", "Enable adjudication"},
        {"eventGroup", "QGroupBox", "Event:"},
        {"eventLabel", "QLabel", "Pattern:"},
        {"eventEdit", "QLineEdit", nullptr},
        {"previewLabel", "QLabel", "Preview:"},
        {"previewEventText", "QLabel", nullptr},
    };
    EXPECT_EQ(dialog.objectName(), QStringLiteral("MatchDialog"));
    for (const Named &named : widgets) {
        SCOPED_TRACE(named.name);
        // All matches are collected, not just the first, so that a name used twice fails as well
        // as a missing one.
        const QList<QWidget *> found = dialog.findChildren<QWidget *>(QLatin1String(named.name));
        // A fatal check, because first() on an empty list is not allowed. It ends the test at this
        // row, and the trace above names the widget.
        ASSERT_EQ(found.size(), 1) << "one widget of that name";
        // The kind is compared by class name through the meta-object, and subclasses pass too. A
        // row with "QWidget" therefore accepts a widget of any kind.
        EXPECT_TRUE(found.first()->inherits(named.kind)) << found.first()->metaObject()->className();
        if (!named.text)
            continue;
        // A group box keeps its caption in the "title" property, while labels and check boxes keep
        // theirs in "text".
        const char *property = found.first()->inherits("QGroupBox") ? "title" : "text";
        EXPECT_EQ(found.first()->property(property).toString(), QLatin1String(named.text));
    }
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("previewEventText"))->font().weight(), QFont::Bold);
}

} // namespace
