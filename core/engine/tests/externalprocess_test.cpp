/*
 * Drives ExternalProcess against the scripted fake engine and checks the order of written lines,
 * decoding, the line limit, exits, the transcript, priority and the end of a stubborn child. A
 * small subclass records the lines and counts the signals; since both arrive through the event
 * loop, the tests wait with waitUntil, and use processEvents where something must not happen.
 * Tests that need the child's process id have it written to a file named by an environment
 * variable, which must be set before run().
 */
#include "enginetestsupport.h"
#include "externalprocess.h"

#include "os.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>

using enginetest::fakeEnginePath;
using enginetest::processEvents;
using enginetest::waitUntil;

namespace {

// A channel that records what the child prints and says "init" first on every start.
class Channel : public ExternalProcess
{
public:
    explicit Channel(const QString &mode)
    {
        // The mode goes in as an argument, which the fake engine prefers to FAKE_UCI_MODE, so a
        // mode left in the environment has no effect here.
        setExecutable(fakeEnginePath());
        setArguments({mode});
        connect(this, &ExternalProcess::exited, this, [this] { ++exits; });
        connect(this, &ExternalProcess::started, this, [this] { ++starts; });
    }

    QList<QString> received;
    int exits = 0;
    int starts = 0;

protected:
    void processMessage(const QString &line) override { received.append(line); }
    void initialize() override { send(QStringLiteral("init")); }
};

// Starts the channel and waits for the echo of its first line.
bool startAndWait(Channel &channel)
{
    // In echo mode the first line is the answer to "init", so afterwards received holds exactly
    // one known entry.
    return channel.run() && waitUntil([&] { return !channel.received.isEmpty(); });
}

QString got(const QByteArray &bytes)
{
    // The answer of the echo mode to these bytes: got("init") is "got 696e6974".
    return QStringLiteral("got ") + QString::fromLatin1(bytes.toHex());
}

QString emitting(const QByteArray &bytes)
{
    // Has the echo mode print exactly these bytes: "\xE9\n" is sent as "emit e90a". In hex, line
    // ends and bytes that are not UTF-8 pass through send() unchanged.
    return QStringLiteral("emit ") + QString::fromLatin1(bytes.toHex());
}

TEST(ExternalProcess, WritesTheLinesSentBeforeTheStartAfterInitializeInTheirOrder)
{
    Channel channel(QStringLiteral("echo"));
    channel.send(QStringLiteral("first"));
    channel.send(QStringLiteral("second"));
    EXPECT_FALSE(channel.wasStarted());
    ASSERT_TRUE(channel.run());
    EXPECT_TRUE(channel.wasStarted());
    ASSERT_TRUE(waitUntil([&] { return channel.received.size() >= 3; }));
    EXPECT_EQ(channel.received, QList<QString>({got("init"), got("first"), got("second")}));

    // A second run starts nothing.
    EXPECT_TRUE(channel.run());
    processEvents(100);
    EXPECT_EQ(channel.starts, 1);
}

TEST(ExternalProcess, WritesUtf8AndReadsUtf8OrLatin1LineByLine)
{
    Channel channel(QStringLiteral("echo"));
    ASSERT_TRUE(startAndWait(channel));
    channel.send(QStringLiteral("é"));
    // A lone E9 byte is not valid UTF-8, so the line is expected to be read as Latin-1; the C3 A9
    // of the next line is UTF-8 for the same letter.
    channel.send(emitting("\xE9\n"));
    channel.send(emitting("caf\xC3\xA9\n"));
    // One chunk with a CRLF line, a line of blanks that arrives as an empty text, and the start of
    // a line that only the next chunk ends.
    channel.send(emitting("readyok\r\n   \nbest"));
    channel.send(emitting("move e2e4\n"));
    ASSERT_TRUE(waitUntil([&] { return channel.received.size() >= 6; }));
    EXPECT_EQ(channel.received.first(6),
        QList<QString>({got("init"), got("\xC3\xA9"), QStringLiteral("é"), QStringLiteral("café"),
            QStringLiteral("readyok"), QString()}));
    ASSERT_TRUE(waitUntil([&] { return channel.received.size() >= 7; }));
    EXPECT_EQ(channel.received.last(), "bestmove e2e4");

    // A line break inside a line does not make a second line.
    channel.send(QStringLiteral("a\nquit"));
    ASSERT_TRUE(waitUntil([&] { return channel.received.size() >= 8; }));
    EXPECT_EQ(channel.received.last(), got("a quit"));
    EXPECT_TRUE(channel.isRunning());
}

TEST(ExternalProcess, CapsAnOversizedLine)
{
    Channel channel(QStringLiteral("echo"));
    ASSERT_TRUE(startAndWait(channel));
    channel.send(QStringLiteral("flood %1").arg(3 * OutputLineSplitter::lineLimit));
    ASSERT_TRUE(waitUntil([&] { return channel.received.contains(QStringLiteral("after")); }));
    // The echo of "init", the capped line and "after": the surplus of the long line must not turn
    // up as a further line.
    ASSERT_EQ(channel.received.size(), 3);
    EXPECT_EQ(channel.received.at(1).size(), OutputLineSplitter::lineLimit);
}

TEST(ExternalProcess, ACrashAndAFailedStartEachEmitExitedOnce)
{
    Channel crashing(QStringLiteral("echo"));
    ASSERT_TRUE(startAndWait(crashing));
    crashing.send(QStringLiteral("crash"));
    ASSERT_TRUE(waitUntil([&] { return crashing.exits > 0; }));
    crashing.send(QStringLiteral("dropped"));
    // Leaves time for a second exit signal, which the count below would show.
    processEvents(200);
    EXPECT_EQ(crashing.exits, 1);
    EXPECT_FALSE(crashing.isRunning());
    EXPECT_TRUE(crashing.wasStarted());

    // A file that exists but cannot be run: Qt reports no finish for it.
    const QString notAProgram = enginetest::root() + QStringLiteral("/not-a-program");
    QFile file(notAProgram);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text\n");
    file.close();
    Channel failing(QStringLiteral("echo"));
    failing.setExecutable(notAProgram);
    failing.send(QStringLiteral("lost"));
    // The start counts as successful at first; the failure shows only later, through the exit
    // signal.
    EXPECT_TRUE(failing.run());
    ASSERT_TRUE(waitUntil([&] { return failing.exits > 0; }));
    processEvents(200);
    EXPECT_EQ(failing.exits, 1);
    EXPECT_FALSE(failing.isRunning());

    // A missing program is not started at all.
    Channel missing(QStringLiteral("echo"));
    missing.setExecutable(enginetest::root() + QStringLiteral("/missing"));
    EXPECT_FALSE(missing.run());
    missing.setExecutable(QString());
    EXPECT_FALSE(missing.run());
    processEvents(100);
    EXPECT_EQ(missing.exits, 0);
    EXPECT_FALSE(missing.wasStarted());
}

TEST(ExternalProcess, KeepsATranscriptThatASecondSettingEmpties)
{
    const QString path = enginetest::root() + QStringLiteral("/transcript.log");
    Channel channel(QStringLiteral("normal"));
    channel.setLogFile(path);
    EXPECT_TRUE(channel.isLoggingEnabled());
    channel.send(QStringLiteral("uci"));
    ASSERT_TRUE(channel.run());
    ASSERT_TRUE(waitUntil([&] { return channel.received.contains(QStringLiteral("uciok")); }));
    // The child is still running, so the transcript has to be written line by line and not only at
    // the end.
    const QList<QString> lines = enginetest::readLines(path);
    ASSERT_GE(lines.size(), 4);
    // The line kept until the start follows the start's own line.
    EXPECT_EQ(lines.at(0), "-->init");
    EXPECT_EQ(lines.at(1), "-->uci");
    EXPECT_EQ(lines.at(2), "   id name Fake Engine 1.0");
    EXPECT_EQ(lines.last(), "   uciok");

    // Naming the same file again empties it, and an empty path switches logging off.
    channel.setLogFile(path);
    EXPECT_TRUE(enginetest::readLines(path).isEmpty());
    channel.setLogFile(QString());
    EXPECT_FALSE(channel.isLoggingEnabled());
}

TEST(ExternalProcess, LowersTheChildBeforeOrAfterItStarts)
{
    // The analysis panel lowers its engine right after starting it.
    const int lowered = qMin(getpriority(PRIO_PROCESS, 0) + OS::loweredPriorityIncrement, 19);
    for (const bool afterRun : {false, true}) {
        // Each round has its own file, so the second cannot read the process id of the first.
        const QString pidFile = enginetest::root() + QStringLiteral("/lowered-%1.pid").arg(afterRun);
        qputenv("FAKE_UCI_PIDFILE", pidFile.toUtf8());
        Channel channel(QStringLiteral("echo"));
        if (!afterRun)
            channel.lowerPriority();
        ASSERT_TRUE(channel.run());
        if (afterRun)
            channel.lowerPriority();
        // The child creates the file before it writes the number, so an empty file means that the
        // id is still to come.
        ASSERT_TRUE(waitUntil([&] { return !enginetest::readLines(pidFile).isEmpty(); }));
        qunsetenv("FAKE_UCI_PIDFILE");
        const pid_t pid = enginetest::readLines(pidFile).constFirst().toInt();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(pid)), lowered) << "lowered after the start: " << afterRun;
    }
}

