#include "tagcache.h"

#include "sqldatabase.h"

#include <QVariant>

#include <algorithm>
#include <limits>

TagCache &TagCache::operator=(TagCache &&other) noexcept
{
    const std::unique_lock lock(m_namesMutex);
    namesChanged();
    m_autoCommitting = other.m_autoCommitting;
    m_insert = std::move(other.m_insert);
    m_select = std::move(other.m_select);
    m_rename = std::move(other.m_rename);
    m_delete = std::move(other.m_delete);
    m_names = std::move(other.m_names);
    m_ids = std::move(other.m_ids);
    m_added = std::move(other.m_added);
    m_uncommitted = std::move(other.m_uncommitted);
    m_recentName = std::move(other.m_recentName);
    m_recentId = other.m_recentId;
    m_committedId = other.m_committedId;
    m_lastId = other.m_lastId;
    m_largestStoredId = other.m_largestStoredId;
    return *this;
}

void TagCache::setDatabase(SqlDatabase &db, const QString &insert, const QString &select,
    const QString &rename, const QString &remove)
{
    m_insert = db.prepare(insert);
    m_select = db.prepare(select);
    m_rename = db.prepare(rename);
    m_delete = db.prepare(remove);
    m_committedId = 0;
    m_lastId = 0;
    m_recentId = 0;
}

bool TagCache::retrieve()
{
    // Read apart from the names in use, which searches read meanwhile, and taken under the lock.
    QMap<QString, int> names;
    QHash<QString, int> ids;
    int lastId = 0;
    qint64 largestStoredId = 0;
    const bool read = m_select.exec();
    while (read && m_select.next()) {
        const qint64 stored = m_select.value(0).toLongLong();
        largestStoredId = std::max(largestStoredId, stored);
        // An id beyond int is no name of ours: the database reports the file damaged.
        if (stored > std::numeric_limits<int>::max() - 1)
            continue;
        const int id = int(stored);
        const QString name = m_select.value(1).toString();
        names.insert(name, id);
        ids.insert(name, id);
        lastId = std::max(lastId, id);
    }
    // A finished read leaves no statement open on the file.
    m_select.finish();
    const std::unique_lock lock(m_namesMutex);
    namesChanged();
    m_names = read ? std::move(names) : QMap<QString, int>();
    m_ids = read ? std::move(ids) : QHash<QString, int>();
    m_recentId = 0;
    m_added.clear();
    m_uncommitted.clear();
    m_lastId = lastId;
    m_committedId = lastId;
    m_largestStoredId = largestStoredId;
    if (!read)
        return false;
    // The text the searches look through, made once with the names.
    const std::lock_guard search(m_search.mutex);
    searchText();
    return true;
}

namespace {

bool byName(const std::pair<QString, int> &a, const std::pair<QString, int> &b)
{
    return a.first < b.first;
}

} // namespace

void TagCache::settleListing() const
{
    {
        const std::shared_lock lock(m_namesMutex);
        if (m_added.isEmpty())
            return;
    }
    const std::unique_lock lock(m_namesMutex);
    mergeAdded();
}

void TagCache::mergeAdded() const
{
    if (m_added.isEmpty())
        return;
    std::sort(m_added.begin(), m_added.end(), byName);
    // In name order each entry goes right before the place found for the one after it
    // when no older name lies between them: a hint that spares the search.
    auto hint = m_names.end();
    for (auto entry = m_added.crbegin(); entry != m_added.crend(); ++entry)
        hint = m_names.insert(hint, entry->first, entry->second);
    m_added.clear();
    // A text made meanwhile from the listing alone lacks them.
    namesChanged();
}

bool TagCache::insert(int id, const QString &name)
{
    m_insert.bindValue(0, id);
    m_insert.bindValue(1, name);
    return m_insert.exec();
}

