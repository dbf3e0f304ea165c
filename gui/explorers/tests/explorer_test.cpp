/*
 * Covers what panels share and how they are made. The first group works on AbstractExplorer
 * itself: ids, settings text, closing, layouts and logging. The factory tests replace create with
 * stubs, so that toggle, the searches and the command reports can be watched without real panels;
 * the real factory is then checked for panels that need a database. The last group sorts and
 * filters a real game list. Closed panels are deleted later through the event queue, so tests
 * deliver the pending deletions before looking at what is left.
 */
#include "abstractexplorer.h"
#include "explorerfactory.h"
#include "faketab.h"
#include "gamelist.h"
#include "gamelistexplorer.h"
#include "gameviewexplorer.h"
#include "shelltestsupport.h"

#include <configuration.h>
#include <database.h>
#include <enginelist.h>
#include <filtermodel.h>
#include <log.h>
#include <savedlayout.h>
#include <modifierquery.h>
#include <services.h>
#include <titlebar.h>
#include <tableview.h>
#include <tooldock.h>

#include <QHeaderView>

#include <QPointer>
#include <QSignalSpy>

using namespace shelltest;

namespace {

// Keeps every warning line for the test to read.
class CapturingLog : public NullLog
{
public:
    // Takes warnings alone and drops other types, so a test can compare the whole list with what
    // it expects.
    void add(AbstractLog::Type type, LogArea area, const QString &text) override
    {
        if (type == Warning)
            lines << AbstractLog::areaName(area) + QLatin1Char(' ') + text;
    }
    QStringList lines;
};

// A panel that keeps one setting.
class CountingExplorer : public AbstractExplorer
{
public:
    using AbstractExplorer::AbstractExplorer;

    // Counts its calls, so a test can tell a panel that was given empty text from one that was not
    // called at all. A missing depth becomes 7.
    void restoreConfiguration(const TextConfiguration &configuration) override
    {
        ++restored;
        depth = configuration.value(QStringLiteral("depth"), 7).toInt();
    }
    void saveConfiguration(TextConfiguration &configuration) const override
    {
        configuration.setValue(QStringLiteral("depth"), depth);
    }

