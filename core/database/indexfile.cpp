/*
 * Keeps a file of fixed-size signature records in step with two parallel lists in memory, the
 * signatures and their two-byte summaries. A caller either starts afresh with create() and
 * append(), or calls read(), which has readHeader() accept or refuse the file and then loads the
 * records in blocks. Game n is list entry n - 1 and lies at gameStart(n) in the file, so a change
 * of order or a removal replaces both lists through adopt() and then needs rewrite().
 * m_fileRecords caches the file's record count for append(); code that resizes or reopens the file
 * sets it to -1.
 */
#include "indexfile.h"

#include "gameset.h"
#include "nativerecord.h"

#include <log.h>
#include <openingindex.h>
#include <paths.h>
#include <services.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include <cstring>

namespace {

// The last four bytes of the header name the opening index that numbered the games
// (OpeningIndex::identity(); 0 in files written before it was kept): the opening numbers in the
// signatures are node numbers of that index.
constexpr int OpeningIdentityOffset = IndexFile::HeaderSize - 4;
// The longest source path the header holds: the bytes after magic and version, less the
// string's own length word and the opening index's identity.
constexpr int maxSourceLength = (OpeningIdentityOffset - 12) / 2;
// One read takes at most 4096 * 104 = 425,984 bytes, so loading a large index needs no second copy
// of the whole file in memory.
constexpr qint64 recordsPerRead = 4096;

void warnIndex(const QString &text)
{
    Services::log()->warning(LogArea::Index, text);
}

// The zero defaults matter: a header that could not be read keeps magic 0, which
// removeStaleFiles() counts as stale.
struct Header
{
    quint32 magic = 0;
    qint32 version = 0;
    QString source;
    quint32 openings = 0;
};

QByteArray headerBytes(const QString &path, quint32 openings = OpeningIndex::identity())
{
    QByteArray bytes;
    bytes.reserve(IndexFile::HeaderSize);
    NativeRecord::Writer writer(bytes);
    writer.int32(qint32(IndexFile::Magic));
    writer.int32(IndexFile::Version);
    writer.string(IndexFile::sourceText(path));
    // Pads to byte 1028 whatever the length of the path, so that the identity written next fills
    // the last four of the 1032 bytes.
    bytes.resize(OpeningIdentityOffset, '\0');
    writer.int32(qint32(openings));
    return bytes;
}

// The header of an open file, read from its first 1032 bytes; false when the file is
// shorter than that.
bool readHeaderFields(QFile &file, Header *header)
{
    file.seek(0);
    const QByteArray bytes = file.read(IndexFile::HeaderSize);
    if (bytes.size() < IndexFile::HeaderSize)
        return false;
    NativeRecord::Reader reader(bytes);
    header->magic = quint32(reader.int32());
    header->version = reader.int32();
    header->source = reader.string();
    // Taken from its fixed offset, since the reader now stands just behind the path, whose length
    // varies.
    header->openings = qFromBigEndian<quint32>(bytes.constData() + OpeningIdentityOffset);
    return true;
}

} // namespace

IndexFile::IndexFile(QObject *parent)
    : QObject(parent)
{ }

bool IndexFile::isMemoryPath(const QString &path)
{
    return path == QLatin1String(":memory:");
}

QString IndexFile::sourceText(const QString &path)
{
    // The limit is (1028 - 12) / 2 = 508 characters of two bytes each. The result depends on the
    // path alone, so readHeader() can compare it with the stored text.
    if (path.size() <= maxSourceLength)
        return path;
    return QStringLiteral("md5:") + Paths::hashPath(path);
}

bool IndexFile::create(const QString &path, int count)
{
    m_signatures.clear();
    m_signatures.reserve(count);
    m_summaries.clear();
    return createHeader(path);
}

bool IndexFile::createHeader(const QString &path)
{
    // The lists in memory stay as they are here; create() empties them first.
    m_fileRecords = -1;
    m_file.close();
    m_memoryOnly = isMemoryPath(path);
    if (m_memoryOnly)
        return true;
    m_file.setFileName(Paths::indexForDatabase(path));
    // Opening for reading and writing does not cut an existing file, so old records would
    // otherwise remain behind the new header.
    if (m_file.exists() && !m_file.remove())
        return false;
    if (!m_file.open(QIODevice::ReadWrite))
        return false;
    // Leaves the position at 1032, which is gameStart(1), so the first append() writes without a
    // seek.
    return m_file.write(headerBytes(path)) == HeaderSize && m_file.flush();
}

