/*
 * Keeps four texts per database file and answers reads from a process-wide map, so the SQLite file
 * is read once and then only written, until discardCache. The first Sessions object fills the map;
 * later ones reuse it and open the file only when they have something to write. addDatabase and
 * updateDatabase change the map and the table together. A text's position in its list, its column
 * and its DatabaseSection number have to agree.
 */
#include "sessions.h"

#include "paths.h"
#include "sqlitedatabase.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

// Indexed by DatabaseSection: Layout is 1 and gives "layout". A further section needs its place
// here, in the SELECT, in the CREATE TABLE and in sectionCount.
const QStringList Sessions::m_columns {QStringLiteral("history"), QStringLiteral("layout"),
    QStringLiteral("gamelist"), QStringLiteral("settings")};
QMap<QString, QList<QString>> Sessions::m_cache;
bool Sessions::m_cacheInitialized = false;

namespace {

const int sectionCount = 4;

} // namespace

Sessions::Sessions()
{
    if (m_cacheInitialized)
        return;
    QSqlQuery query = database()->exec(
        QStringLiteral("SELECT filename, history, layout, gamelist, settings FROM databases"));
    while (query.next()) {
        QList<QString> sections;
        // Column 0 is the file name, so columns 1 to 4 land at list positions 0 to 3, which are
        // the section numbers.
        for (int column = 1; column <= sectionCount; ++column)
            sections << query.value(column).toString();
        m_cache.insert(query.value(0).toString(), sections);
    }
    m_cacheInitialized = true;
}

// Defined here because the header only declares SqliteDatabase, and unique_ptr needs the complete
// class to delete it.
Sessions::~Sessions() = default;

// Objects already alive do not load again, since reading happens in the constructor.
void Sessions::discardCache()
{
    m_cache.clear();
    m_cacheInitialized = false;
}

QString Sessions::path() const
{
    return Paths::sessionsFile();
}

SqliteDatabase *Sessions::database()
{
    if (!m_database)
        m_database = std::make_unique<SqliteDatabase>(path(),
            QList<QString> {QStringLiteral("CREATE TABLE databases(filename TEXT PRIMARY KEY, history TEXT, "
                                           "layout TEXT, gamelist TEXT, settings TEXT)")});
    return m_database.get();
}

QString Sessions::value(const QString &filename, DatabaseSection section) const
{
    const auto entry = m_cache.constFind(filename);
    return entry == m_cache.cend() ? QString() : entry->value(int(section));
}

void Sessions::setValue(const QString &filename, DatabaseSection section, const QString &text)
{
    if (m_cache.contains(filename)) {
        updateDatabase(filename, section, text);
        return;
    }
    QList<QString> sections = emptyConfiguration();
    sections[int(section)] = text;
    addDatabase(filename, sections);
}

void Sessions::setValues(const QString &filename, QList<QString> &sections)
{
    // The file name is the primary key, so a plain INSERT beside the old row would fail.
    if (m_cache.contains(filename))
        forget(filename);
    addDatabase(filename, sections);
}

void Sessions::addDatabase(const QString &filename, const QList<QString> &sections)
{
    // The INSERT takes a name and exactly four texts: a shorter list is filled up with null
    // strings, a longer one is cut.
    QList<QString> stored = sections;
    stored.resize(sectionCount);
    m_cache.insert(filename, stored);
    QSqlQuery query = database()->prepare(QStringLiteral("INSERT INTO databases VALUES (?,?,?,?,?)"));
    query.addBindValue(filename);
    for (const QString &text : std::as_const(stored))
        query.addBindValue(text);
    query.exec();
}

void Sessions::updateDatabase(const QString &filename, DatabaseSection section, const QString &text)
{
    QList<QString> &sections = m_cache[filename];
    sections.resize(sectionCount);
    if (sections.at(int(section)) == text)
        return;
    sections[int(section)] = text;
    // A column name cannot be bound like a value, so it comes from the fixed list; the text and
    // the file name are bound.
    QSqlQuery query = database()->prepare(
        QStringLiteral("UPDATE databases SET %1=? WHERE filename=?").arg(m_columns.at(int(section))));
    query.addBindValue(text);
    query.addBindValue(filename);
    query.exec();
}

void Sessions::forget(const QString &filename)
{
    QSqlQuery query = database()->prepare(QStringLiteral("DELETE FROM databases WHERE filename=?"));
    query.addBindValue(filename);
    query.exec();
}

void Sessions::cleanup()
{
    QSqlQuery query = database()->prepare(QStringLiteral("DELETE FROM databases WHERE filename=?"));
    // A copy of the keys, so entries can leave the map during the loop.
    const QList<QString> names = filenames();
    for (const QString &filename : names) {
        if (QFileInfo::exists(filename))
            continue;
        query.bindValue(0, filename);
        query.exec();
        m_cache.remove(filename);
    }
}

void Sessions::updateFilename(const QString &oldFilename, const QString &newFilename)
{
    const auto entry = m_cache.constFind(oldFilename);
    if (entry == m_cache.cend() || oldFilename == newFilename)
        return;
    // Copied first, because removing the entry invalidates the iterator. Any row under the new
    // name is deleted too, or the INSERT would hit the primary key.
    QList<QString> sections = entry.value();
    m_cache.remove(oldFilename);
    forget(newFilename);
    forget(oldFilename);
    addDatabase(newFilename, sections);
}

QList<QString> Sessions::filenames() const
{
    return m_cache.keys();
}

bool Sessions::isEmpty() const
{
    return m_cache.isEmpty();
}

QList<QString> Sessions::emptyConfiguration() const
{
    return QList<QString>(sectionCount);
}
