// Board: search-index signatures of a position, their update move by move,
// pawn structures and the per-position pawn-structure test.
#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"
#include "signaturebuilder.h"
#include "signaturefold.h"
#include "signaturetables.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

using namespace SignatureFold;

namespace {

constexpr quint64 SquareBits = 0x00FFFFFFFFFFFF00ull; // ranks 2-7
constexpr quint64 FileABits = 0x0101010101010101ull;
constexpr quint64 NotFileA = ~FileABits;
constexpr quint64 NotFileH = ~(FileABits << 7);
constexpr quint64 OutsideTable = 0x4000000ull;
constexpr quint64 NoPawns = 0x8000000000ull;

using Lanes = PawnTrace::Lanes;
// Two positions' lanes.
using Lanes4 = quint64 __attribute__((vector_size(32)));
using Bytes32 = unsigned char __attribute__((vector_size(32)));

// Both sides' pawn attributes but isolation as square sets (those of the pawns that have
// each), in the order of PawnStructure's masks, and the files the pawns occupy, in each
// lane's low byte. Set-wise over all pawns at once, as the search index computes this for
// most moves of every game, and for both sides at once: Black's lane holds the board turned
// over (ranks reversed, files kept), so that both sides' pawns move up the board and one set
// of operations serves the two.
// The two-position form is used only inline, where no call passes it: the ABI of passing it
// (which the AVX2 build of the batch would change) does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

template<typename V>
struct PawnSets
{
    V squares[7];
    V files;
};

// The files (bit f for file f) that hold a square of the set, in each lane's low byte.
template<typename V>
inline V filesOf(V b)
{
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return b & 0xFF;
}

// `own` holds each side's pawns in its lanes as above, `enemy` the other side's in the same
// view.
template<typename V>
[[gnu::always_inline]] inline PawnSets<V> pawnSets(V own, V enemy)
{
    auto southFill = [](V b) {
        b |= b >> 8;
        b |= b >> 16;
        b |= b >> 32;
        return b;
    };
    auto sideways = [](V b) { return ((b << 1) & NotFileA) | ((b >> 1) & NotFileH); };
    // Squares with a pawn of the set strictly ahead on their file.
    const V ownAhead = southFill(own >> 8);
    const V enemyAhead = southFill(enemy >> 8);
    const V ownBeside = sideways(own);
    const V enemyAttacks = ((enemy >> 9) & NotFileH) | ((enemy >> 7) & NotFileA);
    return {{
                own & ownAhead, // doubled
                own & ~(enemyAhead | sideways(enemyAhead >> 8)), // passed
                own & (ownBeside << 8), // protected: the squares own pawns attack
                own & ownBeside & ~quint64(0xFFFF), // duo
                own & enemyAttacks, // attacked
                own & ~enemyAhead, // unopposed
                own & (enemy >> 8), // blocked
            },
        // The lowest rank of the fill gathers the files of the pawns above it.
        (own | ownAhead) & 0xFF};
}

inline PawnSets<Lanes> pawnLanes(quint64 white, quint64 black)
{
    return pawnSets(Lanes {white, __builtin_bswap64(black)}, Lanes {black, __builtin_bswap64(white)});
}

// Two positions' pawns as they are kept, White's and Black's of each, the bytes of each
// position's lanes as the pawn sets read them: its own lanes (Black's board turned over) and
// its enemy lanes (the own lanes swapped and turned over).
#define OWN_LANES 0, 1, 2, 3, 4, 5, 6, 7, 15, 14, 13, 12, 11, 10, 9, 8, \
    16, 17, 18, 19, 20, 21, 22, 23, 31, 30, 29, 28, 27, 26, 25, 24
#define ENEMY_LANES 8, 9, 10, 11, 12, 13, 14, 15, 7, 6, 5, 4, 3, 2, 1, 0, \
    24, 25, 26, 27, 28, 29, 30, 31, 23, 22, 21, 20, 19, 18, 17, 16
// The lanes of one vector in the order of the constant indexes: GCC takes them as a vector,
// clang (the fuzz and sanitizer builds) as arguments.
#if defined(__clang__)
#define SHUFFLE(vector, Type, ...) __builtin_shufflevector(vector, vector, __VA_ARGS__)
#else
#define SHUFFLE(vector, Type, ...) __builtin_shuffle(vector, Type {__VA_ARGS__})
#endif
// The home rank in both lanes: the pawn words mark a pawn missing there.
constexpr Lanes4 HomeRanks = {0xFF00, 0xFF00, 0xFF00, 0xFF00};

// The thread sanitizer instruments the resolver that picks a clone, which then runs before the
// sanitizer's runtime is up and crashes the program: its build keeps the default alone.
#if defined(__SANITIZE_THREAD__)
#define PAWN_CLONES
#else
#define PAWN_CLONES [[gnu::target_clones("avx2", "default")]]
#endif

// Adds the positions of a trace's batch to its sums, two positions at once (with AVX2, in
// one register). An odd count repeats the last position, which ORs in nothing new.
PAWN_CLONES void addPawnPositions(
    const quint64 (*positions)[2], int count, PawnTrace::Sums &sums)
{
    Lanes4 squares[7] = {};
    Lanes4 words = {};
    // The file sets of the last position added, in both halves (before the first, all ones,
    // which is none): a pawn's step keeps them, so most positions mark nothing new.
    Lanes4 marked = ~Lanes4 {};
    // Inline: a call would not be built for AVX2. By reference, so that no clone passes a
    // 256-bit vector by value (clang refuses that without AVX in the default clone).
    auto add = [&](const Bytes32 &pair) __attribute__((always_inline)) {
        const Lanes4 own = Lanes4(SHUFFLE(pair, Bytes32, OWN_LANES));
        const Lanes4 enemy = Lanes4(SHUFFLE(pair, Bytes32, ENEMY_LANES));
        const PawnSets<Lanes4> sets = pawnSets(own, enemy);
        // Unrolled, the sums stay in registers.
#pragma GCC unroll 7
        for (int k = 0; k < 7; ++k)
            squares[k] |= sets.squares[k];
        words |= own ^ HomeRanks;
        const Lanes4 changed = sets.files ^ marked;
        const Lanes4 either = changed | SHUFFLE(changed, Lanes4, 2, 3, 0, 1);
        if (either[0] | either[1]) {
            marked = SHUFFLE(sets.files, Lanes4, 2, 3, 2, 3);
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; ++lane) {
                const unsigned f = unsigned(sets.files[lane]);
                sums.files[lane & 1][f >> 6] |= quint64(1) << (f & 63);
            }
        }
    };
    int i = 0;
    for (; i + 1 < count; i += 2) {
        Bytes32 pair;
        std::memcpy(&pair, positions + i, sizeof(pair));
        add(pair);
    }
    if (i < count) {
        Bytes32 pair;
        std::memcpy(&pair, positions + i, 16);
        std::memcpy(reinterpret_cast<char *>(&pair) + 16, positions + i, 16);
        add(pair);
    }
#pragma GCC unroll 7
    for (int k = 0; k < 7; ++k)
        sums.squares[k] |= Lanes {squares[k][0] | squares[k][2], squares[k][1] | squares[k][3]};
    sums.words |= Lanes {words[0] | words[2], words[1] | words[3]};
}
// The lane macros serve the function above alone: they stop here, before the files after this
// one in a unity batch.
#undef OWN_LANES
#undef ENEMY_LANES
#undef SHUFFLE

