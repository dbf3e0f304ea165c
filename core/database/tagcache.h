// The name caches of a native database: player, event and site names are stored once
// in their tables and referred to by id from the games. A TagCache is the in-memory
// dictionary of one table, name to id, kept in step with it by four prepared
// statements. During a bulk write new names are only collected (auto-committing off),
// written in one pass at each commit, or dropped again when it is cancelled; they join the
// listing in name order in one sorted pass when auto-committing is on again (or a listing
// is asked for on the writing thread), so an import pays one hash look-up per name.
//
// One thread at a time writes a cache (the database's, or a bulk write's on its own); the
// searches on other threads read it meanwhile, so its names change under a lock.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <tag.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

class SqlDatabase;

class TagCache
{
public:
    TagCache() = default;
    // Takes the other's names and statements; a thread may be reading this cache meanwhile.
    TagCache &operator=(TagCache &&other) noexcept;

    // Prepares the statements on the connection: insert binds (id, name), select yields
    // rows of (id, name), rename binds (new name, id), remove binds (id).
    void setDatabase(SqlDatabase &db, const QString &insert, const QString &select, const QString &rename,
        const QString &remove);
    // Reloads the names from the table; false when the select statement fails.
    bool retrieve();

    // The name's id, the name added when it is new; 0 when the table refused it.
    int add(const QString &name);
    // The id of exactly this name (case-sensitive), or -1.
    int indexOf(const QString &name) const;
    int size() const;
    // The largest id the table held at the last retrieve(), beyond int when the file says so.
    qint64 largestStoredId() const { return m_largestStoredId; }

    // Ids of the names that contain the text, in name order: case-insensitive when the
    // text has no capital letter, exact otherwise.
    QList<int> find(const QString &text) const;
    // The non-empty names that begin with the prefix (case-sensitive), in name order.
    QStringList findPrefix(const QString &prefix) const;
    // The names offered for completion: those beginning with the prefix, then, for a
    // lower-case prefix, those beginning with its word-capitalised form.
    QStringList matchingValues(const QString &prefix) const;
    QStringList uniqueValues() const;
    // Entry i is the name with id i; ids without a name give empty entries.
    QStringList values() const;

    void rename(const QString &from, const QString &to);
    void remove(const QString &name);

    void setAutoComitting(bool on);
    // Inserts the names added since the last commit, in name order; false when the table
    // refused one (the names stay uncommitted).
    bool commit();
    // Forgets the names added since the last commit; their ids are handed out again.
    void rollback();
    // Takes the names and ids of another cache of the same table, keeping this cache's
    // statements.
    void copyNames(const TagCache &other);

private:
    using Entry = std::pair<QString, int>;
    bool insert(int id, const QString &name);
    // Takes the names a bulk write added into the listing in name order, under the lock held
    // exclusive; settleListing() takes the lock for it when there are any.
    void mergeAdded() const;
    void settleListing() const;
    // Forgets the text find() searches, after any change of the names (under the lock).
    void namesChanged() const;

    // Every name in name order, one after the other, with its id and where it starts, as it
    // stands and case-folded: find() searches one long text instead of every name apart.
    struct SearchText
    {
        QString text;
        QString folded;
        QList<qsizetype> starts; // per name, then the end
        QList<qsizetype> foldedStarts;
        QList<int> ids;
    };
    const SearchText &searchText() const;
    static void findIn(const QString &text, const QList<qsizetype> &starts, const QString &needle,
        const QList<int> &ids, QList<int> &found);

    // Held exclusive by every change of the names, ids and listing below, shared by the
    // readers; the writing thread reads them without it.
    mutable std::shared_mutex m_namesMutex;
    bool m_autoCommitting = true;
    QSqlQuery m_insert;
    QSqlQuery m_select;
    QSqlQuery m_rename;
    QSqlQuery m_delete;
    // Name order for the listings; the hash, holding every entry, for the look-ups of
    // every stored game.
    mutable QMap<QString, int> m_names;
    QHash<QString, int> m_ids;
    // Names added while auto-committing was off: those not yet in the listing, and those
    // not yet in the table.
    mutable QList<Entry> m_added;
    QList<Entry> m_uncommitted;
    // The name add() found or added last, with its id (0 for none).
    QString m_recentName;
    int m_recentId = 0;
    // The search text, made at the first find() after a change; a moved cache makes it anew.
    struct SearchCache
    {
        SearchCache() = default;
        SearchCache(SearchCache &&) noexcept { }
        SearchCache &operator=(SearchCache &&) noexcept
        {
            text.reset();
            return *this;
        }
        std::mutex mutex;
        std::unique_ptr<SearchText> text;
    };
    mutable SearchCache m_search;
    int m_committedId = 0;
    int m_lastId = 0;
    qint64 m_largestStoredId = 0;
};

// The three caches of a database and the tags whose values go through them.
class TagCaches
{
public:
    TagCache &players() { return m_players; }
    const TagCache &players() const { return m_players; }
    TagCache &events() { return m_events; }
    const TagCache &events() const { return m_events; }
    TagCache &sites() { return m_sites; }
    const TagCache &sites() const { return m_sites; }

    // Sites for Site, events for Event, players for every other tag.
    TagCache &cache(Tag tag);
    const TagCache &cache(Tag tag) const;
    // The tags whose values are stored as names of a cache: White, Black, Event and Site.
    static bool isStored(Tag tag);

    void setAutoCommitting(bool on);
    // Reloads all three; false when any select fails.
    bool retrieve();
    bool commit();
    void rollback();
    void copyNames(const TagCaches &other);

private:
    TagCache m_players;
    TagCache m_events;
    TagCache m_sites;
};
