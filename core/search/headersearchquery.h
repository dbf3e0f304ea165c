// Header conditions compiled into the WHERE text and the bound values of one query over
// the games table. Names are never compared in SQL: a player, event or site condition is
// resolved against the name caches into ids, which enter the text as integers formatted
// here, as do game numbers. Column names come from a fixed table, and every other value
// is a bound parameter, so no text of a query or a file reaches the statement.
#pragma once

#include "headersearchitem.h"

#include <gamesetquery.h>

#include <tag.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class TagCaches;

class HeaderSearchQuery
{
public:
    enum TagType { NoType = 0, TextType = 1, IntegerType = 2, CacheType = 3, SpecialType = 4 };

    explicit HeaderSearchQuery(const TagCaches *caches);

    void append(const HeaderSearchItem &item);
    QString sql() const { return m_conditions.join(QStringLiteral(" AND ")); }
    QList<QVariant> parameters() const { return m_parameters; }
    QStringList columns() const { return m_conditions; }
    bool isValid() const { return m_valid; }
    bool isEmpty() const { return m_conditions.isEmpty(); }

    static int tagType(const QString &tag);
    // The column a tag compares; empty for a tag without a column.
    static QString columnName(const QString &tag);

    // The id comparison for the names (any of them matches); empty when no stored name
    // matches.
    QString cacheToSql(Tag tag, const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags) const;
    // The ids that comparison names, ascending, each once.
    QList<int> nameIds(Tag tag, const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags) const;
    // The name cache of a name tag ("White", "Black", "Event", "Site").
    static Tag nameTag(const QString &tag);

    // The games that match the conditions: an empty query, which yields no game, when
    // reading is refused or a condition cannot be expressed.
    static GameSetQuery findGames(Database *database, const QList<HeaderSearchItem> &items);

private:
    void addIntegerQuery(const HeaderSearchItem &item);
    void addTextQuery(const HeaderSearchItem &item);
    void addCacheQuery(const HeaderSearchItem &item);
    void addSpecialQuery(const HeaderSearchItem &item);
    bool addPlayerQuery(const QStringList &names, HeaderSearchItem::HeaderMatchTypes flags);
    bool addPlayersQuery(const QString &white, const QString &black, HeaderSearchItem::HeaderMatchTypes flags);
    bool addIdQuery(const HeaderSearchItem &item);

    QStringList m_conditions;
    QList<QVariant> m_parameters;
    const TagCaches *m_caches;
    bool m_valid = true;
};
