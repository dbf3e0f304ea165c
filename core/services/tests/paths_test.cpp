/*
 * Checks how paths are derived from the document, configuration, cache and program directories,
 * and the file work around them: creating folders, finding moved files and clearing out converted
 * copies. Temporary roots hold the files made here. Some functions return a path as it was put
 * together and others its canonical form, so the expected values start from roots.root() or from
 * the fixture's root() accordingly. Hashes of database paths name the converted copies and the
 * index files, and the cleanup uses the same hashes to tell which copies to keep.
 */
#include "paths.h"
#include "configuration.h"
#include "services.h"
#include "servicestestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, because QFile::open() does not. A file that already exists is
// emptied, and a failed ASSERT leaves only this helper, not the test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Works out the expected hash without Paths, as 32 lower-case hex digits.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class PathsTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;
    // Resolves symbolic links, which matters where the temporary directory itself lies behind one.
    // canonicalFilePath() returns an empty text for a path that does not exist, so the roots must
    // be there first.
    QString root() const { return QFileInfo(roots.root()).canonicalFilePath(); }
};

TEST_F(PathsTest, RootsAndFileNames)
{
    const QString documents = roots.root() + "/documents/TORVEX Zerez";
    EXPECT_EQ(Paths::documentRoot(), documents);
    EXPECT_EQ(Paths::databaseDirectory(), documents + "/Databases");
    EXPECT_TRUE(QFileInfo(documents + "/Databases").isDir());
    EXPECT_EQ(Paths::liveDatabaseDirectory(), documents + "/Databases/Live");
    EXPECT_EQ(Paths::logDirectory(), documents + "/Logs");
    EXPECT_EQ(Paths::logFile(), documents + "/Logs/tqppro.log");
    EXPECT_EQ(Paths::databasePath(Paths::WorkBase), documents + "/Databases/WorkBase.tqp");
    EXPECT_EQ(Paths::databasePath(Paths::PlayedGames), documents + "/Databases/PlayedGames.tqp");
    EXPECT_EQ(Paths::databasePath(Paths::EngineGames), documents + "/Databases/EngineGames.tqp");
    // The value 3 stands for none of the three databases above, and gives an empty path instead of
    // a made-up name.
    EXPECT_TRUE(Paths::databasePath(Paths::SpecialType(3)).isEmpty());
    EXPECT_EQ(Paths::configDirectory(), root() + "/config");
    EXPECT_EQ(Paths::sessionsFile(), root() + "/config/sessions.db");
    EXPECT_EQ(Paths::openingIndex(), Paths::dataRoot() + "/eco/openings.idx");
    EXPECT_EQ(Paths::backupForDatabase("/a/b.tqp"), "/a/b.tqp~");
    EXPECT_EQ(Paths::cacheDirectory(), roots.root() + "/cache");
    EXPECT_EQ(Paths::indexDirectory(), root() + "/cache/SearchIndex");
    EXPECT_TRUE(QFileInfo(Paths::autoconvertedDirectory()).isDir());
}

// A PGN file is hashed twice on the way to its index: the hash of its path names the converted
// copy, and the hash of that copy's full path names the index. A .tqp file needs no copy, so its
// own path is hashed directly.
TEST_F(PathsTest, ConvertedCopiesAndIndexFiles)
{
    const QString pgn = "/nowhere/games.pgn";
    const QString converted = Paths::convertedFilename(pgn);
    EXPECT_EQ(converted, Paths::autoconvertedDirectory() + "/" + md5(pgn.toUtf8()) + ".tqp");
    EXPECT_EQ(
        Paths::indexForDatabase(pgn), Paths::indexDirectory() + "/" + md5(converted.toUtf8()) + ".cache");
    EXPECT_EQ(Paths::indexForDatabase("/nowhere/games.tqp"),
        Paths::indexDirectory() + "/" + md5("/nowhere/games.tqp") + ".cache");
}

TEST_F(PathsTest, HashPathUsesUtf8AndTheCanonicalPath)
{
    // Two names that differ only outside Latin-1 must not share converted copies.
    EXPECT_NE(Paths::hashPath(QString::fromUtf8("/games/Пётр.pgn")),
        Paths::hashPath(QString::fromUtf8("/games/Иван.pgn")));
    // This letter lies outside Latin-1 and takes two bytes in UTF-8, so the expected hash is met
    // only if the path is encoded as UTF-8.
    EXPECT_EQ(
        Paths::hashPath(QString::fromUtf8("/games/Ĳ.pgn")), md5(QString::fromUtf8("/games/Ĳ.pgn").toUtf8()));
    EXPECT_EQ(Paths::hashPath(QString()), md5(QByteArray()));

    const QString real = roots.root() + "/real.pgn";
    const QString link = roots.root() + "/link.pgn";
    // The file has to exist, since only an existing path can be resolved through a link. Both
    // names then lead to the same file and share one hash.
    touch(real);
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(Paths::hashPath(link), Paths::hashPath(real));
}

