/*
 * Checks the coach panel at two levels. Most tests push a message straight into the panel's coach
 * and look at the label, icon, buttons and blinking that follow. The last one registers a real
 * helper process, sends a position through the tab's signal, hands the panel a move to judge and
 * waits for the coach's verdict. Requests the panel makes of its tab are read back from the list
 * of actions FakeTab keeps.
 */
#include "coachexplorer.h"
#include "faketab.h"
#include "shelltestsupport.h"

#include <helperrequest.h>
#include <services.h>
#include <test_paths.h>
#include <titlebar.h>
#include <torvexhelper.h>

#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace shelltest;

namespace {

class CoachExplorerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        tab = std::make_unique<FakeTab>(4);
        panel = new CoachExplorer(tab.get());
    }
    void TearDown() override
    {
        // Panels belong to the dock that holds them; these stand alone.
        delete panel;
        tab.reset();
        // One test registers a helper; passing null takes it out again, so the next test starts
        // without one.
        Services::add(static_cast<TorvexHelper *>(nullptr));
        ShellTest::TearDown();
    }

    // Goes by child order: label 0 is the icon and label 1 the text, so another label placed
    // before them would break both helpers.
    QString message() const { return panel->findChildren<QLabel *>().at(1)->text(); }
    // The panel is not shown in these tests, so isVisible would be false throughout; isVisibleTo
    // tells whether the icon would appear if the panel did.
    bool iconShown() const { return panel->findChildren<QLabel *>().at(0)->isVisibleTo(panel); }
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *button : panel->findChildren<QPushButton *>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    bool shown(const QString &text) const
    {
        // With the button box hidden the lookup is skipped. With the box visible a button of this
        // text has to exist, even if hidden, since the result is not checked for null.
        return panel->findChild<QDialogButtonBox *>()->isVisibleTo(panel) && button(text)->isVisibleTo(panel);
    }

    std::unique_ptr<FakeTab> tab;
    CoachExplorer *panel = nullptr;
};

} // namespace

TEST_F(CoachExplorerTest, ANewPanelWatchesQuietly)
{
    EXPECT_EQ(panel->titleBar()->windowTitle(), QStringLiteral("Coach"));
    EXPECT_EQ(message(), QStringLiteral("The coach is watching you."));
    EXPECT_FALSE(iconShown());
    EXPECT_FALSE(panel->isBlinking());
    EXPECT_FALSE(shown(QStringLiteral("Take back")));
    EXPECT_EQ(panel->action(), ActionKey::ToggleCoach);
}

TEST_F(CoachExplorerTest, ABlunderBlinksAndOffersTheTakebackWhichGoesToTheTab)
{
    const int before = panel->height();
    panel->coach()->setMessage(CoachBlunder);
    EXPECT_EQ(message(), QStringLiteral("The coach thinks that your last move was a blunder."));
    EXPECT_TRUE(iconShown());
    EXPECT_TRUE(panel->isBlinking());
    EXPECT_TRUE(shown(QStringLiteral("Take back")));
    EXPECT_FALSE(shown(QStringLiteral("Show refutation"))) << "no refutation known";
    EXPECT_GT(panel->height(), before);

    // One click does two things: the panel goes back to watching, and the tab receives the
    // takeback command.
    button(QStringLiteral("Take back"))->click();
    EXPECT_EQ(message(), QStringLiteral("The coach is watching you."));
    EXPECT_FALSE(iconShown());
    EXPECT_FALSE(panel->isBlinking());
    EXPECT_FALSE(panel->findChild<QDialogButtonBox *>()->isVisibleTo(panel));
    ASSERT_EQ(tab->handled.size(), 1);
    EXPECT_EQ(tab->handled.at(0).key(), ActionKey::TakeBackMove);
}

TEST_F(CoachExplorerTest, AWarningEndingMidBlinkLeavesThePanelOpaque)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(panel->widget()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    panel->coach()->setMessage(CoachBlunder);
    ASSERT_TRUE(panel->isBlinking());
    auto *blink = panel->findChild<QPropertyAnimation *>();
    ASSERT_NE(blink, nullptr);
    // Jumps to the middle of the blink, where the panel is faint, instead of waiting for it.
    // Stopping there without a reset would leave the panel faint for good.
    blink->setCurrentTime(blink->duration() / 2);
    ASSERT_LT(effect->opacity(), 0.5);
    panel->coach()->setMessage(CoachWatching);
    EXPECT_FALSE(panel->isBlinking());
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
}

TEST_F(CoachExplorerTest, TheHelpersMeritsShowTheRefutationOfAHangingQueen)
{
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests,
        QString::fromStdString(testpaths::binDir()) + QStringLiteral("/torvex-qn2")));
    // An empty board is no position to judge.
    panel->setPosition(Board());
    // An idle request shows that the empty board was not sent to the helper.
    EXPECT_FALSE(panel->coach()->findChild<HelperRequest *>()->isActive());

    // 1.e4 e5 2.Qh5 Nc6: White to move; Qh5-f7+?? loses the queen to Ke8xf7.
    const Board board(QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 2 3"));
    panel->setPlayerColor(White);
    QSignalSpy messages(panel->coach(), &Coach::message);
    // The position goes out before the move, which is parsed from the same board.
    emit tab->positionChanged(board);
    panel->checkMove(board.parseMove(QStringLiteral("Qxf7+")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 60000));
    // The helper's exact verdict is left open; any suggestion other than plain watching will do.
    EXPECT_NE(messages.at(0).at(0).value<CoachSuggestion>(), CoachWatching);
    EXPECT_TRUE(iconShown());
    ASSERT_TRUE(shown(QStringLiteral("Show refutation")));
    QSignalSpy refutation(panel, &CoachExplorer::refutation);
    button(QStringLiteral("Show refutation"))->click();
    ASSERT_EQ(refutation.size(), 1);
    EXPECT_EQ(refutation.at(0).at(0).value<Move>().toAlgebraic(), QStringLiteral("e8f7"));
}
