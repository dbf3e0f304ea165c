// Board: search-index signatures of a position, their update move by move,
// pawn structures and the per-position pawn-structure test.
#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"
#include "signaturebuilder.h"
#include "signaturetables.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr quint64 SquareBits = 0x00FFFFFFFFFFFF00ull; // ranks 2-7
constexpr quint64 Rank2 = 0x000000000000FF00ull;
constexpr quint64 Rank7 = 0x00FF000000000000ull;
constexpr quint64 FileABits = 0x0101010101010101ull;
constexpr quint64 NotFileA = ~FileABits;
constexpr quint64 NotFileH = ~(FileABits << 7);
constexpr quint64 OutsideTable = 0x4000000ull;
constexpr quint64 NoPawns = 0x8000000000ull;

using Lanes = quint64 __attribute__((vector_size(16)));

// Both sides' pawn attributes but isolation as square sets (those of the pawns that have
// each), in the order of PawnStructure's masks, and the files the pawns occupy, in each
// lane's low byte. Set-wise over all pawns at once, as the search index computes this for
// most moves of every game, and for both sides at once: Black's lane holds the board turned
// over (ranks reversed, files kept), so that both sides' pawns move up the board and one set
// of operations serves the two.
struct PawnLanes
{
    Lanes squares[7];
    Lanes files;
};

// The files (bit f for file f) that hold a square of the set, in each lane's low byte.
inline Lanes filesOf(Lanes b)
{
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return b & 0xFF;
}

inline PawnLanes pawnLanes(quint64 white, quint64 black)
{
    const Lanes own = {white, __builtin_bswap64(black)};
    const Lanes enemy = {black, __builtin_bswap64(white)};
    auto southFill = [](Lanes b) {
        b |= b >> 8;
        b |= b >> 16;
        b |= b >> 32;
        return b;
    };
    auto sideways = [](Lanes b) { return ((b << 1) & NotFileA) | ((b >> 1) & NotFileH); };
    // Squares with a pawn of the set strictly ahead on their file.
    const Lanes enemyAhead = southFill(enemy >> 8);
    const Lanes ownAttacks = ((own << 7) & NotFileH) | ((own << 9) & NotFileA);
    const Lanes enemyAttacks = ((enemy >> 9) & NotFileH) | ((enemy >> 7) & NotFileA);
    return {{
                own & southFill(own >> 8), // doubled
                own & ~(enemyAhead | sideways(southFill(enemy >> 16))), // passed
                own & ownAttacks, // protected
                own & sideways(own) & ~quint64(0xFFFF), // duo
                own & enemyAttacks, // attacked
                own & ~enemyAhead, // unopposed
                own & (enemy >> 8), // blocked
            },
        filesOf(own)};
}

// ORs the isolated files and the window patterns of one side's file set into the structure.
void addFilePatterns(PawnStructure &ps, int color, int f)
{
    const int isolated = f & ~((f << 1) | (f >> 1)) & 0xFF;
    ps.setAttributeByte(2 * 6 + color, quint8(ps.attributeByte(2 * 6 + color) | isolated));
    ps.addPattern(PawnStructure::WhiteAToD + color, f & 0xF);
    ps.addPattern(PawnStructure::WhiteEToH + color, f >> 4);
    ps.addPattern(PawnStructure::WhiteCToF + color, (f >> 2) & 0xF);
    ps.addPattern(PawnStructure::WhiteWings + color, (f & 3) | ((f >> 6) << 2));
}

// ORs the attributes of square sets into the structure: mask i of each lane into byte 2 i.
void addAttributeSquares(PawnStructure &ps, const Lanes (&squares)[7])
{
    for (int i = 0; i < 7; ++i) {
        const Lanes files = filesOf(squares[i]);
        const int byte = 2 * (i < 6 ? i : 7);
        for (int color = 0; color < 2; ++color)
            ps.setAttributeByte(byte + color, quint8(ps.attributeByte(byte + color) | files[color]));
    }
}

// Both sides' pawn attributes and file windows, ORed into the structure.
void addPawnStructure(PawnStructure &ps, quint64 white, quint64 black)
{
    const PawnLanes lanes = pawnLanes(white, black);
    addAttributeSquares(ps, lanes.squares);
    for (int color = 0; color < 2; ++color)
        addFilePatterns(ps, color, int(lanes.files[color]));
}

