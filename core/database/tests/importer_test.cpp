// File kinds by extension (with and without the archive tool), the database factories,
// the importer front end's results and emitted, and importing one native database into
// another.
#include "databasetestsupport.h"

#include <database.h>
#include <databasefactory.h>
#include <extension.h>
#include <importer.h>
#include <nativeimport.h>
#include <pgndatabase.h>
#include <zerezbasedatabase.h>

#include <paths.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

namespace {

using namespace databasetest;

// Exercises how files are recognised by name, given a database class and imported into an open
// database. The kind of cbv and cbz files depends on whether an executable stands in the tool
// folder, and setArchiveTool puts one there or takes it away. runImport feeds files to an Importer
// and returns its status together with the signals in order of arrival, so that a test can compare
// both with one table row.
class ImporterTest : public DatabaseTest
{
protected:
    // Installs or removes an executable named like the archive tool in the tool folder.
    void setArchiveTool(bool installed)
    {
        const QString tool = QDir(Paths::toolDirectory()).filePath(QStringLiteral("ostrel"));
        if (!installed) {
            QFile::remove(tool);
            return;
        }
        QDir().mkpath(Paths::toolDirectory());
        QFile file(tool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        // Adds the owner's execute bit to the permissions the new file already has, so that it
        // counts as a program and not just as a file of the right name.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(path(name));
        // An ASSERT macro needs a function returning void. This one returns the path, so a failed
        // open is only recorded and the path is returned all the same.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // The emitted of an import in the order they came, with their arguments.
    struct Outcome
    {
        IOStatus status;
        QStringList emitted;
    };
    // The connections are made before import() starts, and the signals are all in by the time it
    // returns. The importer lives for one call, so no connection carries over to the next import.
    Outcome runImport(Database &db, const QStringList &files)
    {
        Importer importer;
        Outcome outcome;
        QObject::connect(&importer, &Importer::finished, [&] { outcome.emitted.append(QStringLiteral("finished")); });
        QObject::connect(&importer, &Importer::imported,
            [&](int games) { outcome.emitted.append(QStringLiteral("imported %1").arg(games)); });
        QObject::connect(&importer, &Importer::error,
            [&](const QString &message) { outcome.emitted.append(QStringLiteral("error ") + message); });
        outcome.status = importer.import(&db, files, QStringLiteral("Importing"));
        return outcome;
    }
};

TEST_F(ImporterTest, KindsByExtension)
{
    struct Case
    {
        const char *name;
        Extension::Format withoutTool;
        Extension::Format withTool;
    };
    // The suffix after the last dot decides, in either letter case: games.tar.pgn is Pgn,
    // games.pgn.bak is Unsupported. The dot of a folder does not count, so folder.pgn/games has no
    // suffix. Only the cbv and cbz rows differ between the two columns.
    const Case cases[] = {
        {"games.tqp", Extension::Native, Extension::Native},
        {"GAMES.PGN", Extension::Pgn, Extension::Pgn},
        {"games.tar.pgn", Extension::Pgn, Extension::Pgn},
        {"games.pgn.bak", Extension::Unsupported, Extension::Unsupported},
        {"pgn", Extension::Unsupported, Extension::Unsupported},
        {"folder.pgn/games", Extension::Unsupported, Extension::Unsupported},
        {"positions.Epd", Extension::Epd, Extension::Epd},
        {"base.cbh", Extension::ZerezBase, Extension::ZerezBase},
        {"base.cbv", Extension::Unsupported, Extension::ZerezBase},
        {"base.CBZ", Extension::Unsupported, Extension::ZerezBase},
        {"games.pgnx", Extension::Unsupported, Extension::Unsupported},
    };
    // The last round must be the one with the tool, because the first openFilePattern check after
    // the loop relies on it being installed.
    for (const bool tool : {false, true}) {
        setArchiveTool(tool);
        for (const Case &c : cases) {
            const QString name = QString::fromLatin1(c.name);
            const Extension::Format kind = tool ? c.withTool : c.withoutTool;
            EXPECT_EQ(Extension::format(name), kind) << c.name << " tool " << tool;
            EXPECT_EQ(Extension::isSupported(name), kind != Extension::Unsupported) << c.name;
            // Epd is the one kind that is supported but not openable.
            EXPECT_EQ(Extension::isOpenable(name), kind != Extension::Unsupported && kind != Extension::Epd)
                << c.name;
            EXPECT_EQ(Extension::isReadOnly(name), kind == Extension::ZerezBase) << c.name;
            EXPECT_EQ(Extension::isNative(name), kind == Extension::Native) << c.name;
        }
    }
    EXPECT_EQ(Extension::openFilePattern(), QStringLiteral("Zerez databases (*.tqp *.pgn *.cbh *.cbv *.cbz *.epd)"));
    setArchiveTool(false);
    EXPECT_EQ(Extension::openFilePattern(), QStringLiteral("Zerez databases (*.tqp *.pgn *.cbh *.epd)"));

    // A URL counts only when it names an existing regular local file.
    const QString pgn = writeFile(QStringLiteral("real.pgn"), "1. e4 *\n");
    QDir().mkpath(path(QStringLiteral("folder.pgn")));
    EXPECT_EQ(Extension::format(QUrl::fromLocalFile(pgn)), Extension::Pgn);
    EXPECT_EQ(Extension::format(QUrl::fromLocalFile(path(QStringLiteral("missing.pgn")))), Extension::Unsupported);
    EXPECT_EQ(Extension::format(QUrl::fromLocalFile(path(QStringLiteral("folder.pgn")))), Extension::Unsupported);
    EXPECT_EQ(Extension::format(QUrl(QStringLiteral("https://example.org/games.pgn"))), Extension::Unsupported);
}

// The factories return raw pointers that the caller owns, hence the unique_ptr around each object.
// None of the a.* files is written first: the class follows from the name.
TEST_F(ImporterTest, Factories)
{
    const std::unique_ptr<Database> native(DatabaseFactory::database(path(QStringLiteral("a.tqp")), nullptr));
    ASSERT_TRUE(native);
    EXPECT_EQ(native->filename(), path(QStringLiteral("a.tqp")));
    EXPECT_EQ(DatabaseFactory::database(path(QStringLiteral("a.epd")), nullptr), nullptr);
    EXPECT_EQ(DatabaseFactory::database(path(QStringLiteral("a.txt")), nullptr), nullptr);
    const std::unique_ptr<Database> created(CreateFactory::create(path(QStringLiteral("b.tqp"))));
    EXPECT_TRUE(created);
    EXPECT_EQ(CreateFactory::create(path(QStringLiteral("b.cbh"))), nullptr);
    // Foreign files get the class of their kind, named by the source file.
    const std::unique_ptr<Database> pgn(DatabaseFactory::database(path(QStringLiteral("a.pgn")), nullptr));
    EXPECT_TRUE(dynamic_cast<PgnDatabase *>(pgn.get()));
    const std::unique_ptr<Database> cbh(DatabaseFactory::database(path(QStringLiteral("a.CBH")), nullptr));
    EXPECT_TRUE(dynamic_cast<ZerezBaseDatabase *>(cbh.get()));
    EXPECT_EQ(cbh->filename(), path(QStringLiteral("a.CBH")));
    // Has to run before the tool is installed: the same path gives nullptr here and a
    // ZerezBaseDatabase below.
    EXPECT_EQ(DatabaseFactory::database(path(QStringLiteral("a.cbv")), nullptr), nullptr);
    setArchiveTool(true);
    const std::unique_ptr<Database> cbv(DatabaseFactory::database(path(QStringLiteral("a.cbv")), nullptr));
    EXPECT_TRUE(dynamic_cast<ZerezBaseDatabase *>(cbv.get()));
    const std::unique_ptr<Database> newPgn(CreateFactory::create(path(QStringLiteral("b.pgn"))));
    EXPECT_TRUE(dynamic_cast<PgnDatabase *>(newPgn.get()));
    // The tool is still installed at this point, so the refusal is not for lack of it: ZerezBase
    // files can be opened but not created.
    EXPECT_EQ(CreateFactory::create(path(QStringLiteral("b.cbv"))), nullptr);
}

TEST_F(ImporterTest, ResultsAndSignals)
{
    Database db(path(QStringLiteral("target.tqp")));
    ASSERT_TRUE(db.create());
    // Holds two games, the second without tags, so importing the file twice gives 2 + 2 = 4.
    const QString good = writeFile(QStringLiteral("good.pgn"), "[White \"A\"]\n\n1. e4 e5 1-0\n\n1. d4 *\n");
    const QString broken = writeFile(QStringLiteral("broken.pgn"), ")))\n{a comment}\n");
    const QString empty = writeFile(QStringLiteral("empty.pgn"), "");
    const QString cbz = writeFile(QStringLiteral("base.cbz"), "PK");
    const QString missing = path(QStringLiteral("missing.pgn"));

    struct Case
    {
        const char *what;
        QStringList files;
        IOStatus::Result result;
        QStringList emitted;
        // Games in the target after the case. All cases share one target, so the sizes accumulate
        // and the order of the rows matters.
        int size;
    };
    // The first signal is finished in each row, followed by either imported or error, so finished
    // alone does not mean success. A missing second file keeps out the first one too: good.pgn
    // holds two games, yet the size stays 0.
    const Case cases[] = {
        {"empty list", {}, IOStatus::Ok, {QStringLiteral("finished"), QStringLiteral("imported 0")}, 0},
        {"missing second file", {good, missing}, IOStatus::Error,
            {QStringLiteral("finished"), QStringLiteral("error Error: the database 'missing' does not exist.")}, 0},
        {"archive without the tool", {cbz}, IOStatus::Error,
            {QStringLiteral("finished"), QStringLiteral("error Error: the database 'base' has incorrect format.")}, 0},
        {"no readable game", {broken}, IOStatus::Error,
            {QStringLiteral("finished"), QStringLiteral("error Error: the database 'broken' has incorrect format.")}, 0},
        {"no game and no error", {empty}, IOStatus::Ok, {QStringLiteral("finished"), QStringLiteral("imported 0")}, 0},
        {"two files", {good, good}, IOStatus::Ok, {QStringLiteral("finished"), QStringLiteral("imported 4")}, 4},
    };
    for (const Case &c : cases) {
        const Outcome outcome = runImport(db, c.files);
        EXPECT_EQ(outcome.status.result(), c.result) << c.what;
        EXPECT_EQ(outcome.emitted, c.emitted) << c.what;
        EXPECT_EQ(db.size(), c.size) << c.what;
    }
    // Unlike openFilePattern, this mask names *.cbv and *.cbz even without the tool.
    EXPECT_TRUE(Importer::fileMask().startsWith(QStringLiteral("All databases (*.pgn *.cbh *.cbv *.cbz *.tqp *.epd);;")));
    EXPECT_TRUE(Importer::fileMask().endsWith(QStringLiteral(";;EPD databases (*.epd)")));
}

TEST_F(ImporterTest, NativeToNative)
{
    QList<Game> games = numberedGames(3);
    games[1].setTag(TagWhiteElo, QStringLiteral("2400"));
    games[2].setDeleted(true);
    {
        // The inner block ends the life of the source database before another reader opens its
        // file.
        Database source(path(QStringLiteral("source.tqp")));
        ASSERT_TRUE(source.create());
        ASSERT_TRUE(appendAll(source, games));
    }

    NativeImport::registerImporter();
    NativeImport progress;
    ASSERT_TRUE(progress.open(path(QStringLiteral("source.tqp")), QStringLiteral("Importing")));
    EXPECT_EQ(progress.progress(), 0);
    ASSERT_TRUE(progress.hasNext());
    EXPECT_TRUE(progress.next().isDeleted() == false);
    // One game of three has been read: 100 / 3, cut to a whole number, is 33.
    EXPECT_EQ(progress.progress(), 33);

    Database target(path(QStringLiteral("target.tqp")));
    ASSERT_TRUE(target.create());
    // One game is there beforehand, so imported numbers differ from source numbers: source game 1
    // becomes target game 2, and target game n is compared with games.at(n - 2).
    ASSERT_TRUE(appendAll(target, {games.at(0)}));
    const Outcome outcome = runImport(target, {path(QStringLiteral("source.tqp"))});
    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(outcome.emitted, QStringList({QStringLiteral("finished"), QStringLiteral("imported 3")}));
    ASSERT_EQ(target.size(), 4);
    for (int number = 2; number <= 4; ++number) {
        Game expected = games.at(number - 2);
        // A stored game comes back with a PlyCount tag matching its moves, so the expected game
        // gets one before the texts are compared.
        expected.setTag(TagPlyCount, QString::number(expected.plyCount()));
        expected.setDeleted(false);
        EXPECT_EQ(pgnOf(target.game(number)), pgnOf(expected)) << number;
        // Compared with the game as first built, before the tag and flag were adjusted above.
        EXPECT_EQ(target.signature(number), games.at(number - 2).signature()) << number;
    }
    // The import holds its lock: the flag is refused and the game arrives unflagged.
    EXPECT_TRUE(target.deletedGames().isEmpty());

    // A database imported into itself doubles.
    const Outcome again = runImport(target, {path(QStringLiteral("target.tqp"))});
    ASSERT_TRUE(again.status);
    EXPECT_EQ(target.size(), 8);
    EXPECT_EQ(pgnOf(target.game(8)), pgnOf(target.game(4)));
}

} // namespace
