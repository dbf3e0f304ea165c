/*
 * Covers the list of recently used files, from single RecentFileInfo entries to the text lines in
 * which RecentFiles is stored. The list identifies files by their resolved path, keeps the order
 * in which they were added, and changes a known entry in place. Its text form is read back
 * leniently: a bad count is tolerated, a missing or bad time is not.
 */
#include "recentfiles.h"
#include "paths.h"
#include "servicestestsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class RecentFilesTest : public testing::Test
{
protected:
    servicestest::TemporaryRoots roots;

    // Creates an empty file and returns its canonical path, because the temporary folder may
    // itself lie behind a symbolic link and the list stores resolved paths.
    QString makeFile(const QString &name)
    {
        const QString path = roots.root() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(path).canonicalFilePath();
    }
};

TEST_F(RecentFilesTest, EntriesDescribeTheirFile)
{
    const RecentFileInfo info("/games/club/2024.season.pgn", 7);
    // The name ends at the last dot, so "2024.season.pgn" splits into "2024.season" and "PGN".
    EXPECT_EQ(info.name(), "2024.season");
    EXPECT_EQ(info.extension(), "PGN");
    EXPECT_EQ(info.folder(), "/games/club");
    EXPECT_EQ(info.count(), 7);
    EXPECT_TRUE(info.time().isValid());

    const RecentFileInfo plain("/games/README");
    // Without a dot the whole file name counts as the extension, and the name stays empty.
    EXPECT_TRUE(plain.name().isEmpty());
    EXPECT_EQ(plain.extension(), "README");

    const RecentFileInfo workbase(Paths::databasePath(Paths::WorkBase));
    EXPECT_EQ(workbase.name(), "[WorkBase]");
    EXPECT_FALSE(RecentFileInfo().isValid());
}

TEST_F(RecentFilesTest, AddingAKnownFileUpdatesIt)
{
    const QString real = makeFile("real.pgn");
    QFile::link(real, roots.root() + "/link.pgn");
    RecentFiles files;
    files.addFilename(real, 1);
    files.addFilename("/other.pgn", 2);
    // The link leads to real.pgn, so no third entry appears. The first one keeps its place and its
    // count becomes 5, replaced and not added up to 6.
    files.addFilename(roots.root() + "/link.pgn", 5);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.files().at(0).path(), real);
    EXPECT_EQ(files.files().at(0).count(), 5);

    files.renameFilename("/other.pgn", "/renamed.pgn");
    EXPECT_EQ(files.files().at(1).path(), "/renamed.pgn");
    EXPECT_EQ(files.files().at(1).count(), 2);
    // Renaming a path that is not listed appends the new path with a count of 0, which makes three
    // entries until the removal below.
    files.renameFilename("/unknown.pgn", "/new.pgn");
    EXPECT_EQ(files.files().at(2).count(), 0);
    files.removeFilename("/renamed.pgn");
    EXPECT_EQ(files.size(), 2);
}

TEST_F(RecentFilesTest, TextFormRoundTripsPathsWithSemicolons)
{
    RecentFiles files;
    files.addFilename("/games/a;b;c.pgn", 42);
    files.addFilename("/games/plain.tqp", 3);
    const QStringList lines = files.saveSettings();
    ASSERT_EQ(lines.size(), 2);
    // The path is written as it is, semicolons included, so reading has to split off the count and
    // the time from the right end.
    EXPECT_TRUE(lines.at(0).startsWith("/games/a;b;c.pgn;42;"));

    RecentFiles restored;
    restored.restoreSettings(lines);
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored.files().at(0).path(), "/games/a;b;c.pgn");
    EXPECT_EQ(restored.files().at(0).count(), 42);
    EXPECT_EQ(restored.files().at(1).path(), "/games/plain.tqp");
}

TEST_F(RecentFilesTest, BrokenLinesAreDropped)
{
    RecentFiles files;
    // The lines without a valid time are dropped, as are "nothing" and the empty line. "many" is
    // no number, but its line has a valid time, so the entry stays with count 0.
    files.restoreSettings({"/no/time.pgn;3", "/bad/time.pgn;3;yesterday",
        "/count.pgn;many;2024-05-01T10:00:00", "nothing", "", "/good.pgn;9;2024-05-01T10:00:00"});
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.files().at(0).path(), "/count.pgn");
    EXPECT_EQ(files.files().at(0).count(), 0);
    EXPECT_EQ(files.files().at(1).path(), "/good.pgn");
    EXPECT_EQ(files.files().at(1).count(), 9);
}

TEST_F(RecentFilesTest, RemoveNonexistentKeepsExistingFilesInOrder)
{
    const QString a = makeFile("a.pgn");
    const QString b = makeFile("b.pgn");
    RecentFiles files;
    files.addFilename(a, 1);
    // Placed between two existing files, so that the check covers the order of the remaining
    // entries as well as the removal.
    files.addFilename("/vanished.pgn", 1);
    files.addFilename(b, 1);
    files.removeNonexistent();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.files().at(0).path(), a);
    EXPECT_EQ(files.files().at(1).path(), b);
}

} // namespace