// The pawn words' square bits: a pawn on ranks 3-6 (own side's view) marks its
// square, while on the home rank the bit records a missing pawn.
quint64 pawnSquareBits(int color, quint64 pawns)
{
    return (pawns & SquareBits) ^ (color == 0 ? Rank2 : Rank7);
}

quint64 lowerCounts(quint64 word, int pieces, int pawns)
{
    const int oldPieces = int(word & 0xF);
    const int oldPawns = int((word >> 4) & 0xF);
    word &= ~quint64(0xFF);
    return word | quint64(qMin(oldPieces, pieces)) | (quint64(qMin(oldPawns, pawns)) << 4);
}

int bishopClassOf(quint64 bishops, quint64 darkSquares)
{
    if (!bishops)
        return MaterialClass::NoBishop;
    const quint64 rest = bishops & (bishops - 1);
    if (!rest)
        return (bishops & darkSquares) ? MaterialClass::DarkBishop : MaterialClass::LightBishop;
    return (rest & (rest - 1)) ? -1 : MaterialClass::BishopPair;
}

quint64 pawnDifferenceBit(int white, int black)
{
    return quint64(1) << (34 + qMin(qAbs(white - black), 4));
}

// ---------------------------------------------------------------------------
// The position as the signatures see it.

quint64 pawnsOf(const Board &b, Color c)
{
    return b.bbPawns & b.bb[c];
}

// The men other than pawns, the king included.
quint64 menOf(const Board &b, Color c)
{
    return b.bb[c] & ~b.bbPawns;
}

int pieceCountOf(const Board &b, Color c)
{
    return int(b.material[c] & 0xF);
}

int pawnCountOf(const Board &b, Color c)
{
    return int((b.material[c] >> 4) & 0xF);
}

// Placement class of a side's men in its central 4 x 4 block.
[[gnu::always_inline]] inline int placementClass(const Board &b, Color c)
{
    const quint64 men = menOf(b, c);
    const int lowestRank = c == White ? 1 : 3;
    // Files c to f of the four ranks as four nibbles, the lowest rank's first.
    const quint64 nibbles = (men >> (8 * lowestRank + 2)) & 0x0F0F0F0Full;
    const quint64 pairs = nibbles | (nibbles >> 4);
    const int key = int((pairs & 0xFF) | ((pairs >> 8) & 0xFF00));
    return psig_piecePatternIndex[c == White ? 0 : 1][key];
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
constexpr std::array<quint64, 256> backRankGapBits = [] {
    std::array<quint64, 256> bits {};
    for (unsigned home = 0; home < 256; ++home)
        bits[home] = (quint64(1) << minorGaps(home)) | (quint64(1) << (32 + majorGaps(home)));
    return bits;
}();

// The bits White's pawns on rank 2 set in the second half (lanes 4 and 6: files c to f, then
// files a, b, g and h), indexed by the rank's squares that hold a pawn; Black's on rank 7
// (lanes 5 and 7) sit 16 bits higher.
constexpr std::array<quint64, 256> pawnRankGapBits = [] {
    std::array<quint64, 256> bits {};
    for (unsigned home = 0; home < 256; ++home)
        bits[home] = (quint64(1) << ((home >> 2) & 0xF)) | (quint64(1) << (32 + ((home & 3) | ((home >> 4) & 0xC))));
    return bits;
}();

constexpr quint64 Rank1 = 0xFFull;
constexpr quint64 Rank8 = 0xFFull << 56;

template<Color c>
quint64 backRankGaps(const Board &b)
{
    constexpr int shift = c == White ? 0 : 56;
    const quint64 home = (b.bbKnights & 0x42ull << shift) | (b.bbBishops & 0x24ull << shift)
        | (b.bbRooks & 0x81ull << shift) | (b.bbKings & 0x10ull << shift) | (b.bbQueens & 0x08ull << shift);
    return backRankGapBits[((home & b.bb[c]) >> shift) & 0xFF] << (16 * c);
}

template<Color c>
quint64 pawnRankGaps(const Board &b)
{
    const unsigned home = unsigned(((b.bbPawns & b.bb[c]) >> (c == White ? 8 : 48)) & 0xFF);
    return pawnRankGapBits[home] << (16 * c);
}

PieceOriginGaps originGaps(const Board &b)
{
    PieceOriginGaps gaps;
    gaps.half[0] = backRankGaps<White>(b) | backRankGaps<Black>(b);
    gaps.half[1] = pawnRankGaps<White>(b) | pawnRankGaps<Black>(b);
    return gaps;
}

constexpr quint64 originRanks = Rank1 | Rank2 | Rank7 | Rank8;

// The squares placementClass reads for each side: files c to f of four ranks.
constexpr quint64 placementBlock[2] = {0x3C3C3C3Cull << 8, 0x3C3C3C3Cull << 24};

// The feature bit of the man on a square, 0 for none.
quint64 featureBit(const Board &b, int square)
{
    return psig_pieceSqFeatureBit[b.squares[square] * 64 + square];
}

} // namespace

