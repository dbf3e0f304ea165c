/*
 * Runs ProcessKiller against real /bin/sh children. A child blocks on read until closeAndHandOver
 * writes its quit line, so the script behind the read decides whether it ends by itself or has to
 * be killed. The killer deletes the processes given to it, therefore the tests watch them through
 * QPointer and keep the exit status in an Outcome outside the process. Time passes in
 * processEventsUntil, except in the sweep test, where the destructor of the killer does the
 * waiting.
 */
#include "processkiller.h"
#include "servicestestsupport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

using servicestest::processEventsUntil;

namespace {

// A child that reads its quit line and then does what the script says; it is handed
// over the way a closing engine is.
QProcess *startChild(const QString &script)
{
    auto *process = new QProcess;
    process->start("/bin/sh", {"-c", "read line; " + script});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

void closeAndHandOver(ProcessKiller &killer, QProcess *process)
{
    process->write("quit\n");
    process->waitForBytesWritten();
    process->closeReadChannel(QProcess::StandardOutput);
    process->closeWriteChannel();
    killer.shutdown(process);
}

struct Outcome
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
};

void follow(QProcess *process, Outcome &outcome)
{
    // The lambda writes through a reference, so the Outcome has to outlive the process or at least
    // its finished signal.
    QObject::connect(process, &QProcess::finished, [&outcome](int, QProcess::ExitStatus status) {
        outcome.finished = true;
        outcome.status = status;
    });
}

TEST(ProcessKiller, AChildThatIgnoresItsQuitLineIsKilledAfterTwoSeconds)
{
    ProcessKiller killer;
    // exec puts sleep in the place of the shell, so the kill hits the sleeping process itself and
    // leaves no grandchild running for 30 seconds.
    QPointer<QProcess> process = startChild("exec sleep 30");
    Outcome outcome;
    follow(process, outcome);
    QElapsedTimer timer;
    timer.start();
    closeAndHandOver(killer, process);

    // At 1.5 seconds, inside the two-second grace period, the child must still be alive and
    // listed.
    processEventsUntil([&] { return timer.elapsed() >= 1500; }, 1600);
    EXPECT_FALSE(outcome.finished);
    EXPECT_TRUE(killer.isRunning(process));

    ASSERT_TRUE(processEventsUntil([&] { return process.isNull(); }, 15000));
    EXPECT_GE(timer.elapsed(), ProcessKiller::killDelayMs);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, QProcess::CrashExit);
}

TEST(ProcessKiller, AChildThatEndsByItselfIsOnlyDeleted)
{
    ProcessKiller killer;
    QPointer<QProcess> first = startChild("sleep 0.3");
    QPointer<QProcess> second = startChild("sleep 0.6");
    Outcome firstOutcome, secondOutcome;
    follow(first, firstOutcome);
    follow(second, secondOutcome);
    closeAndHandOver(killer, first);
    closeAndHandOver(killer, second);

    ASSERT_TRUE(processEventsUntil([&] { return first.isNull() && second.isNull(); }));
    EXPECT_EQ(firstOutcome.status, QProcess::NormalExit);
    EXPECT_EQ(secondOutcome.status, QProcess::NormalExit);
    // The timers fire on entries that are gone by then and do nothing.
    processEventsUntil([] { return false; }, 2200);
}

TEST(ProcessKiller, TheExitSweepWaitsForListedChildren)
{
    QPointer<QProcess> process;
    Outcome outcome;
    {
        // The killer dies at the end of this block without an event loop having run, so the
        // results checked below can only come from its destructor.
        ProcessKiller killer;
        process = startChild("sleep 0.3");
        follow(process, outcome);
        closeAndHandOver(killer, process);
    }
    EXPECT_TRUE(process.isNull());
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, QProcess::NormalExit);
}

TEST(ProcessKiller, ProcessesNotHandedOverAreLeftAlone)
{
    ProcessKiller killer;
    QProcess process;
    process.start("/bin/sh", {"-c", "sleep 5"});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_FALSE(killer.isRunning(&process));
    // A process that was never handed over is ignored by kill, and the test still has to end it
    // itself.
    killer.kill(&process);
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished();
}

} // namespace