TEST(ExternalProcess, LeavesAChildThatIgnoresQuitToTheKillerForTwoSeconds)
{
    const QString pidFile = enginetest::root() + QStringLiteral("/ignore-quit.pid");
    qputenv("FAKE_UCI_PIDFILE", pidFile.toUtf8());
    auto *channel = new Channel(QStringLiteral("ignore-quit"));
    ASSERT_TRUE(channel->run());
    ASSERT_TRUE(waitUntil([&] { return !enginetest::readLines(pidFile).isEmpty(); }));
    qunsetenv("FAKE_UCI_PIDFILE");
    const pid_t pid = enginetest::readLines(pidFile).constFirst().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only checks that the process exists. An error other than ESRCH,
    // such as a missing permission, still means that it does.
    auto alive = [pid] { return kill(pid, 0) == 0 || errno != ESRCH; };

    channel->send(QStringLiteral("quit"));
    // Started right before the delete, so the times below count from the moment the channel lets
    // go of the child.
    QElapsedTimer timer;
    timer.start();
    delete channel;
    waitUntil([&] { return timer.elapsed() >= 1500; });
    EXPECT_TRUE(alive());
    ASSERT_TRUE(waitUntil([&] { return !alive(); }, 15000));
    // The 1900 leaves a little room below the two seconds; together with the check at 1500 it
    // shows that the child was not killed early.
    EXPECT_GE(timer.elapsed(), 1900);
}

} // namespace