GameSignature Board::buildSignatures() const
{
    GameSignature sig;
    PawnStructure ps;
    updatePawnStructure(ps);
    sig.setPawnStructure(ps);
    initPawnPieceSignatures(sig);
    sig.setMaterialSig(sampleMaterial());
    return sig;
}

GameSignature startSignature(const Board &start)
{
    // The signature reads the men (bitboards) and the material words only.
    struct Kept
    {
        quint64 bb[8];
        quint32 material[2];
        GameSignature signature;
    };
    thread_local std::optional<Kept> kept;
    if (!kept || std::memcmp(kept->bb, start.bb, sizeof(start.bb)) != 0
        || std::memcmp(kept->material, start.material, sizeof(start.material)) != 0) {
        kept.emplace();
        std::memcpy(kept->bb, start.bb, sizeof(start.bb));
        std::memcpy(kept->material, start.material, sizeof(start.material));
        kept->signature = start.buildSignatures();
    }
    return kept->signature;
}

void Board::initPawnPieceSignatures(GameSignature &sig) const
{
    for (Color c : {White, Black}) {
        const quint64 counts = material[c] & 0xFF;
        sig.setPawns(c, counts | pawnSquareBits(c, pawnsOf(*this, c)));
        quint64 features = 0;
        for (quint64 men = menOf(*this, c); men; men &= men - 1)
            features |= featureBit(*this, std::countr_zero(men));
        sig.setPieces(c, features);
        sig.setCombo(c, quint32(1) << placementClass(*this, c));
    }
    sig.setPieceOriginGaps(originGaps(*this));
}

void Board::updateSignatures(GameSignature &sig, Move move, bool sample) const
{
    const int movedPiece = squares[move.to()];
    const bool pawnMoved = movedPiece == WhitePawn || movedPiece == BlackPawn;
    foldSignature(*this, sig, move, sample, pawnMoved || move.isTactical());
}

void PawnTrace::add(quint64 white, quint64 black)
{
    const PawnLanes lanes = pawnLanes(white, black);
    // Unrolled, the lanes go from register to accumulator without a pass through memory.
#pragma GCC unroll 7
    for (int i = 0; i < 7; ++i)
        m_squares[i] |= lanes.squares[i];
    for (int color = 0; color < 2; ++color) {
        const unsigned f = unsigned(lanes.files[color]);
        m_files[color][f >> 6] |= quint64(1) << (f & 63);
    }
}

void PawnTrace::foldInto(PawnStructure &ps) const
{
    addAttributeSquares(ps, m_squares);
    for (int color = 0; color < 2; ++color) {
        for (int word = 0; word < 4; ++word) {
            for (quint64 set = m_files[color][word]; set; set &= set - 1)
                addFilePatterns(ps, color, 64 * word + std::countr_zero(set));
        }
    }
}