    int depth = 7;
    int restored = 0;
};

using ExplorerTest = ShellTest;

TEST_F(ExplorerTest, IdsRiseThroughTheRunAndAreNeverReused)
{
    // Each tab makes its notation panel, an explorer too.
    FakeTab tab(1);
    // Made second, so its notation panel holds the highest id so far and the next panel must be
    // above it.
    FakeTab other(1);
    int first;
    {
        AbstractExplorer a(&tab);
        first = a.explorerId();
        EXPECT_GT(first, other.gameView()->explorerId());
    }
    // The panel that held the first id is gone by now. A reused id would show up as b getting that
    // number again instead of the next one.
    AbstractExplorer b(&other);
    AbstractExplorer c(&tab);
    EXPECT_EQ(b.explorerId(), first + 1);
    EXPECT_EQ(c.explorerId(), first + 2);
    EXPECT_EQ(c.tab(), &tab);
}

TEST_F(ExplorerTest, SettingsTextRoundTripsThroughTheConfigurationHooks)
{
    FakeTab tab(1);
    AbstractExplorer plain(&tab);
    EXPECT_EQ(plain.settingsToText(), QString());
    EXPECT_TRUE(plain.queryChangePosition(AbstractExplorer::ChangeMove));
    EXPECT_TRUE(plain.queryChangePosition(AbstractExplorer::ChangeGame));
    // Zero stands for a panel without a command.
    EXPECT_EQ(int(plain.action()), 0);

    CountingExplorer panel(&tab);
    panel.settingsFromText(QStringLiteral("depth=12"));
    EXPECT_EQ(panel.depth, 12);
    EXPECT_EQ(panel.settingsToText(), QStringLiteral("depth=12"));
    // The empty text still reaches the panel, which falls back to its defaults.
    panel.settingsFromText(QString());
    EXPECT_EQ(panel.restored, 2);
    // The missing entry brings back the default of 7; the 12 from before must not linger.
    EXPECT_EQ(panel.depth, 7);
}

TEST_F(ExplorerTest, TheCloseButtonHidesOrDestroysAndWithdrawsTheProposal)
{
    struct Case
    {
        AbstractExplorer::WindowFlags flags;
        bool survives;
    };
    // HideOnClose alone keeps the panel alive. No flags, or a flag about placement, means that
    // closing destroys it.
    for (const Case &c : {Case {AbstractExplorer::HideOnClose, true}, Case {{}, false},
             Case {AbstractExplorer::PlaceFirst, false}}) {
        SCOPED_TRACE(int(c.flags));
        FakeTab tab(1);
        QPointer<AbstractExplorer> panel = new AbstractExplorer(&tab, c.flags);
        EXPECT_EQ(panel->flags(), c.flags);
        tab.toolDock()->addTool(panel);
        panel->show();
        QSignalSpy closed(panel.data(), &TitledWidget::closed);
        QSignalSpy proposals(panel.data(), &AbstractExplorer::bestMoveChanged);
        // Read before the click, because the panel may no longer exist when the id is compared.
        const int id = panel->explorerId();

        panel->titleBar()->clickButton(IconClose);
        // The deletion is only queued by the click. No event loop runs here, so it is delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(closed.count(), 1);
        ASSERT_EQ(proposals.count(), 1);
        // An empty move withdraws the proposal, and the panel's id in the third argument tells
        // whose proposal it was.
        EXPECT_EQ(proposals.at(0).at(0).value<Move>(), Move());
        EXPECT_EQ(proposals.at(0).at(2).toInt(), id);
        EXPECT_EQ(!panel.isNull(), c.survives);
        if (panel) {
            EXPECT_TRUE(panel->isHidden());
        }
    }
}

TEST_F(ExplorerTest, AClosingTabReachesItsPanelsWithoutAWithdrawal)
{
    FakeTab tab(1);
    AbstractExplorer panel(&tab);
    QSignalSpy proposals(&panel, &AbstractExplorer::bestMoveChanged);
    // Unlike the close button, a closing tab must not cause a proposal signal.
    emit tab.aboutToClose();
    EXPECT_EQ(proposals.count(), 0);
}

// A layout names the panels to keep; the tab's own notation panel stays whatever it names.
TEST_F(ExplorerTest, ARestoredLayoutDropsUnlistedPanelsButNotTheNotation)
{
    FakeTab tab(1);
    QPointer<AbstractExplorer> notation = tab.gameView();
    // The coach panel is left out of the layout below, so restoring has to remove it.
    QPointer<AbstractExplorer> dropped = tab.createExplorer(ExplorerType::Coach, QString(), false);
    ASSERT_TRUE(dropped);
    AbstractExplorer listed(&tab);
    SavedLayout layout;
    layout.addWidget(&listed, QString());
    // The layout is stored under the class name the tab's meta-object reports, and restoreLayout
    // has to look under the same key to find it.
    Services::configuration()->setLocalValue(
        QStringLiteral("Layout/%1").arg(QString::fromLatin1(tab.metaObject()->className())), layout.toString());

    ASSERT_TRUE(tab.restoreLayout(QString()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dropped);
    ASSERT_TRUE(notation);
    EXPECT_EQ(notation.data(), tab.gameView());
}

TEST_F(ExplorerTest, AnUnhandledGlyphIsLoggedOnce)
{
    auto *log = new CapturingLog;
    Services::add(log);
    FakeTab tab(1);
    CountingExplorer panel(&tab);
    panel.titlebarButtonClicked(IconCog);
    // CountingExplorer has no Q_OBJECT, so its meta-object still reports AbstractExplorer, and
    // that is the name in the message.
    EXPECT_EQ(log->lines, QStringList {QStringLiteral("%1 AbstractExplorer did not handle button %2")
                                           .arg(AbstractLog::areaName(LogArea::Shortcut))
                                           .arg(int(IconCog))});
    // Replaces the capturing log for later tests. This has to come last, because the lines are
    // read through the bare pointer above.
    Services::add(new NullLog);
}

} // namespace

namespace {

// A panel of any type: its command and engine are the test's; analysis toggles are counted.
class StubExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    // Keeps the settings text it was made with and returns it through saveConfiguration, so a
    // search by engine finds what the test passed in.
    StubExplorer(ZerezTab *tab, ActionKey key, const QString &settings)
        : AbstractExplorer(tab)
        , m_key(key)
        , m_settings(settings)
    { }

