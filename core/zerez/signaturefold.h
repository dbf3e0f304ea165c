// Folding the position a move reached into a line's signature. What an ordinary move changes
// is folded here, inline in the loops that play lines (the record decoder's above all, which
// does it for every move of every game it reads); the rest, out of line, in
// boardsignature.cpp. Each position before the one folded is folded in already: what reads
// only squares the move left alone reads what it read before and is skipped.
#pragma once

#include "board.h"
#include "gamesignature.h"
#include "signaturetables.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pawns of a line's positions, gathered as the line is played and folded into its
// signature once at the end: the pawn words' squares and the pawn structure. Every attribute
// of the structure but isolation is a file mask taken from a square set, and the file mask of
// a union is the union of the masks: the square sets of all positions are ORed and reduced to
// files once. Isolation and the file-window patterns depend on each position's files as a
// whole: the distinct file sets are kept instead. Positions are kept as they come and added
// in batches, where the sums stay in registers.
class PawnTrace
{
public:
    // White's lane and Black's (Black's board turned over), ORed both at once.
    using Lanes = quint64 __attribute__((vector_size(16)));
    struct Sums
    {
        // Per attribute (in the order of PawnStructure's masks, isolation left out) the
        // squares of White's pawns that had it and those of Black's.
        Lanes squares[7] = {};
        // The pawn words' squares: a square of ranks 3 to 7 where a pawn stood, a square of
        // the home rank where one was missing.
        Lanes words = {};
        // Per side, the set of file masks its pawns occupied (bit f of word f / 64).
        quint64 files[2][4] = {};
    };

    // Adds the position with these pawns.
    void add(quint64 white, quint64 black)
    {
        if (m_count == Batch)
            flush();
        m_pending[m_count][0] = white;
        m_pending[m_count][1] = black;
        ++m_count;
    }
    // ORs what was added into the signature's pawn words and pawn structure.
    void foldInto(GameSignature &signature) const;

private:
    static constexpr int Batch = 32;
    void flush();

    Sums m_sums;
    int m_count = 0;
    quint64 m_pending[Batch][2];
};

