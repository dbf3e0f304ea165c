// King safety and threats against pieces; see evalking.h.
#include "evalking.h"

#include "eval.h"
#include "evalpositional.h"
#include "exchange.h"
#include "matethreat.h"
#include "ordering.h"
#include "state.h"
#include "tables.h"
#include "threats.h"

#include <cstring>

#if defined(__SSE4_1__) && defined(__SSSE3__)
#include <immintrin.h>
#endif

namespace engine {

const int kShelter[4][8] = {
    {-1, 35, 32, 24, 9, 6, 3, -2},
    {-15, 35, 29, 13, 9, 6, 3, -24},
    {-11, 35, 19, 13, 9, 6, 3, -12},
    {-20, 18, 12, 6, 0, 0, 0, -12},
};
const int kStorm[4][8] = {
    {47, 0, 0, 12, 4, 0, 0, 24},
    {19, 0, 0, 12, 4, 0, 0, 24},
    {19, 0, 0, 12, 4, 0, 0, 20},
    {15, 0, 0, 12, 4, 0, 0, 20},
};
const int kBlockedStorm[8] = {0, 0, 16, -1, -3, -2, -2, 0};
const int kKingDanger[64] = {0, 3, 6, 10, 16, 25, 38, 57, 85, 113, 141, 169, 197, 225, 256, 288, 320, 352,
    384, 416, 448, 480, 512, 544, 576, 608, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640,
    640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640,
    640, 640, 640, 640};
const int kZonePieceWeight[8] = {0, 0, 2, 2, 3, 4, 2, 0};

namespace {

// Per-slot weights of the eight piece slots: king, queen, two rooks, two bishops, two knights.
constexpr int kSlotWeight[8] = {2, 4, 3, 3, 2, 2, 2, 2};

int AttackerCount(uint32_t word)
{
    return int(word >> 28);
}

int FileType(int file)
{
    return file < 4 ? file : 7 - file;
}

} // namespace

namespace {

struct WeightTable
{
    uint8_t value[256];
    WeightTable()
    {
        for (int bits = 0; bits < 256; ++bits) {
            int w = 0;
            for (int slot = 0; slot < 8; ++slot)
                if (bits & (1 << slot))
                    w += kSlotWeight[slot];
            value[bits] = uint8_t(w);
        }
    }
};
const WeightTable kAttackerWeight;

// Weight of one attacking piece; promoted pieces sit in pawn slots and weigh by their kind.
int PieceWeight(const SearchPosition &pos, int side, int slot)
{
    if (slot < 8)
        return kSlotWeight[slot];
    static const int byKind[8] = {0, 0, 2, 2, 3, 4, 2, 0};
    return byKind[pos.board[pos.pieceSquare[side][slot]]];
}

// Relative rank (seen from `view`) of the nearest pawn of `colour` on a file at or in front of
// relative rank `from`, 7 when there is none (the pawn file byte has bit r for rank r).
int NearestPawn(const SearchPosition &pos, int colour, int view, int file, int from)
{
    const unsigned bits = pos.pawnFileBytes[colour][file + 1];
    if (view == kWhite) {
        const unsigned ahead = bits & (0xffu << from) & 0xffu;
        return ahead ? __builtin_ctz(ahead) : 7;
    }
    const unsigned ahead = bits & ((1u << (8 - from)) - 1);
    return ahead ? 7 - (31 - __builtin_clz(ahead)) : 7;
}

} // namespace

int AttackerWeight(uint32_t attackWord)
{
    return kAttackerWeight.value[attackWord & 0xff];
}

namespace {

// Shelter minus storm of one file, by file type and the relative ranks of the nearest own and
// enemy pawns (7: none).
struct FileShelterTable
{
    int value[4][8][8];
    FileShelterTable()
    {
        for (int t = 0; t < 4; ++t)
            for (int own = 0; own < 8; ++own)
                for (int enemy = 0; enemy < 8; ++enemy) {
                    const int storm
                        = own != 7 && enemy == own + 1 ? kBlockedStorm[enemy] : kStorm[t][enemy];
                    value[t][own][enemy] = kShelter[t][own] - storm;
                }
    }
};
const FileShelterTable kFileShelter;

int FileShelter(const SearchPosition &pos, int c, int file, int kingRank)
{
    return kFileShelter.value[FileType(file)][NearestPawn(pos, c, c, file, kingRank)]
                             [NearestPawn(pos, c ^ 1, c, file, kingRank)];
}

// The middle of the three files a king on `file` counts.
int ShelterCentre(int file)
{
    return file == 0 ? 1 : file == 7 ? 6 : file;
}

} // namespace

int KingShelter(const SearchPosition &pos, int c, int square)
{
    const int centre = ShelterCentre(FileOf(square));
    const int kingRank = RelativeRank(c, square);
    return FileShelter(pos, c, centre - 1, kingRank) + FileShelter(pos, c, centre, kingRank)
        + FileShelter(pos, c, centre + 1, kingRank);
}

namespace {

// The king's shelter term (its own square and the castling squares it may still reach) depends only
// on both sides' pawn file bytes and a few bits: each search thread keeps the last results in a
// small table of its own, checked against the whole pawn picture, so an answer found there is exact.
struct ShelterEntry
{
    uint8_t pawnFiles[2][10];
    uint16_t tag; // king square, side, castling-square bits, valid bit
    int32_t value;
};
static_assert(sizeof(ShelterEntry) == 28);
constexpr int kShelterEntries = 4096;
thread_local ShelterEntry t_shelter[kShelterEntries];

int ShelterTerm(const SearchPosition &pos, int k, int king)
{
    bool kingSide = false, queenSide = false;
    if (!Zerez960Mode()) {
        kingSide = (pos.castling & (k == kWhite ? kWhiteKingSide : kBlackKingSide)) && FileOf(king) <= 5;
        queenSide = (pos.castling & (k == kWhite ? kWhiteQueenSide : kBlackQueenSide)) && FileOf(king) >= 2;
    }
    const uint16_t tag = uint16_t(king | k << 6 | kingSide << 7 | queenSide << 8 | 1 << 9);
    ShelterEntry &e = t_shelter[((pos.pawnKey ^ (uint64_t(tag) * 0x9e3779b97f4a7c15ULL)) >> 32)
        & (kShelterEntries - 1)];
    if (e.tag == tag && std::memcmp(e.pawnFiles, pos.pawnFileBytes, sizeof e.pawnFiles) == 0)
        return e.value;
    // The castling squares lie on the king's rank: their files are worked once for all three.
    const int file = FileOf(king), kingRank = RelativeRank(k, king);
    const int low = ShelterCentre(queenSide ? file - 2 : file) - 1;
    const int high = ShelterCentre(kingSide ? file + 2 : file) + 1;
    int byFile[8] = {};
    for (int f = low; f <= high; ++f)
        byFile[f] = FileShelter(pos, k, f, kingRank);
    auto window = [&](int f) {
        const int centre = ShelterCentre(f);
        return byFile[centre - 1] + byFile[centre] + byFile[centre + 1];
    };
    int s0 = window(file);
    if (kingSide)
        s0 += window(file + 2) / 4;
    if (queenSide)
        s0 += window(file - 2) / 4;
    std::memcpy(e.pawnFiles, pos.pawnFileBytes, sizeof e.pawnFiles);
    e.tag = tag;
    e.value = s0;
    return s0;
}

// Flags bits 2 (White's king) and 3 (Black's) mark a king in a mating net; the search answers
// the stored threat first. Slider threats go in as square + 64 x direction class (bit 27).
void MarkMatingLine(SearchPosition &pos, int k, int dir, uint32_t sliders, bool lineCoversEscapes)
{
    UndoRecord &rec = *pos.undoTop;
    rec.flags |= KingDangerBit(k);
    if (!lineCoversEscapes || rec.mover != k || (rec.flags & (kUndoGivesCheck | kUndoThreatMoveStored)))
        return;
    for (uint32_t s = sliders; s; s &= s - 1) {
        const int from = pos.pieceSquare[k ^ 1][LowestSlot(s)];
        if (from == kNoSquare || pos.attacks[k][from].direct == 0)
            continue;
        rec.storedMove = uint16_t(from + 64 * kDirectionClass[dir]);
        rec.flags |= kUndoSliderMateLine;
        return;
    }
}

// The fianchetto corner: a king tucked behind its bishop and pawn falls apart once the enemy
// takes or trades the bishop, so a sound capture of it is handed to the search like a mate threat.
void TryCornerPattern(SearchPosition &pos, int k)
{
    const int a = k ^ 1;
    const int king = RelativeSquare(k, KingSquare(pos, k)); // as seen from White
    int fianchetto;
    if (king == A1 || king == B1 || king == A2)
        fianchetto = B2;
    else if (king == G1 || king == H1 || king == H2)
        fianchetto = G2;
    else
        return;
    const int f = RelativeSquare(k, fianchetto);
    const int shieldPawn = f + Forward(k);
    if (pos.board[f] != kBishop || pos.colour[f] != k || pos.board[shieldPawn] != kPawn
        || pos.colour[shieldPawn] != k)
        return;
    const uint32_t attackers = pos.attacks[a][f].direct & 0xfffe;
    if (!attackers)
        return;
    const int from = pos.pieceSquare[a][HighestSlot(attackers)];
    if (from == kNoSquare)
        return;
    const MoveCode move = MakeMoveCode(from, f);
    if (ExchangeLoss(pos, a, move) < 0)
        return;
    UndoRecord &rec = *pos.undoTop;
    rec.flags |= KingDangerBit(k);
    if (rec.mover == k && pos.attacks[a][KingSquare(pos, k)].direct == 0
        && (rec.storedMove == 0 || !(rec.flags & MatingCheckBit(k)))) {
        rec.storedMove = move;
        rec.flags |= kUndoThreatMoveStored;
    }
}

} // namespace

ZoneSums KingZoneSumsOneByOne(const SearchPosition &pos, int k, uint64_t zone)
{
    const int a = k ^ 1;
    const AttackEntry *att = pos.attacks[a];
    const AttackEntry *def = pos.attacks[k];
    const uint64_t enemyPieces = pos.bitboards[a][0];
    ZoneSums sums {0, 0, 0};
    for (uint64_t z = zone; z; z &= z - 1) {
        const int q = LowestSquare(z);
        const bool kingDefends = (def[q].direct & kAttackKingBit) != 0;
        int d = AttackerCount(att[q].xray) - (AttackerCount(def[q].xray) - (kingDefends ? 1 : 0));
        if (kingDefends)
            d += 1;
        if (enemyPieces & SquareBit(q)) {
            const int occupant = pos.board[q];
            sums.units += kZonePieceWeight[occupant];
            if (occupant != kPawn)
                d += 1;
        }
        sums.units += (d > 0 ? 4 * d : 0) + AttackerWeight(att[q].xray);
        if (!((att[q].direct & kAttackCountMask) < (def[q].direct & kAttackCountMask)))
            sums.units += 4;
        sums.attackers |= att[q].direct & 0xff;
        sums.defenders |= def[q].direct & 0xfe;
    }
    return sums;
}

#if defined(__SSE4_1__) && defined(__SSSE3__)

namespace {

// Lane masks of a zone row (bit i: the row's i-th square), and the attacker weights of the low
// and high four slot bits of an attack word, for byte look-ups.
struct RowTables
{
    alignas(16) int32_t lanes[8][4];
    alignas(16) uint8_t lowWeight[16];
    alignas(16) uint8_t highWeight[16];
    RowTables()
    {
        for (int bits = 0; bits < 8; ++bits)
            for (int i = 0; i < 4; ++i)
                lanes[bits][i] = i < 3 && (bits >> i) & 1 ? -1 : 0;
        for (int n = 0; n < 16; ++n) {
            lowWeight[n] = uint8_t(AttackerWeight(uint32_t(n)));
            highWeight[n] = uint8_t(AttackerWeight(uint32_t(n) << 4));
        }
    }
};
const RowTables kRowTables;

// The direct and the x-ray words of three squares side by side, one square per lane (lane 3 zero).
inline void LoadRow(const AttackEntry *entries, __m128i &direct, __m128i &xray)
{
    const __m128 first = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(entries)));
    const __m128 third = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(entries + 2)));
    direct = _mm_castps_si128(_mm_shuffle_ps(first, third, _MM_SHUFFLE(2, 0, 2, 0)));
    xray = _mm_castps_si128(_mm_shuffle_ps(first, third, _MM_SHUFFLE(3, 1, 3, 1)));
}

} // namespace

