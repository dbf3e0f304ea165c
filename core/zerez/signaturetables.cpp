/*
 * Turns short lists of squares into lookup tables while the program is compiled. Each colour has
 * 64 features, a piece kind with a set of squares, and 31 listed placements of men in a 4 x 4
 * block. The build functions parse the strings with squareSet and blockKey and fill the exported
 * arrays. An entry's position in its list becomes its feature or class number, so moving an entry
 * renumbers it and data stored under the old numbers no longer matches.
 */
#include "signaturetables.h"

#include <array>

namespace {

// The values feed arithmetic: kind + 1 is White's piece code and kind + 7 is Black's. A knight, 4,
// thus has code 5 for White and 11 for Black. Pawns have no kind and so no feature.
enum FeatureKind : quint8 { King = 0, Queen = 1, Rook = 2, Bishop = 3, Knight = 4 };

struct Feature
{
    FeatureKind kind;
    const char *squares;
};

// Squares written as "a1 d5 b8"; evaluated at compile time.
constexpr quint64 squareSet(const char *text)
{
    // Bit 0 is a1 and bit 63 is h8: d5 has file 3 and rank 4, so bit 4 * 8 + 3 = 35. Each square
    // must be a lower-case letter and a digit; nothing here checks that.
    quint64 set = 0;
    for (int i = 0; text[i];) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const int file = text[i] - 'a';
        const int rank = text[i + 1] - '1';
        set |= quint64(1) << (rank * 8 + file);
        i += 2;
    }
    return set;
}

// The first features are the single squares pieces most often go to; the
// rest group further squares of one kind so that every square except the
// kind's home squares belongs to exactly one feature.
constexpr Feature whiteFeatures[64] = {
    {Knight, "f3"}, // 0
    {Rook, "f1"}, // 1
    {Knight, "c3"}, // 2
    {King, "g1"}, // 3
    {Rook, "d1"}, // 4
    {Bishop, "e3"}, // 5
    {Knight, "d4"}, // 6
    {Rook, "e1"}, // 7
    {Bishop, "d3"}, // 8
    {Bishop, "g5"}, // 9
    {Knight, "d2"}, // 10
    {Bishop, "e2"}, // 11
    {Bishop, "g2"}, // 12
    {Rook, "c1"}, // 13
    {Queen, "d2"}, // 14
    {Bishop, "c4"}, // 15
    {Queen, "c2"}, // 16
    {Queen, "e2"}, // 17
    {Bishop, "f4"}, // 18
    {Knight, "e5"}, // 19
    {Bishop, "d2"}, // 20
    {Knight, "e2"}, // 21
    {Knight, "e4"}, // 22
    {Knight, "a1 d5 b8 g8"}, // 23
    {Bishop, "b5 e8 g8"}, // 24
    {Rook, "b1 b2 b3 b4 b5 b6 a7 b7 c7 e7 f7 h7 a8 b8"}, // 25
    {King, "c1 b2 d2 a3 c3 d4 c5 c6 g6 d7 a8 f8"}, // 26
    {Bishop, "a1 b2 a3 a7"}, // 27
    {Queen, "d3 e4 d5 c8"}, // 28
    {Queen, "a2 b3 b4 a6 b6 a7 b7 a8 f8"}, // 29
    {Queen, "g2 f3 h3 f5 h5 e6 g6 h6 h7"}, // 30
    {King, "h1 h2 g3 g4 h4 g5 h5 f6 h6 e7 b8 g8"}, // 31
    {Queen, "d4 f4 g4 h4 e5 f6 e7 b8 h8"}, // 32
    {King, "a1 b1 a2 c2 b3 a4 b4 a5 a7 f7 c8 h8"}, // 33
    {Queen, "h2 a3 a4 a5 b5 c6 c7 d7 d8 e8"}, // 34
    {Rook, "c2 d2 e2 f2 d4 c5 d5 a6 c6 d6 d7 c8 d8 f8"}, // 35
    {King, "f2 g2 f3 h3 e4 f4 e5 f5 b6 d6 b7 g7 d8"}, // 36
    {Rook, "g1 g2 h2 g3 h3 f4 g4 h4 f5 g5 h5 g6 h6 g7 g8"}, // 37
    {King, "d1 f1 e2 d3 e3 c4 b5 d5 a6 e6 c7 h7 e8"}, // 38
    {Rook, "a2 a3 c3 d3 e3 f3 a4 c4 e4 a5 e5 e6 f6 e8 h8"}, // 39
    {Knight, "c1 a2 b3 a6"}, // 40
    {Bishop, "d1 h1 a2 b3"}, // 41
    {Bishop, "b6 f6 e7 d8"}, // 42
    {Knight, "b5 a7 c7 a8"}, // 43
    {Knight, "c4 d6 b7 c8"}, // 44
    {Bishop, "f3 g4 h5 a8"}, // 45
    {Knight, "h3 g5 e6 f7"}, // 46
    {Bishop, "d4 h6 g7 f8"}, // 47
    {Bishop, "e1 f2 h2 h4 h8"}, // 48
    {Knight, "g3 h5 f6 g7 h8"}, // 49
    {Knight, "d1 a5 c6 e7 e8"}, // 50
    {Bishop, "c2 h3 f5 c8"}, // 51
    {Knight, "b2 a4 c5 b6 d8"}, // 52
    {Queen, "e1 g1 f2 e3 g3 g5 d6 g7 g8"}, // 53
    {Bishop, "b1 a4 g6 d7"}, // 54
    {Bishop, "e4 a6 b7 h7"}, // 55
    {Knight, "f1 h2 e3 g4 h7"}, // 56
    {Bishop, "g3 e5 d6 c7 b8"}, // 57
    {Bishop, "d5 c6 e6 f7"}, // 58
    {Knight, "c2 a3 b4 d7 f8"}, // 59
    {Bishop, "g1 c3 b4 a5 c5"}, // 60
    {Queen, "a1 b1 c1 f1 h1 b2 c3 c4 c5 f7"}, // 61
    {Knight, "e1 h1 f2 d3 f4"}, // 62
    {Knight, "g2 h4 f5 g6 h6"}, // 63
};

