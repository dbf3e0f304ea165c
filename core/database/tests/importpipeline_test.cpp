// A PGN file is imported in runs cut at blank lines before a tag and parsed on several
// threads: whatever the file holds at or across a cut, the games, errors and messages are
// those of reading the same bytes in one pass.
#include "databasetestsupport.h"

#include <database.h>
#include <importpipeline.h>

#include <pgnimport.h>

#include <QFile>

#include <memory>

namespace {

using namespace databasetest;

class ImportPipelineTest : public DatabaseTest
{
protected:
    struct Outcome
    {
        QStringList games;
        int errors = 0;
        QStringList messages;
    };

    Outcome imported(const QString &name, PgnImport &reader)
    {
        Outcome outcome;
        Database db(path(name + QStringLiteral(".tqp")));
        EXPECT_TRUE(db.create());
        // Errors are reported by the reader on its own thread, with the number of the game.
        QObject::connect(&reader, &AbstractImport::error, [&outcome, &reader](const QString &message) {
            outcome.messages.append(QString::number(reader.gameNumber()) + QLatin1Char(' ') + message);
        });
        EXPECT_TRUE(db.import(&reader));
        outcome.errors = reader.errorCount();
        for (int i = 1; i <= db.size(); ++i)
            outcome.games.append(pgnOf(db.game(i)));
        return outcome;
    }
};

// A game of about a kilobyte.
QByteArray game(int number, int commentLength = 1000)
{
    return QByteArray("[Event \"Event ") + QByteArray::number(number % 7) + "\"]\n[White \"White "
        + QByteArray::number(number) + "\"]\n[Black \"Black\"]\n[Result \"1-0\"]\n\n1. e4 {"
        + QByteArray(commentLength, 'c') + "} e5 2. Nf3 $1 (2. f4 exf4) Nc6 1-0\n\n";
}

TEST_F(ImportPipelineTest, RunsReadAsTheWholeFile)
{
    // Each text begins a few bytes before the first cut is looked for: the cut falls at
    // its first blank line before a "[".
    struct Case
    {
        const char *name;
        QByteArray text;
        bool windowsLineEnds = false;
    };
    const Case cases[] = {
        {"clean games", QByteArray()},
        {"a comment over a blank line and a tag",
            "[Event \"x\"]\n\n1. e4 {a comment\n\n[Event \"not a game\"]\n} e5 1-0\n\n"},
        {"a comment after the result",
            "[Event \"x\"]\n\n1. e4 e5 1-0 {trailing\n\n[Event \"in the comment\"] } \n\n"},
        {"a blank line between tag pairs", "[Event \"x\"]\n\n[White \"same game\"]\n\n1. d4 1/2-1/2\n\n"},
        {"an illegal move", "[Event \"x\"]\n\n1. e4 e5 2. Ke3 1-0\n\n[Event \"y\"]\n\n1. d4 *\n\n"},
        {"a one-byte character set", "[Event \"Caf\xe9\"]\n[White \"M\xfcller\"]\n\n1. c4 0-1\n\n"},
        {"a game without result", "[Event \"x\"]\n\n1. e4 e5\n\n[Event \"y\"]\n\n1. d4 *\n\n"},
        {"Windows line ends", "[Event \"x\"]\n\n[White \"same game\"]\n\n1. d4 1/2-1/2\n\n", true},
    };
    for (const Case &c : cases) {
        QByteArray bytes;
        int number = 0;
        while (bytes.size() + 3000 < ImportPipeline::chunkSize)
            bytes += game(number++);
        const QByteArray filler = game(number);
        bytes += game(number++, int(1000 + ImportPipeline::chunkSize - 5 - bytes.size() - filler.size()));
        ASSERT_EQ(bytes.size(), ImportPipeline::chunkSize - 5);
        bytes += c.text;
        // Runs enough for every thread, and an error late in the file read once.
        while (bytes.size() < 8 * ImportPipeline::chunkSize)
            bytes += game(number++);
        bytes += "[Event \"late\"]\n\n1. e4 e5 2. Qxf7 *\n\n";
        bytes += game(number++);
        if (c.windowsLineEnds)
            bytes.replace("\n", "\r\n");
        const QString file = path(QStringLiteral("games.pgn"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();

        PgnImport fromMemory;
        fromMemory.setData(bytes);
        const Outcome expected = imported(QStringLiteral("memory"), fromMemory);
        PgnImport fromFile;
        ASSERT_TRUE(fromFile.open(file, QStringLiteral("Importing")));
        const Outcome actual = imported(QStringLiteral("file"), fromFile);

        EXPECT_GE(actual.games.size(), number) << c.name;
        EXPECT_EQ(actual.games, expected.games) << c.name;
        EXPECT_EQ(actual.errors, expected.errors) << c.name;
        EXPECT_EQ(actual.messages, expected.messages) << c.name;
        // The reader stands at the end of the file, as after reading it all.
        EXPECT_FALSE(fromFile.hasNext()) << c.name;
        EXPECT_EQ(fromFile.progress(), 100) << c.name;
        QFile::remove(file);
    }
}

} // namespace
