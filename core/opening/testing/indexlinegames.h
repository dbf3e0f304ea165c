// Test-only games that open the way games of a real database do: along the lines of an opening
// index (each continuation as often as the index has lines below it), some with two moves of
// one side exchanged so that they reach the index's positions by another move order, some
// beginning with one of two orders of the Queen's Gambit Declined, and then, mostly, random legal
// moves. For the opening tree's tests and benchmark; never linked into a program that ships.
#pragma once

#include <board.h>

#include <QList>
#include <QString>

class OpeningIndexFile;

namespace indexlinegames {

struct GeneratedGame
{
    QList<Move> moves;
    Result result = ResultUnknown;
    int whiteElo = 0;
    int blackElo = 0;
    int year = 0;
};

// The same games for the same index, count and seed.
QList<GeneratedGame> generate(const OpeningIndexFile &index, int count, quint32 seed);
// The game as PGN, its number in the Round tag.
QString toPgn(const GeneratedGame &game, int number);
// Writes the games as one PGN file; false when it cannot be written.
bool writePgn(const QList<GeneratedGame> &games, const QString &path);

} // namespace indexlinegames