// The numbering is not a mirror of White's: number 2 is the king on g8 here but the knight on c3
// above. A feature number needs its colour to mean anything.
constexpr Feature blackFeatures[64] = {
    {Knight, "f6"}, // 0
    {Rook, "f8"}, // 1
    {King, "g8"}, // 2
    {Knight, "c6"}, // 3
    {Knight, "d7"}, // 4
    {Bishop, "e7"}, // 5
    {Bishop, "g7"}, // 6
    {Rook, "e8"}, // 7
    {Rook, "d8"}, // 8
    {Bishop, "b7"}, // 9
    {Queen, "c7"}, // 10
    {Rook, "c8"}, // 11
    {Bishop, "d7"}, // 12
    {Knight, "d5"}, // 13
    {Bishop, "e6"}, // 14
    {Knight, "e4"}, // 15
    {Knight, "e5"}, // 16
    {Bishop, "b4"}, // 17
    {Queen, "e7"}, // 18
    {Knight, "g1 h4 e7"}, // 19
    {Rook, "b1 g1 b2 f2 b3 a4 b4 b5 b6 b7 b8"}, // 20
    {Bishop, "e1 h2 g3 f4 d6"}, // 21
    {Queen, "b1 b2 a3 a6 b6"}, // 22
    {Bishop, "b1 d3 f5"}, // 23
    {Bishop, "a2 h3 g4"}, // 24
    {Knight, "c1 c5 b7"}, // 25
    {Bishop, "e3 c5 b6 a7 b8"}, // 26
    {Queen, "a1 a2 c2 d2 a4 b4 a5 g8"}, // 27
    {Queen, "d1 f1 d3 h3 g4 f5 d7 h7"}, // 28
    {Queen, "g3 h4 g5 f6 g6 h6 g7 h8"}, // 29
    {Queen, "g1 h2 f4 d6 e6 f7 e8 f8"}, // 30
    {King, "c1 h1 f2 b3 g3 h3 f4 g4 h5 g6 h6 h8"}, // 31
    {King, "d1 a2 g2 e3 a4 a5 a6 a7 b7 a8 b8 c8"}, // 32
    {Queen, "e1 h1 b3 c4 e4 b5 d5 c6"}, // 33
    {King, "e1 b2 h2 f3 d4 e4 h4 f5 g5 f6 g7 h7"}, // 34
    {King, "a1 f1 d2 a3 d3 b4 b5 c5 e5 d6 e6 f7 f8"}, // 35
    {Rook, "h1 g2 h2 d3 g3 h3 d4 g4 h4 g5 h5 g6 g7 h7 g8"}, // 36
    {King, "b1 g1 c2 e2 c3 c4 d5 b6 c6 c7 d7 e7 d8"}, // 37
    {Rook, "e1 f1 e2 a3 e3 f3 e4 f4 e5 f5 a6 d6 e6 f6 h6 f7"}, // 38
    {Rook, "a1 c1 d1 a2 c2 d2 c3 c4 a5 c5 d5 c6 a7 c7 d7 e7"}, // 39
    {Knight, "a1 f3 d4"}, // 40
    {Knight, "b6 a7 c8"}, // 41
    {Bishop, "c1 g1 f2 h4 g5 f6"}, // 42
    {Bishop, "d2 c3 a5 c7 d8 h8"}, // 43
    {Knight, "h1 d2 b3 a5"}, // 44
    {Bishop, "a4 c6 e8"}, // 45
    {Knight, "f1 b5 g5 a6"}, // 46
    {Knight, "g2 g3 f4 h5"}, // 47
    {Bishop, "f1 b5 a6"}, // 48
    {Bishop, "b3 c4 d5 g8"}, // 49
    {Knight, "f2 h2 g4 h6"}, // 50
    {Knight, "e1 c2 d3 b4"}, // 51
    {Knight, "b1 a2 c3 a4"}, // 52
    {Bishop, "d1 h1 e2 f3"}, // 53
    {Knight, "h3 g6 h7 f8"}, // 54
    {Knight, "d1 b2 e3 c4"}, // 55
    {Knight, "e2 a3 g7 e8"}, // 56
    {Bishop, "h5 g6 f7 h7"}, // 57
    {Bishop, "a1 b2 a3 d4 e5 h6"}, // 58
    {Knight, "f5 d6 f7 h8"}, // 59
    {Knight, "e6 c7 a8 d8"}, // 60
    {Queen, "c1 g2 f3 a7 b7 a8 b8 c8"}, // 61
    {Bishop, "c2 g2 e4 a8"}, // 62
    {Queen, "e2 f2 c3 e3 d4 c5 e5 h5"}, // 63
};

