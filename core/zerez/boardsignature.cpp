// Board: search-index signatures of a position, their update move by move,
// pawn structures and the per-position pawn-structure test.
#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"
#include "signaturetables.h"

#include <bit>

namespace {

constexpr quint64 SquareBits = 0x00FFFFFFFFFFFF00ull; // ranks 2-7
constexpr quint64 Rank2 = 0x000000000000FF00ull;
constexpr quint64 Rank7 = 0x00FF000000000000ull;
constexpr quint64 FileABits = 0x0101010101010101ull;
constexpr quint64 NotFileA = ~FileABits;
constexpr quint64 NotFileH = ~(FileABits << 7);
constexpr quint64 OutsideTable = 0x4000000ull;
constexpr quint64 NoPawns = 0x8000000000ull;

quint64 bit(int square)
{
    return quint64(1) << square;
}

quint64 northFill(quint64 b)
{
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

quint64 southFill(quint64 b)
{
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}

// Squares strictly ahead of a square on its file, for the pawn's colour.
quint64 aheadOnFile(int color, int square)
{
    return color == 0 ? northFill(bit(square)) << 8 : southFill(bit(square)) >> 8;
}

quint64 neighbourFiles(int square)
{
    const quint64 file = FileABits << (square & 7);
    return ((file << 1) & NotFileA) | ((file >> 1) & NotFileH);
}

// Squares on the neighbouring files at least `distance` ranks ahead.
quint64 neighboursAhead(int color, int square, int distance)
{
    const int rank = square >> 3;
    quint64 ranks;
    if (color == 0) {
        const int first = rank + distance;
        ranks = first > 7 ? 0 : ~quint64(0) << (8 * first);
    } else {
        const int last = rank - distance;
        ranks = last < 0 ? 0 : ~quint64(0) >> (8 * (7 - last));
    }
    return neighbourFiles(square) & ranks;
}

quint64 pawnAttacks(int color, quint64 pawns)
{
    return color == 0 ? ((pawns << 7) & NotFileH) | ((pawns << 9) & NotFileA)
                      : ((pawns >> 9) & NotFileH) | ((pawns >> 7) & NotFileA);
}

// One side's pawn attributes and file windows, ORed into the structure.
void addPawnStructure(PawnStructure &ps, int color, quint64 own, quint64 enemy)
{
    quint8 files = 0;
    quint8 attributes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (quint64 rest = own; rest; rest &= rest - 1) {
        const int sq = std::countr_zero(rest);
        const int rank = sq >> 3;
        const quint8 fileBit = quint8(1u << (sq & 7));
        files |= fileBit;
        const quint64 ahead = aheadOnFile(color, sq);
        const quint64 one = bit(sq);
        if (ahead & own)
            attributes[0] |= fileBit; // doubled
        if (!(ahead & enemy) && !(neighboursAhead(color, sq, 2) & enemy))
            attributes[1] |= fileBit; // passed
        if (pawnAttacks(1 - color, one) & own)
            attributes[2] |= fileBit; // protected
        if ((((one << 1) & NotFileA) | ((one >> 1) & NotFileH)) & own) {
            if ((color == 0 && rank >= 2) || (color == 1 && rank <= 5))
                attributes[3] |= fileBit; // duo
        }
        if (pawnAttacks(color, one) & enemy)
            attributes[4] |= fileBit; // attacked
        if (!(ahead & enemy))
            attributes[5] |= fileBit; // unopposed
        if (!(neighbourFiles(sq) & own))
            attributes[6] |= fileBit; // isolated
        const int front = color == 0 ? sq + 8 : sq - 8;
        if (front >= 0 && front < 64 && (enemy & bit(front)))
            attributes[7] |= fileBit; // blocked
    }
    for (int i = 0; i < 8; ++i)
        ps.setAttributeByte(2 * i + color, quint8(ps.attributeByte(2 * i + color) | attributes[i]));
    ps.addPattern(PawnStructure::WhiteAToD + color, files & 0xF);
    ps.addPattern(PawnStructure::WhiteEToH + color, files >> 4);
    ps.addPattern(PawnStructure::WhiteCToF + color, (files >> 2) & 0xF);
    ps.addPattern(PawnStructure::WhiteWings + color, (files & 3) | ((files >> 6) << 2));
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
    switch (std::popcount(bishops)) {
    case 0:
        return MaterialClass::NoBishop;
    case 1:
        return (bishops & darkSquares) ? MaterialClass::DarkBishop : MaterialClass::LightBishop;
    case 2:
        return MaterialClass::BishopPair;
    default:
        return -1;
    }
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
int placementClass(const Board &b, Color c)
{
    const quint64 men = menOf(b, c);
    const int lowestRank = c == White ? 1 : 3;
    int key = 0;
    for (int r = 0; r < 4; ++r)
        key |= int((men >> (8 * (lowestRank + r) + 2)) & 0xF) << (4 * r);
    return psig_piecePatternIndex[c == White ? 0 : 1][key];
}

// A piece bit means the piece has left its square, a pawn bit that the pawn still stands there.
int originGapPattern(const Board &b, int lane)
{
    const unsigned char *sq = b.squares;
    auto missing = [sq](int square, Piece piece) { return sq[square] != piece ? 1 : 0; };
    auto present = [sq](int square, Piece piece) { return sq[square] == piece ? 1 : 0; };
    switch (lane) {
    case 0:
        return missing(6, WhiteKnight) | missing(5, WhiteBishop) << 1 | missing(2, WhiteBishop) << 2
            | missing(1, WhiteKnight) << 3;
    case 1:
        return missing(62, BlackKnight) | missing(61, BlackBishop) << 1 | missing(58, BlackBishop) << 2
            | missing(57, BlackKnight) << 3;
    case 2:
        return missing(7, WhiteRook) | missing(4, WhiteKing) << 1 | missing(3, WhiteQueen) << 2
            | missing(0, WhiteRook) << 3;
    case 3:
        return missing(63, BlackRook) | missing(60, BlackKing) << 1 | missing(59, BlackQueen) << 2
            | missing(56, BlackRook) << 3;
    case 4:
        return int((pawnsOf(b, White) >> 10) & 0xF);
    case 5:
        return int((pawnsOf(b, Black) >> 50) & 0xF);
    case 6:
        return present(8, WhitePawn) | present(9, WhitePawn) << 1 | present(14, WhitePawn) << 2
            | present(15, WhitePawn) << 3;
    default:
        return present(48, BlackPawn) | present(49, BlackPawn) << 1 | present(54, BlackPawn) << 2
            | present(55, BlackPawn) << 3;
    }
}

PieceOriginGaps originGaps(const Board &b)
{
    PieceOriginGaps gaps;
    for (int lane = 0; lane < 8; ++lane)
        gaps.addPattern(lane, originGapPattern(b, lane));
    return gaps;
}

int pieceFeature(const Board &b, int square)
{
    const int piece = b.squares[square];
    if (piece == Empty)
        return 64;
    return psig_pieceSqMaskIndex[(piece - 1) * 64 + square];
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

void Board::initPawnPieceSignatures(GameSignature &sig) const
{
    for (Color c : {White, Black}) {
        const quint64 counts = material[c] & 0xFF;
        sig.setPawns(c, counts | pawnSquareBits(c, pawnsOf(*this, c)));
        quint64 features = 0;
        for (quint64 men = menOf(*this, c); men; men &= men - 1) {
            const int feature = pieceFeature(*this, std::countr_zero(men));
            if (feature < 64)
                features |= quint64(1) << feature;
        }
        sig.setPieces(c, features);
        sig.setCombo(c, quint32(1) << placementClass(*this, c));
    }
    sig.setPieceOriginGaps(originGaps(*this));
}

void Board::updateSignatures(GameSignature &sig, Move move, bool sample) const
{
    const int to = move.to();
    const bool capture = move.isCapture() && !move.isNullMove();
    const bool promotion = move.isPromotion();
    const int movedPiece = squares[to];
    const bool pawnMoved = movedPiece == WhitePawn || movedPiece == BlackPawn;
    if (pawnMoved || capture || promotion) {
        PawnStructure ps = sig.pawnStructure();
        updatePawnStructure(ps);
        sig.setPawnStructure(ps);
        sig.setWhitePawns(sig.whitePawns() | pawnSquareBits(White, pawnsOf(*this, White)));
        sig.setBlackPawns(sig.blackPawns() | pawnSquareBits(Black, pawnsOf(*this, Black)));
    }

    const Color mover = toMove == White ? Black : White;
    const Color opponent = Color(toMove);
    if (capture) {
        sig.setPawns(opponent,
            lowerCounts(sig.pawns(opponent), pieceCountOf(*this, opponent), pawnCountOf(*this, opponent)));
        sig.setCombo(opponent, sig.combo(opponent) | (quint32(1) << placementClass(*this, opponent)));
    }
    if (promotion) {
        sig.setWhitePawns(sig.whitePawns()
            | (mover == White ? GameSignature::WhitePromoted : GameSignature::BlackPromoted));
        const quint64 word = sig.pawns(mover);
        sig.setPawns(mover, lowerCounts(word, int(word & 0xF), pawnCountOf(*this, mover)));
    }

    if (!move.isNullMove()) {
        quint64 features = sig.pieces(mover);
        auto addFeature = [&features, this](int square) {
            const int feature = pieceFeature(*this, square);
            if (feature < 64)
                features |= quint64(1) << feature;
        };
        if (move.isCastle()) {
            const int homeRank = mover == White ? 0 : 56;
            const bool kingSide = to > int(move.from());
            addFeature(homeRank + (kingSide ? 6 : 2));
            addFeature(homeRank + (kingSide ? 5 : 3));
        } else {
            addFeature(to);
        }
        sig.setPieces(mover, features);
    }
    sig.setCombo(mover, sig.combo(mover) | (quint32(1) << placementClass(*this, mover)));

    PieceOriginGaps gaps = sig.pieceOriginGaps();
    const PieceOriginGaps now = originGaps(*this);
    gaps.half[0] |= now.half[0];
    gaps.half[1] |= now.half[1];
    sig.setPieceOriginGaps(gaps);

    if (sample)
        sig.setMaterialSig(sig.materialSig() | sampleMaterial());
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
    addPawnStructure(ps, 0, white, black);
    addPawnStructure(ps, 1, black, white);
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