namespace SignatureFold {

constexpr quint64 Rank1 = 0xFFull;
constexpr quint64 Rank2 = 0xFFull << 8;
constexpr quint64 Rank7 = 0xFFull << 48;
constexpr quint64 Rank8 = 0xFFull << 56;
constexpr quint64 OriginRanks = Rank1 | Rank2 | Rank7 | Rank8;

// The squares a side's placement class reads: files c to f of four ranks.
constexpr quint64 PlacementBlock[2] = {0x3C3C3C3Cull << 8, 0x3C3C3C3Cull << 24};

// Placement class of a side's men (pawns left out) in its central 4 x 4 block.
inline int placementClass(const Board &b, Color c)
{
    const quint64 men = b.bb[c] & ~b.bbPawns;
    const int lowestRank = c == White ? 1 : 3;
    // Files c to f of the four ranks as four nibbles, the lowest rank's first.
    const quint64 nibbles = (men >> (8 * lowestRank + 2)) & 0x0F0F0F0Full;
    const quint64 pairs = nibbles | (nibbles >> 4);
    const int key = int((pairs & 0xFF) | ((pairs >> 8) & 0xFF00));
    return psig_piecePatternIndex[c == White ? 0 : 1][key];
}

inline void foldCombo(const Board &board, GameSignature &sig, Color c)
{
    sig.setCombo(c, sig.combo(c) | (quint32(1) << placementClass(board, c)));
}

// The origin gaps: eight lanes, two per rank of ranks 1, 2, 7 and 8, each reading four
// squares of its rank. A piece bit means the piece has left its square, a pawn bit that the
// pawn still stands there. Of a back rank's byte (files a to h in bits 0 to 7), the lane of
// the knights and bishops reads files g, f, c and b (bits 0 to 3 of its pattern), the lane
// of the rooks, king and queen files h, e, d and a.
constexpr int minorGaps(unsigned home)
{
    return ~(((home >> 6) & 1) | ((home >> 4) & 2) | (home & 4) | ((home << 2) & 8)) & 0xF;
}

constexpr int majorGaps(unsigned home)
{
    return ~(((home >> 7) & 1) | ((home >> 3) & 2) | ((home >> 1) & 4) | ((home << 3) & 8)) & 0xF;
}

// The bits White's back rank sets in the first half of the gaps (lanes 0 and 2), indexed by
// the rank's squares that hold the man they started with; Black's (lanes 1 and 3) sit 16
// bits higher.
inline constexpr std::array<quint64, 256> BackRankGapBits = [] {
    std::array<quint64, 256> bits {};
    for (unsigned home = 0; home < 256; ++home)
        bits[home] = (quint64(1) << minorGaps(home)) | (quint64(1) << (32 + majorGaps(home)));
    return bits;
}();

// The bits White's pawns on rank 2 set in the second half (lanes 4 and 6: files c to f, then
// files a, b, g and h), indexed by the rank's squares that hold a pawn; Black's on rank 7
// (lanes 5 and 7) sit 16 bits higher.
inline constexpr std::array<quint64, 256> PawnRankGapBits = [] {
    std::array<quint64, 256> bits {};
    for (unsigned home = 0; home < 256; ++home)
        bits[home] = (quint64(1) << ((home >> 2) & 0xF)) | (quint64(1) << (32 + ((home & 3) | ((home >> 4) & 0xC))));
    return bits;
}();

template<Color c>
quint64 backRankGaps(const Board &b)
{
#if defined(__SSE2__)
    // The rank's eight squares compared with the men they start with at once: rook, knight,
    // bishop, queen, king, bishop, knight, rook, from file a on.
    constexpr quint64 start = c == White ? 0x0305040102040503ull : 0x090B0A07080A0B09ull;
    const __m128i rank = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b.squares + (c == White ? 0 : 56)));
    const unsigned home = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(rank, _mm_cvtsi64_si128(qint64(start)))));
    return BackRankGapBits[home & 0xFF] << (16 * c);
#else
    constexpr int shift = c == White ? 0 : 56;
    const quint64 home = (b.bbKnights & 0x42ull << shift) | (b.bbBishops & 0x24ull << shift)
        | (b.bbRooks & 0x81ull << shift) | (b.bbKings & 0x10ull << shift) | (b.bbQueens & 0x08ull << shift);
    return BackRankGapBits[((home & b.bb[c]) >> shift) & 0xFF] << (16 * c);
#endif
}

template<Color c>
quint64 pawnRankGaps(const Board &b)
{
    const unsigned home = unsigned(((b.bbPawns & b.bb[c]) >> (c == White ? 8 : 48)) & 0xFF);
    return PawnRankGapBits[home] << (16 * c);
}

// Folds the origin gaps of the ranks 1, 2, 7 and 8 squares in `edge` lie on, after a move
// (not castling) that touched those squares. A lane's value changes only where the move
// touches one of its squares; the other lane of a touched rank reads what it read before.
inline void foldEdgeGaps(const Board &board, GameSignature &sig, quint64 edge)
{
    PieceOriginGaps gaps = sig.pieceOriginGaps();
    if (edge & Rank1)
        gaps.half[0] |= backRankGaps<White>(board);
    if (edge & Rank2)
        gaps.half[1] |= pawnRankGaps<White>(board);
    if (edge & Rank7)
        gaps.half[1] |= pawnRankGaps<Black>(board);
    if (edge & Rank8)
        gaps.half[0] |= backRankGaps<Black>(board);
    sig.setPieceOriginGaps(gaps);
}

