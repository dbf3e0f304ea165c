// A PGN file is imported in runs cut at blank lines before a tag and parsed on several
// threads: whatever the file holds at or across a cut, the games, errors and messages are
// those of reading the same bytes in one pass.
#include "databasetestsupport.h"

#include <database.h>
#include <importpipeline.h>
#include <importpipelinefuzzing.h>

#include <pgnimport.h>
#include <textbuffer.h>

#include <QFile>

#include <memory>
#include <random>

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

// Runs end before a tag that begins a line after a blank line or after a line that ends
// with a result, whatever the line ends; never between two tag lines or inside a line.
TEST(ImportPipelineCuts, AtTheStartOfAGameWithAnyLineEnds)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        qsizetype cut;
    } cases[] = {
        {"line feeds", "1-0\n\n[Event", 5},
        {"carriage returns", "1-0\r\r[Event", 5},
        {"Windows line ends", "1-0\r\n\r\n[Event", 7},
        {"no blank line after a result", "e5 1-0\n[Event", 7},
        {"no blank line after an unknown result", "e5 *  \r[Event", 7},
        {"a draw", "1/2-1/2\r\n[Event", 9},
        {"between tag lines", "[Event \"x\"]\n[Site \"y\"]", -1},
        {"a result glued to a word", "e5 x1-0\n[Event", -1},
        {"inside a line", "1-0 [Event", -1},
        {"after moves without a result", "1. e4 e5\n[Event", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportPipeline::findCut(c.bytes, 1), c.cut) << c.what;
}

// A file of a few games of every kind the reader meets, in one of its line-end layouts.
QByteArray randomFile(std::mt19937 &random)
{
    const QByteArray pieces[] = {
        "[Event \"plain\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n",
        "[Event \"no blank\"]\n1. d4 d5 *\n",
        "[Event \"comment\"]\n\n1. e4 {a comment\nover two lines} e5 (1... c5 2. Nf3) 2. Nf3 *\n\n",
        "[Event \"open\"]\n\n1. e4 {left open\n\n[Event \"not a game\"]\n} e5 1-0\n\n",
        "[Event \"after\"]\n\n1. e4 e5 1-0 {trailing\n\n[Event \"in the comment\"] }\n\n",
        "[Event \"illegal\"]\n\n1. e4 e5 2. Ke3 1-0\n\n",
        "[Event \"unfinished\"]\n\n1. e4 e5\n\n",
        "### <-- not even a valid token\n\n",
        "[Event \"broken\"]\n[Site \"Somewhere\non the Earth\"]\n\n1. c4 *\n\n",
        "[Event \"open value]\n[White \"w\"]\n1. c4 *\n",
        "1. e4 e5 2. Nf3 *\n\n",
        "[Event \"Caf\xe9\"]\n[White \"M\xfcller\"]\n\n1. c4 0-1\n\n",
        "[Event \"cp1251\"]\n\n1. e4 {\xD5\xEE\xF0\xEE\xF8\xE8\xE9 \xF5\xEE\xE4} e5 *\n\n",
        "%escaped line\n[Event \"escape\"]\n\n1. e4 -- 2. d4 *\n\n",
        "[Event \"one line\"] [Result \"*\"] 1. e4 e5 *\n",
        "[Event \"fen\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *\n\n",
    };
    QByteArray bytes;
    const int count = 1 + int(random() % 12);
    for (int i = 0; i < count; ++i)
        bytes += pieces[random() % std::size(pieces)];
    switch (random() % 4) {
    case 0:
        bytes.replace('\n', '\r');
        break;
    case 1:
        bytes.replace("\n", "\r\n");
        break;
    case 2:
        while (bytes.contains("\n\n"))
            bytes.replace("\n\n", "\n");
        break;
    default:
        break;
    }
    return bytes;
}