namespace {

void foldCombo(const Board &board, GameSignature &sig, Color c)
{
    sig.setCombo(c, sig.combo(c) | (quint32(1) << placementClass(board, c)));
}

// Folds the origin gaps of the ranks 1, 2, 7 and 8 squares in `edge` lie on, after a move
// (not castling) that touched those squares. A lane's value changes only where the move
// touches one of its squares; the other lane of a touched rank reads what it read before,
// which is folded in already.
[[gnu::always_inline]] inline void foldEdgeGaps(const Board &board, GameSignature &sig, quint64 edge)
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

// The pawns of a position whose pawns changed: their squares into the pawn words, their
// structure into the trace or, without one, into the signature.
[[gnu::always_inline]] inline void foldPawns(const Board &board, GameSignature &sig, PawnTrace *trace)
{
    const quint64 white = pawnsOf(board, White);
    const quint64 black = pawnsOf(board, Black);
    if (trace) {
        trace->add(white, black);
    } else {
        PawnStructure ps = sig.pawnStructure();
        addPawnStructure(ps, white, black);
        sig.setPawnStructure(ps);
    }
    sig.setWhitePawns(sig.whitePawns() | pawnSquareBits(White, white));
    sig.setBlackPawns(sig.blackPawns() | pawnSquareBits(Black, black));
}

// Castling, promotions, en passant and null moves: see foldSignature().
[[gnu::noinline]] void foldSpecial(
    const Board &board, GameSignature &sig, Move move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    const int to = move.to();
    const bool capture = move.isCapture() && !move.isNullMove();
    const bool promotion = move.isPromotion();
    // The squares a move changes besides the ones it names: the en-passant victim (a pawn)
    // and the castling rook; castling is rare enough to be folded in full.
    const bool castle = move.isCastle();
    const quint64 touched = Board::g_bbSqMask[move.from()] | Board::g_bbSqMask[to];
    if (pawnsChanged)
        foldPawns(board, sig, trace);

    const Color mover = board.toMove == White ? Black : White;
    const Color opponent = Color(board.toMove);
    if (capture) {
        sig.setPawns(opponent,
            lowerCounts(sig.pawns(opponent), pieceCountOf(board, opponent), pawnCountOf(board, opponent)));
        if (touched & placementBlock[opponent])
            foldCombo(board, sig, opponent);
    }
    if (promotion) {
        sig.setWhitePawns(sig.whitePawns()
            | (mover == White ? GameSignature::WhitePromoted : GameSignature::BlackPromoted));
        const quint64 word = sig.pawns(mover);
        sig.setPawns(mover, lowerCounts(word, int(word & 0xF), pawnCountOf(board, mover)));
    }

    if (!move.isNullMove()) {
        quint64 features = sig.pieces(mover);
        if (castle) {
            const int homeRank = mover == White ? 0 : 56;
            const bool kingSide = to > int(move.from());
            features |= featureBit(board, homeRank + (kingSide ? 6 : 2));
            features |= featureBit(board, homeRank + (kingSide ? 5 : 3));
        } else {
            features |= featureBit(board, to);
        }
        sig.setPieces(mover, features);
    }
    // Each position before this one is folded in already: what reads only squares the move
    // left alone reads what it read before.
    if (castle || (touched & placementBlock[mover]))
        foldCombo(board, sig, mover);

    // The gaps read only ranks 1, 2, 7 and 8, four squares a lane.
    if (castle) {
        PieceOriginGaps gaps = sig.pieceOriginGaps();
        const PieceOriginGaps now = originGaps(board);
        gaps.half[0] |= now.half[0];
        gaps.half[1] |= now.half[1];
        sig.setPieceOriginGaps(gaps);
    } else if (const quint64 edge = touched & originRanks) {
        foldEdgeGaps(board, sig, edge);
    }

    if (sample)
        sig.setMaterialSig(sig.materialSig() | board.sampleMaterial());
}

// Most moves: an ordinary move of any man, a capture or not. What it changes is the feature
// of the man's new square, the placement blocks of the men it moved or took, the pawns where
// it moved or took one, and the origin gaps where it touched them.
[[gnu::always_inline]] inline void foldOrdinary(
    const Board &board, GameSignature &sig, unsigned move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    const unsigned to = move & Move::ToMask;
    const quint64 target = quint64(1) << to;
    const quint64 touched = target | (quint64(1) << ((move & Move::FromMask) >> 6));
    const Color mover = Color(board.toMove ^ 1);
    const int piece = board.squares[to];
    sig.setPieces(mover, sig.pieces(mover) | psig_pieceSqFeatureBit[piece * 64 + to]);
    if (pawnsChanged)
        foldPawns(board, sig, trace);
    // Each position before this one is folded in already: a block the move left alone (a
    // pawn is none of the men a block holds) reads what it read before.
    if (piece != WhitePawn && piece != BlackPawn && (touched & placementBlock[mover]))
        foldCombo(board, sig, mover);
    if (move & Move::CaptureFlag) {
        const Color opponent = Color(board.toMove);
        sig.setPawns(opponent,
            lowerCounts(sig.pawns(opponent), pieceCountOf(board, opponent), pawnCountOf(board, opponent)));
        if (target & placementBlock[opponent])
            foldCombo(board, sig, opponent);
    }
    if (const quint64 edge = touched & originRanks)
        foldEdgeGaps(board, sig, edge);
    if (sample)
        sig.setMaterialSig(sig.materialSig() | board.sampleMaterial());
}

} // namespace

