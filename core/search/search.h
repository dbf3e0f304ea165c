// The base of every game search: configured once from a query text, it estimates its
// cost and turns a game set into the set of the games that match. It runs in one of
// three modes against a game list's current set, splits query texts into tokens and
// keeps the error text a caller shows when a search cannot run.
#pragma once

#include <gameset.h>

#include <QObject>
#include <QString>
#include <QStringList>

class Database;

enum SearchMode : int {
    WholeDatabase = 0, // all games of the set's database
    WithinSet = 1, // only the games of the set
    ExtendSet = 2, // the games outside the set, added to it
};

class Search : public QObject
{
    Q_OBJECT

public:
    explicit Search(QObject *parent = nullptr);

    virtual void setQuery(const QString &query) = 0;
    // Only the order of the values matters: combined searches run the cheapest first.
    virtual int cost(const GameSet &set) const = 0;
    // The games of the set that match; callers use execute().
    virtual GameSet search(const GameSet &set) = 0;
    // White space separates tokens, except inside double quotes and after a comma (so
    // "Surname, Given" stays one token); the quotes themselves are dropped. A backslash
    // before a double quote or a backslash takes that character as it is.
    virtual QStringList splitQuery(const QString &query) const;
    // The text as one token of a query whatever it holds: bare when it holds no blank,
    // quote or backslash, else in double quotes with quotes and backslashes escaped.
    static QString quoted(const QString &text);

    // Any mode other than the three leaves the set as it is.
    GameSet execute(const GameSet &set, int mode);
    GameSet execute(Database *database);
    QString error() const { return m_error; }

protected:
    void setError(const QString &text) { m_error = text; }

private:
    QString m_error;
};
