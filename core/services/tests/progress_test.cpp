/*
 * Checks the life of a ProgressOperation as three observers see it: the operation's own signal,
 * the shared ProgressManager and the log. An operation registers with the manager when it is
 * constructed, receives an id there, and reports its end at the latest when it is destroyed. Many
 * tests therefore put it in an inner block and look at the log or the end signals after that
 * block. The waiting tests run an operation in a worker thread and must see it registered before
 * they call waitFor or waitForAll.
 */
#include "log.h"
#include "progressmanager.h"
#include "progressoperation.h"
#include "services.h"
#include "servicestestsupport.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using servicestest::processEventsUntil;

namespace {

class ProgressTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;
    ProgressManager *manager = ProgressOperation::manager();
    QObject owner;

    // Takes the text behind "Progress: " from the log lines; 10 is the length of that marker. The
    // fixture's TemporaryRoots installs a new Log, so lines of earlier tests do not appear here.
    QStringList progressLines()
    {
        QStringList lines;
        for (const QString &line : Services::log()->messages())
            if (line.contains("Progress: "))
                lines << line.mid(line.indexOf("Progress: ") + 10);
        return lines;
    }
};

// Reads the second signal argument. This works for the signal of the operation and for the one
// relayed by the manager, as both carry the percentage there.
QList<int> percentages(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(1).toInt();
    return values;
}

TEST_F(ProgressTest, TwoHundredStepsEmitEveryPercent)
{
    QSignalSpy started(manager, &ProgressManager::started);
    QSignalSpy relayed(manager, &ProgressManager::progress);
    QSignalSpy finished(manager, &ProgressManager::finished);
    {
        ProgressOperation operation(&owner, "Indexing games...", 200);
        ASSERT_EQ(started.count(), 1);
        EXPECT_EQ(started.at(0).at(1).toString(), "Indexing games...");
        EXPECT_TRUE(started.at(0).at(2).toBool());
        QSignalSpy own(&operation, &ProgressOperation::progress);
        // With 200 steps one step is half a percent, so step 1 emits nothing and step 2 emits 1.
        // The 200 calls give exactly 100 signals, without repeats.
        for (int i = 0; i < 200; ++i)
            operation.nextStep();
        QList<int> expected;
        for (int p = 1; p <= 100; ++p)
            expected << p;
        EXPECT_EQ(percentages(own), expected);
        EXPECT_EQ(percentages(relayed), expected);
        // Reaching the last step finishes the operation without a call to finish(), and the
        // destructor must not report the end again: the count below stays at 1.
        EXPECT_TRUE(operation.isFinished());
    }
    EXPECT_EQ(finished.count(), 1);
    const QStringList lines = progressLines();
    ASSERT_EQ(lines.size(), 2);
    // The log drops the trailing dots of the description, while the started signal above still
    // carries them.
    EXPECT_TRUE(lines.at(0).endsWith("\"Indexing games\" (200 steps)")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith("finished operation "));
    EXPECT_EQ(manager->runningCount(), 0);
}

// A file name in a description may hold "%" followed by digits; the log lines keep it.
TEST_F(ProgressTest, DescriptionsAreLoggedAsTheyStand)
{
    {
        // "%1" and "%2" are place markers for QString::arg, so a log line built by chained arg
        // calls would swallow them or put other values there.
        ProgressOperation operation(&owner, "Importing 100%2 sure%1.pgn...", 4);
        // Stops at 2 of 4, so the end of the block logs an unfinished operation, whose line names
        // the steps reached and the time after which it ended.
        operation.nextSteps(2);
    }
    {
        // With no steps to do, leaving the block counts as a normal end, and the line has no
        // "steps x/y" part.
        ProgressOperation operation(&owner, "Copying %3%4.pgn", 0);
    }
    const QStringList lines = progressLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(0).endsWith("\"Importing 100%2 sure%1.pgn\" (4 steps)")) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains("\"Importing 100%2 sure%1.pgn\" (steps 2/4) after ")) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith("\"Copying %3%4.pgn\" (0 steps)")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).contains("\"Copying %3%4.pgn\" in ")) << lines.at(3).toStdString();
}

TEST_F(ProgressTest, StepsNeverGoBackOrPastTheEnd)
{
    ProgressOperation fifty(&owner, "Fifty", 50);
    QSignalSpy spy(&fifty, &ProgressOperation::progress);
    fifty.nextStep();
    fifty.nextStep();
    // One step of 50 is 2 percent, so two steps give 2 and 4.
    EXPECT_EQ(percentages(spy), (QList<int> {2, 4}));

    ProgressOperation hundred(&owner, "Hundred", 100);
    QSignalSpy moves(&hundred, &ProgressOperation::progress);
    hundred.setStep(10);
    // A step below the current one is ignored: the operation stays at 10 and emits no second
    // signal.
    hundred.setStep(5);
    EXPECT_EQ(hundred.step(), 10);
    EXPECT_EQ(moves.count(), 1);
    // A step past the end is cut to the number of steps, here from 500 to 100.
    hundred.setStep(500);
    EXPECT_EQ(hundred.step(), 100);
    // Changing the total keeps the current step, so 100 of 200 is 50 percent, although the
    // percentage was 100 before.
    hundred.setSteps(200);
    EXPECT_EQ(hundred.percentage(), 50);
    // The two-argument form sets step and total together: 150 of 300 is again 50 percent, with 150
    // steps left.
    hundred.setSteps(150, 300);
    EXPECT_EQ(hundred.percentage(), 50);
    EXPECT_EQ(hundred.stepsLeft(), 150);
    hundred.finish();
}

