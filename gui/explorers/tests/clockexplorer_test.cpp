/*
 * Drives ClockExplorer on hand-made time: the panel asks a lambda for the time, and the lambda
 * reads the fixture's now. A test starts a clock, moves now on with elapse, which also makes the
 * clocks check themselves, and then reads the labels, the milliseconds left and the forfeited
 * signal. When the player's flag falls with the warning on, that check opens a modal dialog and
 * returns after it is closed, so answerForfeit has to queue its answer before elapse is called.
 */
#include "clockexplorer.h"
#include "forfeitdialog.h"
#include "shellmessages.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <appenvironment.h>
#include <clocklabel.h>
#include <configuration.h>

#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

class ClockExplorerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        tab = std::make_unique<FakeTab>(4);
        // The lambda reads now on each call, so no time passes on the clocks until a test changes
        // it.
        panel = new ClockExplorer(tab.get(), [this] { return now; });
        // Whole milliseconds for the tests: no free start-up time.
        panel->clocks()->setOverhead(0);
        panel->setTimeControl(TimeControl(QStringLiteral("300")));
    }
    void TearDown() override
    {
        // Panels belong to the dock that holds them; these stand alone.
        delete panel;
        // The tab goes after the panel, which was built on a bare pointer to it.
        tab.reset();
        ShellTest::TearDown();
    }

    // Relies on child order: White's label is the first ClockLabel found, Black's the second.
    ClockLabel *face(Color color) const { return panel->findChildren<ClockLabel *>().at(color == White ? 0 : 1); }
    // Hits the label two pixels from its right or left edge. The side decides between adding and
    // taking away time, and Control picks the step of 1000 ms instead of 60000 ms.
    void click(Color color, bool right, bool control = false)
    {
        ClockLabel *label = face(color);
        QTest::mouseClick(label, Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier,
            QPoint(right ? label->width() - 2 : 2, label->height() / 2));
    }
    // Lets the running clock use up the milliseconds, then ticks.
    void elapse(qint64 ms)
    {
        now += ms;
        panel->clocks()->checkTime();
    }
    // Answers the forfeit dialog when it runs: minutes to add, or 0 to accept the loss.
    static void answerForfeit(int minutes)
    {
        // The zero timer needs a running event loop, and the next one is the dialog's own, inside
        // checkTime.
        QTimer::singleShot(0, [minutes] {
            auto *dialog = qobject_cast<ForfeitDialog *>(QApplication::activeModalWidget());
            // A failed assertion leaves just this lambda; the test itself goes on.
            ASSERT_NE(dialog, nullptr);
            if (minutes == 0)
                dialog->findChild<QRadioButton *>(QStringLiteral("resignRadio"))->setChecked(true);
            else
                dialog->findChild<QSpinBox *>(QStringLiteral("timeSpin"))->setValue(minutes);
            dialog->accept();
        });
    }

    qint64 now = 1000;
    std::unique_ptr<FakeTab> tab;
    ClockExplorer *panel = nullptr;
};

} // namespace

TEST_F(ClockExplorerTest, ShowsBothClocksAndTheTimeControlAsToolTip)
{
    EXPECT_EQ(face(White)->text(), QStringLiteral("5.00"));
    EXPECT_EQ(face(Black)->text(), QStringLiteral("5.00"));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("5 minutes per game"));
    EXPECT_EQ(panel->flags(), AbstractExplorer::HideOnClose | AbstractExplorer::PlaceFirst);
    panel->start(White);
    // 300000 - 61015 leaves 238985 ms, or 3:58.985, and the label shows 3.59: the started second
    // is not cut off.
    elapse(61015);
    EXPECT_EQ(face(White)->text(), QStringLiteral("3.59"));
    EXPECT_EQ(panel->engineColor(), Black);
}

TEST_F(ClockExplorerTest, TournamentModeClicksCorrectOnlyAStoppedClock)
{
    // The clicks are aimed by the label's width and height, so the panel needs a size and has to
    // be shown first.
    tab->resize(600, 400);
    panel->resize(300, panel->height());
    panel->show();
    click(Black, true);
    EXPECT_EQ(panel->milisecondsLeft(Black), 300000) << "outside tournament mode";

    apptest::setSetting(Configuration::tournamentMode, true);
    struct Case
    {
        bool right;
        bool control;
        int change;
    };
    // The four changes add up to zero, so Black is back at 300000 ms, which the last expectation
    // of this test relies on.
    for (const Case &c : {Case{true, false, 60000}, Case{false, false, -60000}, Case{true, true, 1000}, Case{false, true, -1000}}) {
        const int before = panel->milisecondsLeft(Black);
        click(Black, c.right, c.control);
        EXPECT_EQ(panel->milisecondsLeft(Black), before + c.change);
    }
    click(White, true);
    EXPECT_EQ(face(White)->text(), QStringLiteral("6.00"));

    // Now does not move after the start, so any difference from 300000 would come from the click.
    panel->start(Black);
    click(Black, true);
    EXPECT_EQ(panel->milisecondsLeft(Black), 300000) << "a running clock is not corrected";
}

