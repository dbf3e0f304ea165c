// Builds the geometry tables once; everything here is a pure function of the board shape.
#include "tables.h"

#include <initializer_list>

#include "keys.h"

namespace engine {

// Same numbers as kDefaultPieceValue, which ResetEngineState copies back over them, so the two
// lists must agree.
int g_pieceValue[8] = {0, 118, 384, 384, 590, 1152, 1152, 0};

uint8_t g_step[16][64];
uint8_t g_direction[64][64];
uint64_t g_knightMask[64];
uint64_t g_kingMask[64];
uint64_t g_pawnAttackMask[2][64];
uint64_t g_between[64][64];
uint8_t g_ray[64][8][8];
uint8_t g_rayLength[64][8];
uint64_t g_rayMask[64][8];
uint64_t g_lineNeighbours[64][8];

const uint32_t kCastlingSetKeys[16] = {
    CastlingSetKey(0),
    CastlingSetKey(1),
    CastlingSetKey(2),
    CastlingSetKey(3),
    CastlingSetKey(4),
    CastlingSetKey(5),
    CastlingSetKey(6),
    CastlingSetKey(7),
    CastlingSetKey(8),
    CastlingSetKey(9),
    CastlingSetKey(10),
    CastlingSetKey(11),
    CastlingSetKey(12),
    CastlingSetKey(13),
    CastlingSetKey(14),
    CastlingSetKey(15),
};

namespace {

// File and rank change of each direction, used to detect steps that leave the board.
constexpr int kDirectionFile[16] = {1, 0, -1, 0, -1, 1, -1, 1, -1, -2, -2, -1, 1, 2, 2, 1};
// File change + 8 * rank change must equal kDirectionDelta: direction 8 is -1 + 8 * -2 = -17.
constexpr int kDirectionRank[16] = {0, 1, 0, -1, 1, 1, -1, -1, -2, -1, 1, 2, 2, 1, -1, -2};

} // namespace

// Steps come first, because the rays, masks and pawn attacks are all read from g_step. Entries of
// g_ray past g_rayLength are not written and hold 0, itself a valid square, so readers must stop
// at the length.
void InitTables()
{
    for (int d = 0; d < 16; ++d) {
        for (int s = 0; s < 64; ++s) {
            // File and rank are checked separately because a plain delta would wrap round the
            // edge: h1 + 1 is a2.
            int f = FileOf(s) + kDirectionFile[d];
            int r = RankOf(s) + kDirectionRank[d];
            g_step[d][s] = (f >= 0 && f < 8 && r >= 0 && r < 8) ? uint8_t(MakeSquare(f, r)) : kNoSquare;
        }
    }
    for (int t = 0; t < 64; ++t) {
        for (int o = 0; o < 64; ++o) {
            // Pairs that share neither a line nor a knight jump keep these values. Zero would not
            // do for the direction, as it means east.
            g_direction[t][o] = kNoDirection;
            g_between[t][o] = 0;
        }
    }
    for (int s = 0; s < 64; ++s) {
        g_knightMask[s] = 0;
        g_kingMask[s] = 0;
        for (int d = 8; d < 16; ++d) {
            int t = g_step[d][s];
            if (t != kNoSquare) {
                g_knightMask[s] |= SquareBit(t);
                g_direction[t][s] = uint8_t(d);
            }
        }
        for (int d = 0; d < 8; ++d) {
            int t = g_step[d][s];
            if (t != kNoSquare) {
                g_kingMask[s] |= SquareBit(t);
            }
            uint64_t passed = 0;
            int length = 0;
            for (int x = g_step[d][s]; x != kNoSquare; x = g_step[d][x]) {
                g_direction[x][s] = uint8_t(d);
                // Stored before x joins passed, so both ends stay out: going east from a1, the
                // entry for d1 holds b1 and c1.
                g_between[x][s] = passed;
                g_ray[s][d][length++] = uint8_t(x);
                passed |= SquareBit(x);
            }
            g_rayLength[s][d] = uint8_t(length);
            g_rayMask[s][d] = passed;
            // Orthogonal opposites differ in bit 1 (0 and 2, 1 and 3); diagonal opposites add up
            // to 11 (4 and 7, 5 and 6).
            const int opposite = d < 4 ? d ^ 2 : 11 - d;
            g_lineNeighbours[s][d] = 0;
            for (int n : {int(g_step[d][s]), int(g_step[opposite][s])})
                if (n != kNoSquare)
                    g_lineNeighbours[s][d] |= SquareBit(n);
        }
        // Indexed by the pawn's own square, and filled even for ranks where no pawn can stand.
        g_pawnAttackMask[kWhite][s] = 0;
        g_pawnAttackMask[kBlack][s] = 0;
        for (int d : {4, 5}) {
            if (g_step[d][s] != kNoSquare) {
                g_pawnAttackMask[kWhite][s] |= SquareBit(g_step[d][s]);
            }
        }
        for (int d : {6, 7}) {
            if (g_step[d][s] != kNoSquare) {
                g_pawnAttackMask[kBlack][s] |= SquareBit(g_step[d][s]);
            }
        }
    }
}

} // namespace engine
