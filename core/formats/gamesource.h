// Where the writers take their games from: a database's game list or a game set of it,
// rows in their order. Until the native database serves its queries, games held in
// memory stand in for them (MemoryGameSource), so every writer works on the same walk.
#pragma once
#include <QList>
#include <QString>
#include <game.h>

#include <functional>
#include <memory>

class QObject;

class GameSource
{
public:
    // The rows one after the other from the first, for writers that take every game once.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The next row's whole game; false after the last row.
        virtual bool next(Game *game) = 0;
        // The next row as a game that `finish` (when set) completes, on any thread: writers
        // that format games on several threads read this way, so that a database decodes
        // moves there too. By default the game comes whole.
        virtual bool next(Game *game, std::function<void(Game *)> *finish)
        {
            *finish = nullptr;
            return next(game);
        }
    };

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
    // A reader from the first row, used on the calling thread only; by default it asks
    // game() row by row, a database reads all rows with one query.
    virtual std::unique_ptr<Reader> reader() const;
};

// The default reader: game() for one row after the other.
class RowByRowReader : public GameSource::Reader
{
public:
    explicit RowByRowReader(const GameSource &source)
        : m_source(source)
    { }
    using GameSource::Reader::next;
    bool next(Game *game) override
    {
        if (m_row >= m_source.size())
            return false;
        *game = m_source.game(m_row++);
        return true;
    }

private:
    const GameSource &m_source;
    int m_row = 0;
};

inline std::unique_ptr<GameSource::Reader> GameSource::reader() const
{
    return std::make_unique<RowByRowReader>(*this);
}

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