int TagCache::add(const QString &name)
{
    // Games one after another mostly share their event and site: the last name found is
    // compared before the hash is asked.
    if (m_recentId != 0 && name == m_recentName)
        return m_recentId;
    const auto found = m_ids.constFind(name);
    if (found != m_ids.constEnd() && found.value() != 0) {
        m_recentName = name;
        m_recentId = found.value();
        return m_recentId;
    }
    const int id = m_lastId + 1;
    if (m_autoCommitting && !insert(id, name)) {
        // A refused id (the table has it already) must not name the game.
        return 0;
    }
    const std::unique_lock lock(m_namesMutex);
    if (m_autoCommitting) {
        m_committedId = id;
        m_names.insert(name, id);
    } else {
        m_added.append({name, id});
        m_uncommitted.append({name, id});
    }
    m_lastId = id;
    m_ids.insert(name, id);
    m_recentName = name;
    m_recentId = id;
    namesChanged();
    return id;
}

int TagCache::indexOf(const QString &name) const
{
    const std::shared_lock lock(m_namesMutex);
    const int id = m_ids.value(name, 0);
    return id != 0 ? id : -1;
}

QList<int> TagCache::find(const QString &text) const
{
    // As QString::contains: case-insensitive matching compares case-folded characters.
    const bool insensitive = text == text.toLower();
    QList<int> ids;
    settleListing();
    const std::shared_lock namesLock(m_namesMutex);
    const std::lock_guard lock(m_search.mutex);
    const SearchText &names = searchText();
    if (insensitive)
        findIn(names.folded, names.foldedStarts, text.toCaseFolded(), names.ids, ids);
    else
        findIn(names.text, names.starts, text, names.ids, ids);
    return ids;
}

const TagCache::SearchText &TagCache::searchText() const
{
    if (m_search.text)
        return *m_search.text;
    auto names = std::make_unique<SearchText>();
    names->ids.reserve(m_names.size());
    names->starts.reserve(m_names.size() + 1);
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        names->starts.append(names->text.size());
        names->text += it.key();
        names->ids.append(it.value());
    }
    names->starts.append(names->text.size());
    // Folded at once where folding keeps every length, as it does but for rare letters.
    names->folded = names->text.toCaseFolded();
    names->foldedStarts = names->starts;
    if (names->folded.size() != names->text.size()) {
        names->folded.clear();
        names->foldedStarts.clear();
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
            names->foldedStarts.append(names->folded.size());
            names->folded += it.key().toCaseFolded();
        }
        names->foldedStarts.append(names->folded.size());
    }
    m_search.text = std::move(names);
    return *m_search.text;
}

void TagCache::findIn(const QString &text, const QList<qsizetype> &starts, const QString &needle,
    const QList<int> &ids, QList<int> &found)
{
    // Every name contains the empty text, as QString::contains says.
    if (needle.isEmpty()) {
        found = ids;
        return;
    }
    qsizetype name = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0;) {
        // The name the match starts in; a match running into the next name is none.
        name = std::upper_bound(starts.cbegin() + name, starts.cend(), at) - starts.cbegin() - 1;
        if (at + needle.size() <= starts.at(name + 1)) {
            found.append(ids.at(name));
            at = text.indexOf(needle, starts.at(name + 1));
        } else {
            at = text.indexOf(needle, at + 1);
        }
    }
}

void TagCache::namesChanged() const
{
    const std::lock_guard lock(m_search.mutex);
    m_search.text.reset();
}

QStringList TagCache::findPrefix(const QString &prefix) const
{
    settleListing();
    const std::shared_lock lock(m_namesMutex);
    QStringList names;
    for (auto it = m_names.lowerBound(prefix); it != m_names.cend() && it.key().startsWith(prefix); ++it) {
        if (!it.key().isEmpty())
            names.append(it.key());
    }
    return names;
}

QStringList TagCache::matchingValues(const QString &prefix) const
{
    QStringList names = findPrefix(prefix);
    if (prefix.isEmpty() || prefix != prefix.toLower())
        return names;
    QString capitalised = prefix;
    for (qsizetype i = 0; i < capitalised.size(); ++i) {
        if (i == 0 || !capitalised.at(i - 1).isLetterOrNumber())
            capitalised[i] = capitalised.at(i).toUpper();
    }
    if (capitalised != prefix)
        names += findPrefix(capitalised);
    return names;
}

QStringList TagCache::uniqueValues() const
{
    settleListing();
    const std::shared_lock lock(m_namesMutex);
    return m_names.keys();
}

int TagCache::size() const
{
    const std::shared_lock lock(m_namesMutex);
    return int(m_ids.size());
}

