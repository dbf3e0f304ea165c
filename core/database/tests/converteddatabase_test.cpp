// PGN and live databases through their native working copies: reuse while the source
// is unchanged, a new import after it changed, saving back, moving, creating, and the
// live database filled from a PGN text.
#include "databasetestsupport.h"

#include <databasefactory.h>
#include <livedatabase.h>
#include <pgndatabase.h>

#include <configuration.h>
#include <formatpgn.h>
#include <pgnimport.h>

#include <log.h>
#include <paths.h>
#include <services.h>
#include <test_paths.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace {

using namespace databasetest;

const QByteArray twoGames = "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 1-0\n\n[White \"C\"]\n\n1. d4 d5 *\n";

class ConvertedDatabaseTest : public DatabaseTest
{
protected:
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return file.fileName();
    }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file's time moved into the future, as a save from another program would.
    static void touch(const QString &file, int seconds)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
    }
};

TEST_F(ConvertedDatabaseTest, TheWorkingCopyIsReusedWhileTheSourceIsUnchanged)
{
    const QString pgn = writeFile(QStringLiteral("games.pgn"), twoGames);
    const Game extra = gameFromPgn(QStringLiteral("1. c4 *"));
    {
        PgnDatabase database(pgn);
        ASSERT_TRUE(database.open());
        EXPECT_EQ(database.filename(), pgn);
        EXPECT_EQ(database.name(), QStringLiteral("games"));
        EXPECT_FALSE(database.isNative());
        EXPECT_EQ(database.workingCopy(), Paths::convertedFilename(pgn));
        EXPECT_EQ(database.size(), 2);
        EXPECT_FALSE(database.isModified());
        ASSERT_TRUE(waitForIndexing(database));
        ASSERT_TRUE(database.appendGame(extra));
        EXPECT_TRUE(database.isModified());
        database.setAutoDelete(false); // as at a quit
    }
    // The next run: the copy with its unsaved game is reopened, no game read from the file.
    {
        PgnDatabase database(pgn);
        ASSERT_TRUE(database.open());
        EXPECT_EQ(database.size(), 3);
        EXPECT_TRUE(database.isModified());
        database.setAutoDelete(false);
    }
    // Saved by another program: imported afresh.
    touch(pgn, 60);
    {
        PgnDatabase database(pgn);
        ASSERT_TRUE(database.open());
        EXPECT_EQ(database.size(), 2);
        EXPECT_FALSE(database.isModified());
    }
    // Closing a tab deletes the copy.
    EXPECT_FALSE(QFile::exists(Paths::convertedFilename(pgn)));
}

TEST_F(ConvertedDatabaseTest, ACopyOfAnotherSourceIsNotReused)
{
    const QString pgn = writeFile(QStringLiteral("games.pgn"), twoGames);
    const QString other = writeFile(QStringLiteral("other.pgn"), "1. c4 *\n");
    {
        PgnDatabase database(other);
        ASSERT_TRUE(database.open());
        database.setAutoDelete(false);
    }
    // The copy of other.pgn put in the place of games.pgn's copy names its own source.
    ASSERT_TRUE(QFile::copy(Paths::convertedFilename(other), Paths::convertedFilename(pgn)));
    PgnDatabase database(pgn);
    EXPECT_FALSE(database.hasValidCache());
    ASSERT_TRUE(database.open());
    EXPECT_EQ(database.size(), 2);
}

TEST_F(ConvertedDatabaseTest, OpeningResults)
{
    struct Case
    {
        const char *what;
        QByteArray content; // null: no file
        IOStatus::Result result;
        qint64 games;
    };
    const Case cases[] = {
        {"no game, no error", "\n\n", IOStatus::Ok, 0},
        {"no game, errors", ")))\n{a comment}\n", IOStatus::Error, 0},
        {"missing", QByteArray(), IOStatus::Error, 0},
    };
    for (const Case &c : cases) {
        const QString pgn = path(QStringLiteral("case.pgn"));
        QFile::remove(pgn);
        if (!c.content.isNull())
            writeFile(QStringLiteral("case.pgn"), c.content);
        PgnDatabase database(pgn);
        const IOStatus status = database.open();
        EXPECT_EQ(status.result(), c.result) << c.what << ": " << qPrintable(status.errorMessage());
        EXPECT_EQ(database.size(), c.games) << c.what;
        // A failed opening leaves no source named, so the next one imports again.
        if (!status) {
            EXPECT_FALSE(database.hasValidCache()) << c.what;
        }
    }
}