// On success the file stays open at its first record, but it may hold fewer than count records: a
// short file is accepted with a warning. The signatures in memory are not touched.
bool IndexFile::readHeader(const QString &path, int count)
{
    m_fileRecords = -1;
    m_file.close();
    m_memoryOnly = isMemoryPath(path);
    if (m_memoryOnly)
        return false;
    const QString indexPath = Paths::indexForDatabase(path);
    m_file.setFileName(indexPath);
    // Tested first because opening for reading and writing would create a missing file.
    if (!m_file.exists())
        return false;
    m_file.setFileName(Paths::canonical(indexPath));
    if (!m_file.open(QIODevice::ReadWrite))
        return false;

    // Closes the file as well, so that isOpen() is false after a refusal and later writes do not
    // reach the refused file.
    const auto refuse = [this](const QString &message) {
        warnIndex(message);
        m_file.close();
        return false;
    };
    Header header;
    if (!readHeaderFields(m_file, &header) || header.magic != Magic)
        return refuse(
            QStringLiteral("'%1' has wrong index format. Reindexing %2 games.").arg(path).arg(count));
    if (header.version != Version)
        return refuse(
            QStringLiteral("'%1' has wrong index version. Reindexing %2 games.").arg(path).arg(count));
    if (header.source != sourceText(path)) {
        return refuse(QStringLiteral("'%1' has wrong index source '%2'. Reindexing %3 games.")
                          .arg(path, header.source)
                          .arg(count));
    }
    // Opening numbers of another opening index would make position searches decide games
    // wrongly without reading them.
    if (header.openings != OpeningIndex::identity()) {
        return refuse(QStringLiteral("'%1' was numbered by another opening index. Reindexing %2 games.")
                          .arg(path)
                          .arg(count));
    }

    // The end of record count is the start of the one after it: for 10 games 1032 + 10 * 104 =
    // 2072 bytes.
    const qint64 expected = gameStart(count + 1);
    const qint64 size = m_file.size();
    if (size != expected) {
        const QDateTime database = QFileInfo(path).lastModified();
        const QDateTime index = QFileInfo(m_file.fileName()).lastModified();
        // The dates are compared only once the size differs. An index at least as new as the
        // database is then kept as far as it goes.
        if (database > index) {
            return refuse(
                QStringLiteral("'%1' has wrong index size (%2 bytes instead of %3) and is older than "
                               "the database. Reindexing %4 games.")
                    .arg(path)
                    .arg(size)
                    .arg(expected)
                    .arg(count));
        }
        if (size > expected) {
            warnIndex(QStringLiteral("'%1' has too big index (%2 bytes instead of %3). Truncating to %4 games.")
                     .arg(path)
                     .arg(size)
                     .arg(expected)
                     .arg(count));
            m_file.resize(expected);
        } else {
            // A record cut short does not count: with 10 games and 1810 bytes, (1810 - 1032) / 104
            // gives 7 whole records, so 3 are missing. Nothing is added here; the caller has to
            // append them.
            warnIndex(
                QStringLiteral("'%1' has incomplete index (%2 bytes instead of %3). Appending last %4 games.")
                    .arg(path)
                    .arg(size)
                    .arg(expected)
                    .arg(count - gamesFromFileSize()));
        }
    }
    m_file.seek(HeaderSize);
    return true;
}

int IndexFile::read(const QString &path, int count)
{
    QList<GameSignature> signatures;
    // On -1 the signatures and summaries in memory stay unchanged, though the file has already
    // been closed.
    const int read = IndexFile::read(path, count, signatures);
    if (read >= 0)
        adopt(std::move(signatures));
    return read;
}