// The zone lies in the three rows of three squares around `centre`: each row is worked as one
// vector, a square per lane, with the same arithmetic as square by square.
ZoneSums KingZoneSums(const SearchPosition &pos, int k, int centre, uint64_t zone)
{
    const int a = k ^ 1;
    const uint64_t officers = pos.bitboards[a][0] & ~pos.bitboards[a][kPawn];
    ZoneSums sums {0, 0, 0};
    const uint64_t zoneOfficers = zone & officers;
    for (uint64_t z = zoneOfficers; z; z &= z - 1)
        sums.units += kZonePieceWeight[pos.board[LowestSquare(z)]];
    const __m128i nibble = _mm_set1_epi32(0x0f);
    const __m128i countMask = _mm_set1_epi32(int(kAttackCountMask));
    const __m128i lowWeight = _mm_load_si128(reinterpret_cast<const __m128i *>(kRowTables.lowWeight));
    const __m128i highWeight = _mm_load_si128(reinterpret_cast<const __m128i *>(kRowTables.highWeight));
    __m128i units = _mm_setzero_si128(), attackers = units, defenders = units;
    for (int row = 0; row < 3; ++row) {
        const int first = centre - 9 + 8 * row;
        const unsigned bits = unsigned(zone >> first) & 7;
        if (!bits)
            continue;
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i *>(kRowTables.lanes[bits]));
        const __m128i officer = _mm_and_si128(
            _mm_load_si128(reinterpret_cast<const __m128i *>(kRowTables.lanes[unsigned(zoneOfficers >> first) & 7])),
            _mm_set1_epi32(1));
        // The words of all lanes are worked; a lane outside the zone is dropped from the sums.
        __m128i attDirect, attXray, defDirect, defXray;
        LoadRow(pos.attacks[a] + first, attDirect, attXray);
        LoadRow(pos.attacks[k] + first, defDirect, defXray);
        // Attackers minus defenders, the king counting twice for the defence, an enemy piece
        // other than a pawn once for the attack.
        const __m128i kingTwice = _mm_and_si128(_mm_srli_epi32(defDirect, 15), _mm_set1_epi32(2));
        const __m128i d = _mm_add_epi32(_mm_sub_epi32(_mm_srli_epi32(attXray, 28), _mm_srli_epi32(defXray, 28)),
            _mm_add_epi32(kingTwice, officer));
        __m128i rowUnits = _mm_max_epi32(_mm_slli_epi32(d, 2), _mm_setzero_si128());
        const __m128i weight = _mm_add_epi8(_mm_shuffle_epi8(lowWeight, _mm_and_si128(attXray, nibble)),
            _mm_shuffle_epi8(highWeight, _mm_and_si128(_mm_srli_epi32(attXray, 4), nibble)));
        rowUnits = _mm_add_epi32(rowUnits, weight);
        const __m128i defendedMore
            = _mm_cmpgt_epi32(_mm_and_si128(defDirect, countMask), _mm_and_si128(attDirect, countMask));
        rowUnits = _mm_add_epi32(rowUnits, _mm_andnot_si128(defendedMore, _mm_set1_epi32(4)));
        units = _mm_add_epi32(units, _mm_and_si128(rowUnits, lanes));
        attackers = _mm_or_si128(attackers, _mm_and_si128(attDirect, lanes));
        defenders = _mm_or_si128(defenders, _mm_and_si128(defDirect, lanes));
    }
    units = _mm_add_epi32(units, _mm_shuffle_epi32(units, _MM_SHUFFLE(1, 0, 3, 2)));
    units = _mm_add_epi32(units, _mm_shuffle_epi32(units, _MM_SHUFFLE(2, 3, 0, 1)));
    attackers = _mm_or_si128(attackers, _mm_shuffle_epi32(attackers, _MM_SHUFFLE(1, 0, 3, 2)));
    attackers = _mm_or_si128(attackers, _mm_shuffle_epi32(attackers, _MM_SHUFFLE(2, 3, 0, 1)));
    defenders = _mm_or_si128(defenders, _mm_shuffle_epi32(defenders, _MM_SHUFFLE(1, 0, 3, 2)));
    defenders = _mm_or_si128(defenders, _mm_shuffle_epi32(defenders, _MM_SHUFFLE(2, 3, 0, 1)));
    sums.units += _mm_cvtsi128_si32(units);
    sums.attackers = uint32_t(_mm_cvtsi128_si32(attackers)) & 0xff;
    sums.defenders = uint32_t(_mm_cvtsi128_si32(defenders)) & 0xfe;
    return sums;
}