// The patterns a side's file set forms in the four file windows, one 16-bit lane per window
// (a to d, e to h, c to f, the wings), bit p of a lane for pattern p.
inline constexpr std::array<quint64, 256> WindowPatternBits = [] {
    std::array<quint64, 256> bits {};
    for (unsigned f = 0; f < 256; ++f)
        bits[f] = (quint64(1) << (f & 0xF)) | (quint64(1) << (16 + (f >> 4)))
            | (quint64(1) << (32 + ((f >> 2) & 0xF))) | (quint64(1) << (48 + ((f & 3) | ((f >> 6) << 2))));
    return bits;
}();

constexpr unsigned isolatedFiles(unsigned f)
{
    return f & ~((f << 1) | (f >> 1)) & 0xFF;
}

// ORs one side's isolated files and window patterns (as WindowPatternBits gives them) into
// the structure.
void addFilePatterns(PawnStructure &ps, int color, unsigned isolated, quint64 windows)
{
    ps.setAttributeByte(2 * 6 + color, quint8(ps.attributeByte(2 * 6 + color) | isolated));
    for (int window = 0; window < 4; ++window)
        ps.setPatternSet(
            2 * window + color, ps.patternSet(2 * window + color) | quint16(windows >> (16 * window)));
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
    const PawnSets<Lanes> lanes = pawnLanes(white, black);
    addAttributeSquares(ps, lanes.squares);
    for (int color = 0; color < 2; ++color) {
        const unsigned files = unsigned(lanes.files[color]);
        addFilePatterns(ps, color, isolatedFiles(files), WindowPatternBits[files]);
    }
}

