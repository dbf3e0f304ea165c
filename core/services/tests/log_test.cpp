/*
 * Checks the log kept in memory, the null log that drops its input, and the log file. Several
 * tests fill a local Log and compare its messages() after bodies() has taken off the time stamps.
 * Folding of repeated lines is tied to the second in which they arrive, so tests that depend on it
 * first wait for a fresh second. The file tests work in a temporary directory and plant old
 * content before setFilename() where they need it.
 */
#include "log.h"
#include "servicestestsupport.h"
#include "version.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lines without their "hh:mm:ss " time stamp.
QStringList bodies(Log &log)
{
    // The pattern is anchored to the start of the line, so a time inside the message itself is
    // left in place.
    static const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d ");
    QStringList result;
    for (const QString &line : log.messages()) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        result << QString(line).remove(stamp);
    }
    return result;
}

// The debug line leaves neither a message nor a signal, so four calls give three of each. Warnings
// and errors are marked in brackets after the area, information is not.
TEST(Log, LinesByKindAndArea)
{
    Log log;
    QSignalSpy spy(&log, &AbstractLog::messageLogged);
    log.debug(LogArea::Book, "hidden");
    log.information(LogArea::Book, "opened");
    log.warning(LogArea::Database, "slow");
    log.error(LogArea::Tree, "broken");
    EXPECT_EQ(
        bodies(log), (QStringList {"Book: opened", "Database: [Warning] slow", "Tree: [Error] broken"}));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), log.messages().at(0));
    log.clear();
    EXPECT_TRUE(log.isEmpty());
}

// The names stand in the numeric order of LogArea, so a new or moved area means changing both the
// array and the bound of 12.
TEST(Log, EveryAreaHasItsName)
{
    const char *names[] = {"Book", "ZerezBase", "Database", "Eboard", "Helper", "Index", "PGN", "Progress",
        "Resources", "Server", "Shortcut", "Tree"};
    for (int area = 0; area < 12; ++area)
        EXPECT_EQ(AbstractLog::areaName(LogArea(area)), names[area]);
}

// Only lines with the same area, kind and text form a run. Five equal warnings leave the first
// line and one summary, whose count includes that first line. The lines after them each differ
// from the one before in a single respect: the area, then the kind, then the text.
TEST(Log, RepeatsWithinOneSecondAreFolded)
{
    Log log;
    // Starting at the beginning of a second leaves the calls nearly all of it, so a clock tick
    // does not split the run.
    servicestest::waitForFreshSecond();
    for (int i = 0; i < 5; ++i)
        log.warning(LogArea::Database, "locked");
    log.warning(LogArea::Index, "locked");
    log.error(LogArea::Index, "locked");
    log.error(LogArea::Index, "other");
    EXPECT_EQ(bodies(log),
        (QStringList {"Database: [Warning] locked", "Database: [Warning] Last message repeated 5 times.",
            "Index: [Warning] locked", "Index: [Error] locked", "Index: [Error] other"}));
}

// The same text in a new second closes the old run and begins another: two pings give a line and
// "repeated 2 times", the next three give a line and "repeated 3 times".
TEST(Log, RunsEndWithTheSecond)
{
    Log log;
    servicestest::waitForFreshSecond();
    log.information(LogArea::Helper, "ping");
    log.information(LogArea::Helper, "ping");
    servicestest::waitForFreshSecond();
    for (int i = 0; i < 3; ++i)
        log.information(LogArea::Helper, "ping");
    // A different message ends the second run, which brings its summary into the list before the
    // comparison.
    log.information(LogArea::Helper, "done");
    EXPECT_EQ(bodies(log),
        (QStringList {"Helper: ping", "Helper: Last message repeated 2 times.", "Helper: ping",
            "Helper: Last message repeated 3 times.", "Helper: done"}));
}

