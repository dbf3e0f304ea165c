// The games of a database, or of a game set of it in the set's order, as the source the
// writers (PGN, HTML, CSV ...) take their games from.
#pragma once

#include "gameset.h"

#include <gamesource.h>

#include <optional>

class Database;

class DatabaseGameSource : public GameSource
{
public:
    explicit DatabaseGameSource(Database *database);
    explicit DatabaseGameSource(const GameSet &set);

    QString name() const override;
    int size() const override;
    int number(int row) const override;
    Game game(int row) const override;
    QString readBlockReason() const override;
    QObject *owner() const override;
    // The games as a set of their database: the set, or all its games.
    GameSet gameSet() const;
    // All rows through one query, with their deletion flags.
    std::unique_ptr<Reader> reader() const override;

private:
    Database *m_database;
    std::optional<GameSet> m_set;
};