void foldSignature(
    const Board &board, GameSignature &sig, Move move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    if (move.getMove() & Move::KindMask)
        foldSpecial(board, sig, move, sample, pawnsChanged, trace);
    else
        foldOrdinary(board, sig, move.getMove(), sample, pawnsChanged, trace);
}

void SignatureBuilder::add(const Board &board, Move move)
{
    const bool tactical = move.isTactical();
    // Material is sampled only where it has settled: after two quiet moves in a row. A
    // sample of the same material as the last one (no piece taken or promoted since:
    // pawns never come back) would add nothing.
    bool sample = !tactical && m_quietRun > 0;
    if (sample && board.material[White] == m_sampled[White] && board.material[Black] == m_sampled[Black])
        sample = false;
    const bool pawnsChanged = board.bbPawns != m_pawns;
    if (move.getMove() & Move::KindMask)
        foldSpecial(board, m_signature, move, sample, pawnsChanged, &m_pawnTrace);
    else
        foldOrdinary(board, m_signature, move.getMove(), sample, pawnsChanged, &m_pawnTrace);
    if (sample) {
        m_sampled[White] = board.material[White];
        m_sampled[Black] = board.material[Black];
    }
    m_pawns = board.bbPawns;
    m_quietRun = tactical ? 0 : m_quietRun + 1;
}

quint64 Board::sampleMaterial() const
{
    int classes[2];
    for (Color c : {White, Black}) {
        const quint64 own = c == White ? bbWhite : bbBlack;
        const int bishopClass = bishopClassOf(bbBishops & own, g_bbSqCol);
        const quint32 m = material[c];
        classes[c] = bishopClass < 0 ? MaterialClass::Outside
                                     : MaterialClass::classOf(int((m >> 24) & 0xF), int((m >> 20) & 0xF),
                                         bishopClass, int((m >> 12) & 0xF));
    }
    quint64 flags = classes[0] < MaterialClass::Count && classes[1] < MaterialClass::Count
        ? g_materialTable[classes[0]][classes[1]]
        : OutsideTable;
    const int whitePawns = pawnCountOf(*this, White);
    const int blackPawns = pawnCountOf(*this, Black);
    if (whitePawns == 0 && blackPawns == 0)
        flags |= NoPawns;
    return flags | pawnDifferenceBit(whitePawns, blackPawns);
}

void Board::updatePawnStructure(PawnStructure &ps) const
{
    const quint64 white = pawnsOf(*this, White);
    const quint64 black = pawnsOf(*this, Black);
    addPawnStructure(ps, white, black);
}

void Board::buildPawnSearchSignatures(GameSignature &sig) const
{
    for (Color c : {White, Black})
        sig.setPawns(c, (pawnsOf(*this, c) & SquareBits) | quint64(17 * pawnCountOf(*this, c)));
    PawnStructure ps;
    updatePawnStructure(ps);
    sig.setPawnStructure(ps);
}

void Board::buildPawnSearchPattern(GameSignature &sig, quint64 whitePawns, quint64 blackPawns) const
{
    const quint64 pawns[2] = {whitePawns & SquareBits, blackPawns & SquareBits};
    for (Color c : {White, Black})
        sig.setPawns(c, pawns[c] | (quint64(std::popcount(pawns[c])) << 4) | 8);
    PawnStructure ps;
    updatePawnStructure(ps);
    // Widen every observed pattern to all patterns that contain it.
    for (int window = 0; window < 8; ++window) {
        const quint16 seen = ps.patternSet(window);
        quint16 widened = 0;
        for (int p = 0; p < 16; ++p) {
            if (!(seen & (1 << p)))
                continue;
            for (int q = 0; q < 16; ++q) {
                if ((q & p) == p)
                    widened |= quint16(1u << q);
            }
        }
        ps.setPatternSet(window, widened);
    }
    sig.setPawnStructure(ps);
}

void Board::buildMaterialPawnSearchSignatures(
    GameSignature &sig, MaterialConstraints &constraints, BishopModifier modifier) const
{
    buildPawnSearchSignatures(sig);
    buildMaterialConstraints(constraints, modifier);
}

