// A PGN file reads alike on every road into the program: read directly, imported into a
// database from the file (runs parsed on several threads) and from memory (one
// sequential reader), and written again and read back. Games, errors and the lines the
// errors are logged with agree, whatever line ends, layout or character set the file has.
#include "databasetestsupport.h"

#include <database.h>

#include <formatpgn.h>
#include <pgnimport.h>
#include <test_paths.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>

namespace {

using namespace databasetest;

struct Reading
{
    QStringList games;
    // The reader's log lines, without the file name.
    QStringList log;
};

// A database stores the ply count it computes; a game read from a file holds none.
QString pgnWithoutPlyCount(const Game &game)
{
    static const QRegularExpression plyCount(QStringLiteral("\\[PlyCount \"\\d*\"\\]\n"));
    return pgnOf(game).remove(plyCount);
}

QStringList parseErrors()
{
    static const QRegularExpression fileName(QStringLiteral("\\([^():]*:"));
    QStringList lines;
    for (const QString &line : takeLogLines()) {
        const qsizetype at = line.indexOf(QLatin1String("PGN parse error"));
        if (at >= 0)
            lines.append(line.mid(at).replace(fileName, QStringLiteral("(:")));
    }
    return lines;
}

class PgnImportPaths : public DatabaseTest
{
protected:
    QString write(const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("games.pgn"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return file;
    }

    Reading direct(const QString &file)
    {
        takeLogLines();
        Reading reading;
        PgnImport reader;
        EXPECT_FALSE(reader.open(file, QString()).isError());
        while (reader.hasNext())
            reading.games.append(pgnWithoutPlyCount(reader.next()));
        reading.log = parseErrors();
        return reading;
    }

    Reading imported(PgnImport &reader)
    {
        takeLogLines();
        Reading reading;
        const QString name = path(QStringLiteral("import%1.tqp").arg(++m_databases));
        Database db(name);
        EXPECT_TRUE(db.create());
        db.import(&reader);
        for (int i = 1; i <= db.size(); ++i)
            reading.games.append(pgnWithoutPlyCount(db.game(i)));
        reading.log = parseErrors();
        return reading;
    }

    // From the file: the runs parsed on several threads.
    Reading importedFromFile(const QString &file)
    {
        PgnImport reader;
        EXPECT_FALSE(reader.open(file, QString()).isError());
        return imported(reader);
    }

    // From memory: one reader, sequentially.
    Reading importedFromMemory(const QByteArray &bytes)
    {
        PgnImport reader;
        reader.setData(bytes);
        return imported(reader);
    }

    int m_databases = 0;
};

QStringList withoutEco(QStringList games)
{
    static const QRegularExpression eco(QStringLiteral("\\[ECO \"[^\"]*\"\\]\n"));
    for (QString &game : games)
        game.remove(eco);
    return games;
}

QByteArray toCarriageReturns(QByteArray bytes)
{
    return bytes.replace('\n', '\r');
}

QByteArray toWindowsLineEnds(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

QByteArray withoutBlankLines(QByteArray bytes)
{
    while (bytes.contains("\n\n"))
        bytes.replace("\n\n", "\n");
    return bytes;
}

// Each game on one line of its own.
QByteArray oneGamePerLine(QByteArray bytes)
{
    bytes.replace("\n\n[", "\x01[");
    bytes.replace('\n', ' ');
    return bytes.replace('\x01', '\n');
}

} // namespace

TEST_F(PgnImportPaths, BrokenFilesReadAlikeOnEveryPath)
{
    const QByteArray games = "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 {a\ncomment} e5 2. Ke3 Nc6 1-0\n\n"
                             "[Event \"b\"]\n\n1. d4 d5 2. c4 *\n\n"
                             "[Event \"c\"]\n\n1. c4 e5 2. Nc3\nNf6 3. Ke3 *\n\n";
    QByteArray deep = "[Event \"deep\"]\n\n1. e4 ";
    for (int i = 0; i < 101; ++i)
        deep += "( 1. d4 ";
    deep += QByteArray(101, ')') + " e5 *\n\n";
    const QByteArray junk = "[Event \"a\"]\n\n1. e4 e5 1-0\n\n### <-- not even a valid token\n\n"
                            "[Event \"b\"]\n\n1. d4 -- 2. c4 *\n\n-- a null move alone\n\n"
                            "[Event \"c\"]\n\n1. c4 *\n";
    const QByteArray brokenValue = "[Event \"e\"]\n[Site \"Somewhere\non the Earth\"]\n[White \"w\"]\n\n"
                                   "1. e4 e5 1-0\n\n[Event \"next\"]\n\n1. d4 *\n";
    const struct
    {
        const char *what;
        QByteArray bytes;
        int games;
        QStringList log;
        // Texts the games must hold (a comment at a cut, a tag).
        QStringList holds;
    } cases[] = {
        {"a file of games", games, 3,
            {"PGN parse error in game 1 (:5): illegal move 'Ke3'",
                "PGN parse error in game 3 (:14): illegal move 'Ke3'"},
            {"{a comment}", "{illegal move 'Ke3'} 1-0", "Nf6 {illegal move 'Ke3'} *"}},
        {"carriage returns", toCarriageReturns(games), 3,
            {"PGN parse error in game 1 (:5): illegal move 'Ke3'",
                "PGN parse error in game 3 (:14): illegal move 'Ke3'"},
            {"{a comment}"}},
        {"Windows line ends", toWindowsLineEnds(games), 3,
            {"PGN parse error in game 1 (:5): illegal move 'Ke3'",
                "PGN parse error in game 3 (:14): illegal move 'Ke3'"},
            {"{a comment}"}},
        {"no blank lines", withoutBlankLines(games), 3,
            {"PGN parse error in game 1 (:4): illegal move 'Ke3'",
                "PGN parse error in game 3 (:9): illegal move 'Ke3'"},
            {"{a comment}"}},
        {"one game per line", oneGamePerLine(games), 3,
            {"PGN parse error in game 1 (:1): illegal move 'Ke3'",
                "PGN parse error in game 3 (:3): illegal move 'Ke3'"},
            {"{a comment}"}},
        {"a variation too deep", deep, 1,
            {"PGN parse error in game 1 (:3): variation deeper than 100 levels dropped"},
            {"{variation deeper than 100 levels dropped}"}},
        {"junk between games", junk, 3,
            {"PGN parse error in game 2 (:5): illegal move 'not'",
                "PGN parse error in game 4 (:11): no header"},
            {"1.d4 -- 2.c4 *"}},
        {"a tag value broken across a line end", brokenValue, 2,
            {"PGN parse error in game 1 (:3): tag value broken across a line end"},
            {"[Site \"Somewhere on the Earth\"]", "[White \"w\"]", "1.e4 e5 1-0"}},
    };
    for (const auto &c : cases) {
        const QString file = write(c.bytes);
        const Reading read = direct(file);
        EXPECT_EQ(read.games.size(), c.games) << c.what;
        EXPECT_EQ(read.log, c.log) << c.what;
        // The writer breaks long lines: texts are compared with their white space simplified.
        const QString all = read.games.join(QLatin1Char(' ')).simplified();
        for (const QString &text : c.holds)
            EXPECT_TRUE(all.contains(text))
                << c.what << ": " << qPrintable(text) << " in " << qPrintable(all);

        const Reading fromFile = importedFromFile(file);
        EXPECT_EQ(fromFile.games, read.games) << c.what;
        EXPECT_EQ(fromFile.log, read.log) << c.what;
        const Reading fromMemory = importedFromMemory(c.bytes);
        EXPECT_EQ(fromMemory.games, read.games) << c.what;
        EXPECT_EQ(fromMemory.log, read.log) << c.what;

        // Written out, the games read back as they are, cuts and all, without an error.
        // (Read without an error, a game cut before is given its opening's code.)
        const Reading again = direct(write(read.games.join(QLatin1Char('\n')).toUtf8()));
        EXPECT_EQ(withoutEco(again.games), withoutEco(read.games)) << c.what;
        EXPECT_TRUE(again.log.isEmpty()) << c.what << ": " << qPrintable(again.log.join(QLatin1Char('\n')));
    }
}

// The character set is decided once for the file, from the window that holds the first
// text that is not UTF-8 as the file is read from its start: a run imported later, and a
// reader resuming at that run, decide alike. Here a Western name stands in the first MiB
// and Cyrillic comments come just after it.
TEST_F(PgnImportPaths, OneCharacterSetDecisionForTheFile)
{
    const QByteArray plain = "[Event \"plain\"]\n\n1. e4 {" + QByteArray(2000, 'c') + "} e5 2. Nf3 Nc6 *\n\n";
    QByteArray bytes;
    while (bytes.size() < 300000)
        bytes += plain;
    bytes += "[Event \"named\"]\n[White \"M\xFCller\"]\n\n1. d4 d5 *\n\n";
    while (bytes.size() < 1100000)
        bytes += plain;
    for (int i = 0; i < 200; ++i)
        bytes += "[Event \"cyrillic\"]\n\n1. e4 {\xD5\xEE\xF0\xEE\xF8\xE8\xE9 \xF5\xEE\xE4} e5 *\n\n";
    const QString file = write(bytes);
    const Reading read = direct(file);
    const Reading fromFile = importedFromFile(file);
    ASSERT_EQ(fromFile.games.size(), read.games.size());
    EXPECT_EQ(fromFile.games, read.games);
    EXPECT_TRUE(read.games.join(QString()).contains(QStringLiteral("M\u00FCller")));
    EXPECT_EQ(importedFromMemory(bytes).games, read.games);
}

// A file in UTF-16 with its byte order mark reads as the same text in UTF-8 would, on every
// path, in either byte order. A character of two UTF-16 units stands across the end of the
// first MiB read, and the file is large enough to be imported in several runs.
TEST_F(PgnImportPaths, AFileInUtf16ReadsAsItsTextInUtf8)
{
    const QString plain = QStringLiteral("[Event \"plain\"]\n[White \"M\u00FCller\"]\n[Black \"\u041F\u0451\u0442\u0440\"]\n\n"
                                         "1. e4 {\u0445\u043E\u0434} e5 2. Nf3 Nc6 *\n\n");
    QString text;
    while (text.size() < 500000)
        text += plain;
    const QString opening = QStringLiteral("[Event \"cut\"]\n\n1. e4 {");
    // Units of the text are read 524288 at a time after the mark.
    const qsizetype cutAt = 524287;
    text += opening + QString(cutAt - text.size() - opening.size(), QLatin1Char('c'));
    ASSERT_EQ(text.size(), cutAt);
    text += QStringLiteral("\U0001F600} e5 *\n\n");
    ASSERT_TRUE(text.at(cutAt).isHighSurrogate());
    while (text.size() < 1200000)
        text += plain;

    const Reading expected = direct(write(text.toUtf8()));
    ASSERT_GT(expected.games.size(), 5000);
    ASSERT_TRUE(expected.log.isEmpty()) << qPrintable(expected.log.join(QLatin1Char('\n')));
    EXPECT_TRUE(expected.games.join(QString()).contains(QStringLiteral("\U0001F600")));
    for (const QStringConverter::Encoding encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QString file = write(encoder.encode(text));
        const Reading read = direct(file);
        EXPECT_EQ(read.games, expected.games) << encoding;
        EXPECT_TRUE(read.log.isEmpty()) << encoding << qPrintable(read.log.join(QLatin1Char('\n')));
        const Reading fromFile = importedFromFile(file);
        EXPECT_EQ(fromFile.games, expected.games) << encoding;
        EXPECT_TRUE(fromFile.log.isEmpty()) << encoding;
    }
}

// Every fixture of the readers and the real collections: the import gives the games of
// a direct read.
TEST_F(PgnImportPaths, DatabaseImportGivesTheGamesOfADirectRead)
{
    QStringList files;
    for (const QString &folder :
        {QStringLiteral(FORMATS_FIXTURES), QStringLiteral(FORMATS_FIXTURES "/fuzz")}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.pgn")}, QDir::Files))
            files.append(dir.filePath(name));
    }
    ASSERT_GE(files.size(), 10);
    for (const char *collection : testpaths::pgnCollections) {
        files.append(QString::fromStdString(testpaths::pgnCollection(collection)));
        ASSERT_TRUE(QFile::exists(files.constLast())) << qPrintable(files.constLast());
    }
    for (const QString &file : files) {
        const Reading read = direct(file);
        const Reading fromFile = importedFromFile(file);
        EXPECT_EQ(fromFile.games.size(), read.games.size()) << qPrintable(file);
        EXPECT_EQ(fromFile.games, read.games) << qPrintable(file);
        EXPECT_EQ(fromFile.log, read.log) << qPrintable(file);
    }
}