TEST_F(ClockExplorerTest, PlayerTakingExtraMinutesPlaysOn)
{
    QSignalSpy forfeited(panel, &ClockExplorer::forfeited);
    panel->start(White);
    answerForfeit(5);
    // The clock is overstepped by 100 ms, yet five added minutes give exactly 300000: the overstep
    // is not charged.
    elapse(300100);
    EXPECT_TRUE(forfeited.isEmpty());
    EXPECT_EQ(panel->milisecondsLeft(White), 300000);
    EXPECT_EQ(face(White)->text(), QStringLiteral("5.00"));
    EXPECT_TRUE(panel->isClockRunning(White));
    // The fallen flag is lifted with the added time: moves count again.
    EXPECT_FALSE(panel->isForfeited());
    elapse(2000);
    panel->makeMove(1, White);
    panel->start(Black);
    EXPECT_EQ(panel->milisecondsLeft(White), 298000);
}

TEST_F(ClockExplorerTest, FlagFallsAreReportedAfterTheirHandling)
{
    // The player accepts the forfeit.
    QSignalSpy forfeited(panel, &ClockExplorer::forfeited);
    panel->start(White);
    answerForfeit(0);
    // Using up exactly the 300000 ms is enough: zero left already counts as a fallen flag.
    elapse(300000);
    ASSERT_EQ(forfeited.size(), 1);
    EXPECT_EQ(forfeited.at(0).at(0).value<Color>(), White);
    EXPECT_FALSE(panel->isClockRunning());

    // The engine oversteps: a warning, then the report.
    ShellMessages::script({true});
    // A new time control sets the clocks up again after the loss, here with 60 seconds a side.
    panel->setTimeControl(TimeControl(QStringLiteral("60")));
    panel->start(Black);
    elapse(60000);
    ASSERT_EQ(forfeited.size(), 2);
    EXPECT_EQ(forfeited.at(1).at(0).value<Color>(), Black);
    EXPECT_EQ(ShellMessages::shownTexts(), QStringList{QStringLiteral("The engine has overstepped the time limit.")});

    // Without the warning neither side is asked or warned.
    ShellMessages::script({});
    // No dialog answer is queued from here on, so a dialog opening by mistake would hold up
    // elapse.
    panel->setForfeitWarning(false);
    for (const Color color : {White, Black}) {
        panel->setTimeControl(TimeControl(QStringLiteral("60")));
        panel->start(color);
        elapse(60000);
    }
    ASSERT_EQ(forfeited.size(), 4);
    EXPECT_EQ(forfeited.at(2).at(0).value<Color>(), White);
    EXPECT_TRUE(ShellMessages::shownTexts().isEmpty());
}

TEST_F(ClockExplorerTest, AnimationQuickensAsTheLastMoversTimeRunsShort)
{
    // 179000 ms gives 0.75 in the table below, so the 1.0 expected for this shorter time comes
    // from the panel being hidden.
    panel->setTime(White, 170000);
    panel->start(White);
    EXPECT_EQ(panel->animationSpeedup(), 1.0) << "a hidden panel";
    tab->show();
    panel->show();
    struct Case
    {
        int ms;
        qreal factor;
    };
    // Less time means a smaller factor, down to a floor of 0.25 that 30000 ms and 0 ms share;
    // ample time goes above 1.
    for (const Case &c : {Case{179000, 0.75}, Case{630000, 1.0}, Case{660000, 1.2}, Case{30000, 0.25}, Case{0, 0.25}}) {
        panel->setTime(White, c.ms);
        EXPECT_EQ(panel->animationSpeedup(), c.factor) << c.ms;
    }
}

TEST_F(ClockExplorerTest, WithoutClocksThePanelAsksForNoSpace)
{
    EXPECT_GT(panel->sizeHint().height(), 0);
    panel->setTimeControl(TimeControl(QStringLiteral("m500")));
    EXPECT_EQ(panel->sizeHint(), QSize(100, 0));
}