void Board::setSigPawnFiles(GameSignature &sig, Color c, bool set, unsigned char files) const
{
    PawnStructure ps = sig.pawnStructure();
    const int color = c == White ? 0 : 1;
    const int patterns[4] = {files & 0xF, files >> 4, (files >> 2) & 0xF, (files & 3) | ((files >> 6) << 2)};
    const int windows[4] = {PawnStructure::WhiteAToD, PawnStructure::WhiteEToH, PawnStructure::WhiteCToF,
        PawnStructure::WhiteWings};
    for (int i = 0; i < 4; ++i) {
        const int window = windows[i] + color;
        const quint16 patternBit = quint16(1u << patterns[i]);
        ps.setPatternSet(
            window, set ? ps.patternSet(window) | patternBit : ps.patternSet(window) & ~patternBit);
    }
    sig.setPawnStructure(ps);
    if (set)
        sig.setPawnCount(c, std::popcount(files));
}

void Board::setSigMaskIfPawnFiles(GameSignature &sig, Color c, bool set, BoardFile file) const
{
    const quint64 fileSquares = (FileABits << int(file)) & SquareBits;
    const quint64 word = sig.pawns(c);
    if (!(word & fileSquares))
        return;
    sig.setPawns(c, set ? word | fileSquares : word & ~fileSquares);
}

int Board::pawnStructureMatch(const GameSignature &pattern, Color sideToMove) const
{
    return pawnStructureMatch(pattern, sideToMove, AnyColors, 0x1000);
}

int Board::pawnStructureMatch(
    const GameSignature &pattern, Color sideToMove, ColorSensivity sensitivity, int flags) const
{
    const bool free = sensitivity == AnyColors;
    const int w = pawnCountOf(*this, White);
    const int b = pawnCountOf(*this, Black);
    const int minW = int((pattern.whitePawns() >> 4) & 0xF);
    const int minB = int((pattern.blackPawns() >> 4) & 0xF);
    const bool countsAsIs = w >= minW && b >= minB;
    const bool countsExchanged = free && w >= minB && b >= minW;
    if (!countsAsIs && !countsExchanged)
        return 0; // pawns never come back

    const quint64 wp = pawnsOf(*this, White) & SquareBits;
    const quint64 bp = pawnsOf(*this, Black) & SquareBits;
    const quint64 patW = pattern.whitePawns() & SquareBits;
    const quint64 patB = pattern.blackPawns() & SquareBits;
    auto within = [](quint64 a, quint64 b) { return (a & ~b) == 0; };

    if (flags & 0x1000) {
        if ((wp == patW && bp == patB) || (free && wp == patB && bp == patW))
            return 1;
        // Pattern pawns on a home rank must still stand there, since pawns never go back;
        // with free colours the exchanged assignment keeps the game alive too.
        const bool asIs = within(patW & Rank2, wp) && within(patB & Rank7, bp);
        const bool exchanged = free && within(patB & Rank2, wp) && within(patW & Rank7, bp);
        return asIs || exchanged ? 2 : 0;
    }

    if ((sideToMove == White || sideToMove == Black) && sideToMove != Color(toMove))
        return 2;
    const int maxW = int(pattern.whitePawns() & 0xF);
    const int maxB = int(pattern.blackPawns() & 0xF);
    if (!(w <= maxW && b <= maxB) && !(free && w <= maxB && b <= maxW))
        return 2;
    if ((flags & 0x2000) && !(within(patW, wp) && within(patB, bp))
        && !(free && within(patB, wp) && within(patW, bp)))
        return 2;
    if ((flags & 0x4000) && !(within(wp, patW) && within(bp, patB))
        && !(free && within(wp, patB) && within(bp, patW)))
        return 2;

    PawnStructure here;
    updatePawnStructure(here);
    const PawnStructure &wanted = pattern.pawnStructure();
    for (int a = 0; a < 8; ++a) {
        if (!(flags & (1 << a)))
            continue;
        const quint8 hw = here.attributeByte(2 * a), hb = here.attributeByte(2 * a + 1);
        const quint8 pw = wanted.attributeByte(2 * a), pb = wanted.attributeByte(2 * a + 1);
        if (!(hw == pw && hb == pb) && !(free && hw == pb && hb == pw))
            return 2;
    }
    for (int window = 0; window < 4; ++window) {
        if (!(flags & (0x100 << window)))
            continue;
        const quint16 hw = here.patternSet(2 * window), hb = here.patternSet(2 * window + 1);
        const quint16 pw = wanted.patternSet(2 * window), pb = wanted.patternSet(2 * window + 1);
        if (!((hw & pw) && (hb & pb)) && !(free && (hw & pb) && (hb & pw)))
            return 2;
    }
    return 1;
}