// The pawn words' square bits: a pawn on ranks 3-6 (own side's view) marks its
// square, while on the home rank the bit records a missing pawn.
quint64 pawnSquareBits(int color, quint64 pawns)
{
    return (pawns & SquareBits) ^ (color == 0 ? Rank2 : Rank7);
}

// A side's material class is a sum (see MaterialClass::classOf): the part of its queens and
// rooks and that of its bishops and knights, each looked up by the two counts of the side's
// material word (one nibble each), a single bishop as on a light square; OutsidePart where
// the table has no class for the counts.
constexpr unsigned OutsidePart = 0x80;

inline constexpr std::array<quint8, 256> QueenRookClass = [] {
    std::array<quint8, 256> parts {};
    for (int counts = 0; counts < 256; ++counts) {
        const int part = MaterialClass::classOf(counts >> 4, counts & 0xF, MaterialClass::NoBishop, 0);
        parts[counts] = quint8(part == MaterialClass::Outside ? OutsidePart : part);
    }
    return parts;
}();

inline constexpr std::array<quint8, 256> BishopKnightClass = [] {
    std::array<quint8, 256> parts {};
    constexpr int bishopClasses[3]
        = {MaterialClass::NoBishop, MaterialClass::LightBishop, MaterialClass::BishopPair};
    for (int counts = 0; counts < 256; ++counts) {
        const int bishops = counts >> 4;
        const int part = bishops > 2 ? MaterialClass::Outside
                                     : MaterialClass::classOf(0, 0, bishopClasses[bishops], counts & 0xF);
        parts[counts] = quint8(part == MaterialClass::Outside ? OutsidePart : part);
    }
    return parts;
}();

// What a single bishop on a dark square adds to its side's class.
constexpr unsigned DarkBishopPart = 3 * (MaterialClass::DarkBishop - MaterialClass::LightBishop);

// The material flags of the pawn counts, indexed by White's count times 16 plus Black's: the
// difference (capped at 4) and whether no pawn is left.
inline constexpr std::array<quint64, 256> PawnCountFlags = [] {
    std::array<quint64, 256> flags {};
    for (int white = 0; white < 16; ++white) {
        for (int black = 0; black < 16; ++black) {
            const int difference = white > black ? white - black : black - white;
            flags[16 * white + black] = (quint64(1) << (34 + (difference < 4 ? difference : 4)))
                | (white == 0 && black == 0 ? NoPawns : 0);
        }
    }
    return flags;
}();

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

PieceOriginGaps originGaps(const Board &b)
{
    PieceOriginGaps gaps;
    gaps.half[0] = backRankGaps<White>(b) | backRankGaps<Black>(b);
    gaps.half[1] = pawnRankGaps<White>(b) | pawnRankGaps<Black>(b);
    return gaps;
}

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

