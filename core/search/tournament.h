// The tournament around one game of a database: the games of the same event, site and
// dates, or in the engine-games database the unbroken run of one engine match, made
// into a crosstable and rendered as the event's page.
#pragma once

#include "tournamenttable.h"

#include <gameset.h>
#include <partialdate.h>

#include <QObject>
#include <QString>

class Database;
class Game;

class Tournament : public QObject
{
    Q_OBJECT

public:
    Tournament(Database *database, int gameNumber, QObject *parent = nullptr);

    // Finds the games and fills the crosstable; long-running, meant for a background task.
    void calculate();
    Database *database() const { return m_database; }
    GameSet games() const { return m_games; }
    TournamentTable *table() { return &m_table; }
    const TournamentTable *table() const { return &m_table; }
    PartialDate startDate() const { return m_startDate; }

    void setHeader(const Game &game);
    bool isMatchGame(const Game &game, const QString &player1, const QString &player2, int round) const;
    QString description() const;
    QString toHtml() const;
    // The player's page for one player against many, the tournament's page otherwise.
    QString defaultView() const;

    // The date part of the search for the event's games.
    QString dateQuery(const Game &game) const;

private:
    void findGames();
    void findEngineMatch();
    void calculateTable();

    Database *m_database;
    TournamentTable m_table;
    GameSet m_games;
    int m_gameNumber;
    PartialDate m_startDate;
    PartialDate m_endDate;
    QString m_event;
    QString m_site;
};
