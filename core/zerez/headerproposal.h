// Header proposals for games entered by hand: the previous game's header
// carried over to the next one, and the tags a game saved automatically lacks.
#pragma once

#include "taglist.h"

#include <QObject>
#include <QString>

class Board;
class Game;

// The header of the previous game, proposed for a new game of the same event.
class LastHeader
{
public:
    explicit LastHeader(const TagList &previous);

    // `current` with the previous game's tags carried over (not the players, result,
    // opening, position or ply count), the round and date advanced.
    TagList tags(const TagList &current) const;

    // A player of the new game played in the previous one: the new game is of the next round.
    bool isNextRound(const TagList &previous, const TagList &current) const;
    QString nextRoundTag(const QString &name, const QString &value) const;
    QString sameRoundTag(const QString &name, const QString &value) const;

private:
    TagList m_previous;
};

// Fills what a game saved automatically lacks: today's date, and a name taken
// from its opening or its phase when it has no White player.
class TagGuesser : public QObject
{
public:
    explicit TagGuesser(QObject *parent = nullptr);

    void fill(Game *game) const;
    void setGameName(Game *game) const;
    QString currentDateTag() const;
    // Fewer than three queens, rooks, bishops and knights on each side.
    bool isEndgame(const Board &board) const;
};