void PawnTrace::flush()
{
    addPawnPositions(m_pending, m_count, m_sums);
    m_count = 0;
}

void PawnTrace::foldInto(GameSignature &sig) const
{
    Sums sums = m_sums;
    addPawnPositions(m_pending, m_count, sums);
    PawnStructure ps = sig.pawnStructure();
    addAttributeSquares(ps, sums.squares);
    for (int color = 0; color < 2; ++color) {
        unsigned isolated = 0;
        quint64 windows = 0;
        for (int word = 0; word < 4; ++word) {
            for (quint64 set = sums.files[color][word]; set; set &= set - 1) {
                const unsigned files = unsigned(64 * word + std::countr_zero(set));
                isolated |= isolatedFiles(files);
                windows |= WindowPatternBits[files];
            }
        }
        addFilePatterns(ps, color, isolated, windows);
    }
    sig.setPawnStructure(ps);
    // What pawnSquareBits gives each position, ORed.
    sig.setWhitePawns(sig.whitePawns() | sums.words[0]);
    sig.setBlackPawns(sig.blackPawns() | __builtin_bswap64(sums.words[1]));
}

namespace SignatureFold {

void foldPawnsInto(const Board &board, GameSignature &sig)
{
    const quint64 white = pawnsOf(board, White);
    const quint64 black = pawnsOf(board, Black);
    PawnStructure ps = sig.pawnStructure();
    addPawnStructure(ps, white, black);
    sig.setPawnStructure(ps);
    sig.setWhitePawns(sig.whitePawns() | pawnSquareBits(White, white));
    sig.setBlackPawns(sig.blackPawns() | pawnSquareBits(Black, black));
}

void foldSpecial(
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
        if (touched & PlacementBlock[opponent])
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
    if (castle || (touched & PlacementBlock[mover]))
        foldCombo(board, sig, mover);

    // The gaps read only ranks 1, 2, 7 and 8, four squares a lane.
    if (castle) {
        PieceOriginGaps gaps = sig.pieceOriginGaps();
        const PieceOriginGaps now = originGaps(board);
        gaps.half[0] |= now.half[0];
        gaps.half[1] |= now.half[1];
        sig.setPieceOriginGaps(gaps);
    } else if (const quint64 edge = touched & OriginRanks) {
        foldEdgeGaps(board, sig, edge);
    }

    if (sample)
        sig.setMaterialSig(sig.materialSig() | board.sampleMaterial());
}

} // namespace SignatureFold

void foldSignature(
    const Board &board, GameSignature &sig, Move move, bool sample, bool pawnsChanged, PawnTrace *trace)
{
    if (move.getMove() & Move::KindMask)
        foldSpecial(board, sig, move, sample, pawnsChanged, trace);
    else
        foldOrdinary(board, sig, move.getMove(), sample, pawnsChanged, trace);
}

quint64 Board::sampleMaterial() const
{
    // Look-ups without a branch: the search index samples every game's material several times.
    auto classOf = [this](Color c) {
        const quint32 m = material[c];
        const quint64 bishops = bbBishops & bb[c];
        const bool darkSingle = (bishops & g_bbSqCol) && !(bishops & (bishops - 1));
        return QueenRookClass[(m >> 20) & 0xFF] + BishopKnightClass[(m >> 12) & 0xFF]
            + (darkSingle ? DarkBishopPart : 0);
    };
    const unsigned white = classOf(White);
    const unsigned black = classOf(Black);
    const quint64 flags = (white | black) < OutsidePart ? g_materialTable[white][black] : OutsideTable;
    return flags | PawnCountFlags[16 * ((material[White] >> 4) & 0xF) + ((material[Black] >> 4) & 0xF)];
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
    auto within = [](quint64 pawns, quint64 allowed) { return (pawns & ~allowed) == 0; };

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