#else

ZoneSums KingZoneSums(const SearchPosition &pos, int k, int, uint64_t zone)
{
    return KingZoneSumsOneByOne(pos, k, zone);
}

#endif

int KingAttackFactor(const SearchPosition &pos, int attacker)
{
    const int weight = int(pos.signature[attacker] & 0xff);
    if (weight <= 4)
        return weight - 4;
    return pos.bitboards[attacker][kQueen] ? weight + 4 : weight - 3;
}

int KingSafety(SearchPosition &pos, int k)
{
    const int a = k ^ 1;
    const int weight = int(pos.signature[a] & 0xff);
    const bool queen = pos.bitboards[a][kQueen] != 0;
    if (weight <= 4) {
        // Too little material for a king attack, but a rook or two minors can still mate a king
        // on its back rank.
        const int rank = RankOf(KingSquare(pos, k));
        if ((rank == 0 || rank == 7) && !queen && weight > 2)
            DetectMateThreat(pos, k);
        return 0;
    }
    const int factor = KingAttackFactor(pos, a);
    const int king = KingSquare(pos, k);

    int s0 = ShelterTerm(pos, k, king);

    int file = FileOf(king), rank = RankOf(king);
    file = file == 0 ? 1 : file == 7 ? 6 : file;
    rank = rank == 0 ? 1 : rank == 7 ? 6 : rank;
    const int centre = MakeSquare(file, rank);
    uint64_t zone = g_kingMask[centre] | SquareBit(centre);

    const AttackEntry *att = pos.attacks[a];
    const AttackEntry *def = pos.attacks[k];
    int units = 0;
    uint32_t zoneAttackers = 0, zoneDefenders = 0;
    int freeEscapes = 0;
    uint64_t escapeSquares = 0;
    bool knightMate = false;
    MoveCode knightMateMove = kNoMove;
    // An enemy pawn in the zone whose way forward is blocked does not count.
    const uint64_t occupied = Occupied(pos);
    zone &= ~(pos.bitboards[a][kPawn] & (a == kWhite ? occupied >> 8 : occupied << 8));
    // Free escapes: empty squares next to the king (or holding an enemy rook or queen) that no enemy
    // piece covers. Those that only one enemy piece covers, per slot, open when that piece moves;
    // an entry counts only where its slot's bit is set in `coveredSlots` (no clearing of all 16).
    uint64_t coveredOnlyBy[16];
    uint32_t coveredSlots = 0;
    const uint64_t heavyOrEmpty = ~occupied | pos.bitboards[a][kRook] | pos.bitboards[a][kQueen];
    for (uint64_t z = zone & g_kingMask[king] & heavyOrEmpty; z; z &= z - 1) {
        const int q = LowestSquare(z);
        const uint32_t word = att[q].direct;
        if (word == 0) {
            ++freeEscapes;
            escapeSquares |= SquareBit(q);
        } else if (AttackerCount(word) == 1) {
            const int slot = LowestSlot(word & 0xffff);
            const uint64_t before = (coveredSlots >> slot) & 1 ? coveredOnlyBy[slot] : 0;
            coveredOnlyBy[slot] = before | SquareBit(q);
            coveredSlots |= 1u << slot;
        }
    }
    const ZoneSums sums = KingZoneSums(pos, k, centre, zone);
    units += sums.units;
    zoneAttackers |= sums.attackers;
    zoneDefenders |= sums.defenders;
    // The row beyond the zone towards the centre of the board.
    const int relRank = RelativeRank(k, king);
    if (relRank <= 1 || relRank >= 6) {
        const int rowRank = RankOf(centre) + (RankOf(centre) < 4 ? 2 : -2);
        for (int f = FileOf(centre) - 1; f <= FileOf(centre) + 1; ++f) {
            const int q = MakeSquare(f, rowRank);
            zoneAttackers |= att[q].direct & 0xff;
            zoneDefenders |= def[q].direct & 0xfe;
        }
    }
    units += AttackerWeight(zoneAttackers) - __builtin_popcount(zoneDefenders);
    const int zonePieces = __builtin_popcount(zoneAttackers);
    uint32_t attacking = zoneAttackers;

    // Lines to the king: open lines that A's sliders already bear on. A line that starts on one of
    // the king's own pieces holds nothing to count.
    // The lines are taken in the order of their directions, from a set of the directions whose
    // first square is on the board and not the king's own.
    unsigned lines = 0;
    for (uint64_t n = g_kingMask[king] & ~pos.bitboards[k][0]; n; n &= n - 1)
        lines |= 1u << g_direction[LowestSquare(n)][king];
    for (; lines; lines &= lines - 1) {
        const int dir = __builtin_ctz(lines);
        const int length = g_rayLength[king][dir];
        const uint32_t kindMask
            = dir < 4 ? (kAttackRookMask | kAttackQueenMask) : (kAttackBishopMask | kAttackQueenMask);
        const uint16_t sliders = dir < 4 ? pos.orthogonalSlots[a] : pos.diagonalSlots[a];
        bool countsBuilt = false;
        for (int i = 0; i < length; ++i) {
            const int q = g_ray[king][dir][i];
            if (pos.colour[q] == k)
                break;
            const uint32_t attWord = att[q].direct, defWord = def[q].direct;
            const bool defended = ((defWord & kAttackCountMask) & ~kAttackKingBit) != 0;
            if ((attWord & kindMask) && AttackerCount(defWord) < AttackerCount(attWord) + 2) {
                s0 -= pos.board[q] == kEmpty ? (i == 0 ? 12 : 8) : 5;
                // A slider reaches the line before anything else on it is attacked or held: a
                // mating net when the line (a check along it also covers the square behind the
                // king) covers every free escape.
                if (!countsBuilt && !defended)
                    MarkMatingLine(
                        pos, k, dir, attWord & sliders, (escapeSquares & ~g_lineNeighbours[king][dir]) == 0);
                for (uint32_t s = attWord & sliders; s; s &= s - 1) {
                    const int slot = LowestSlot(s);
                    if (pos.threatValue[pos.pieceSquare[a][slot]] > 0 || (attacking & (1u << slot)))
                        continue;
                    attacking |= 1u << slot;
                    units += PieceWeight(pos, a, slot) + 8;
                }
            }
            if ((attWord & kindMask) || defended)
                countsBuilt = true;
            if (pos.board[q] != kEmpty)
                break;
        }
    }
    // Squares from which a knight would give check.
    // Only squares that one of A's knights reaches: the others hold no knight in their words.
    uint64_t knightReach = 0;
    for (uint32_t s = pos.knightSlots[a]; s; s &= s - 1)
        knightReach |= pos.slotAttacks[a][LowestSlot(s)];
    for (uint64_t n = g_knightMask[king] & ~pos.bitboards[a][0] & knightReach; n; n &= n - 1) {
        const int q = LowestSquare(n);
        const uint32_t knights = att[q].direct & pos.knightSlots[a];
        if (!knights || AttackerCount(def[q].direct) > AttackerCount(att[q].direct))
            continue;
        for (uint32_t s = knights; s; s &= s - 1) {
            const int slot = LowestSlot(s);
            if (!(attacking & (1u << slot))) {
                attacking |= 1u << slot;
                units += PieceWeight(pos, a, slot) + 8;
            }
        }
        s0 -= def[q].direct == 0 ? 20 : 6;
        if (freeEscapes == 0)
            s0 -= 24;
        // A safe knight check that leaves the king no free square is a mating pattern.
        const bool safe
            = def[q].direct == 0 || ExchangeEntry(def[q].xray, att[q].xray) >= kExchangeValue[kKnight];
        const int knightSlot = LowestSlot(knights);
        const uint64_t afterJump
            = escapeSquares | ((coveredSlots >> knightSlot) & 1 ? coveredOnlyBy[knightSlot] : 0);
        if (safe && pos.colour[q] != k && (afterJump & ~g_knightMask[q]) == 0 && !knightMate) {
            knightMate = true;
            knightMateMove = MakeMoveCode(pos.pieceSquare[a][LowestSlot(knights)], q);
        }
    }

    pos.kingAttackSlots[a] = uint16_t(attacking);
    pos.kingAttackCount[a] = uint8_t(__builtin_popcount(attacking));
    units += __builtin_popcount(attacking) * AttackerWeight(attacking);
    int index = ((units + 4 * zonePieces) >> (zonePieces < 2 ? 1 : 0)) >> 3;
    index = index < 0 ? 0 : index > 63 ? 63 : index;
    int s1 = s0 - kKingDanger[index];
    if (knightMate) {
        UndoRecord &rec = *pos.undoTop;
        // Hand the mating check to the search as the threat to answer.
        if (rec.mover == k && pos.attacks[a][king].direct == 0
            && (rec.storedMove == 0 || !(rec.flags & MatingCheckBit(k)))) {
            rec.storedMove = knightMateMove;
            rec.flags |= kUndoThreatMoveStored;
        }
        rec.flags |= MatingCheckBit(k) | KingDangerBit(k);
        s1 -= 64;
        pos.secondThreat[k] = pos.largestThreat[k];
        pos.largestThreat[k] = 1248;
    }
    if (!(pos.undoTop->flags & KingDangerBit(k)))
        TryCornerPattern(pos, k);
    int term = (s1 * factor) / 16;
    if (g_eval.styleSide != k + 1)
        term = (term * 5) >> 2;
    return term;
}

