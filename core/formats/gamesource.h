// Where the writers take their games from: a database's game list or a game set of it,
// rows in their order. Until the native database serves its queries, games held in
// memory stand in for them (MemoryGameSource), so every writer works on the same walk.
#pragma once
#include <QList>
#include <QString>
#include <game.h>

class QObject;

class GameSource
{
public:
    virtual ~GameSource() = default;
    // The database's name, shown in progress descriptions.
    virtual QString name() const = 0;
    virtual int size() const = 0;
    // The game's number in its database (the CSV "Nr" column).
    virtual int number(int row) const = 0;
    // The whole game of a row: header, moves and annotations.
    virtual Game game(int row) const = 0;
    // The message of a lock that blocks reading, empty while the games can be read.
    // A writer refuses to save while it is set, so that no file is replaced by an
    // empty result.
    virtual QString readBlockReason() const { return QString(); }
    // The object that owns progress operations of this source (the database).
    virtual QObject *owner() const { return nullptr; }
};

class MemoryGameSource : public GameSource
{
public:
    explicit MemoryGameSource(const QString &name = QString(), const QList<Game> &games = {})
        : m_name(name)
        , m_games(games)
    { }

    void append(const Game &game) { m_games.append(game); }
    void setReadBlockReason(const QString &reason) { m_readBlockReason = reason; }
    const QList<Game> &games() const { return m_games; }

    QString name() const override { return m_name; }
    int size() const override { return int(m_games.size()); }
    int number(int row) const override { return row + 1; }
    Game game(int row) const override { return m_games.value(row); }
    QString readBlockReason() const override { return m_readBlockReason; }

private:
    QString m_name;
    QList<Game> m_games;
    QString m_readBlockReason;
};