TEST_F(ConvertedDatabaseTest, SavingWritesThePgnFileBack)
{
    const QString pgn = writeFile(QStringLiteral("games.pgn"), twoGames);
    PgnDatabase database(pgn);
    ASSERT_TRUE(database.open());
    ASSERT_TRUE(waitForIndexing(database));
    ASSERT_TRUE(database.appendGame(gameFromPgn(QStringLiteral("[White \"New\"]\n\n1. c4 c5 0-1"))));
    ASSERT_TRUE(database.isModified());
    ASSERT_TRUE(database.save());
    EXPECT_FALSE(database.isModified());
    const QList<Game> saved = gamesFromPgn(QString::fromUtf8(contents(pgn)));
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.at(0).tag(TagWhite), QStringLiteral("A"));
    EXPECT_EQ(saved.at(2).tag(TagWhite), QStringLiteral("New"));
    EXPECT_EQ(saved.at(2).result(), BlackWins);
    // The saved file and the copy agree: the copy stays valid.
    EXPECT_TRUE(database.hasValidCache());

    // A save that cannot replace the file leaves the working copy and its flag.
    ASSERT_TRUE(database.appendGame(gameFromPgn(QStringLiteral("1. b3 *"))));
    ASSERT_TRUE(QFile::remove(pgn));
    ASSERT_TRUE(QDir().mkpath(pgn));
    EXPECT_TRUE(database.save().isError());
    EXPECT_TRUE(database.isModified());
    EXPECT_EQ(database.size(), 4);
    ASSERT_TRUE(QDir().rmdir(pgn));

    // Moved to a new file, the next save writes there.
    const QString moved = path(QStringLiteral("moved.pgn"));
    ASSERT_TRUE(database.setNewFilename(moved));
    EXPECT_EQ(database.filename(), moved);
    EXPECT_EQ(database.name(), QStringLiteral("moved"));
    EXPECT_TRUE(database.isModified());
    ASSERT_TRUE(database.save());
    EXPECT_EQ(gamesFromPgn(QString::fromUtf8(contents(moved))).size(), 4);
    EXPECT_FALSE(database.setNewFilename(path(QStringLiteral("missing/folder.pgn"))));

    LiveDatabase live(QUrl(QStringLiteral("https://example.org/live.pgn")));
    EXPECT_FALSE(live.setNewFilename(path(QStringLiteral("live.pgn"))));

    const QString created = path(QStringLiteral("new.pgn"));
    std::unique_ptr<Database> fresh(CreateFactory::create(created));
    ASSERT_TRUE(dynamic_cast<PgnDatabase *>(fresh.get()));
    ASSERT_TRUE(fresh->create());
    EXPECT_TRUE(QFile::exists(created));
    EXPECT_EQ(fresh->size(), 0);
}

// A user's PGN file written back after one game got a comment: the games not touched are
// written as they stood, with the file's own ECO codes whatever "Overwrite existing ECO
// codes" says (the setting only fills a missing code), and without PlyCount tags when the
// file had none. A native import of the same file keeps the setting's meaning.
TEST_F(ConvertedDatabaseTest, SavingKeepsTheGamesNotTouched)
{
    const QString moves[] = {QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0"),
        QStringLiteral("1. d4 d5 2. c4 e6 0-1"), QStringLiteral("1. c4 e5 2. Nc3 Nf6 1/2-1/2")};
    // Codes no classification gives these openings; the last game has none.
    const QString codes[] = {QStringLiteral("B99"), QStringLiteral("A00"), QString()};
    FormatPgn writer;
    writer.setPlyCountWritten(false);
    QList<Game> games;
    QString file;
    for (int i = 0; i < 3; ++i) {
        Game game = gameFromPgn(moves[i]);
        game.setTag(TagWhite, QStringLiteral("Player %1").arg(i));
        game.setTag(TagECO, codes[i]);
        games.append(game);
        file += writer.saveGame(game);
    }
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        Services::configuration()->setValue(Configuration::advancedOverwriteEco, overwrite);
        const QString pgn = writeFile(QStringLiteral("user-%1.pgn").arg(overwrite), file.toUtf8());
        PgnDatabase database(pgn);
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(waitForIndexing(database));
        ASSERT_EQ(database.size(), 3);
        EXPECT_EQ(database.game(1).tag(TagECO), codes[0]);
        const QString filled = database.game(3).tag(TagECO);
        EXPECT_FALSE(filled.isEmpty());

        Game edited = database.game(2);
        edited.goToStart();
        edited.forward();
        edited.setComment(QStringLiteral("a new comment"));
        ASSERT_TRUE(database.replace(2, edited));
        ASSERT_TRUE(database.save());
        Game third = games.at(2);
        third.setTag(TagECO, filled);
        EXPECT_EQ(QString::fromUtf8(contents(pgn)),
            writer.saveGame(games.at(0)) + writer.saveGame(edited) + writer.saveGame(third));

        Database native(path(QStringLiteral("native-%1.tqp").arg(overwrite)));
        ASSERT_TRUE(native.create());
        PgnImport importer;
        ASSERT_TRUE(importer.open(pgn, QStringLiteral("Importing")));
        ASSERT_TRUE(native.import(&importer));
        EXPECT_EQ(native.game(1).tag(TagECO) == codes[0], !overwrite);
    }
    Services::configuration()->resetValue(Configuration::advancedOverwriteEco);
}

