/*
 * Checks the helpers for the operating system on Linux: memory figures, fixed texts, sleep
 * requests, process priority and the sound player. The priority and sound tests start real child
 * processes and need /usr/bin/nice, python3 and /bin/sh on the machine. The sleep counter and the
 * chosen player are shared by the whole process, so those tests put them back to zero and to an
 * empty player before they end.
 */
#include "os.h"
#include "servicestestsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

using servicestest::processEventsUntil;

namespace {

TEST(OS, MemoryFiguresArePlausible)
{
    const qint64 physical = OS::physicalMemory();
    // In MiB, the unit that freeMemoryFromMeminfo() returns, the bounds are 256 MiB and 64 TiB.
    EXPECT_GT(physical, 256);
    EXPECT_LT(physical, 64LL * 1024 * 1024);
    const qint64 free = OS::freeMemory();
    EXPECT_GT(free, 0);
    EXPECT_LE(free, physical);
}

// MemAvailable is used if it is there, MemFree otherwise, and the kB figure is divided by 1024:
// 2048000 gives 2000 and 1024000 gives 1000. Text with neither entry gives 0.
TEST(OS, FreeMemoryFromMeminfo)
{
    EXPECT_EQ(
        OS::freeMemoryFromMeminfo("MemTotal: 16384000 kB\nMemFree: 1024000 kB\nMemAvailable: 2048000 kB\n"),
        2000);
    EXPECT_EQ(OS::freeMemoryFromMeminfo("MemTotal: 16384000 kB\nMemFree: 1024000 kB\n"), 1000);
    EXPECT_EQ(OS::freeMemoryFromMeminfo("garbage"), 0);
    EXPECT_EQ(OS::freeMemoryFromMeminfo(""), 0);
}

TEST(OS, SystemTexts)
{
    EXPECT_TRUE(OS::userAgent().startsWith("Mozilla/5.0 (compatible; Linux "));
    EXPECT_EQ(OS::osUrlPart(), "linux");
    EXPECT_TRUE(OS::executableSuffix().isEmpty());
    EXPECT_EQ(OS::pathSeparator(), ':');
    EXPECT_GE(OS::availableThreads(), 1);
    EXPECT_FALSE(OS::printFont().isEmpty());
    EXPECT_TRUE(OS::isSupported(OS::AlwaysAvailable));
    // Books are packed without the system zip tool.
    EXPECT_TRUE(OS::isSupported(OS::EpubBooks));
    // The cast passes a bare number instead of a named feature, and it must come back as
    // unsupported.
    EXPECT_FALSE(OS::isSupported(OS::Feature(3)));
}

// Requests add up: two requests and one release leave 1. A release at 0 stays at 0, so a surplus
// one cannot cancel a later request. The first count holds only if nothing else in the process has
// a request open.
TEST(OS, SleepRequestsAreCounted)
{
    // Without a reachable logind the requests are still counted and nothing fails.
    EXPECT_TRUE(OS::preventSleep(true));
    EXPECT_TRUE(OS::preventSleep(true));
    EXPECT_TRUE(OS::preventSleep(false));
    EXPECT_EQ(OS::sleepRequests(), 1);
    OS::preventSleep(false);
    EXPECT_EQ(OS::sleepRequests(), 0);
    OS::preventSleep(false);
    EXPECT_EQ(OS::sleepRequests(), 0);
}

// Run without arguments, nice prints the niceness it was started with, so the child reports its
// own priority. lowerPriority() is called before start() here, while the next test calls it on a
// running child.
TEST(OS, EnginesStartWithLoweredPriority)
{
    QProcess process;
    OS::lowerPriority(&process);
    process.start("/usr/bin/nice", {});
    ASSERT_TRUE(process.waitForFinished());
    // The 0 stands for the calling process. Niceness ends at 19, hence the qMin(): a test run that
    // is already at 19 expects 19 and not more.
    const int own = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(
        process.readAllStandardOutput().trimmed().toInt(), qMin(own + OS::loweredPriorityIncrement, 19));
}

TEST(OS, ARunningChildIsLoweredInEveryThread)
{
    // A child that has started its threads before it is lowered: each thread has a niceness of
    // its own, and every one of them must end up lowered.
    QProcess process;
    // After its three threads are started the child blocks on standard input, so it stays alive
    // while they are inspected. Closing the write channel ends that read, and daemon threads do
    // not hold up the exit although they sleep for 60 seconds.
    process.start("python3",
        {"-c",
            "import sys, threading, time\n"
            "for _ in range(3): threading.Thread(target=time.sleep, args=(60,), daemon=True).start()\n"
            "print('ready', flush=True)\n"
            "sys.stdin.read()\n"});
    // "ready" is printed only after the threads are started, so the listing below finds them all:
    // three and the main thread make at least 4.
    ASSERT_TRUE(process.waitForReadyRead(10000));
    // This directory has one entry for each thread, named by its thread id.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process.processId());
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_GE(threads.size(), 4);

    // The second call must not lower the child again, since the expected value counts the
    // increment once.
    OS::lowerPriority(&process);
    OS::lowerPriority(&process);
    const int lowered = qMin(getpriority(PRIO_PROCESS, 0) + OS::loweredPriorityIncrement, 19);
    // On Linux getpriority() also takes a thread id, which gives the niceness of that one thread.
    for (const QString &thread : threads)
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(thread.toInt())), lowered) << thread.toStdString();
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished());
}

