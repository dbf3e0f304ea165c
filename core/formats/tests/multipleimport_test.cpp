/*
 * Checks which importer the factory builds for a path or a list of paths, and how several files
 * are then read as one import. The tests write small PGN files to a temporary folder, ask
 * ImportFactory for an importer and walk it with hasNext() and next() until the last file is used
 * up. A refused request gives a null importer, and its reason is then read from
 * ImportFactory::lastError(). Each importer is held in a unique_ptr, so the caller owns what the
 * factory returns.
 */
#include "importfactory.h"
#include "multipleimport.h"
#include "pgnimport.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The Event tag is the file name, a space and a number from 0, as in "ten.pgn 3", so a test can
// tell which file a game came from. With 0 games the file exists but is empty. An error goes into
// the first game alone: 2. Ke3 would move the king two squares.
QString writePgn(const QTemporaryDir &dir, const QString &name, int games, bool withError = false)
{
    QByteArray bytes;
    for (int i = 0; i < games; ++i) {
        bytes += "[Event \"" + name.toUtf8() + ' ' + QByteArray::number(i) + "\"]\n\n";
        bytes += (withError && i == 0) ? "1. e4 e5 2. Ke3 *\n\n" : "1. e4 e5 *\n\n";
    }
    const QString path = dir.filePath(name);
    // The file closes when the function returns, which flushes it, so the path can be read at
    // once.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(ImportFactory, ChoosesTheImporterByExtension)
{
    QTemporaryDir dir;
    const QString pgn = writePgn(dir, QStringLiteral("a.pgn"), 1);
    std::unique_ptr<AbstractImport> importer(ImportFactory::importer(pgn, QStringLiteral("d")));
    ASSERT_TRUE(importer);
    EXPECT_TRUE(qobject_cast<PgnImport *>(importer.get()));
    EXPECT_EQ(importer->description(), QStringLiteral("d"));
    EXPECT_FALSE(importer->isLargeFile());

    EXPECT_FALSE(ImportFactory::importer(dir.filePath(QStringLiteral("missing.pgn")), QString()));
    EXPECT_EQ(ImportFactory::lastError().errorMessage(),
        QStringLiteral("Error: the database 'missing' does not exist."));
    // This file does not exist either, yet the error is about the format: the extension is judged
    // before the file is looked for.
    EXPECT_FALSE(ImportFactory::importer(dir.filePath(QStringLiteral("notes.txt")), QString()));
    EXPECT_EQ(ImportFactory::lastError().errorMessage(),
        QStringLiteral("Error: the database 'notes' has incorrect format."));
    EXPECT_FALSE(ImportFactory::importer(QList<QString>(), QString()));
    // A list of one path gives the plain importer for that file, without a MultipleImport around
    // it.
    std::unique_ptr<AbstractImport> single(ImportFactory::importer(QList<QString>({pgn}), QString()));
    EXPECT_TRUE(qobject_cast<PgnImport *>(single.get()));
}

TEST(MultipleImport, ReadsFilesOneAfterTheOther)
{
    QTemporaryDir dir;
    const QList<QString> files = {writePgn(dir, QStringLiteral("ten.pgn"), 10),
        writePgn(dir, QStringLiteral("none.pgn"), 0), writePgn(dir, QStringLiteral("five.pgn"), 5)};
    std::unique_ptr<AbstractImport> importer(ImportFactory::importer(files, QStringLiteral("Importing 3 databases to Main")));
    ASSERT_TRUE(qobject_cast<MultipleImport *>(importer.get()));
    EXPECT_EQ(importer->description(), QStringLiteral("Importing 3 databases to Main"));
    int games = 0;
    while (importer->hasNext()) {
        const Game game = importer->next();
        // Each of the three files counts for a third, whatever its number of games: the first
        // stays below 34, and the third starts at 66 because the empty second file is already
        // counted.
        const int progress = importer->progress();
        if (game.tag(TagEvent).startsWith(QLatin1String("ten")))
            EXPECT_LT(progress, 34);
        else
            EXPECT_GE(progress, 66);
        ++games;
    }
    EXPECT_EQ(games, 15);
    EXPECT_FALSE(importer->hasErrors());
}

TEST(MultipleImport, ErrorsOfOneFileDoNotStopTheOthers)
{
    QTemporaryDir dir;
    const QList<QString> files
        = {writePgn(dir, QStringLiteral("bad.pgn"), 3, true), writePgn(dir, QStringLiteral("good.pgn"), 2)};
    std::unique_ptr<AbstractImport> importer(ImportFactory::importer(files, QString()));
    ASSERT_TRUE(importer);
    // The importers of the parts are QObject children of the multiple import, which is how
    // findChild() reaches one.
    qobject_cast<PgnImport *>(importer->findChild<PgnImport *>())->setVerbose(false);
    int games = 0;
    while (importer->hasNext()) {
        importer->next();
        ++games;
    }
    // Three and two games: the one with the illegal move still counts.
    EXPECT_EQ(games, 5);
    EXPECT_TRUE(importer->hasErrors());
    // Errors carry the name of their file without its folder, since the text alone would not tell
    // which part failed.
    EXPECT_EQ(static_cast<MultipleImport *>(importer.get())->errors(),
        QStringList(QStringLiteral("bad.pgn: illegal move 'Ke3'")));
}

TEST(MultipleImport, MissingFileFailsTheWholeImport)
{
    QTemporaryDir dir;
    const QList<QString> files
        = {writePgn(dir, QStringLiteral("one.pgn"), 1), dir.filePath(QStringLiteral("two.pgn"))};
    // The first file could be read, but no partial import is handed out.
    EXPECT_FALSE(ImportFactory::importer(files, QString()));
    EXPECT_EQ(ImportFactory::lastError().errorMessage(),
        QStringLiteral("Error: the database 'two' does not exist."));
}

TEST(MultipleImport, LargeFileOfAnyPartMakesTheImportLarge)
{
    QTemporaryDir dir;
    const QString small = writePgn(dir, QStringLiteral("small.pgn"), 1);
    const QString large = dir.filePath(QStringLiteral("large.pgn"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize() sets the length without writing any games; one byte above the limit is enough to
    // count as large.
    ASSERT_TRUE(file.resize(AbstractImport::largeFileSize + 1));
    file.close();
    // The large file comes first, so the small one after it must not reset the answer.
    std::unique_ptr<AbstractImport> importer(
        ImportFactory::importer(QList<QString>({large, small}), QString()));
    ASSERT_TRUE(importer);
    EXPECT_TRUE(importer->isLargeFile());
}
