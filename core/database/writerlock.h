// The right to write a database file, held by one program at a time. The locks of
// DatabaseProtection keep operations apart inside one program; this one keeps two
// programs (the application and dbtool, two imports) from writing one file together,
// each with its own idea of the number of games and of the name ids.
//
// An advisory flock() on the database file itself: released by the system when the
// program ends, killed or not, and independent of SQLite's own byte-range locks. Every
// database of this program on the same file shares the one lock.
#pragma once

#include <QString>

class WriterLock
{
public:
    WriterLock() = default;
    ~WriterLock() { release(); }
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    // False when another program holds the lock (or the file cannot be opened).
    bool acquire(const QString &filename);
    // Only after the database's connection is closed: closing the last descriptor of
    // the file drops every lock of this program on it, SQLite's included.
    void release();
    bool isHeld() const { return !m_key.isEmpty(); }
    // Held, and by no other database of this program.
    bool isSoleHolder() const;

private:
    QString m_key;
};