TEST(OS, SoundsGoToTheSystemPlayer)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/played";
    const QString player = dir.path() + "/player";
    {
        QFile script(player);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its arguments, one to a line, under a temporary name and then renames
        // the file. The record is therefore complete as soon as it exists, and the wait below only
        // has to look for it.
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp' && mv '" + record + ".tmp' '"
            + record + "'\n")
                         .toLocal8Bit());
    }
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The space in the name shows that the path reaches the player as one argument.
    const QString sound = dir.path() + "/move sound.wav";
    QFile(sound).open(QIODevice::WriteOnly);

    QStringList failures;
    const auto failed = [&failures](const QString &reason) { failures << reason; };
    QObject owner;
    PlaySound::setPlayer(player, {"--quiet"});
    EXPECT_TRUE(PlaySound::play(sound, &owner, failed));
    // An empty child list means that what play() placed under owner is gone again. Waiting for
    // that as well lets a late failure arrive before failures is checked.
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(record) && owner.children().isEmpty(); }));
    QFile played(record);
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(played.readAll(), "--quiet\n" + sound.toLocal8Bit() + "\n");
    EXPECT_TRUE(failures.isEmpty());

    // No file: nothing starts.
    QFile::remove(record);
    EXPECT_FALSE(PlaySound::play(dir.path() + "/missing.wav", &owner, failed));
    EXPECT_TRUE(owner.children().isEmpty());

    // A player that fails, or that cannot start, says why.
    const QString failing = dir.path() + "/failing";
    {
        QFile script(failing);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho 'audio open error: No such file or directory' >&2\nexit 1\n");
    }
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One player runs and exits with 1, so its status and error output are quoted; the other
    // cannot be started at all. The second text stops where the system's own wording begins, which
    // is why only the start is compared.
    const struct
    {
        QString player;
        QString reason;
    } cases[] = {
        {failing, failing + ": exit status 1: audio open error: No such file or directory"},
        {dir.path() + "/no-such-player", dir.path() + "/no-such-player cannot start: "},
    };
    for (const auto &c : cases) {
        failures.clear();
        PlaySound::setPlayer(c.player);
        // play() returns true here too. The failure comes later through the callback, so the event
        // loop has to run before it can be seen.
        EXPECT_TRUE(PlaySound::play(sound, &owner, failed));
        ASSERT_TRUE(processEventsUntil([&] { return !failures.isEmpty() && owner.children().isEmpty(); }))
            << c.player.toStdString();
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.first().startsWith(c.reason)) << failures.first().toStdString();
    }
    PlaySound::setPlayer(QString());
    // The record was removed after the first sound, so finding one here would mean that the first
    // player had run again.
    EXPECT_FALSE(QFile::exists(record));
}

} // namespace