// toolPath() answers only for a tool that is on disk. Helper is empty until its file is created,
// and ArchiveTool stays empty because its file is not.
TEST_F(PathsTest, ToolsLiveBesideTheApplication)
{
    EXPECT_TRUE(Paths::toolPath(Paths::Helper).isEmpty());
    touch(roots.root() + "/bin/torvex-qn2");
    EXPECT_EQ(Paths::toolDirectory(), root() + "/bin");
    EXPECT_EQ(Paths::engineDirectory(), root() + "/bin");
    EXPECT_EQ(Paths::toolPath(Paths::Helper), root() + "/bin/torvex-qn2");
    EXPECT_TRUE(Paths::toolPath(Paths::ArchiveTool).isEmpty());
    // The build tree has the installed shape: <build>/bin beside <build>/share/quillonpro.
    EXPECT_EQ(Paths::dataRootFor("/opt/quillonpro/bin"), "/opt/quillonpro/share/quillonpro");
}

TEST_F(PathsTest, SpecialDatabasesCompareExactly)
{
    const QString workbase = Paths::databasePath(Paths::WorkBase);
    EXPECT_TRUE(Paths::isSpecialDatabase(Paths::WorkBase, workbase));
    EXPECT_FALSE(Paths::isSpecialDatabase(Paths::PlayedGames, workbase));
    // The altered name differs only in case and must not match, so the comparison has to be
    // case-sensitive.
    QString otherCase = workbase;
    otherCase.replace("WorkBase", "workbase");
    EXPECT_FALSE(Paths::isSpecialDatabase(Paths::WorkBase, otherCase));
}

// A new name is returned only if the path lies under the old root, the file exists at the same
// place under the new root, and it is gone from the old one. The last check puts the old file
// back, and the result turns empty although the new file is still there.
TEST_F(PathsTest, MovedFilenames)
{
    const QString oldRoot = roots.root() + "/old";
    const QString newRoot = roots.root() + "/new";
    touch(newRoot + "/Databases/a.tqp");
    EXPECT_EQ(
        Paths::movedFilename(oldRoot, newRoot, oldRoot + "/Databases/a.tqp"), newRoot + "/Databases/a.tqp");
    EXPECT_TRUE(Paths::movedFilename(oldRoot, newRoot, oldRoot + "/Databases/missing.tqp").isEmpty());
    EXPECT_TRUE(Paths::movedFilename(oldRoot, newRoot, "/elsewhere/a.tqp").isEmpty());
    touch(oldRoot + "/Databases/a.tqp");
    EXPECT_TRUE(Paths::movedFilename(oldRoot, newRoot, oldRoot + "/Databases/a.tqp").isEmpty());
}

// With no other root in the settings the old root equals the current one. A changed setting takes
// effect on the next call, without a restart.
TEST_F(PathsTest, OldDocumentRootComesFromTheSettings)
{
    EXPECT_EQ(Paths::oldDocumentRoot(), Paths::documentRoot());
    Services::configuration()->setValue(Configuration::pathsLastRoot, "/previous");
    EXPECT_EQ(Paths::oldDocumentRoot(), "/previous");
}

// A copy stays if the hash of a listed path names it, and its -journal, -wal and ~ companions stay
// with it. The copy of gone.pgn and its journal go. notes.txt is not named like a converted copy
// and outlasts even an empty list, which removes all the copies.
TEST_F(PathsTest, CleanupKeepsConvertedCopiesWithTheirCompanions)
{
    const QString kept = "/nowhere/kept.pgn";
    const QString folder = Paths::autoconvertedDirectory();
    const QString keptName = Paths::hashPath(kept) + ".tqp";
    const QString goneName = Paths::hashPath("/nowhere/gone.pgn") + ".tqp";
    for (const QString &name : {keptName, keptName + "-journal", keptName + "-wal", keptName + "~", goneName,
             goneName + "-journal", QString("notes.txt")})
        touch(folder + "/" + name);

    Paths::cleanAutoconvertedFiles({kept, "/native/ignored.tqp"});
    QStringList left = QDir(folder).entryList(QDir::Files);
    // Both lists are sorted the same way, because entryList() has sorting rules of its own and the
    // names begin with hashes.
    left.sort();
    QStringList expected {keptName, keptName + "-journal", keptName + "-wal", keptName + "~", "notes.txt"};
    expected.sort();
    EXPECT_EQ(left, expected);

    Paths::cleanAutoconvertedFiles({});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"notes.txt"});
}

TEST_F(PathsTest, EnsureDirectoryExists)
{
    const QString folder = roots.root() + "/a/b/c";
    EXPECT_EQ(Paths::ensureDirectoryExists(folder), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A path with ".." comes back resolved, under the canonical root, whereas the plain path above
    // is returned as it was given.
    EXPECT_EQ(Paths::ensureDirectoryExists(folder + "/../c"), root() + "/a/b/c");
    // canonicalFilePath() would give an empty text for a missing file; canonical() returns the
    // path unchanged.
    EXPECT_EQ(Paths::canonical("/no/such/file"), "/no/such/file");
}

} // namespace
