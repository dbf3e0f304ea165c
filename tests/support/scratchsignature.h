// A line's search-index signature built the plain way, for the tests of the builders that
// skip what a move cannot change: every position's own signature, merged in full.
#pragma once

#include <board.h>
#include <gamesignature.h>

class ScratchSignature
{
public:
    explicit ScratchSignature(const Board &start)
        : m_sig(start.buildSignatures())
    { }

    // Merges the position `move` reached; returns whether its material was sampled, which
    // is after a quiet move that followed a quiet move (or the start).
    bool add(const Board &position, const Move &move)
    {
        const bool tactical = move.isTactical();
        const bool sample = !tactical && m_quietRun > 0;
        m_quietRun = tactical ? 0 : m_quietRun + 1;
        const GameSignature own = position.buildSignatures();
        for (Color c : {White, Black}) {
            const quint64 mine = m_sig.pawns(c);
            const quint64 theirs = own.pawns(c);
            const quint64 counts = qMin(mine & 0xF, theirs & 0xF) | qMin(mine & 0xF0, theirs & 0xF0);
            m_sig.setPawns(c, ((mine | theirs) & ~0xFFull) | counts);
            m_sig.setPieces(c, m_sig.pieces(c) | own.pieces(c));
            m_sig.setCombo(c, m_sig.combo(c) | own.combo(c));
        }
        if (move.isPromotion())
            m_sig.setWhitePawns(m_sig.whitePawns()
                | (position.toMove == White ? GameSignature::BlackPromoted : GameSignature::WhitePromoted));
        PawnStructure ps = m_sig.pawnStructure();
        ps |= own.pawnStructure();
        m_sig.setPawnStructure(ps);
        PieceOriginGaps gaps = m_sig.pieceOriginGaps();
        gaps.half[0] |= own.pieceOriginGaps().half[0];
        gaps.half[1] |= own.pieceOriginGaps().half[1];
        m_sig.setPieceOriginGaps(gaps);
        if (sample)
            m_sig.setMaterialSig(m_sig.materialSig() | own.materialSig());
        return sample;
    }

    const GameSignature &signature() const { return m_sig; }

private:
    GameSignature m_sig;
    int m_quietRun = 1;
};