    ActionKey action() const override { return m_key; }
    void saveConfiguration(TextConfiguration &configuration) const override
    {
        configuration.fromString(m_settings);
    }

public slots:
    // A slot, so that it can also be called by name through the meta-object, without knowledge of
    // this class.
    void toggleAnalysis() { ++toggles; }

public:
    int toggles = 0;

private:
    ActionKey m_key;
    QString m_settings;
};

// Makes stub panels for every type, with the commands of the real panel classes.
class StubFactory : public ExplorerFactory
{
public:
    using ExplorerFactory::ExplorerFactory;

    // Returns null for Unknown and for numbers above 13, and a stub for the rest. Types missing
    // from the table, such as Analysis and GameView, get command 0. Each stub is also noted in
    // created, whose guarded pointers turn null when a panel is deleted.
    AbstractExplorer *create(ExplorerType type, const QString &settings) override
    {
        static const QHash<ExplorerType, ActionKey> commands = {
            {ExplorerType::GameList, ActionKey::ToggleGameList},
            {ExplorerType::Book, ActionKey::ToggleBook},
            {ExplorerType::Tree, ActionKey::ViewTree},
            {ExplorerType::Evaluation, ActionKey::ToggleEvaluationChart},
        };
        if (type == ExplorerType::Unknown || int(type) > 13)
            return nullptr;
        auto *panel = new StubExplorer(tab(), commands.value(type, ActionKey(0)), settings);
        created << panel;
        return panel;
    }

    QList<QPointer<AbstractExplorer>> created;
};

class FactoryTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The query is shared by the whole program, so a pretended Alt key would otherwise carry
        // over into the next test.
        ModifierQuery::setQuery({});
        ShellTest::TearDown();
    }
    void holdAlt(bool held)
    {
        ModifierQuery::setQuery([held] { return held ? Qt::AltModifier : Qt::NoModifier; });
    }
    // Carries out the deletions that closing has queued.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    FakeTab tab {1};
};

TEST_F(FactoryTest, ARepeatedBookOrTreeRequestClosesUnlessAltIsHeld)
{
    for (ExplorerType type : {ExplorerType::Book, ExplorerType::Tree}) {
        SCOPED_TRACE(int(type));
        StubFactory factory(&tab);
        holdAlt(false);
        QPointer<AbstractExplorer> first = factory.toggle(type, QString(), false);
        ASSERT_TRUE(first);
        holdAlt(true);
        QPointer<AbstractExplorer> second = factory.toggle(type, QString(), false);
        ASSERT_TRUE(second);
        // The newest panel comes first in the list, and find returns that one too.
        EXPECT_EQ(factory.explorers(type), (QList<AbstractExplorer *> {second, first}));
        EXPECT_EQ(factory.find(type, QString()), second.data());

        // forceNew never closes what is open.
        holdAlt(false);
        QPointer<AbstractExplorer> third = factory.toggle(type, QString(), true);
        EXPECT_TRUE(third && first && second);
        // A plain repeat closes all of them.
        EXPECT_EQ(factory.toggle(type, QString(), false), nullptr);
        // Closing has just queued the deletions; the guarded pointers turn null once these are
        // carried out.
        settle();
        EXPECT_TRUE(!first && !second && !third);
        EXPECT_TRUE(factory.explorers(type).isEmpty());
    }
}