QStringList TagCache::values() const
{
    settleListing();
    const std::shared_lock lock(m_namesMutex);
    QStringList list(m_lastId + 1);
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (it.value() > 0 && it.value() <= m_lastId)
            list[it.value()] = it.key();
    }
    return list;
}

void TagCache::rename(const QString &from, const QString &to)
{
    const int id = indexOf(from);
    if (id < 0)
        return;
    if (id > m_committedId)
        commit();
    {
        const std::unique_lock lock(m_namesMutex);
        mergeAdded();
        namesChanged();
        m_names.remove(from);
        m_names.insert(to, id);
        m_ids.remove(from);
        m_ids.insert(to, id);
        m_recentId = 0;
    }
    m_rename.bindValue(0, to);
    m_rename.bindValue(1, id);
    m_rename.exec();
}

void TagCache::remove(const QString &name)
{
    const int id = indexOf(name);
    if (id < 0)
        return;
    {
        const std::unique_lock lock(m_namesMutex);
        mergeAdded();
        namesChanged();
        m_names.remove(name);
        m_uncommitted.removeIf([&name](const Entry &entry) { return entry.first == name; });
        m_ids.remove(name);
        m_recentId = 0;
    }
    m_delete.bindValue(0, id);
    m_delete.exec();
}

void TagCache::setAutoComitting(bool on)
{
    m_autoCommitting = on;
    if (!on)
        return;
    commit();
    // The names of a bulk write join the listing on its own thread.
    const std::unique_lock lock(m_namesMutex);
    mergeAdded();
}

bool TagCache::commit()
{
    if (m_committedId == m_lastId)
        return true;
    std::sort(m_uncommitted.begin(), m_uncommitted.end(), byName);
    for (const Entry &entry : std::as_const(m_uncommitted)) {
        if (!insert(entry.second, entry.first))
            return false;
    }
    m_uncommitted.clear();
    m_committedId = m_lastId;
    return true;
}

void TagCache::rollback()
{
    if (m_committedId == m_lastId)
        return;
    const std::unique_lock lock(m_namesMutex);
    mergeAdded();
    m_uncommitted.clear();
    namesChanged();
    m_names.removeIf([this](const auto &entry) { return entry.value() > m_committedId; });
    m_ids.removeIf([this](const auto &entry) { return entry.value() > m_committedId; });
    m_recentId = 0;
    m_lastId = m_committedId;
}

void TagCache::copyNames(const TagCache &other)
{
    const std::unique_lock lock(m_namesMutex);
    namesChanged();
    m_names = other.m_names;
    m_ids = other.m_ids;
    m_recentId = 0;
    m_added = other.m_added;
    m_uncommitted = other.m_uncommitted;
    m_committedId = other.m_committedId;
    m_lastId = other.m_lastId;
    m_autoCommitting = other.m_autoCommitting;
}

TagCache &TagCaches::cache(Tag tag)
{
    return tag == TagSite ? m_sites : tag == TagEvent ? m_events : m_players;
}

const TagCache &TagCaches::cache(Tag tag) const
{
    return tag == TagSite ? m_sites : tag == TagEvent ? m_events : m_players;
}

bool TagCaches::isStored(Tag tag)
{
    return tag == TagWhite || tag == TagBlack || tag == TagEvent || tag == TagSite;
}

void TagCaches::setAutoCommitting(bool on)
{
    m_players.setAutoComitting(on);
    m_events.setAutoComitting(on);
    m_sites.setAutoComitting(on);
}

bool TagCaches::retrieve()
{
    const bool players = m_players.retrieve();
    const bool events = m_events.retrieve();
    const bool sites = m_sites.retrieve();
    return players && events && sites;
}

bool TagCaches::commit()
{
    const bool players = m_players.commit();
    const bool events = m_events.commit();
    const bool sites = m_sites.commit();
    return players && events && sites;
}

void TagCaches::copyNames(const TagCaches &other)
{
    m_players.copyNames(other.m_players);
    m_events.copyNames(other.m_events);
    m_sites.copyNames(other.m_sites);
}

void TagCaches::rollback()
{
    m_players.rollback();
    m_events.rollback();
    m_sites.rollback();
}
