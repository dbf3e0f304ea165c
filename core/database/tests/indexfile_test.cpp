// The search-index file: its header checks at opening, the changes that follow the
// games, the class-level operations on files of databases that are not open, and
// stale-file removal.
#include "databasetestsupport.h"

#include <indexfile.h>

#include <gameset.h>
#include <paths.h>

#include <QDataStream>
#include <QDateTime>
#include <QFile>

namespace {

using namespace databasetest;

// Builds index files from made-up signatures, changes or damages them, and checks what IndexFile
// reads back, logs and leaves on disk. Each signature carries its game number as the opening, so
// openingsOf turns an index into a list that shows which games are left and in what order. The
// fixture keeps an empty database file, since these tests need only its path and date. Log lines
// pile up until takeLogLines drains them, so a test drains them before the step whose messages it
// checks.
GameSignature signatureOf(int game)
{
    GameSignature signature;
    signature.setOpening(quint32(game));
    signature.setWhitePieces(quint64(game) << 20);
    signature.setMetadata(ResultUnknown, 0, 0, 1900 + game);
    return signature;
}

// The opening numbers, game 1 first; the summaries kept beside the signatures follow them.
QList<int> openingsOf(const IndexFile &index)
{
    QList<int> games;
    EXPECT_EQ(index.summaries().size(), index.size());
    for (int n = 1; n <= index.size(); ++n) {
        games.append(int(index[n].opening()));
        // Games count from 1 and summaries from 0, so game n is found at n - 1. The result is
        // shifted up by 8 to sit above the year code. Using value() makes a missing summary read
        // as 0 instead of going out of range.
        EXPECT_EQ(index.summaries().value(n - 1) & IndexFile::YearResultMask, index[n].yearCode() | int(index[n].result()) << 8) << n;
        for (const auto attribute : {GameSignature::Nags, GameSignature::ExtraTags, GameSignature::Variations,
                 GameSignature::Comments}) {
            EXPECT_EQ((index.summaries().value(n - 1) & IndexFile::attributeBits(attribute)) != 0,
                index[n].containsAttribute(attribute)) << n;
        }
    }
    return games;
}

// The members are public because the damage functions in HeaderChecks call them through an
// IndexFileTest reference, which protected access would not allow from a test class derived from
// this one.
class IndexFileTest : public DatabaseTest
{
public:
    void SetUp() override
    {
        m_database = path(QStringLiteral("games.tqp"));
        touch(m_database);
    }

    static void touch(const QString &file)
    {
        // Append creates a missing file but keeps the content of an existing one, which WriteOnly
        // alone would empty.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
    }
    // An index of the games 1 to n for the database path, closed.
    static void write(const QString &database, int games)
    {
        IndexFile index;
        ASSERT_TRUE(index.create(database, games));
        for (int n = 1; n <= games; ++n)
            index.append(signatureOf(n));
        index.close();
        // The end of the last record is where the next one would start. For 6 games gameStart(7)
        // is 1656: 1032 bytes before the first record, then 6 records of 104.
        EXPECT_EQ(QFileInfo(Paths::indexForDatabase(database)).size(), IndexFile::gameStart(games + 1));
    }
    // Dates the database file an hour after or before its index.
    void setDatabaseNewer(bool newer)
    {
        // The date is set relative to the index file's own, so any change to the index must come
        // first: resizing it afterwards would give it a new date.
        const QDateTime index = QFileInfo(Paths::indexForDatabase(m_database)).lastModified();
        QFile file(m_database);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(index.addSecs(newer ? 3600 : -3600), QFileDevice::FileModificationTime));
    }
    void resizeIndex(qint64 size)
    {
        QFile file(Paths::indexForDatabase(m_database));
        ASSERT_TRUE(file.resize(size));
    }
    void patchIndex(qint64 offset, const QByteArray &bytes)
    {
        QFile file(Paths::indexForDatabase(m_database));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(offset);
        file.write(bytes);
    }

    QString m_database;
};