// The position in the list is the class number. Squares must lie on files c to f and ranks 2 to 5,
// the block that blockKey packs for White.
constexpr const char *whitePlacements[32] = {
    nullptr, // every other placement
    "f3", // 1
    "c3", // 2
    "c3 f3", // 3
    "d4", // 4
    "c3 d4", // 5
    "d2 f3", // 6
    "d2", // 7
    "e2 c3", // 8
    "e2 c3 f3", // 9
    "e2", // 10
    "e2 f3", // 11
    "d3 f3", // 12
    "d2 c3", // 13
    "c3 d3 f3", // 14
    "c3 e3", // 15
    "c2 f3", // 16
    "f3 c4", // 17
    "d3", // 18
    "e3", // 19
    "c3 d3", // 20
    "c3 e3 d4", // 21
    "d2 e2", // 22
    "e4", // 23
    "e3 f3", // 24
    "e2 c3 e3", // 25
    "c2 c3 f3", // 26
    "c3 e3 f3", // 27
    "c3 f3 c4", // 28
    "d2 c3 f3", // 29
    "c4", // 30
    "e5", // 31
};

// Black's block is files c to f on ranks 4 to 7. Class 4 is f6 with d7 here, but a lone man on d4
// for White.
constexpr const char *blackPlacements[32] = {
    nullptr, // every other placement
    "f6", // 1
    "c6", // 2
    "c6 f6", // 3
    "f6 d7", // 4
    "f6 e7", // 5
    "d7", // 6
    "e7", // 7
    "d7 e7", // 8
    "f6 d7 e7", // 9
    "c6 f6 e7", // 10
    "d5", // 11
    "c6 e7", // 12
    "c6 d7", // 13
    "f6 c7", // 14
    "e4", // 15
    "c5 f6", // 16
    "c6 f6 d7", // 17
    "c7", // 18
    "e6", // 19
    "f5", // 20
    "e6 f6", // 21
    "c5", // 22
    "f6 c7 d7", // 23
    "e5", // 24
    "c7 d7", // 25
    "d6", // 26
    "c6 d7 e7", // 27
    "d6 f6", // 28
    "f6 c7 e7", // 29
    "d5 c6", // 30
    "c7 d7 e7", // 31
};
constexpr std::array<quint8, 128> buildMaskPiece()
{
    std::array<quint8, 128> kinds {};
    for (int i = 0; i < 64; ++i) {
        kinds[i] = whiteFeatures[i].kind;
        // White's kinds stay 0 to 4 and Black's become 6 to 10, so in both halves the entry plus
        // one is the piece code that buildSquareIndex uses.
        kinds[64 + i] = quint8(blackFeatures[i].kind + 6);
    }
    return kinds;
}