int IndexFile::read(const QString &path, int count, QList<GameSignature> &signatures)
{
    signatures.clear();
    if (!readHeader(path, count))
        return -1;
    signatures.reserve(count + 30);
    // May be less than count; the caller learns from the returned number which games still lack a
    // signature.
    const qint64 wanted = qMin<qint64>(gamesFromFileSize(), count);
    while (signatures.size() < wanted) {
        // The last block is smaller: 10,000 records are read as 4096, 4096 and 1808.
        const qint64 records = qMin(recordsPerRead, wanted - signatures.size());
        const QByteArray bytes = m_file.read(records * RecordSize);
        // Adds exactly this many entries even when the read fails, so the outer loop ends and
        // later signatures keep their game numbers.
        for (qint64 i = 0; i < records; ++i) {
            // A short read leaves empty signatures.
            signatures.append(bytes.size() >= (i + 1) * RecordSize
                    ? GameSignature(QByteArray::fromRawData(bytes.constData() + i * RecordSize, RecordSize))
                    : GameSignature());
        }
    }
    // Cuts off a partial record, so that the next append() starts on a record boundary: 7 whole
    // records in 1810 bytes leave 1760.
    const qint64 end = gameStart(int(wanted) + 1);
    m_fileRecords = -1;
    if (m_file.size() > end)
        m_file.resize(end);
    m_file.seek(end);
    return int(wanted);
}

void IndexFile::adopt(QList<GameSignature> signatures)
{
    // Changes memory only. The file keeps its old records until rewrite() is called.
    m_signatures = std::move(signatures);
    readSummaries();
}

// The record is the object's own bytes in memory, so GameSignature must stay a plain 104-byte
// type; rewrite() relies on the same. Successive appends find the position already right and skip
// the seek.
bool IndexFile::writeRecord(qint64 offset, const GameSignature &signature)
{
    if (m_file.pos() != offset && !m_file.seek(offset))
        return false;
    return m_file.write(reinterpret_cast<const char *>(&signature), RecordSize) == RecordSize;
}

void IndexFile::append(const GameSignature &signature)
{
    if (m_memoryOnly) {
        m_signatures.append(signature);
        m_summaries.append(summaryOf(signature));
        return;
    }
    if (!m_file.isOpen())
        return;
    // The file's record count is asked once, not at every game: asking flushes the file.
    if (m_fileRecords < 0)
        m_fileRecords = gamesFromFileSize();
    // File and memory must hold the same number of games. With fewer records in the file the write
    // would leave a gap, with more it would overwrite another game.
    if (m_fileRecords != m_signatures.size())
        return;
    // Must come before the list grows, as size() + 1 is the new game's number: after 7 games it
    // writes at 1760. A failed write forgets the count, so the next append() asks the file again.
    m_fileRecords = writeRecord(gameStart(size() + 1), signature) ? m_fileRecords + 1 : -1;
    m_signatures.append(signature);
    m_summaries.append(summaryOf(signature));
}

void IndexFile::replace(int n, const GameSignature &signature)
{
    if (n < 1 || n > size() || !isOpen())
        return;
    // Signature and summary change together, since searches may test the summary alone.
    m_signatures[n - 1] = signature;
    m_summaries[n - 1] = summaryOf(signature);
    if (!m_memoryOnly && !writeRecord(gameStart(n), signature))
        m_fileRecords = -1;
}

GameSignature IndexFile::signature(int n) const
{
    // Unlike operator[], this accepts a number out of range and answers with an empty signature.
    return n >= 1 && n <= size() ? m_signatures.at(n - 1) : GameSignature::empty();
}

void IndexFile::truncate(int n)
{
    if (n < 0 || n >= size())
        return;
    m_signatures.resize(n);
    m_summaries.resize(n);
    m_fileRecords = -1;
    // Resizing a file with fewer than n records would lengthen it, hence the test.
    if (!m_memoryOnly && m_file.isOpen() && gamesFromFileSize() >= n)
        m_file.resize(gameStart(n + 1));
}

void IndexFile::rewrite()
{
    if (m_memoryOnly)
        return;
    m_fileRecords = -1;
    // Cutting back to the header first removes the records beyond a list that has become shorter.
    m_file.resize(HeaderSize);
    m_file.seek(HeaderSize);
    m_file.write(reinterpret_cast<const char *>(m_signatures.constData()), qint64(size()) * RecordSize);
    m_file.flush();
}

void IndexFile::reorder(const GameSet &order, const QSet<int> &deleted)
{
    // Without an open file the new order cannot be written, and the old one must not be read
    // later, so the file is deleted.
    if (!isOpen()) {
        removeFile();
        return;
    }
    adopt(reordered(order, deleted));
    rewrite();
}

// With order 3, 1, 2 and game 1 deleted, the old games 3 and 2 become games 1 and 2.
QList<GameSignature> IndexFile::reordered(const GameSet &order, const QSet<int> &deleted) const
{
    QList<GameSignature> signatures;
    signatures.reserve(order.size());
    for (const int game : order) {
        if (!deleted.contains(game))
            signatures.append(signature(game));
    }
    return signatures;
}