// Files of every layout, cut into runs of every size: the games, errors and messages of
// one sequential read. Runs too long for their bound hand the rest to the reader.
TEST_F(ImportPipelineTest, AnySplitIntoRunsReadsAsOneSequentialRead)
{
    std::mt19937 random(20261218);
    for (int round = 0; round < 120; ++round) {
        const QByteArray bytes = randomFile(random);
        const qsizetype runSize = 1 + qsizetype(random() % 300);
        const QString difference = importpipelinefuzzing::difference(bytes, runSize, m_roots.root());
        EXPECT_TRUE(difference.isEmpty()) << "run size " << runSize << ": " << qPrintable(difference) << "\n"
                                          << bytes.toStdString();
    }
}

// Several files in one import, each cut into runs (an empty one or one in UTF-16 among
// them now and then): the games, errors and messages of their importer reading them one
// after the other.
TEST_F(ImportPipelineTest, SeveralFilesReadAsTheFilesOneAfterTheOther)
{
    const auto utf16 = [](const QByteArray &bytes) {
        const QString text = QString::fromUtf8(bytes);
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    std::mt19937 random(20270101);
    for (int round = 0; round < 60; ++round) {
        QList<QByteArray> files;
        const int count = 2 + int(random() % 3);
        for (int i = 0; i < count; ++i) {
            const unsigned kind = random() % 6;
            files.append(kind == 0 ? QByteArray() : kind == 1 ? utf16(randomFile(random)) : randomFile(random));
        }
        const qsizetype runSize = 1 + qsizetype(random() % 300);
        const QString difference = importpipelinefuzzing::difference(files, runSize, m_roots.root());
        EXPECT_TRUE(difference.isEmpty()) << "run size " << runSize << ": " << qPrintable(difference) << "\n"
                                          << files.join("\n--- next file ---\n").toStdString();
    }
}

// The one-byte code page of a file is the one its first text that is not UTF-8 decided,
// from the window of the file that holds it, which reaches past the run of that text. A
// later run judged alone would decide otherwise (Cyrillic words in the next window, far
// from the first, Western, text): it reads in the file's code page, whether it was parsed
// before the file's was known or the importer reads on from a run with an error.
TEST_F(ImportPipelineTest, RunsReadInTheCodePageTheFileDecided)
{
    const QByteArray cyrillic = "[Event \"cp1251\"]\n[White \"\xD5\xEE\xF0\xEE\xF8\xE8\xE9\"]\n\n1. e4 "
                                "{\xD5\xEE\xF0\xEE\xF8\xE8\xE9 \xF5\xEE\xE4 \xE1\xE5\xEB\xFB\xF5} e5 *\n\n";
    const QByteArray illegal = "[Event \"illegal\"]\n\n1. e4 e5 2. Ke3 1-0\n\n";
    const struct
    {
        const char *what;
        qsizetype western;
        qsizetype cyrillicFrom;
        QByteArray beforeCyrillic;
    } cases[] = {
        {"Cyrillic in the next window", TextBuffer::firstRead - 3 * ImportPipeline::chunkSize / 2,
            TextBuffer::firstRead + 1000, QByteArray()},
        {"an error just before it", TextBuffer::firstRead - 3 * ImportPipeline::chunkSize / 2,
            TextBuffer::firstRead + 1000, illegal},
        {"Cyrillic in later runs of the first window", 1000, 3 * ImportPipeline::chunkSize, QByteArray()},
    };
    for (const auto &c : cases) {
        QByteArray bytes;
        int number = 0;
        while (bytes.size() < c.western)
            bytes += game(number++);
        bytes += "[Event \"Western\"]\n[White \"M\xfcller\"]\n\n1. c4 0-1\n\n";
        while (bytes.size() < c.cyrillicFrom)
            bytes += game(number++);
        bytes += c.beforeCyrillic;
        for (int i = 0; i < 2000; ++i)
            bytes += cyrillic;
        const QString difference
            = importpipelinefuzzing::difference(bytes, ImportPipeline::chunkSize, m_roots.root());
        EXPECT_TRUE(difference.isEmpty()) << c.what << ": " << qPrintable(difference.left(2000));
    }
}

} // namespace
