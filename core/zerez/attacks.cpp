/*
 * Builds the tables that tell which squares a rook or bishop attacks for a given occupancy, by
 * hashing the relevant blockers with one multiplier per square. initialize() has buildMagics fill
 * the two attack tables and the Magic records that point into them, then derives g_line with the
 * ray walker slowAttacks. That walker needs no table itself, so it also supplies the reference
 * against which a multiplier is checked. initialize() must run before the inline lookups in the
 * header, because the attack pointers are null until then.
 */
#include "attacks.h"

namespace SliderAttacks {

Magic g_rookMagics[64];
Magic g_bishopMagics[64];
quint64 g_line[64][64];

namespace {

// The sizes are exact sums of 2^(mask bits) over the 64 squares. For the rook that is 4 corners of
// 4096, 24 other edge squares of 2048 and 36 inner squares of 1024, together 102400 = 0x19000. A
// wider mask would run past the end.
quint64 s_rookTable[0x19000];
quint64 s_bishopTable[0x1480];

// Steps are {file, rank} pairs, the order in which slowAttacks adds them.
const int RookDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
const int BishopDirections[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Multipliers found once by the search below with its fixed seeds; starting from them keeps the
// start-up quick. The search remains as the fallback should a multiplier not fit.
const quint64 KnownRookMagics[64] = {
    0x1080004008801020ULL,
    0x0840092002c03000ULL,
    0x1900200010400900ULL,
    0x0880100008000480ULL,
    0x4200100420080200ULL,
    0x8100020100080400ULL,
    0x0200040110886200ULL,
    0x0200008040220411ULL,
    0x0404800084400220ULL,
    0x0000401000402000ULL,
    0x0086001081220440ULL,
    0x0408800800100280ULL,
    0x000a001201040820ULL,
    0x8848800200840080ULL,
    0x4001000100040200ULL,
    0x0442000102105084ULL,
    0x9080010020804100ULL,
    0x0040404000201009ULL,
    0x0000808010002009ULL,
    0x2200090021d00100ULL,
    0x0008008008040080ULL,
    0x0004004002010040ULL,
    0x0011040008015042ULL,
    0x00000a0001768104ULL,
    0x0000800080204009ULL,
    0x2010004140002001ULL,
    0x9800200280100080ULL,
    0x1000100080080080ULL,
    0x0442000a00049020ULL,
    0x2100040080020080ULL,
    0x0800120400900148ULL,
    0x0010040a00128541ULL,
    0x2800804000800030ULL,
    0x1010002000400041ULL,
    0x4000200011004100ULL,
    0x0610008410800800ULL,
    0x0400802402800800ULL,
    0xc100020080800400ULL,
    0x0002000802000401ULL,
    0x0182085882000401ULL,
    0x0220204000808000ULL,
    0x2860100040024022ULL,
    0x0001002004110040ULL,
    0x99101042000a0020ULL,
    0x0004080004008080ULL,
    0x0010040002008080ULL,
    0x2012004881020004ULL,
    0x8300842444820011ULL,
    0x0088403882010200ULL,
    0x0820400080210100ULL,
    0x0110910040a00300ULL,
    0x0801100280080480ULL,
    0x0242009008200600ULL,
    0x1002000489500200ULL,
    0x0040800200010080ULL,
    0x0091800041000080ULL,
    0x0000209300488001ULL,
    0x04c1002414824001ULL,
    0x020020000b001041ULL,
    0x7000100004200901ULL,
    0x8002002004100802ULL,
    0x30010002084c0007ULL,
    0x0888221800813004ULL,
    0x4000002840840112ULL,
};

// Indexed by square like the rook list, a1 first and h8 last. An entry is kept only after it has
// passed the check in buildMagics, so a wrong one costs search time but does not give wrong
// attacks.
const quint64 KnownBishopMagics[64] = {
    0x0008e04084820080ULL,
    0x4285040404042010ULL,
    0x0008023c00264000ULL,
    0x001104008c004041ULL,
    0x0081104040000880ULL,
    0x0202020221000000ULL,
    0x0000491010106000ULL,
    0x2060818a45202000ULL,
    0x0024121010008490ULL,
    0x0346509024c28080ULL,
    0x0004508080890001ULL,
    0x04c049040102c020ULL,
    0x0004021210219400ULL,
    0x6000010420052188ULL,
    0x1000208404210440ULL,
    0x4400010421012840ULL,
    0x02a0800820910200ULL,
    0x0009804418108401ULL,
    0x0002000112020200ULL,
    0x0018201404001020ULL,
    0x0041000290400009ULL,
    0x210a042088040201ULL,
    0x00030000a4100281ULL,
    0x024208024114110cULL,
    0x0024140140190810ULL,
    0x01180301202c0108ULL,
    0x000810400a018202ULL,
    0x0824202008008100ULL,
    0x4000820024010404ULL,
    0x00980040080c0200ULL,
    0x8008020000411480ULL,
    0x0042024800210801ULL,
    0x0002500500106000ULL,
    0x0042101001025284ULL,
    0x0004004800240131ULL,
    0x4420020084480080ULL,
    0x2440042020060080ULL,
    0x1108020420041001ULL,
    0x5004040040708810ULL,
    0x0024028090202c00ULL,
    0x1242012008402010ULL,
    0x0809040121000400ULL,
    0x041300822400c082ULL,
    0x1000084200804811ULL,
    0x0004c00102103100ULL,
    0x22400804a1000820ULL,
    0x0020843082080080ULL,
    0x0404080200400028ULL,
    0x0641009804408009ULL,
    0x0200918c03200460ULL,
    0x00c4142084100150ULL,
    0x2200200041108021ULL,
    0x801520c108220220ULL,
    0x1003040810810200ULL,
    0x4140081124108800ULL,
    0x04301200a1120414ULL,
    0x3001040041480800ULL,
    0x0048220100884402ULL,
    0x0010402020841042ULL,
    0x020204a002050400ULL,
    0x8000000122824400ULL,
    0x0001000410221200ULL,
    0x0050102082a08a00ULL,
    0x40040400b4090200ULL,
};

// A fixed generator, so every run finds the same magics.
quint64 nextRandom(quint64 &state)
{
    // An xorshift step: a state of zero would stay zero for ever, so the seeds must not be zero.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 2685821657736338717ULL;
}

// Gives each square its own slice of the table, sized by its mask, and a multiplier that maps the
// blocker subsets into that slice without a harmful clash.
void buildMagics(Magic *magics, quint64 *table, bool diagonal, const quint64 *known)
{
    // 4096 is the subset count of the widest mask, the 12 bits of a rook in a corner. The arrays
    // are static, so two threads must not build at the same time.
    static quint64 occupancy[4096], reference[4096];
    static int epoch[4096];
    int currentEpoch = 0;
    quint64 *next = table;
    quint64 state = diagonal ? 0x2545F4914F6CDD1DULL : 0x9E3779B97F4A7C15ULL;

    for (int s = 0; s < 64; ++s) {
        // A blocker on the last square of a ray changes nothing, so edge squares leave the mask
        // unless the piece stands on that edge itself. A rook on a1 keeps b1-g1 and a2-a7: 12
        // bits, shift 52, 4096 entries.
        const quint64 rankEdges = (0xFFULL | 0xFF00000000000000ULL) & ~(0xFFULL << (8 * (s >> 3)));
        const quint64 fileEdges
            = (0x0101010101010101ULL | 0x8080808080808080ULL) & ~(0x0101010101010101ULL << (s & 7));
        Magic &m = magics[s];
        m.mask = slowAttacks(s, 0, diagonal) & ~(rankEdges | fileEdges);
        const int bits = popCount(m.mask);
        m.shift = 64 - bits;
        m.attacks = next;

        // Every subset of the mask (carry-rippler enumeration).
        int size = 0;
        quint64 subset = 0;
        do {
            occupancy[size] = subset;
            reference[size] = slowAttacks(s, subset, diagonal);
            ++size;
            // The subtraction steps through the subsets in rising order and returns to 0 after the
            // full mask. With mask 101 the sequence is 000, 001, 100, 101, then 000 ends the loop.
            subset = (subset - m.mask) & m.mask;
        } while (subset);

        quint64 *entries = next;
        for (bool first = true;; first = false) {
            if (first) {
                m.magic = known[s];
            } else {
                do {
                    // Combining three draws with AND leaves about 8 of 64 bits set, as sparse
                    // multipliers fit more often. The test on the top byte discards poor
                    // candidates cheaply before the full check.
                    m.magic = nextRandom(state) & nextRandom(state) & nextRandom(state);
                } while (popCount((m.magic * m.mask) >> 56) < 6);
            }
            ++currentEpoch;
            int i = 0;
            for (; i < size; ++i) {
                // Two occupancies may share a slot only if their attack sets are equal. A
                // differing pair rejects the multiplier.
                const unsigned idx = m.index(occupancy[i]);
                if (epoch[idx] < currentEpoch) {
                    epoch[idx] = currentEpoch;
                    entries[idx] = reference[i];
                } else if (entries[idx] != reference[i]) {
                    break;
                }
            }
            if (i == size)
                break;
        }
        // The index has exactly as many bits as the mask, so the slice is size entries long and
        // the next one starts right behind it.
        next += size;
    }
}

} // namespace

// The first occupied square on a ray is included and ends it, whatever its colour, so callers must
// remove their own men. The start square is not part of the result.
quint64 slowAttacks(int square, quint64 occupied, bool diagonal)
{
    quint64 attacks = 0;
    const int(*directions)[2] = diagonal ? BishopDirections : RookDirections;
    for (int d = 0; d < 4; ++d) {
        int file = (square & 7) + directions[d][0];
        int rank = (square >> 3) + directions[d][1];
        // File and rank are tested separately, so a ray cannot wrap from the h-file to the a-file
        // of the next rank.
        while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
            const quint64 bit = 1ULL << (rank * 8 + file);
            attacks |= bit;
            if (occupied & bit)
                break;
            file += directions[d][0];
            rank += directions[d][1];
        }
    }
    return attacks;
}

void initialize()
{
    buildMagics(g_rookMagics, s_rookTable, false, KnownRookMagics);
    buildMagics(g_bishopMagics, s_bishopTable, true, KnownBishopMagics);
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            g_line[a][b] = 0;
            if (a == b)
                continue;
            const quint64 bits = (1ULL << a) | (1ULL << b);
            // On an empty board the attacks of two aligned squares meet on their common line, each
            // lacking only its own square. For a1 and c1 they share b1 and d1-h1, and adding both
            // ends gives the whole first rank.
            if (slowAttacks(a, 0, false) & (1ULL << b))
                g_line[a][b] = (slowAttacks(a, 0, false) & slowAttacks(b, 0, false)) | bits;
            else if (slowAttacks(a, 0, true) & (1ULL << b))
                g_line[a][b] = (slowAttacks(a, 0, true) & slowAttacks(b, 0, true)) | bits;
        }
    }
}

} // namespace SliderAttacks
