/*
 * Narrows the games of a set to the tags they agree on and writes back what an edit changed in
 * that list. The order of calls matters: findCommonTags fills m_commonTags, setCommonTags compares
 * the edited list with it, and updateTags writes the names that comparison left. After a new
 * findCommonTags, setCommonTags must run again, or the names of the earlier edit would be written.
 */
#include "edittags.h"

#include "database.h"
#include "databasequery.h"
#include "gameset.h"

#include <game.h>

#include <algorithm>

TagList EditTags::findCommonTags(const GameSet &set)
{
    m_commonTags.clear();
    DatabaseQuery query = set.database()->gameList(DatabaseQuery::AllColumns
            & ~(DatabaseQuery::column(DatabaseQuery::GameIndex)
                | DatabaseQuery::column(DatabaseQuery::MainlineIndex)),
        set);
    // Tells the empty list before the first game from one emptied by disagreement. The latter can
    // never gain a tag again, so reading stops there.
    bool first = true;
    while (query.next()) {
        const TagList tags = query.header().tags();
        if (first) {
            m_commonTags = tags;
            first = false;
        } else if (!m_commonTags.isEmpty()) {
            m_commonTags.removeDifferent(tags);
        } else {
            break;
        }
    }
    return m_commonTags;
}

TagList EditTags::removeEmptyTags(const TagList &edited) const
{
    TagList tags = edited;
    for (const Tag tag : {TagResult, TagWhite, TagWhiteElo, TagBlack, TagBlackElo}) {
        if (!m_commonTags.contains(tag))
            tags.remove(tag);
    }
    for (const QString &name : tags.tags()) {
        const QString value = tags.value(name, QString());
        if (value == QLatin1String("????.??.??") || value == QLatin1String("?")
            || value == QLatin1String("0"))
            tags.remove(name);
    }
    return tags;
}

QStringList EditTags::clearedTags(const TagList &edited) const
{
    QStringList names;
    for (const QString &name : m_commonTags.tags()) {
        if (!edited.contains(name))
            names.append(name);
    }
    return names;
}

void EditTags::setCommonTags(const TagList &edited)
{
    m_tagsToSet = removeEmptyTags(edited);
    // Compared with the edited list, not the cleaned one: a common tag that now holds "?" is
    // therefore neither set nor cleared.
    m_namesToClear = clearedTags(edited);
    m_namesToSet = m_tagsToSet.tags();
}

void EditTags::updateTags(const GameSet &set)
{
    if (m_namesToSet.isEmpty() && m_namesToClear.isEmpty())
        return;
    Database *database = set.database();
    // Only these live in columns that one statement can write for every game; a changed
    // player, result, rating or ECO must reach each game's record too.
    static const QStringList columnTags = {QStringLiteral("Event"), QStringLiteral("Site"),
        QStringLiteral("Date"), QStringLiteral("EventDate"), QStringLiteral("Round")};
    // A tag left at its common value is no change: an untouched White beside a new Event still
    // takes the single statement, and updateStandardTags ignores White.
    const bool columnsOnly
        = std::all_of(m_namesToSet.cbegin(), m_namesToSet.cend(), [this](const QString &name) {
              return columnTags.contains(name)
                  || m_tagsToSet.value(name, QString()) == m_commonTags.value(name, QString());
          });
    // The single statement can only set values, so one cleared tag is enough to force the
    // rewriting of each game.
    if (m_namesToClear.isEmpty() && columnsOnly) {
        database->updateStandardTags(set, m_tagsToSet);
        return;
    }
    // A game that cannot be read comes back empty and must not be stored over the real one.
    if (!database->isReadable())
        return;
    database->beginTransaction();
    for (const int number : set) {
        Game game = database->game(number);
        updateTags(&game);
        database->replace(number, game);
    }
    database->endTransaction();
}

void EditTags::updateTags(Game *game) const
{
    const bool modified = game->isModified();
    for (const QString &name : m_namesToSet)
        game->setTag(name, m_tagsToSet.value(name, QString()));
    for (const QString &name : m_namesToClear)
        game->removeTag(name);
    game->setModified(modified);
}
