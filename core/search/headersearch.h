// The search over game headers. A free-form query of tokens (tag conditions or bare
// values recognised by their form) is split between the two places where it is tested
// fast: rating, result and year conditions on the signatures of the in-memory search
// index, everything else in one SQL query over the games table, restricted to the
// searched set by a list of game numbers. "ignorecolor" runs the conditions a second
// time with the colours exchanged. Every result carries a readable description.
#pragma once

#include "headersearchitem.h"
#include "search.h"
#include "signaturequery.h"

#include <QList>
#include <QMap>

class GameColumns;
class GameSignature;

class HeaderSearch : public Search
{
    Q_OBJECT

public:
    explicit HeaderSearch(QObject *parent = nullptr);

    void setQuery(const QString &query) override;
    // Adds a condition made by the caller, for values that must not pass through the
    // query text (names read from games).
    void addCondition(const HeaderSearchItem &item);
    int cost(const GameSet &set) const override;
    GameSet search(const GameSet &set) override;
    // The default tokens, with a lone "-" joined to the token before it.
    QStringList splitQuery(const QString &query) const override;

    GameSet doSearch(const GameSet &set);
    GameSet searchSignatures(const GameSet &set) const;
    // Whether a condition is answered from the database's in-memory columns where it has them:
    // ECO texts, dates and names.
    static bool isColumnCondition(const HeaderSearchItem &item);
    // The games of the set that meet every such condition in the columns, as the SQL would
    // (no game when a name matches no stored name); inNumberOrder gives them in number order
    // once each, as the SQL query does.
    static GameSet searchColumns(
        const GameSet &set, const GameColumns &columns, const QList<HeaderSearchItem> &conditions, bool inNumberOrder);
    bool isSignatureMatch(const GameSignature &signature) const;
    // The game-number condition that restricts the SQL to a partial set: the set itself,
    // or its complement when the set holds more than 60 % of the games, up to the number of
    // games the set was made for; none (an invalid item) when it lacks none of those.
    HeaderSearchItem idQuery(const GameSet &set) const;

    QString queryValue(const HeaderSearchItem &item) const;
    QString readableDescription(const QMap<QString, QString> &parts) const;
    QString formatPlayers(const QStringList &names) const;
    QString formatDates(const QStringList &dates) const;

    QList<HeaderSearchItem> conditions() const { return m_conditions; }
    QList<SignatureQuery> signatureConditions() const { return m_signatureConditions; }
    QString description() const { return m_description; }
    // Reported when rating, result or year conditions meet a database whose search index
    // is not complete yet.
    static QString indexNotReady();

private:
    // The set's games that meet the conditions in SQL, in number order.
    GameSet searchRows(const GameSet &set, QList<HeaderSearchItem> conditions) const;

    QList<HeaderSearchItem> m_conditions;
    QList<SignatureQuery> m_signatureConditions;
    bool m_ignoreColors = false;
    QString m_description;
};