TEST_F(FactoryTest, AnAnalysisOfTheSameEngineIsToggledNotDuplicated)
{
    StubFactory factory(&tab);
    auto *zero = qobject_cast<StubExplorer *>(factory.toggle(ExplorerType::Analysis, QStringLiteral("engine=0"), false));
    ASSERT_TRUE(zero);
    // Null does not mean failure here: no panel was made, because the open one had its analysis
    // switched instead. The toggle count and the single created panel show it.
    EXPECT_EQ(factory.toggle(ExplorerType::Analysis, QStringLiteral("engine=0"), false), nullptr);
    EXPECT_EQ(zero->toggles, 1);
    EXPECT_EQ(factory.created.size(), 1);

    // A different engine number gets a panel of its own, and the panel of engine 0 is not touched.
    AbstractExplorer *two = factory.toggle(ExplorerType::Analysis, QStringLiteral("engine=2"), false);
    ASSERT_TRUE(two);
    EXPECT_EQ(zero->toggles, 1);
    // Without an engine the default analysis engine is meant; one not in the list means the first.
    EngineList list;
    // The place in the list is the engine number: Alpha is 0, Beta 1 and Gamma 2. The list must be
    // saved before a name can be looked up in it.
    for (const char *label : {"Alpha", "Beta", "Gamma"}) {
        EngineData data;
        data.setExecutable(QStringLiteral("/bin/true"));
        data.setLabel(QString::fromLatin1(label));
        list << data;
    }
    list.save(EngineList::settingsGroup);
    Services::configuration()->setValue(Configuration::analysisEngine, QStringLiteral("Gamma"));
    // Gamma is number 2, so an empty text leads to the panel opened with engine=2. The unknown
    // name further down counts as number 0.
    EXPECT_EQ(factory.findAnalysis(QString()), two);
    Services::configuration()->setValue(Configuration::analysisEngine, QStringLiteral("No such engine"));
    EXPECT_EQ(factory.findAnalysis(QString()), zero);
    EXPECT_EQ(factory.findAnalysis(QStringLiteral("engine=2")), two);
    // The fallback to the first engine is for names alone; a number without an open panel finds
    // nothing.
    EXPECT_EQ(factory.findAnalysis(QStringLiteral("engine=5")), nullptr);
}

TEST_F(FactoryTest, CommandsAreCheckedPerPanelAndUncheckedWithTheLast)
{
    StubFactory factory(&tab);
    QSignalSpy status(&factory, &ExplorerFactory::actionStatusChanged);
    // The last argument forces a new panel, so the second call opens another one. Each opening
    // reports the command as checked, even if it already was.
    QPointer<AbstractExplorer> a = factory.toggle(ExplorerType::Evaluation, QString(), true);
    QPointer<AbstractExplorer> b = factory.toggle(ExplorerType::Evaluation, QString(), true);
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.at(1).at(0).value<ActionKey>(), ActionKey::ToggleEvaluationChart);
    EXPECT_TRUE(status.at(1).at(1).toBool());

    a->close();
    EXPECT_EQ(status.count(), 2) << "one evaluation panel is still open";
    // The last panel is closed by its title bar button and the earlier one by close(); both ways
    // have to reach the factory's count.
    b->titleBar()->clickButton(IconClose);
    ASSERT_EQ(status.count(), 3);
    EXPECT_EQ(status.at(2).at(0).value<ActionKey>(), ActionKey::ToggleEvaluationChart);
    EXPECT_FALSE(status.at(2).at(1).toBool());

    // A panel without a command, and the types outside the table, report nothing.
    EXPECT_TRUE(factory.toggle(ExplorerType::GameView, QString(), false));
    // Neither of these two types makes a panel, and a call that makes none must not report a
    // command.
    EXPECT_EQ(factory.toggle(ExplorerType::Unknown, QString(), false), nullptr);
    EXPECT_EQ(factory.toggle(ExplorerType(14), QString(), false), nullptr);
    EXPECT_EQ(status.count(), 3);
    settle();
}

