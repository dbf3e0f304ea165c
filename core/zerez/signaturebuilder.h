// The search-index signature of a line, built move by move while the line is played: the
// start position first, then every move with the position after it. A game's signature,
// the compact game's replay and the record decoder (which plays the main line anyway) all
// build it here, so that they cannot differ.
#pragma once

#include "board.h"
#include "gamesignature.h"

class Game;

// Folds the position `board` that `move` just reached into the signature, as
// Board::updateSignatures does, told whether the move changed any pawn.
void foldSignature(const Board &board, GameSignature &signature, Move move, bool sample, bool pawnsChanged);

// The signature of a start position, as Board::buildSignatures makes it; the last one made
// on this thread is kept, as most games of a database share their start.
GameSignature startSignature(const Board &start);

// The signature of a game's main line completed with the game's opening, its header and
// what its annotations hold.
GameSignature completeSignature(
    GameSignature moves, const Game &game, bool variations, bool nags, bool comments);

class SignatureBuilder
{
public:
    explicit SignatureBuilder(const Board &start)
        : m_signature(startSignature(start))
        , m_pawns(start.bbPawns)
        , m_sampled {start.material[White], start.material[Black]}
    { }

    // Folds in `move`, just played on `board`.
    void add(const Board &board, Move move)
    {
        const bool tactical = move.isTactical();
        // Material is sampled only where it has settled: after two quiet moves in a row. A
        // sample of the same material as the last one (no piece taken or promoted since:
        // pawns never come back) would add nothing.
        bool sample = !tactical && m_quietRun > 0;
        if (sample && board.material[White] == m_sampled[White] && board.material[Black] == m_sampled[Black])
            sample = false;
        foldSignature(board, m_signature, move, sample, board.bbPawns != m_pawns);
        if (sample) {
            m_sampled[White] = board.material[White];
            m_sampled[Black] = board.material[Black];
        }
        m_pawns = board.bbPawns;
        m_quietRun = tactical ? 0 : m_quietRun + 1;
    }

    const GameSignature &signature() const { return m_signature; }

private:
    GameSignature m_signature;
    quint64 m_pawns;
    quint32 m_sampled[2];
    int m_quietRun = 1;
};