// A pawn word's counts lowered to those of the position where they are lower.
inline quint64 lowerCounts(quint64 word, int pieces, int pawns)
{
    const int oldPieces = int(word & 0xF);
    const int oldPawns = int((word >> 4) & 0xF);
    word &= ~quint64(0xFF);
    return word | quint64(qMin(oldPieces, pieces)) | (quint64(qMin(oldPawns, pawns)) << 4);
}

// The pawns of a position whose pawns changed, into the pawn words and the pawn structure.
void foldPawnsInto(const Board &board, GameSignature &sig);

// The same, into the trace where there is one.
inline void foldPawns(const Board &board, GameSignature &sig, PawnTrace *trace)
{
    if (trace)
        trace->add(board.bbPawns & board.bbWhite, board.bbPawns & board.bbBlack);
    else
        foldPawnsInto(board, sig);
}

// Castling, promotions, en passant and null moves.
void foldSpecial(
    const Board &board, GameSignature &sig, Move move, bool sample, bool pawnsChanged, PawnTrace *trace);

// Most moves: an ordinary move of any man, a capture or not, by the side `Mover` (a constant,
// so that what reads one side's squares reads them directly). What it changes is the feature
// of the man's new square, the placement blocks of the men it moved or took (a pawn is none
// of the men a block holds), the pawns where it moved or took one, and the origin gaps of
// the squares whose men it changed: the mover's ranks where it left or reached them (its
// pawn rank only as a pawn leaves it), the opponent's only where it took a man.
template<Color Mover>
[[gnu::always_inline]] inline void foldOrdinary(
    const Board &board, GameSignature &sig, unsigned move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    constexpr Color Opponent = Mover == White ? Black : White;
    constexpr quint64 BackRank = Mover == White ? Rank1 : Rank8;
    constexpr quint64 PawnRank = Mover == White ? Rank2 : Rank7;
    constexpr quint64 OpponentRanks = Mover == White ? Rank7 | Rank8 : Rank1 | Rank2;
    const unsigned to = move & Move::ToMask;
    const quint64 target = quint64(1) << to;
    const quint64 origin = quint64(1) << ((move & Move::FromMask) >> 6);
    const int piece = board.squares[to];
    sig.setPieces(Mover, sig.pieces(Mover) | psig_pieceSqFeatureBit[piece * 64 + to]);
    if (pawnsChanged)
        foldPawns(board, sig, trace);
    if (piece == (Mover == White ? WhitePawn : BlackPawn)) {
        if (origin & PawnRank) {
            PieceOriginGaps gaps = sig.pieceOriginGaps();
            gaps.half[1] |= pawnRankGaps<Mover>(board);
            sig.setPieceOriginGaps(gaps);
        }
    } else {
        const quint64 touched = target | origin;
        if (touched & PlacementBlock[Mover])
            foldCombo(board, sig, Mover);
        if (touched & BackRank) {
            PieceOriginGaps gaps = sig.pieceOriginGaps();
            gaps.half[0] |= backRankGaps<Mover>(board);
            sig.setPieceOriginGaps(gaps);
        }
    }
    if (move & Move::CaptureFlag) {
        sig.setPawns(Opponent,
            lowerCounts(sig.pawns(Opponent), int(board.material[Opponent] & 0xF),
                int((board.material[Opponent] >> 4) & 0xF)));
        if (target & PlacementBlock[Opponent])
            foldCombo(board, sig, Opponent);
        if (target & OpponentRanks)
            foldEdgeGaps(board, sig, target);
    }
    if (sample)
        sig.setMaterialSig(sig.materialSig() | board.sampleMaterial());
}

// An ordinary move of the side that just moved.
[[gnu::always_inline]] inline void foldOrdinary(
    const Board &board, GameSignature &sig, unsigned move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    if (board.toMove == Black)
        foldOrdinary<White>(board, sig, move, sample, pawnsChanged, trace);
    else
        foldOrdinary<Black>(board, sig, move, sample, pawnsChanged, trace);
}

} // namespace SignatureFold