TEST_F(FactoryTest, LayoutNamesMapToTypesExactly)
{
    // Names come from saved layouts and are matched with their case: "bookexplorer" is unknown,
    // and so is an empty name.
    const QList<std::pair<QString, ExplorerType>> cases = {
        {QStringLiteral("GameViewExplorer"), ExplorerType::GameView},
        {QStringLiteral("GameListExplorer"), ExplorerType::GameList},
        {QStringLiteral("BookExplorer"), ExplorerType::Book},
        {QStringLiteral("SaveExplorer"), ExplorerType::Save},
        {QStringLiteral("bookexplorer"), ExplorerType::Unknown},
        {QString(), ExplorerType::Unknown},
    };
    for (const auto &[name, type] : cases)
        EXPECT_EQ(ExplorerFactory::nameToType(name), type) << name.toStdString();
}

TEST_F(FactoryTest, TheRealFactoryMakesTheGameListWithItsCommandOnlyForADatabase)
{
    ExplorerFactory factory(&tab);
    EXPECT_EQ(factory.create(ExplorerType::GameList, QString()), nullptr) << "a tab without a database has no list";

    std::unique_ptr<Database> database(openDatabase(writeDatabase(path(QStringLiteral("one.tqp")),
        {makeGame(QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("e4"))})));
    // The tab gets a bare pointer; the database stays with the test and has to outlive the panels
    // that show it.
    tab.tabDatabase = database.get();
    QSignalSpy status(&factory, &ExplorerFactory::actionStatusChanged);
    std::unique_ptr<AbstractExplorer> list(factory.toggle(ExplorerType::GameList, QString(), false));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->metaObject()->className(), QByteArray("GameListExplorer"));
    EXPECT_EQ(list->flags(), AbstractExplorer::HideOnClose);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).value<ActionKey>(), ActionKey::ToggleGameList);
    // The test owns the panel, so it is deleted here, while the database still exists.
    list.reset();
    std::unique_ptr<AbstractExplorer> set(factory.create(ExplorerType::GameSet, QString()));
    ASSERT_TRUE(set) << "a layout naming the game set panel gets one";
    EXPECT_EQ(set->metaObject()->className(), QByteArray("GameSetExplorer"));
    set.reset();
    // The factory goes by the tab's present database, so the same factory that just made a game
    // set panel now refuses one.
    tab.tabDatabase = nullptr;
    EXPECT_EQ(factory.create(ExplorerType::Tree, QString()), nullptr) << "a tree needs a database";
    EXPECT_EQ(factory.create(ExplorerType::GameSet, QString()), nullptr) << "so does a game set panel";
    // A book panel does not depend on a database and is made without one.
    std::unique_ptr<AbstractExplorer> book(factory.create(ExplorerType::Book, QString()));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->metaObject()->className(), QByteArray("BookExplorer"));
}

// The list panel over a database of three games whose white players sort in reverse.
class GameListTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Games 1, 2 and 3 have the white players Carl, Bert and Anna, so sorting by that column
        // turns the rows around and a row can no longer pass for a game number.
        database.reset(openDatabase(writeDatabase(path(QStringLiteral("three.tqp")),
            {makeGame(QStringLiteral("Carl"), QStringLiteral("Xena"), QStringLiteral("e4")),
                makeGame(QStringLiteral("Bert"), QStringLiteral("Yves"), QStringLiteral("d4")),
                makeGame(QStringLiteral("Anna"), QStringLiteral("Zoe"), QStringLiteral("c4"))})));
        tab.tabDatabase = database.get();
        // The panel is built after the tab has its database, since it shows that database's games
        // from the start.
        list = std::make_unique<GameListExplorer>(&tab);
    }
    void TearDown() override
    {
        // The panel goes before the database whose games it shows.
        list.reset();
        database.reset();
        ShellTest::TearDown();
    }
    // Reads the model behind the view, so row means the row as displayed after sorting and
    // filtering, not the game number.
    QString cell(int row, int column) const
    {
        return list->gameList()->model()->index(row, column).data().toString();
    }

    FakeTab tab {1};
    std::unique_ptr<Database> database;
    std::unique_ptr<GameListExplorer> list;
};

