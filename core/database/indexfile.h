// The search-index file of a database: a 1032-byte header (magic, version, the
// database's path) and one 104-byte game signature per game in game order, in the
// cache folder. All signatures are also kept in memory, so searches test them without
// touching the file. The file is a cache: whenever it is missing, damaged, outdated or
// belongs to another file it is rebuilt from the database.
//
// A database held only in memory (":memory:") keeps its signatures in memory alone:
// two such databases would otherwise share one file in the cache.
//
// A database's passes on other threads read the signatures while its thread writes them: the
// database calls the methods that change them under its lock (Database::changingMemory()), and
// the work on whole lists in two steps, making the list apart and adopting it under the lock.
#pragma once

#include <gamesignature.h>

#include <QFile>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class GameSet;

class IndexFile : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 Magic = 0xADDED64C;
    // 25: NAGs on two moves or more set the variations flag, which the files of 24 lack.
    static constexpr qint32 Version = 25;
    static constexpr int HeaderSize = 1032;
    static constexpr int RecordSize = 104;

    explicit IndexFile(QObject *parent = nullptr);

    // A new index with an empty list (room for count signatures) and a fresh header.
    bool create(const QString &path, int count);
    bool createHeader(const QString &path);
    // Checks the header and reads up to count signatures; the number read, -1 when the
    // header is refused. The second form leaves the signatures in memory as they are and
    // reads into the list, for adopt().
    int read(const QString &path, int count);
    int read(const QString &path, int count, QList<GameSignature> &signatures);
    // Takes the list as the signatures in memory, and makes their summaries.
    void adopt(QList<GameSignature> signatures);
    bool readHeader(const QString &path, int count);

    void append(const GameSignature &signature);
    // Game n, 1 to size().
    void replace(int n, const GameSignature &signature);
    GameSignature signature(int n) const;
    const GameSignature &operator[](int n) const { return m_signatures.at(n - 1); }
    int size() const { return int(m_signatures.size()); }
    // The year code (GameSignature::yearCode()), the result and the annotation attributes of
    // every signature, game 1 first, as summaryOf() makes them: a year, result or attribute
    // test over them reads two bytes per game where the signature has 104.
    const QList<quint16> &summaries() const { return m_summaries; }
    static quint16 summaryOf(const GameSignature &signature)
    {
        quint16 summary = quint16(signature.yearCode() | int(signature.result()) << 8);
        for (const auto attribute : {GameSignature::Nags, GameSignature::ExtraTags, GameSignature::Variations,
                 GameSignature::Comments}) {
            if (signature.containsAttribute(attribute))
                summary |= attributeBits(attribute);
        }
        return summary;
    }
    // The bits of a summary that hold GameSignature attributes (a mask of them).
    static constexpr quint16 attributeBits(quint64 attributes) { return quint16(((attributes >> 58) & 0xF) << 10); }
    // The low bits of a summary, the year code and the result: YearResultCodes values.
    static constexpr quint16 YearResultMask = 0x3FF;
    static constexpr int YearResultCodes = YearResultMask + 1;
    // Keeps the first n signatures.
    void truncate(int n);
    // After a clean-up: order lists the old game numbers in their new order, deleted the
    // old numbers that were removed. Both take the new list and write it; reordered() and
    // without() only make it, for adopt() and rewrite().
    void reorder(const GameSet &order, const QSet<int> &deleted);
    void removeGames(const QSet<int> &deleted);
    QList<GameSignature> reordered(const GameSet &order, const QSet<int> &deleted) const;
    QList<GameSignature> without(const QSet<int> &deleted) const;
    // Writes the whole list after the header and cuts what lies beyond it.
    void rewrite();

    void flush();
    void close();
    void clear()
    {
        m_signatures.clear();
        m_summaries.clear();
    }
    void removeFile();
    void destroy();
    bool isOpen() const { return m_memoryOnly || m_file.isOpen(); }

    // Records the open file holds, from its size.
    qint64 gamesFromFileSize() const;
    static qint64 gameStart(int n) { return HeaderSize + qint64(n - 1) * RecordSize; }

    // Adds the signature of a game appended to a database that is not open here;
    // count is the number of games before it.
    static bool appendGame(const QString &path, int count, const GameSignature &signature);
    // Moves an index to the name of a renamed database and writes the new path into it.
    static bool renameIndex(const QString &oldIndexPath, const QString &newPath);
    // Deletes the index files whose database no longer exists.
    static void removeStaleFiles();

    // The path as the header stores it: a path too long for the header is stored as
    // "md5:" and the digest of its canonical form.
    static QString sourceText(const QString &path);
    static bool isMemoryPath(const QString &path);

private:
    bool writeRecord(qint64 offset, const GameSignature &signature);
    void readSummaries();

    QFile m_file;
    QList<GameSignature> m_signatures;
    QList<quint16> m_summaries;
    // The records the open file holds, as far as this object wrote them; -1 when the
    // file must be asked.
    qint64 m_fileRecords = -1;
    bool m_memoryOnly = false;
};
