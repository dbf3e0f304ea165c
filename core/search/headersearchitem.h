// One condition of a header search: a tag word and a value text turned into what the
// database compares (a list of alternative values or an inclusive range; dates as date
// integers, results as result codes, ECO ranges padded to full codes). It is made from a
// query token, which may also be a bare result, year, date or rating range, ECO code or
// player name, or from a tag word and a value.
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class HeaderSearchItem
{
public:
    enum HeaderMatchType : quint32 {
        ExactMatch = 1, // a name must equal a stored name instead of containing the text
        NegatedMatch = 2,
    };
    Q_DECLARE_FLAGS(HeaderMatchTypes, HeaderMatchType)

    HeaderSearchItem() = default;
    HeaderSearchItem(const QString &tag, const QString &value);
    static HeaderSearchItem fromString(QString token);
    // A name that must equal the stored one, taken as it is: no part of it is read as
    // query syntax (quotes, ";", a leading or trailing "!").
    static HeaderSearchItem exactName(const QString &tag, const QString &name);

    QString tag() const { return m_tag; }
    void setTag(const QString &tag);
    // The values, or for a range the two bounds.
    QStringList values() const;
    QString value() const { return values().value(0); }
    // The alternatives alone, empty for a range.
    QStringList valueList() const { return m_values; }
    QString from() const { return m_from; }
    QString to() const { return m_to; }
    HeaderMatchTypes matchType() const { return m_matchType; }
    bool isNegated() const { return m_matchType.testFlag(NegatedMatch); }
    bool isValid() const { return !m_tag.isEmpty(); }

    bool isColorNeutral() const;
    void reverseColor();
    // Merges a condition on the same tag: values combined, ranges widened.
    void append(const HeaderSearchItem &other);

    // The comparison that follows the column name, with one "?" per element of values().
    QString toSql() const;
    // The values joined by ",", or the range as from, "-" and to.
    QString toText() const;
    // What that comparison answers for a text column holding the text (UTF-8, compared byte
    // by byte as SQLite compares texts); a NULL column never matches.
    bool matchesText(const QByteArray &utf8, bool isNull) const;

    // A date or year range as text; empty when the text is no date.
    static QString dateRange(const QString &text);
    // A rating range as text; empty when the text is no rating.
    static QString eloRange(const QString &text);

    // Player, White and Black first, in that order; the other tags keep their order.
    bool operator<(const HeaderSearchItem &other) const;

private:
    QString m_tag;
    QStringList m_values;
    QString m_from;
    QString m_to;
    HeaderMatchTypes m_matchType;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(HeaderSearchItem::HeaderMatchTypes)
