#include "tagcache.h"

#include "sqldatabase.h"

#include <QVariant>

#include <algorithm>
#include <limits>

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
    namesChanged();
    m_names.clear();
    m_ids.clear();
    m_recentId = 0;
    m_added.clear();
    m_uncommitted.clear();
    m_lastId = 0;
    m_largestStoredId = 0;
    if (!m_select.exec())
        return false;
    while (m_select.next()) {
        const qint64 stored = m_select.value(0).toLongLong();
        m_largestStoredId = std::max(m_largestStoredId, stored);
        // An id beyond int is no name of ours: the database reports the file damaged.
        if (stored > std::numeric_limits<int>::max() - 1)
            continue;
        const int id = int(stored);
        const QString name = m_select.value(1).toString();
        m_names.insert(name, id);
        m_ids.insert(name, id);
        m_lastId = std::max(m_lastId, id);
    }
    // A finished read leaves no statement open on the file.
    m_select.finish();
    m_committedId = m_lastId;
    // The text the searches look through, made once with the names.
    const std::lock_guard lock(m_search.mutex);
    searchText();
    return true;
}

namespace {

bool byName(const std::pair<QString, int> &a, const std::pair<QString, int> &b)
{
    return a.first < b.first;
}

} // namespace

const QMap<QString, int> &TagCache::listing() const
{
    if (m_added.isEmpty())
        return m_names;
    std::sort(m_added.begin(), m_added.end(), byName);
    // In name order each entry goes right before the place found for the one after it
    // when no older name lies between them: a hint that spares the search.
    auto hint = m_names.end();
    for (auto entry = m_added.crbegin(); entry != m_added.crend(); ++entry)
        hint = m_names.insert(hint, entry->first, entry->second);
    m_added.clear();
    return m_names;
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
    if (m_autoCommitting) {
        // A refused id (the table has it already) must not name the game.
        if (!insert(id, name))
            return 0;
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
    const int id = m_ids.value(name, 0);
    return id != 0 ? id : -1;
}

QList<int> TagCache::find(const QString &text) const
{
    // As QString::contains: case-insensitive matching compares case-folded characters.
    const bool insensitive = text == text.toLower();
    QList<int> ids;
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
    listing();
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

void TagCache::namesChanged()
{
    const std::lock_guard lock(m_search.mutex);
    m_search.text.reset();
}

QStringList TagCache::findPrefix(const QString &prefix) const
{
    QStringList names;
    for (auto it = listing().lowerBound(prefix); it != m_names.cend() && it.key().startsWith(prefix); ++it) {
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

QStringList TagCache::values() const
{
    QStringList list(m_lastId + 1);
    for (auto it = listing().cbegin(); it != m_names.cend(); ++it) {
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
    listing();
    namesChanged();
    m_names.remove(from);
    m_names.insert(to, id);
    m_ids.remove(from);
    m_ids.insert(to, id);
    m_recentId = 0;
    m_rename.bindValue(0, to);
    m_rename.bindValue(1, id);
    m_rename.exec();
}

void TagCache::remove(const QString &name)
{
    const int id = indexOf(name);
    if (id < 0)
        return;
    listing();
    namesChanged();
    m_names.remove(name);
    m_uncommitted.removeIf([&name](const Entry &entry) { return entry.first == name; });
    m_ids.remove(name);
    m_recentId = 0;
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
    listing();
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
    listing();
    m_uncommitted.clear();
    namesChanged();
    m_names.removeIf([this](const auto &entry) { return entry.value() > m_committedId; });
    m_ids.removeIf([this](const auto &entry) { return entry.value() > m_committedId; });
    m_recentId = 0;
    m_lastId = m_committedId;
}

void TagCache::copyNames(const TagCache &other)
{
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
