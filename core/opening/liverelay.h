// A live relay: a PGN file on a web server that a tournament rewrites while its games are
// played, kept in a database of its own. Each download is merged in game by game: a game whose
// moves or result changed is replaced by the new version with the stored game's variations and
// comments merged in, and the user stays at the move being followed; games beyond the stored
// ones are appended. The relay remembers per game the ply count and the node the user follows,
// and which games the last update touched.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class Database;
class Game;
class SimpleGame;

class LiveRelay : public QObject
{
    Q_OBJECT

public:
    LiveRelay(Database *database, QObject *parent = nullptr);

    Database *database() const { return m_database; }
    void addGame(const Game &game);
    // Merges a download into the database, in one transaction; the modified flag stays as it was.
    void update(const QString &pgnText);

    int plyCount(int game) const { return m_plyCounts.value(game); }
    quint16 currentMove(int game) const { return m_currentMoves.value(game); }
    void setCurrentMove(int game, quint16 node);
    // After the tab stored `current` as game `game`: its current node as numbered in storage.
    void recalculateCurrentMove(int game, const Game &current);
    QSet<int> updatedGames() const { return m_updatedGames; }

    // True unless both have the same ply count, result and main line; annotations do not count.
    static bool isGameDifferent(const Game &a, const Game &b);
    // Undoes the duplicate an earlier update left at the end of the main line.
    static Game promoteLastVariation(const Game &game);

private:
    // The numbers of the stored games that the downloaded ones change: another ply count,
    // result or main line.
    QList<int> changedGames(const QList<Game> &games);
    void updateExistingGames(const QList<Game> &games);
    void addExtraGames(const QList<Game> &games);
    static bool hasMainLine(const Game &game, const SimpleGame &moves);

    Database *m_database;
    // Indexed by game number; index 0 is a placeholder.
    QList<int> m_plyCounts;
    QList<quint16> m_currentMoves;
    QSet<int> m_updatedGames;
};
