// The two programs a user runs on a pseudo-terminal pair to try a board without one: the simulated
// board and the monitor, which runs the application's board driver and manager.
#include "eboardtestsupport.h"

#include <test_paths.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace eboardtest;

namespace {

QString program(const char *name)
{
    return QString::fromStdString(testpaths::binDir()) + QLatin1Char('/') + QLatin1String(name);
}

// Reads a program's output as it comes, keeping all of it.
struct Output
{
    QProcess *process;
    QString text;
    bool shows(const QString &line)
    {
        text += QString::fromLocal8Bit(process->readAllStandardOutput());
        return text.contains(line);
    }
};

// The programs keep their settings (the board last seen) in a folder of the test's own.
void prepare(QProcess &process, const QTemporaryDir &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    process.setProcessEnvironment(environment);
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// Started before the board, the monitor waits for it, then follows the moves played on it.
TEST(EboardTools, TheMonitorWaitsForABoardStartedAfterItAndFollowsItsMoves)
{
    TestEnvironment environment;
    PtyPair line;
    ASSERT_TRUE(line.isReady()) << "socat gave no pseudo-terminal pair";
    QTemporaryDir settings;
    QProcess monitor;
    prepare(monitor, settings);
    monitor.start(program("eboard-monitor"), {line.first()});
    ASSERT_TRUE(monitor.waitForStarted());
    Output seen {&monitor, {}};
    ASSERT_TRUE(waitFor([&] { return seen.shows(QStringLiteral("waiting for a board on ") + line.first()); }))
        << seen.text.toStdString();
    // Longer than the monitor's pause between two attempts.
    spin(1500);
    EXPECT_EQ(monitor.state(), QProcess::Running) << seen.text.toStdString();

    QProcess board;
    prepare(board, settings);
    board.start(program("eboard-sim"),
        {line.second(), QStringLiteral("--play"), QStringLiteral("e2e4"), QStringLiteral("e7e5"),
            QStringLiteral("--delay"), QStringLiteral("300")});
    ASSERT_TRUE(board.waitForStarted());
    const bool followed = waitFor([&] { return seen.shows(QStringLiteral("moveMade e7e5")); }, 20000);
    stop(board);
    stop(monitor);
    seen.shows(QString());
    ASSERT_TRUE(followed) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QStringLiteral("listUpdated Millennium USB Serial (USB)"))) << seen.text.toStdString();
    EXPECT_LT(seen.text.indexOf(QStringLiteral("moveMade e2e4")), seen.text.indexOf(QStringLiteral("moveMade e7e5")));
    EXPECT_FALSE(seen.text.contains(QStringLiteral("no board answered")));
}

// Given a limit, the monitor gives up once no board answered within it.
TEST(EboardTools, TheMonitorGivesUpAfterTheWaitItWasGiven)
{
    TestEnvironment environment;
    PtyPair line;
    ASSERT_TRUE(line.isReady()) << "socat gave no pseudo-terminal pair";
    QTemporaryDir settings;
    QProcess monitor;
    prepare(monitor, settings);
    monitor.start(program("eboard-monitor"), {QStringLiteral("--wait"), QStringLiteral("1"), line.first()});
    ASSERT_TRUE(monitor.waitForFinished(15000));
    EXPECT_EQ(monitor.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(monitor.readAllStandardOutput())
                    .contains(QStringLiteral("no board answered on ") + line.first()));
}