// clear() empties the list but not the memory of the last message. The second call therefore
// counts as a repeat, and its summary is not written while the run is open.
TEST(Log, ClearKeepsTheFoldingState)
{
    Log log;
    servicestest::waitForFreshSecond();
    log.information(LogArea::PGN, "bad tag");
    log.clear();
    log.information(LogArea::PGN, "bad tag");
    EXPECT_TRUE(log.isEmpty());
}

// The texts all differ, so folding cannot lower the count. Message 1001 pushes out message 1,
// which makes 2 the first line.
TEST(Log, KeepsAtMostTheLimit)
{
    Log log;
    EXPECT_EQ(log.limit(), 1000);
    for (int i = 1; i <= 1001; ++i)
        log.information(LogArea::Index, QString::number(i));
    const QStringList lines = bodies(log);
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), "Index: 2");
    EXPECT_EQ(lines.last(), "Index: 1001");
    // Lowering the limit cuts at the other end: the newest lines go, and 11 becomes the last one.
    log.setLimit(10);
    EXPECT_EQ(bodies(log).last(), "Index: 11");
}

// The slot logs again while the signal is still being delivered. The depth counter lets only the
// first signal do so, or each new line would set off another without end. "first" must already be
// in the list by then to stand before "seen".
TEST(Log, ReceiversMayLogAgain)
{
    Log log;
    int depth = 0;
    QObject::connect(&log, &AbstractLog::messageLogged, [&](const QString &) {
        if (depth++ == 0)
            log.information(LogArea::Progress, "seen");
    });
    log.information(LogArea::Progress, "first");
    EXPECT_EQ(bodies(log), (QStringList {"Progress: first", "Progress: seen"}));
}

TEST(Log, NullLogDiscardsEverything)
{
    NullLog log;
    QSignalSpy spy(&log, &AbstractLog::messageLogged);
    log.error(LogArea::Server, "lost");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_EQ(spy.count(), 0);
}

class LogFileTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/tqppro.log"; }

    QStringList fileLines() const
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Latin-1 turns each byte into one character, so a multi-byte sequence in the file would
        // show as extra characters. The newline at the end would leave an empty last part, which
        // is skipped.
        return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // A failed ASSERT leaves only this helper, not the calling test. The file is closed on return,
    // so the content is in place before a Log opens it.
    void writeFile(const QByteArray &content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(LogFileTest, LinesGoToTheFileAfterTheStartLine)
{
    Log log;
    log.setFilename(path());
    log.warning(LogArea::Eboard, QString::fromUtf8("Привет"));
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith("TORVEX Quillon Pro " + Version().text() + " started on "));
    // The six Cyrillic letters have no Latin-1 form, and each becomes one question mark in the
    // file.
    EXPECT_TRUE(lines.at(1).endsWith("Eboard: [Warning] ??????"));
    // The start line belongs to the file alone; the list in memory holds just the warning.
    EXPECT_EQ(log.messages().size(), 1);
}

// The date in the first line of the file decides. It is yesterday's, so both old lines are dropped
// and only the new start line remains.
TEST_F(LogFileTest, AFileBegunOnAnEarlierDayStartsAnew)
{
    const QString yesterday = QDateTime::currentDateTime().addDays(-1).toString(Qt::TextDate);
    writeFile(("TORVEX Quillon Pro 1.5 started on " + yesterday + "\n12:00:00 Book: old\n").toLatin1());
    Log log;
    log.setFilename(path());
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains("started on"));
}

// With today's date in the first line the old content stays: two planted lines and the new start
// line make 3.
TEST_F(LogFileTest, AFileOfTodayIsContinued)
{
    const QString today = QDateTime::currentDateTime().toString(Qt::TextDate);
    writeFile(("TORVEX Quillon Pro 1.5 started on " + today + "\n12:00:00 Book: earlier\n").toLatin1());
    Log log;
    log.setFilename(path());
    EXPECT_EQ(fileLines().size(), 3);
}

} // namespace