TEST_F(GameListTest, HeaderClicksSortAndRowsStillNameTheirGames)
{
    GameList *view = list->gameList();
    ASSERT_EQ(view->model()->rowCount(), 3);
    EXPECT_TRUE(list->isDefaultSortOrder());
    EXPECT_EQ(cell(0, 2), QStringLiteral("Carl")) << "the list opens in database order";

    const int white = 2;
    // One call sorts upwards: Anna, Bert, Carl, which are games 3, 2 and 1.
    view->sectionClicked(white);
    EXPECT_FALSE(list->isDefaultSortOrder());
    EXPECT_EQ(cell(0, white), QStringLiteral("Anna"));
    EXPECT_EQ(cell(2, white), QStringLiteral("Carl"));

    // Rows now hold other games: choosing and clicking follow the games.
    EXPECT_EQ(list->selectGame(3), 3);
    // Game 3 is Anna's, now in the first row; a row taken from the game number would have been 2.
    EXPECT_EQ(view->currentIndex().row(), 0);
    // Drops earlier actions, so that the count below is that of the click alone.
    tab.handled.clear();
    view->gameClicked(view->model()->index(2, white));
    ASSERT_EQ(tab.handled.size(), 1);
    // The last row is Carl's, so the tab is asked for game 1 and not for game 3.
    EXPECT_EQ(tab.handled[0], Action(ActionKey::LoadGameByNumberInternal, 1));

    // A new filter keeps the chosen order.
    list->setFilter(GameSet::allGames(database.get()));
    EXPECT_EQ(cell(0, white), QStringLiteral("Anna"));
    EXPECT_EQ(list->selectGame(99), 0) << "a game outside the filter is not chosen";
    // A failed choice also clears the row chosen before, so Anna's game does not stay selected.
    EXPECT_FALSE(view->currentIndex().isValid());

    // A stable filter keeps its own order; resetting goes back to game numbers.
    list->setStableFilter(GameSet(database.get(), {2, 1, 3}), true);
    // The set lists game 2 first, so Bert leads, although neither the names nor the numbers would
    // put him there.
    EXPECT_EQ(cell(0, white), QStringLiteral("Bert"));
    list->resetSortOrder();
    EXPECT_TRUE(list->isDefaultSortOrder());
    EXPECT_EQ(cell(0, white), QStringLiteral("Carl"));
}

TEST_F(GameListTest, TheTitleCountsTheFilterAndTheChosenGameSurvivesASort)
{
    const QString name = database->name();
    EXPECT_EQ(list->titleBar()->windowTitle(), QStringLiteral("Database %1: all/3 games").arg(name));
    GameSet two = GameSet::allGames(database.get());
    // Games 1 and 3 remain, that is Carl and Anna; the title then counts two of three.
    two.remove(2);
    list->setFilter(two);
    EXPECT_EQ(list->gameList()->model()->rowCount(), 2);
    EXPECT_EQ(list->titleBar()->windowTitle(), QStringLiteral("Database %1: 2/3 games").arg(name));

    list->selectGame(1);
    // Column 2 holds the white players. Anna moves ahead of Carl, and the selection has to go with
    // game 1 from row 0 to row 1 instead of staying on the row.
    list->gameList()->sectionClicked(2);
    EXPECT_EQ(list->gameList()->currentGame(), 1);
    EXPECT_EQ(list->gameList()->currentIndex().row(), 1) << "the sort moved game 1 to the last row";
}

} // namespace

#include "explorer_test.moc"