// The real collections as a user's files: saved with nothing changed they are written as they
// were, byte for byte; saved after one game got a comment, every other game keeps its own text
// (line ends, move numbers, tag order, line breaks), and the changed game reads back changed.
TEST_F(ConvertedDatabaseTest, SavingWritesTheUntouchedGamesAsTheFileHadThem)
{
    // Where the file's game `n` (from 1) begins: in these files at a tag after a blank line.
    const auto gameStart = [](const QByteArray &bytes, int n) {
        qsizetype at = 0;
        for (int seen = 1; seen < n && at >= 0; ++seen) {
            const qsizetype unix = bytes.indexOf("\n\n[", at + 1);
            const qsizetype windows = bytes.indexOf("\r\n\r\n[", at + 1);
            at = windows >= 0 && (unix < 0 || windows < unix) ? windows + 4 : unix < 0 ? -1 : unix + 2;
        }
        return at;
    };
    for (const char *collection : testpaths::pgnCollections) {
        const QString name = QString::fromLatin1(collection);
        SCOPED_TRACE(qPrintable(name));
        const QByteArray original = contents(QString::fromStdString(testpaths::pgnCollection(collection)));
        ASSERT_FALSE(original.isEmpty());
        const QString pgn = writeFile(name, original);
        PgnDatabase database(pgn);
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(waitForIndexing(database));
        ASSERT_TRUE(database.save());
        EXPECT_TRUE(contents(pgn) == original);

        Game edited = database.game(2);
        edited.goToStart();
        edited.forward();
        edited.setComment(QStringLiteral("a new comment"));
        ASSERT_TRUE(database.replace(2, edited));
        ASSERT_TRUE(database.save());
        const QByteArray saved = contents(pgn);
        const qsizetype second = gameStart(original, 2);
        const qsizetype third = gameStart(original, 3);
        ASSERT_GT(second, 0);
        ASSERT_GT(third, second);
        EXPECT_TRUE(saved.startsWith(original.left(second)));
        EXPECT_TRUE(saved.endsWith(original.mid(third)));
        EXPECT_NE(saved, original);

        PgnImport reader;
        ASSERT_FALSE(reader.open(pgn, QString()).isError());
        int games = 0;
        while (reader.hasNext()) {
            Game game = reader.next();
            if (++games == 2) {
                game.goToStart();
                game.forward();
                EXPECT_EQ(game.comment(), QStringLiteral("a new comment"));
            }
        }
        EXPECT_EQ(games, database.size());
    }
}

TEST_F(ConvertedDatabaseTest, ReadOnlyFilesAndFolders)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString pgn = writeFile(QStringLiteral("games.pgn"), twoGames);
    QFile::setPermissions(pgn, QFile::ReadOwner);
    PgnDatabase database(pgn);
    ASSERT_TRUE(database.open());
    EXPECT_TRUE(database.isReadOnly());
    ASSERT_TRUE(database.setNewFilename(path(QStringLiteral("moved.pgn"))));
    EXPECT_FALSE(database.isReadOnly());

    const QString locked = path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    PgnDatabase refused(locked + QStringLiteral("/new.pgn"));
    const IOStatus status = refused.create();
    EXPECT_EQ(status.errorMessage(),
        IOStatus::error(IOStatus::CannotCreate, locked + QStringLiteral("/new.pgn")).errorMessage());
    EXPECT_TRUE(QFile::exists(refused.workingCopy()));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ConvertedDatabaseTest, LiveDatabaseFillsFromText)
{
    const QUrl url(QStringLiteral("https://reader:secret@example.org/round5.pgn"));
    {
        LiveDatabase live(url);
        EXPECT_EQ(live.filename(), QStringLiteral("https://example.org/round5.pgn"));
        EXPECT_EQ(live.open().result(), IOStatus::Error); // never filled by opening
        ASSERT_TRUE(live.importContent(QString::fromUtf8(twoGames)));
        EXPECT_EQ(live.size(), 2);
        EXPECT_FALSE(live.isModified());
        EXPECT_EQ(live.configuration(Database::ConfigLiveSource).toString(), QStringLiteral("https://example.org/round5.pgn"));
        EXPECT_EQ(live.configuration(Database::ConfigSourceFile).toString(), live.filename());
        EXPECT_EQ(live.save().result(), IOStatus::Error);
        live.setAutoDelete(false);
    }
    // Restored in the next run from its copy, without a download.
    {
        LiveDatabase live(url);
        ASSERT_TRUE(live.open());
        EXPECT_EQ(live.size(), 2);
    }
    LiveDatabase empty(QUrl(QStringLiteral("https://user:pw@example.org/empty.pgn")));
    const IOStatus status = empty.importContent(QStringLiteral("no games here"));
    EXPECT_EQ(status.errorMessage(),
        IOStatus::error(IOStatus::IncorrectFormat, QStringLiteral("clipboard content")).errorMessage());
    const QList<QString> lines = Services::log()->messages();
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
        [](const QString &line) { return line.contains(QStringLiteral("'clipboard content'")); }));
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("secret")) || line.contains(QStringLiteral(":pw@"))) << qPrintable(line);
}

} // namespace
