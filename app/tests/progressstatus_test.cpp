/*
 * Drives a ProgressStatus widget by calling started, progressChanged, finished and canceled on it,
 * and reads the outcome from its label, bar, buttons and task menu. The fixture builds a fresh,
 * shown widget for each test and looks its children up once. The ids are numbers picked by the
 * tests, except in the cancellation test, where the widget's manager hands one out so that the
 * click can be checked against it.
 */
#include "progressstatus.h"
#include "shelltestsupport.h"

#include <progressmanager.h>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

using namespace shelltest;

namespace {

class ProgressStatusTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        status = std::make_unique<ProgressStatus>();
        status->show();
        label = status->findChildren<QLabel *>().value(0);
        bar = status->findChild<QProgressBar *>();
        // The two buttons are told apart by tooltip alone: the one with the cancel text is
        // cancelButton, and a button with another tooltip lands in detailsButton. Should that text
        // change, cancelButton stays null and the assertion below ends the test before its body
        // runs.
        for (QPushButton *button : status->findChildren<QPushButton *>())
            (button->toolTip() == QStringLiteral("Cancel operation") ? cancelButton : detailsButton) = button;
        ASSERT_TRUE(label && bar && cancelButton && detailsButton);
    }

    // Owns the widget; the raw pointers below are its children and are valid only as long as it
    // lives.
    std::unique_ptr<ProgressStatus> status;
    QLabel *label = nullptr;
    QProgressBar *bar = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *detailsButton = nullptr;
};

TEST_F(ProgressStatusTest, TheFirstOperationKeepsTheDisplayAndOthersAreCounted)
{
    EXPECT_FALSE(status->inProgress());
    // isHidden reads each child's own hidden state, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(label->isHidden() && bar->isHidden() && cancelButton->isHidden() && detailsButton->isHidden());

    status->started(4, QStringLiteral("Importing"), false);
    EXPECT_TRUE(status->inProgress());
    EXPECT_EQ(label->text(), QStringLiteral("Importing..."));
    EXPECT_TRUE(cancelButton->isHidden()) << "not cancellable";
    EXPECT_TRUE(detailsButton->isHidden());

    status->started(9, QStringLiteral("Exporting"), true);
    EXPECT_EQ(status->currentOperation(), 4);
    EXPECT_EQ(label->text(), QStringLiteral("Importing and 1 other tasks in progress..."));
    EXPECT_FALSE(detailsButton->isHidden());

    // Progress of an operation in the background is kept although the bar does not show it: the 40
    // stored here appears once operation 4 has finished and 9 takes the display.
    status->progressChanged(9, 40);
    EXPECT_EQ(bar->value(), 0) << "only the operation on display moves the bar";
    status->progressChanged(4, 25);
    EXPECT_EQ(bar->value(), 25);
    status->progressChanged(77, 90);
    EXPECT_EQ(bar->value(), 25) << "unknown ids are ignored";

    status->finished(4, 1500);
    EXPECT_EQ(status->currentOperation(), 9);
    EXPECT_EQ(status->currentMessage(), QString()) << "no message while another runs";
    EXPECT_EQ(label->text(), QStringLiteral("Exporting..."));
    EXPECT_EQ(bar->value(), 40);
    EXPECT_FALSE(cancelButton->isHidden());
}

TEST_F(ProgressStatusTest, TheLastOperationLeavesItsTimeCutToTenths)
{
    // Tenths are cut, not rounded: 99 ms would round to 0.1 but gives 0. A whole number of seconds
    // has no decimal, so 2000 ms reads as 2. Each pass starts id 1 again, so a finished id must be
    // usable anew.
    for (const auto &[ms, text] : {std::pair {12345, "Copying (12.3 s.)"}, std::pair {2000, "Copying (2 s.)"},
             std::pair {99, "Copying (0 s.)"}}) {
        status->started(1, QStringLiteral("Copying"), true);
        status->finished(1, ms);
        EXPECT_EQ(status->currentMessage(), QString::fromLatin1(text));
        EXPECT_FALSE(status->inProgress());
        EXPECT_TRUE(label->isHidden() && cancelButton->isHidden());
    }
}

TEST_F(ProgressStatusTest, CancellationAsksTheManagerAndShowsOnlyAGivenReason)
{
    ProgressManager *manager = status->manager();
    const int id = manager->registerOperation(status.get(), nullptr);
    ASSERT_GE(id, 0);
    status->started(id, QStringLiteral("Searching"), true);
    cancelButton->click();
    EXPECT_TRUE(manager->isCancelled(id));
    EXPECT_TRUE(cancelButton->isHidden()) << "hidden before the operation stops";
    EXPECT_TRUE(status->hasActiveOperation());
    // The manager forgets the operation here, but the widget keeps it as active until canceled is
    // called for the same id.
    manager->deregisterOperation(id);

    status->canceled(id, QString());
    EXPECT_EQ(status->currentMessage(), QString());
    EXPECT_FALSE(status->hasActiveOperation());

    status->started(2, QStringLiteral("Downloading"), true);
    status->canceled(2, QStringLiteral("Download failed"));
    EXPECT_EQ(status->currentMessage(), QStringLiteral("Download failed"));
}

TEST_F(ProgressStatusTest, TheTaskMenuSwitchesTheDisplayAndFollowsProgress)
{
    status->started(3, QStringLiteral("One"), true);
    status->started(5, QStringLiteral("Two"), false);
    status->progressChanged(5, 10);
    status->showTasks();
    QMenu *menu = status->taskMenu();
    ASSERT_TRUE(menu);
    status->showTasks();
    EXPECT_EQ(status->findChildren<QMenu *>().size(), 1) << "opened once";
    // The same action pointers are read again after the next progress report, so an open menu has
    // to change its entries in place rather than build new ones.
    QList<QAction *> entries = menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("One (0%)"));
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Two (10%)"));

    status->progressChanged(5, 64);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Two (64%)"));
    entries[1]->trigger();
    EXPECT_EQ(status->currentOperation(), 5);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Two and 1 other")));
    EXPECT_EQ(bar->value(), 64);
    EXPECT_TRUE(cancelButton->isHidden());

    // Operation 4 starts while the menu is open and gets no entry there: of the entries 3 and 5
    // only 3 is left when 5 ends. The display then has 3 and 4 to choose from.
    status->started(4, QStringLiteral("Three"), true);
    status->finished(5, 100);
    EXPECT_EQ(menu->actions().size(), 1) << "the ended operation leaves the open menu";
    EXPECT_EQ(status->currentOperation(), 3) << "the smallest id takes the display";
    menu->close();
}

} // namespace