namespace {

// A piece that holds only through its defenders: what it loses when one of them is drawn away,
// plus that defender's own value, summed over the defenders (8 x exchange units).
int OverloadOfDefenders(const SearchPosition &pos, int t, int sq, int kind, int pinValue)
{
    const int e = t ^ 1;
    const AttackEntry own = pos.attacks[t][sq], enemy = pos.attacks[e][sq];
    if ((own.direct & kAttackPawnMask) || enemy.direct == 0)
        return 0;
    // An attacker of the same kind simply trades; unless the piece is pinned.
    const uint32_t sameKind = kCountIncrement[kind] * 3;
    if ((enemy.direct & sameKind) && pinValue <= 0)
        return 0;
    int sum = 0;
    for (uint32_t d = own.xray & 0xfffe; d; d &= d - 1) {
        const int slot = LowestSlot(d);
        const int from = pos.pieceSquare[t][slot];
        if (from == kNoSquare)
            continue;
        const int defender = pos.board[from];
        const uint32_t bit = 1u << slot;
        const uint32_t part = (own.direct & bit) ? bit + kAttackIncrement[defender] : bit + kXrayIncrement;
        const int entry = ExchangeEntry(enemy.xray, own.xray - part);
        const int loss = kExchangeValue[kind] - entry;
        if (loss > 0)
            sum += 8 * (loss + kExchangeValue[defender]);
    }
    return sum;
}

} // namespace