TEST_F(IndexFileTest, ReadsAWholeIndexWithoutAMessage)
{
    write(m_database, 6);
    takeLogLines();
    IndexFile index;
    EXPECT_EQ(index.read(m_database, 6), 6);
    EXPECT_EQ(openingsOf(index), QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(index.signature(7), GameSignature::empty());
    EXPECT_EQ(index.signature(2), signatureOf(2));
    EXPECT_TRUE(takeLogLines().isEmpty());

    // The header: magic and version big-endian, then the path as a data-stream string.
    QFile file(Paths::indexForDatabase(m_database));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // QDataStream is big-endian by default and writes a QString as a 32-bit length followed by
    // UTF-16. The first character of the path is therefore at byte 4 + 4 + 4 = 12, the offset
    // patched by the source case in HeaderChecks.
    QDataStream stream(&file);
    quint32 magic = 0;
    qint32 version = 0;
    QString source;
    stream >> magic >> version >> source;
    EXPECT_EQ(magic, 0xADDED64Cu);
    // A new version number must be entered here and in HeaderChecks, where the patched 0x18 is 24,
    // one below this.
    EXPECT_EQ(version, 25);
    EXPECT_EQ(source, m_database);
}

TEST_F(IndexFileTest, HeaderChecks)
{
    struct Case
    {
        const char *name;
        std::function<void(IndexFileTest &)> damage;
        // What read() must return: the number of leading records it can use, or -1 when the whole
        // index is refused.
        int read;
        const char *warning;
        qint64 sizeAfter; // in records; -1 when the file is refused
    };
    // The patches hit the magic at 0, the version at 4, the path at 12 and the opening index at
    // 1028, just before the first record at 1032. When the size is wrong, an index that is not
    // older than the database keeps its whole records, 6 at most, while a too big one that is
    // older is refused.
    const Case cases[] = {
        {"wrong magic", [](IndexFileTest &t) { t.patchIndex(0, QByteArray("\x12\x34\x56\x78", 4)); }, -1,
            "has wrong index format. Reindexing 6 games.", -1},
        {"the version before", [](IndexFileTest &t) { t.patchIndex(4, QByteArray("\x00\x00\x00\x18", 4)); }, -1,
            "has wrong index version. Reindexing 6 games.", -1},
        {"another source", [](IndexFileTest &t) { t.patchIndex(12, QByteArray("\x00X", 2)); }, -1,
            "has wrong index source", -1},
        // Its opening numbers point at nodes of another index (or of one no longer known).
        {"another opening index", [](IndexFileTest &t) { t.patchIndex(1028, QByteArray("\x00\x00\x00\x07", 4)); },
            -1, "was numbered by another opening index. Reindexing 6 games.", -1},
        {"too big, not older",
            [](IndexFileTest &t) {
                t.resizeIndex(IndexFile::gameStart(9));
                t.setDatabaseNewer(false);
            },
            6, "has too big index (1864 bytes instead of 1656). Truncating to 6 games.", 6},
        {"too big and older",
            [](IndexFileTest &t) {
                t.resizeIndex(IndexFile::gameStart(9));
                t.setDatabaseNewer(true);
            },
            -1,
            "has wrong index size (1864 bytes instead of 1656) and is older than the database. Reindexing 6 "
            "games.",
            -1},
        {"incomplete, not older",
            [](IndexFileTest &t) {
                t.resizeIndex(IndexFile::gameStart(2));
                t.setDatabaseNewer(false);
            },
            1, "has incomplete index (1136 bytes instead of 1656). Appending last 5 games.", 1},
        {"a trailing partial record",
            [](IndexFileTest &t) {
                t.resizeIndex(IndexFile::gameStart(7) + 50);
                t.setDatabaseNewer(false);
            },
            6, "has too big index", 6},
        {"an incomplete record at the end",
            [](IndexFileTest &t) {
                // This is 1448 + 50 = 1498 bytes: four whole records and 50 of the fifth's 104
                // bytes. The fragment is cut off, which leaves games 5 and 6 to append.
                t.resizeIndex(IndexFile::gameStart(5) + 50);
                t.setDatabaseNewer(false);
            },
            4, "Appending last 2 games.", 4},
    };
    for (const Case &c : cases) {
        // The index is written anew because the case before damaged it. The database file keeps
        // the date an earlier case gave it, so each case with a wrong size sets the date itself.
        write(m_database, 6);
        c.damage(*this);
        takeLogLines();
        IndexFile index;
        EXPECT_EQ(index.read(m_database, 6), c.read) << c.name;
        const QStringList lines = takeLogLines();
        EXPECT_EQ(lines.filter(QString::fromUtf8(c.warning)).size(), 1)
            << c.name << ": " << qPrintable(lines.join('\n'));
        if (c.sizeAfter >= 0) {
            // The index is still open here, so read() itself has already cut the file to whole
            // records.
            EXPECT_EQ(
                QFileInfo(Paths::indexForDatabase(m_database)).size(), IndexFile::gameStart(c.sizeAfter + 1))
                << c.name;
            EXPECT_EQ(openingsOf(index).size(), c.sizeAfter) << c.name;
        }
    }

    // No file: refused without a message.
    QFile::remove(Paths::indexForDatabase(m_database));
    IndexFile index;
    EXPECT_EQ(index.read(m_database, 6), -1);
    EXPECT_TRUE(takeLogLines().isEmpty());
}

TEST_F(IndexFileTest, ChangesFollowTheGames)
{
    write(m_database, 6);
    IndexFile index;
    ASSERT_EQ(index.read(m_database, 6), 6);
    // Both numbers refer to the order before the call. Removing 2 and then 5 one at a time would
    // take out game 6 and leave 1, 3, 4, 5.
    index.removeGames({2, 5});
    EXPECT_EQ(openingsOf(index), QList<int>({1, 3, 4, 6}));
    index.flush();
    EXPECT_EQ(QFileInfo(Paths::indexForDatabase(m_database)).size(), IndexFile::gameStart(5));

    // The set lists old places in their new order: from 1, 3, 4, 6 it makes 4, 1, 3, 6, and the 6
    // at place 4 is then dropped.
    index.reorder(GameSet(nullptr, {3, 1, 2, 4}), {4});
    EXPECT_EQ(openingsOf(index), QList<int>({4, 1, 3}));
    index.append(signatureOf(8));
    index.replace(1, signatureOf(9));
    // The list is 9, 1, 3, 8 by now, so this drops the game just appended.
    index.truncate(3);
    index.close();
    IndexFile reread;
    EXPECT_EQ(reread.read(m_database, 3), 3);
    EXPECT_EQ(openingsOf(reread), QList<int>({9, 1, 3}));

    // A closed index is no longer written: reordering it deletes the file instead.
    reread.close();
    // An append after close() is ignored in memory too, so the size stays 3.
    reread.append(signatureOf(10));
    EXPECT_EQ(reread.size(), 3);
    reread.reorder(GameSet(nullptr, {1, 2, 3}), {});
    EXPECT_FALSE(QFile::exists(Paths::indexForDatabase(m_database)));
}

TEST_F(IndexFileTest, AppendingToTheIndexOfAClosedDatabase)
{
    write(m_database, 3);
    // The second argument is the number of games the index must already hold. It holds 4 after
    // this call, so the claim of 6 below is refused: the new record would land in the place of
    // game 5.
    EXPECT_TRUE(IndexFile::appendGame(m_database, 3, signatureOf(4)));
    IndexFile index;
    EXPECT_EQ(index.read(m_database, 4), 4);
    EXPECT_EQ(openingsOf(index), QList<int>({1, 2, 3, 4}));
    index.close();

    takeLogLines();
    EXPECT_FALSE(IndexFile::appendGame(m_database, 6, signatureOf(7)));
    EXPECT_EQ(
        takeLogLines()
            .filter(QStringLiteral("Index for %1 is incomplete. Adding a game aborted.").arg(m_database))
            .size(),
        1);
    // There is no index for this path, and a count of 0 does not make appendGame create one.
    EXPECT_FALSE(IndexFile::appendGame(path(QStringLiteral("other.tqp")), 0, signatureOf(1)));
}

TEST_F(IndexFileTest, RenamedDatabaseKeepsItsIndex)
{
    write(m_database, 2);
    const QString renamed = path(QStringLiteral("renamed.tqp"));
    const QString oldIndex = Paths::indexForDatabase(m_database);
    ASSERT_TRUE(QFile::rename(m_database, renamed));
    // Takes the old index file and the new database path. The header also stores the database
    // path, and a wrong one is refused with a message, so the silent read below shows that the
    // stored path was updated along with the file name.
    EXPECT_TRUE(IndexFile::renameIndex(oldIndex, renamed));
    EXPECT_FALSE(QFile::exists(oldIndex));
    takeLogLines();
    IndexFile index;
    EXPECT_EQ(index.read(renamed, 2), 2);
    EXPECT_TRUE(takeLogLines().isEmpty());
}

TEST_F(IndexFileTest, LongPathsAndMemoryDatabases)
{
    // A path longer than the header holds is kept as the digest of its canonical form.
    const QString folder = path(QStringLiteral("%1/%2/%3")
                                    .arg(QString(200, QLatin1Char('d')), QString(200, QLatin1Char('e')),
                                        QString(200, QLatin1Char('f'))));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString longPath = folder + QStringLiteral("/g.tqp");
    touch(longPath);
    ASSERT_GT(longPath.size(), 510);
    write(longPath, 2);
    IndexFile index;
    EXPECT_EQ(index.read(longPath, 2), 2);
    EXPECT_TRUE(IndexFile::sourceText(longPath).startsWith(QLatin1String("md5:")));
    // Such an index cannot tell its database: stale-file removal drops it (it is rebuilt).
    index.close();
    IndexFile::removeStaleFiles();
    EXPECT_FALSE(QFile::exists(Paths::indexForDatabase(longPath)));

    // A database in memory keeps its signatures in memory only.
    const int filesBefore = int(QDir(Paths::indexDirectory()).entryList(QDir::Files).size());
    IndexFile memory;
    EXPECT_TRUE(memory.create(QStringLiteral(":memory:"), 0));
    memory.append(signatureOf(1));
    memory.append(signatureOf(2));
    memory.replace(2, signatureOf(5));
    EXPECT_EQ(openingsOf(memory), QList<int>({1, 5}));
    EXPECT_EQ(int(QDir(Paths::indexDirectory()).entryList(QDir::Files).size()), filesBefore);
}

TEST_F(IndexFileTest, StaleFileRemoval)
{
    const QString gone = path(QStringLiteral("gone.tqp"));
    touch(gone);
    write(gone, 1);
    // With its database gone this index is stale, while the one written next for m_database must
    // stay.
    QFile::remove(gone);
    write(m_database, 1);
    const QString folder = Paths::indexDirectory();
    const auto writeFile = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // A correct magic and version but an empty source path: this file is expected to be removed.
    QByteArray emptySource;
    {
        QDataStream stream(&emptySource, QIODevice::WriteOnly);
        stream << quint32(IndexFile::Magic) << IndexFile::Version << QString();
    }
    emptySource.resize(IndexFile::HeaderSize);
    // The source is a web address, so the index is kept although no local file has that name.
    QByteArray remote;
    {
        QDataStream stream(&remote, QIODevice::WriteOnly);
        stream << quint32(IndexFile::Magic) << IndexFile::Version << QStringLiteral("http://example.org/live.pgn");
    }
    remote.resize(IndexFile::HeaderSize);
    // Removed because it does not begin like an index. The content of notes.txt is no index
    // either, yet it stays, so removal is limited by file name as well as content.
    writeFile(QStringLiteral("foreign.cache"), QByteArray("PK\x03\x04 something else", 20));
    writeFile(QStringLiteral("nosource.cache"), emptySource);
    writeFile(QStringLiteral("remote.cache"), remote);
    writeFile(QStringLiteral("notes.txt"), QByteArray("kept"));

    IndexFile::removeStaleFiles();
    QStringList left = QDir(folder).entryList(QDir::Files);
    // Both lists are sorted because the place of m_database's index name among the others is not
    // fixed here.
    left.sort();
    QStringList expected = {QFileInfo(Paths::indexForDatabase(m_database)).fileName(),
        QStringLiteral("notes.txt"), QStringLiteral("remote.cache")};
    expected.sort();
    EXPECT_EQ(left, expected);
}

} // namespace
