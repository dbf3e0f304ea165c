// The match runner's match: its games handed out to one or more boards in order, each finished
// game appended to the PGN file and reported on a line, and at the end the score with its
// rating difference and the engines' times.
#pragma once

#include "matchtable.h"

#include "match.h"
#include "results.h"

#include <QFile>
#include <QList>
#include <QObject>

class MatchRunner : public QObject
{
    Q_OBJECT

public:
    MatchRunner(const Match &match, const MatchRules &rules, int boards, QObject *parent = nullptr);

    // Writes the games to that file (made anew); false when it cannot be written.
    bool openPgn(const QString &path);
    // Plays the match; `finished` follows with the exit status of the program.
    void start();
    // Wins, draws and losses of the first engine.
    const Results &results() const { return m_results; }

signals:
    void finished(int status);

private:
    void onReady(MatchTable *table);
    void onGameFinished(MatchTable *table, int number, const Game &game, const QString &reason);
    void giveGame(MatchTable *table);
    void printSummary();
    void fail(const QString &message);

    Match m_match;
    const MatchRules m_rules;
    QList<MatchTable *> m_tables;
    QFile m_pgn;
    Results m_results;
    int m_given = 0;
    int m_done = 0;
    bool m_failed = false;
};
