// Small helpers of the game tree tests: games built from SAN texts.
#pragma once

#include <QStringList>
#include <gtest/gtest.h>

#include "game.h"

namespace gametest {

// Plays the moves at the end of the current line; fails the test on an illegal text.
inline void play(Game &game, const QStringList &moves)
{
    for (const QString &san : moves)
        ASSERT_NE(game.addMove(san), Game::NoNode) << san.toStdString();
}

inline Game gameOf(const QStringList &moves)
{
    Game game;
    play(game, moves);
    return game;
}

// Adds a variation at the current node: the first move as a new variation, the rest after it.
inline unsigned short variation(Game &game, const QStringList &moves)
{
    const unsigned short first = game.addVariation(moves.first());
    EXPECT_NE(first, Game::NoNode) << moves.first().toStdString();
    play(game, moves.mid(1));
    return first;
}

// Parses the moves one after the other from a position.
inline MoveList movesOf(Board board, const QStringList &moves)
{
    MoveList list;
    for (const QString &san : moves) {
        const Move m = board.parseMove(san);
        EXPECT_TRUE(m.isLegal()) << san.toStdString();
        list.append(m);
        board.doMove(m);
    }
    return list;
}

// The SAN texts of the main line.
inline QStringList mainLine(const Game &game)
{
    QStringList sans;
    Game copy(game);
    copy.goToStart();
    while (!copy.atLineEnd()) {
        sans += copy.moveToSan();
        copy.forward(1);
    }
    return sans;
}

inline const QStringList ruyLopez {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7"};

} // namespace gametest
