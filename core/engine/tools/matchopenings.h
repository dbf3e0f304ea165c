// The start positions of a match, read from a file of openings, or drawn at random from the
// Zerez960 arrays. A file of openings holds, one a line: a FEN or an EPD line (what follows the
// four position fields of EPD is dropped), a row of a tab-separated opening table whose first
// field is such a position (resources/eco/openings.tsv; a header row is passed over), or the
// moves of a line from the standard start in move-number notation ("1. e4 c5 2. Nf3 d6"). Empty
// lines, lines that begin with '#' and the rest of a line from ';' on are left out. A file ending
// in ".pgn" is a PGN file instead, whose games' main lines are the openings. An opening must be a
// legal position; one where the game is already over (a mate of an opening table) is left out
// and listed among the skipped.
#pragma once

#include "game.h"

#include <QList>
#include <QString>
#include <QStringList>

class MatchOpenings
{
public:
    // False, with error() naming the file and the line, when an opening cannot be read.
    bool read(const QString &path);
    // The standard Zerez960 starts drawn with the seed (the same seed, the same starts).
    void drawZerez960(int count, quint32 seed);
    // Brings the openings into an order drawn with the seed.
    void shuffle(quint32 seed);

    const QList<Game> &games() const { return m_games; }
    QString error() const { return m_error; }
    // The openings left out, each with its file and line and why.
    const QStringList &skipped() const { return m_skipped; }

private:
    bool readLines(const QString &path);
    bool readPgn(const QString &path);
    // The opening of one line; false when the line holds none.
    bool openingOfLine(const QString &line, Game *game) const;
    bool add(const Game &game, const QString &where);

    QList<Game> m_games;
    QString m_error;
    QStringList m_skipped;
};
