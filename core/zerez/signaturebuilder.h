// The search-index signature of a line, built move by move while the line is played: the
// start position first, then every move with the position after it. A game's signature,
// the compact game's replay and the record decoder (which plays the main line anyway) all
// build it here, so that they cannot differ.
#pragma once

#include "board.h"
#include "gamesignature.h"
#include "signaturefold.h"

class Game;

// Folds the position `board` that `move` just reached into the signature, as
// Board::updateSignatures does, told whether the move changed any pawn. With a trace, the
// pawns go there and are left out of the signature.
void foldSignature(const Board &board, GameSignature &signature, Move move, bool sample, bool pawnsChanged,
    PawnTrace *trace = nullptr);

// The signature of a start position, as Board::buildSignatures makes it; the last one made
// on this thread is kept, as most games of a database share their start.
GameSignature startSignature(const Board &start);

// The signature of a game's main line completed with the game's opening, its header and
// what its annotations hold.
GameSignature completeSignature(GameSignature moves, const Game &game);

class SignatureBuilder
{
public:
    explicit SignatureBuilder(const Board &start)
        : m_signature(startSignature(start))
        , m_pawns(start.bbPawns)
        , m_sampled {start.material[White], start.material[Black]}
    { }

    // Folds in `move`, just played on `board`.
    [[gnu::always_inline]] void add(const Board &board, Move move)
    {
        // Material is sampled only where it has settled: after two quiet moves in a row. Only
        // a tactical move changes it (pawns never come back): a sample is taken at most once
        // after each, where it differs from the last one.
        bool sample = false;
        if (move.isTactical()) {
            m_state = TacticalSinceSample;
        } else if (m_state == (AfterQuiet | TacticalSinceSample)) {
            sample = board.material[White] != m_sampled[White] || board.material[Black] != m_sampled[Black];
            if (sample) {
                m_sampled[White] = board.material[White];
                m_sampled[Black] = board.material[Black];
            }
            m_state = AfterQuiet;
        } else {
            m_state |= AfterQuiet;
        }
        const bool pawnsChanged = board.bbPawns != m_pawns;
        m_pawns = board.bbPawns;
        if (move.getMove() & Move::KindMask)
            SignatureFold::foldSpecial(board, m_signature, move, sample, pawnsChanged, &m_pawnTrace);
        else
            SignatureFold::foldOrdinary(board, m_signature, move.getMove(), sample, pawnsChanged, &m_pawnTrace);
    }

    GameSignature signature() const
    {
        GameSignature signature = m_signature;
        m_pawnTrace.foldInto(signature);
        return signature;
    }

private:
    GameSignature m_signature;
    PawnTrace m_pawnTrace;
    quint64 m_pawns;
    quint32 m_sampled[2];
    // Whether the last move was quiet (or none was played), and whether a tactical move was
    // played since the last material sample.
    enum State : quint8 { AfterQuiet = 1, TacticalSinceSample = 2 };
    quint8 m_state = AfterQuiet;
};