constexpr std::array<quint64, 128> buildMaskBB()
{
    std::array<quint64, 128> masks {};
    for (int i = 0; i < 64; ++i) {
        masks[i] = squareSet(whiteFeatures[i].squares);
        masks[64 + i] = squareSet(blackFeatures[i].squares);
    }
    return masks;
}

constexpr std::array<quint8, 12 * 64> buildSquareIndex()
{
    std::array<quint8, 12 * 64> index {};
    // 64 means no feature and has to be filled in first, because 0 is a real feature number. Rows
    // and squares that no feature names keep it.
    for (auto &entry : index)
        entry = 64;
    for (int color = 0; color < 2; ++color) {
        const Feature *features = color == 0 ? whiteFeatures : blackFeatures;
        for (int i = 0; i < 64; ++i) {
            // Piece codes: king 1, queen 2, rook 3, bishop 4, knight 5 (+6 for Black).
            const int code = features[i].kind + 1 + 6 * color;
            const quint64 squares = squareSet(features[i].squares);
            // Black's knight on f6 has code 11 and square 45, so entry 10 * 64 + 45 = 685 becomes
            // 0. If a square were listed twice for one kind, the later feature would win.
            for (int sq = 0; sq < 64; ++sq) {
                if (squares & (quint64(1) << sq))
                    index[(code - 1) * 64 + sq] = quint8(i);
            }
        }
    }
    return index;
}

constexpr std::array<quint64, 13 * 64> buildSquareFeatureBit()
{
    // Built again because psig_pieceSqMaskIndex is not constexpr and cannot be read during
    // constant evaluation.
    const std::array<quint8, 12 * 64> index = buildSquareIndex();
    std::array<quint64, 13 * 64> bits {};
    // The offset of 64 leaves code 0 all zero, so an empty square needs no special test. White's
    // knight on f3 has index entry 4 * 64 + 21 = 277, hence bit entry 341, which holds 1. The
    // comparison keeps 64 out of the shift, where it would be undefined.
    for (int i = 0; i < 12 * 64; ++i)
        bits[64 + i] = index[i] < 64 ? quint64(1) << index[i] : 0;
    return bits;
}

// Block occupancy key: four bits per rank from the block's lowest rank, file c in the lowest bit.
constexpr int blockKey(const char *text, int lowestRank)
{
    // For White, c3 and f3 give bits 4 and 7, a key of 16 + 128 = 144. Squares outside the block
    // are not rejected: g2 would also give bit 4 and pass for c3.
    int key = 0;
    for (int i = 0; text[i];) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const int file = text[i] - 'c';
        const int rank = text[i + 1] - '1' - lowestRank;
        key |= 1 << (rank * 4 + file);
        i += 2;
    }
    return key;
}

constexpr std::array<std::array<quint8, 65536>, 2> buildPatternIndex()
{
    std::array<std::array<quint8, 65536>, 2> index {};
    // Starts at 1 because entry 0 is null and blockKey reads its text at once. Keys not listed,
    // the empty block among them, stay at class 0. Matching is exact: c3 with f3 is class 3, but a
    // further man on e5 makes it class 0.
    for (int cls = 1; cls < 32; ++cls) {
        index[0][blockKey(whitePlacements[cls], 1)] = quint8(cls);
        index[1][blockKey(blackPlacements[cls], 3)] = quint8(cls);
    }
    return index;
}

} // namespace

// constinit: the tables are complete before any static constructor runs.
constinit const std::array<quint8, 128> psig_maskPiece = buildMaskPiece();
// These const arrays are visible to other sources only because the included header declares them
// extern. An edit that prevents compile-time evaluation fails to build.
constinit const std::array<quint64, 128> psig_pieceMaskBB = buildMaskBB();
constinit const std::array<quint8, 12 * 64> psig_pieceSqMaskIndex = buildSquareIndex();
constinit const std::array<quint64, 13 * 64> psig_pieceSqFeatureBit = buildSquareFeatureBit();
constinit const std::array<std::array<quint8, 65536>, 2> psig_piecePatternIndex = buildPatternIndex();