int PieceThreats(SearchPosition &pos, int t)
{
    const int e = t ^ 1;
    const int shift = g_eval.pieceThreatShift[t];
    int sum = 0, overload = 0;
    for (uint32_t slots = pos.attackedSlots[t]; slots; slots &= ~(1u << HighestSlot(slots))) {
        const int slot = HighestSlot(slots);
        const int sq = pos.pieceSquare[t][slot];
        if (sq == kNoSquare || slot == kKingSlot)
            continue;
        const int v = pos.threatValue[sq];
        const int kind = pos.board[sq];
        // Pins, skewers and x-rays through the piece.
        int u = 0;
        if (kind >= kKnight && kind <= kQueen && (pos.attacks[e][sq].direct & kAttackSliderMask))
            u = EvaluatePinsOnSquare(pos, t, sq, sum);
        if (v == 0) {
            overload += OverloadOfDefenders(pos, t, sq, kind, u);
            continue;
        }
        const int l = 8 * v;
        sum -= (l >> shift) + 10;
        RecordThreat(pos, t, l);
        // Look for a way out: the loss that remains after the best move of the piece.
        int best = l;
        if (kind == kPawn) {
            const int front = sq + Forward(t);
            if (front >= 0 && front < 64 && pos.board[front] == kEmpty
                && (pos.attacks[e][front].direct == 0
                    || ExchangeEntry(pos.attacks[e][front].xray, pos.attacks[t][front].xray)
                        >= kExchangeValue[kPawn]))
                best = 0;
        } else {
            for (uint64_t m = pos.slotAttacks[t][slot] & ~pos.bitboards[t][0]; m && best > 0; m &= m - 1) {
                const int to = LowestSquare(m);
                const int gain = pos.colour[to] == e ? kExchangeValue[pos.board[to]] : 0;
                if (gain >= kExchangeValue[kind] || pos.attacks[e][to].direct == 0) {
                    best = 0;
                    break;
                }
                int loss = kExchangeValue[kind]
                    - ExchangeEntry(pos.attacks[e][to].xray,
                        pos.attacks[t][to].xray - pos.squareSlot[sq] - kAttackIncrement[kind]);
                loss = 8 * (loss > 0 ? loss : 0) - 8 * gain;
                if (loss < best)
                    best = loss < 0 ? 0 : loss;
            }
        }
        if (u >= l)
            best = 0;
        else if (best < u)
            best = u;
        if (best > 0) {
            pos.threatenedWithoutEscape[t] |= uint16_t(1u << slot);
            sum -= (best >> shift) + 10;
            RecordThreat(pos, t, best);
        }
    }
    const int threatShift = g_eval.threatShift[t];
    return Pair(sum, sum) - Pair(overload >> (threatShift + 1), overload >> threatShift);
}

} // namespace engine
