// A game in the form a native database stores it: the values of its row (names still
// as text), its two records and its search-index signature. Making it is the costly part
// of saving a game and needs nothing of the database, so it may run on any thread.
#pragma once

#include <gamesignature.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

class Game;

struct StoredGame
{
    QString white;
    QString black;
    QString event;
    QString site;
    QString round;
    QString eco;
    // The FEN of a set-up start; a null text for the standard start.
    QVariant fen;
    int result = 0;
    int date = 0;
    int eventDate = 0;
    int whiteElo = 0;
    int blackElo = 0;
    int length = 0;
    QByteArray mainline;
    QByteArray annotations;
    GameSignature signature;
    bool deleted = false;

    static StoredGame from(const Game &game);
    // A rating tag as a decimal number; 0 when empty, not a number or out of range.
    static int rating(const QString &text);
};