TEST_F(ProgressTest, AnOperationWithoutStepsFinishes)
{
    QSignalSpy finished(manager, &ProgressManager::finished);
    {
        ProgressOperation operation(&owner, "Nothing", 0);
        QSignalSpy spy(&operation, &ProgressOperation::progress);
        // With a total of 0 there is no percentage to compute, so it stays 0 and no progress is
        // emitted. The finish() here and the destructor together still give one finished signal.
        operation.finish();
        operation.nextStep();
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(operation.percentage(), 0);
    }
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ProgressTest, CancelledByTheStatusBar)
{
    QSignalSpy cancelled(manager, &ProgressManager::cancelled);
    {
        ProgressOperation operation(&owner, "Searching...", 10);
        operation.nextStep();
        // The status bar knows just the id, so the request goes through the manager and sets the
        // flag that the operation polls.
        manager->cancel(operation.id());
        EXPECT_TRUE(operation.isCancelled());
        // The signal count of 1 with this text shows that the first request did not emit yet; a
        // message given later still reaches the receivers.
        operation.cancel("Stopped by the user");
    }
    ASSERT_EQ(cancelled.count(), 1);
    EXPECT_EQ(cancelled.at(0).at(1).toString(), "Stopped by the user");
    EXPECT_TRUE(progressLines().last().startsWith("cancelled operation "));
    EXPECT_TRUE(progressLines().last().contains("\"Searching\" (steps 1/10)"));
}

TEST_F(ProgressTest, EndsEarlyWithoutCancellationAreAborted)
{
    {
        ProgressOperation stopped(&owner, "Stopping", 10);
        // Left at step 1 of 10, neither finished nor cancelled, which the log calls aborted.
        stopped.nextStep();
    }
    EXPECT_TRUE(progressLines().last().startsWith("aborted operation "));
    {
        // NotCancellable blocks both ways to cancel, through the manager and directly, and the
        // message is dropped as well. The early end is then logged as aborted and not as
        // cancelled.
        ProgressOperation fixed(
            &owner, "Fixed", 10, ProgressOperation::NotCancellable | ProgressOperation::ProcessEvents);
        EXPECT_FALSE(fixed.isCancellable());
        manager->cancel(fixed.id());
        EXPECT_FALSE(fixed.isCancelled());
        fixed.cancel("ignored");
        EXPECT_TRUE(fixed.errorMessage().isEmpty());
        fixed.nextStep();
    }
    EXPECT_TRUE(progressLines().last().startsWith("aborted operation "));
}

TEST_F(ProgressTest, WaitForCancelsTheOwnersOperationsAndWaitsForThem)
{
    QObject database;
    QObject target;
    std::atomic<bool> ended {false};
    // The loop takes no steps and ends only on cancellation, so a waitFor that waits without
    // cancelling would hang here. The lambda uses locals by reference, so the thread must be
    // joined before the test returns.
    QThread *worker = QThread::create([&] {
        // A paste into another database: the waited-for database is the "other" object.
        ProgressOperation operation(&target, &database, "Pasting games...", 1000000);
        while (!operation.isCancelled())
            QThread::msleep(1);
        ended = true;
    });
    QSignalSpy cancelled(manager, &ProgressManager::cancelled);
    worker->start();
    // Without this wait, waitFor could run before the worker has registered its operation, find
    // nothing to cancel and return at once.
    ASSERT_TRUE(processEventsUntil([&] { return manager->runningCount() == 1; }));

    manager->waitFor(&owner); // nothing runs for it
    EXPECT_FALSE(ended);
    // The database is the second object of the operation, and a match on either object has to
    // count. ended is set before the operation is destroyed, so it must be true once the operation
    // is gone.
    manager->waitFor(&database);
    EXPECT_TRUE(ended);
    EXPECT_EQ(manager->runningCount(), 0);
    worker->wait();
    delete worker;
    // The operation ended in another thread, so the signal is awaited through the event loop and
    // not expected to be there already.
    ASSERT_TRUE(processEventsUntil([&] { return cancelled.count() == 1; }));
}

TEST_F(ProgressTest, WaitForAllWaitsUntilEveryOperationEnded)
{
    std::atomic<bool> ended {false};
    QThread *worker = QThread::create([&] {
        // An operation that cannot be cancelled has to be sat out: waitForAll must block for the
        // rest of the 300 ms.
        ProgressOperation operation(&owner, "Not to be stopped", 10, ProgressOperation::NotCancellable);
        QThread::msleep(300);
        ended = true;
    });
    worker->start();
    ASSERT_TRUE(processEventsUntil([&] { return manager->runningCount() == 1; }));
    manager->waitForAll();
    EXPECT_TRUE(ended);
    worker->wait();
    delete worker;
}

TEST_F(ProgressTest, MoreThanAHundredOperationsLeaveTheTableIntact)
{
    std::vector<std::unique_ptr<ProgressOperation>> operations;
    for (int i = 0; i < ProgressManager::maxOperations; ++i)
        operations.push_back(std::make_unique<ProgressOperation>(&owner, "One of many", 10));
    // Ids are slot numbers starting at 0, so the hundredth operation has id 99.
    EXPECT_EQ(operations.back()->id(), 99);
    {
        // With the table full the operation gets id -1 and is not counted, but its methods must
        // still work without a slot.
        ProgressOperation extra(&owner, "One too many", 10);
        EXPECT_EQ(extra.id(), -1);
        EXPECT_FALSE(extra.isCancelled());
        extra.finish();
    }
    EXPECT_EQ(manager->runningCount(), 100);
    // Elements and ids were created in step, so erasing element 5 frees slot 5, and the next
    // operation has to take that slot.
    operations.erase(operations.begin() + 5);
    ProgressOperation reuse(&owner, "Reused slot", 1);
    EXPECT_EQ(reuse.id(), 5);
    operations.clear();
    EXPECT_EQ(manager->runningCount(), 1);
}

} // namespace