void IndexFile::removeGames(const QSet<int> &deleted)
{
    if (!isOpen()) {
        removeFile();
        return;
    }
    QList<GameSignature> kept = without(deleted);
    // Equal sizes mean that none of the numbers belonged to a game here, so the file need not be
    // written.
    if (kept.size() == m_signatures.size())
        return;
    adopt(std::move(kept));
    rewrite();
}

QList<GameSignature> IndexFile::without(const QSet<int> &deleted) const
{
    QList<GameSignature> kept;
    kept.reserve(m_signatures.size());
    for (qsizetype i = 0; i < m_signatures.size(); ++i) {
        // The set holds game numbers, which start at 1, while the list starts at 0.
        if (!deleted.contains(int(i + 1)))
            kept.append(m_signatures.at(i));
    }
    return kept;
}

void IndexFile::flush()
{
    if (m_file.isOpen())
        m_file.flush();
}

void IndexFile::close()
{
    // The signatures stay in memory and can still be read after closing.
    m_fileRecords = -1;
    m_file.close();
}

void IndexFile::removeFile()
{
    m_fileRecords = -1;
    m_file.close();
    // A memory database must not delete here: m_file may still carry the name of a database opened
    // earlier by this object.
    if (!m_memoryOnly && !m_file.fileName().isEmpty())
        m_file.remove();
}

void IndexFile::readSummaries()
{
    m_summaries.resize(m_signatures.size());
    for (qsizetype i = 0; i < m_signatures.size(); ++i)
        m_summaries[i] = summaryOf(m_signatures.at(i));
}

void IndexFile::destroy()
{
    m_signatures.clear();
    m_summaries.clear();
    removeFile();
}

qint64 IndexFile::gamesFromFileSize() const
{
    // Whole records only; the division drops a partial one at the end.
    return (m_file.size() - HeaderSize) / RecordSize;
}

bool IndexFile::appendGame(const QString &path, int count, const GameSignature &signature)
{
    IndexFile index;
    if (!index.readHeader(path, count))
        return false;
    // readHeader() has already cut a file that is too long, so this stops at one that is too
    // short. The new record has to follow directly after record count.
    if (index.gamesFromFileSize() != count || index.m_file.size() != gameStart(count + 1)) {
        warnIndex(QStringLiteral("Index for %1 is incomplete. Adding a game aborted.").arg(path));
        return false;
    }
    return index.writeRecord(gameStart(count + 1), signature);
}

bool IndexFile::renameIndex(const QString &oldIndexPath, const QString &newPath)
{
    if (!QFile::exists(oldIndexPath))
        return false;
    const QString newIndexPath = Paths::indexForDatabase(newPath);
    // QFile::rename() does not replace an existing file, so one left under the new name has to go
    // first.
    if (QFile::exists(newIndexPath) && !QFile::remove(newIndexPath))
        return false;
    if (!QFile::rename(oldIndexPath, newIndexPath)) {
        // The old name no longer belongs to a database, and the index can be rebuilt.
        QFile::remove(oldIndexPath);
        return false;
    }
    QFile file(newIndexPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The games keep the numbers they had: so does the header.
    Header header;
    readHeaderFields(file, &header);
    // Magic and version, the first 8 bytes, stay as they were, so an index of an older version is
    // still refused by readHeader() rather than passed off as current.
    file.seek(8);
    file.write(headerBytes(newPath, header.openings).mid(8));
    return true;
}

void IndexFile::removeStaleFiles()
{
    const QDir folder(Paths::indexDirectory());
    const QStringList names = folder.entryList({QStringLiteral("*.cache")}, QDir::Files);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Header header;
        readHeaderFields(file, &header);
        file.close();
        // A digest cannot be turned back into a path to look for, so such an index is dropped and
        // has to be rebuilt.
        bool stale = header.magic < Magic || header.source.isEmpty()
            || header.source.startsWith(QLatin1String("md5:"));
        if (!stale) {
            // A source is a plain path or a URL. One that is neither a path nor a local file
            // cannot be checked on disk and is kept.
            const QUrl url(header.source);
            if (url.scheme().isEmpty())
                stale = !QFileInfo::exists(header.source);
            else if (url.isLocalFile())
                stale = !QFileInfo::exists(url.toLocalFile());
        }
        if (stale)
            file.remove();
    }
}
