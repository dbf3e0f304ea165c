// The lines of the opening index. The public opening list names positions, not moves: each
// listed position is linked to the start or to another listed position a few plies before it,
// moving only the pieces that stand elsewhere in it, and its line is the shortest chain of such
// links from the start (ties: more listed positions on the way, then the link from the position
// of the nearer classification code, then the earlier link in file order). Positions that no chain reaches are left out.
// The lines are kept in resources/eco/openinglines.txt, which the opening index and the helper's
// move tree are both made from: one derivation for both.
#pragma once

#include "board.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class OpeningLines
{
public:
    struct Listed
    {
        QString epd;
        QString eco;
        QString name;
        Board board;
    };

    // Reads the list (a header row, then EPD, ECO code and name separated by tabs); false with
    // a message when it cannot be read or holds an invalid position.
    bool read(const QString &path, QString *error);
    // For tests and fixtures: the listed positions as (EPD, name) pairs.
    bool setPositions(const QList<Listed> &positions, QString *error);

    // Links every listed position, trying steps of up to `maxStep` plies.
    void link(int maxStep = 6);

    const QList<Listed> &positions() const { return m_positions; }
    // The line of every linked position, in list order.
    QList<QList<Move>> lines() const;
    // The lines file: a header row, then per listed position its EPD, a tab and its line as moves
    // in coordinate notation (empty for a position no chain reaches), in list order.
    QByteArray linesFile() const;
    // The lines of a lines file (those that reach their position), in file order; false with a
    // message when it cannot be read or a move does not play.
    static bool readLinesFile(const QString &path, QList<QList<Move>> *lines, QString *error);
    // The positions no chain reaches, as "ECO name (EPD)".
    QStringList leftOut() const;
    int linkedCount() const;

    // Placement, side to move and castling rights: what the list tells of a position (its
    // en-passant field follows other rules than our board's).
    static quint64 linkKey(const Board &board);

private:
    struct Step
    {
        int from; // -1: the start
        int to;
        QList<Move> moves;
    };
    void shortestChains(const QList<Step> &steps);
    static quint64 extendHash(quint64 hash, const Move &move);
    // The order of a step's moves from `from` (the line so far hashing to `hash`) that follows
    // the laid lines longest; the step as found when no order follows them further.
    static QList<Move> bestOrder(const Board &from, quint64 hash, const QList<Move> &step, const QSet<quint64> &laid);
    // How far apart the classification codes of two positions are (-1: the start).
    int codeDistance(int from, int to) const;
    // The line of every listed position, empty for those not linked.
    QList<QList<Move>> linesOfPositions() const;

    QList<Listed> m_positions;
    // Per position: the position it is linked from (-1 = the start, -2 = not linked) and the step.
    QList<int> m_from;
    QList<QList<Move>> m_step;
    QList<int> m_plies; // the length of each linked position's line
};
