// The piece-feature and placement tables must agree with each other wherever
// signatures are built or compared.
#include "signaturetables.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Home squares of king, queen, rook, bishop, knight on White's first rank.
constexpr quint64 HomeSquares[5]
    = {1ull << 4, 1ull << 3, (1ull << 0) | (1ull << 7), (1ull << 2) | (1ull << 5), (1ull << 1) | (1ull << 6)};

TEST(SignatureTables, FeaturesPartitionEachKindsSquares)
{
    const int expectedCounts[2][5] = {{6, 10, 8, 21, 19}, {6, 10, 8, 19, 21}};
    for (int color = 0; color < 2; ++color) {
        int perKind[5] = {0, 0, 0, 0, 0};
        quint64 covered[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < 64; ++i) {
            const int kind = psig_maskPiece[64 * color + i] - 6 * color;
            ASSERT_GE(kind, 0);
            ASSERT_LE(kind, 4);
            ++perKind[kind];
            const quint64 squares = psig_pieceMaskBB[64 * color + i];
            EXPECT_NE(squares, 0u);
            EXPECT_EQ(covered[kind] & squares, 0u) << "feature " << i << " overlaps";
            covered[kind] |= squares;
        }
        for (int kind = 0; kind < 5; ++kind) {
            EXPECT_EQ(perKind[kind], expectedCounts[color][kind]) << color << " " << kind;
            const quint64 home = color == 0 ? HomeSquares[kind] : HomeSquares[kind] << 56;
            EXPECT_EQ(covered[kind], ~home) << color << " " << kind;
        }
    }
}

TEST(SignatureTables, SquareIndexIsTheInverse)
{
    for (int code = 1; code <= 12; ++code) {
        const int color = code > 6 ? 1 : 0;
        const int kind = (code - 1) % 6; // 0 king ... 4 knight, 5 pawn
        for (int sq = 0; sq < 64; ++sq) {
            const int feature = psig_pieceSqMaskIndex[(code - 1) * 64 + sq];
            if (kind == 5) {
                EXPECT_EQ(feature, 64);
                continue;
            }
            if (feature == 64) {
                const quint64 home = color == 0 ? HomeSquares[kind] : HomeSquares[kind] << 56;
                EXPECT_TRUE(home & (1ull << sq)) << code << " " << sq;
                continue;
            }
            EXPECT_EQ(psig_maskPiece[64 * color + feature], kind + 6 * color);
            EXPECT_TRUE(psig_pieceMaskBB[64 * color + feature] & (1ull << sq));
        }
    }
}

TEST(SignatureTables, FirstFeaturesAreTheCommonSquares)
{
    // Nf3, Rf1, Nc3, Kg1 for White; Nf6, Rf8, Kg8 for Black.
    EXPECT_EQ(psig_pieceSqMaskIndex[(5 - 1) * 64 + 21], 0);
    EXPECT_EQ(psig_pieceSqMaskIndex[(3 - 1) * 64 + 5], 1);
    EXPECT_EQ(psig_pieceSqMaskIndex[(5 - 1) * 64 + 18], 2);
    EXPECT_EQ(psig_pieceSqMaskIndex[(1 - 1) * 64 + 6], 3);
    EXPECT_EQ(psig_pieceSqMaskIndex[(11 - 1) * 64 + 45], 0);
    EXPECT_EQ(psig_pieceSqMaskIndex[(9 - 1) * 64 + 61], 1);
    EXPECT_EQ(psig_pieceSqMaskIndex[(7 - 1) * 64 + 62], 2);
}

TEST(SignatureTables, PlacementClasses)
{
    int classified[2] = {0, 0};
    for (int color = 0; color < 2; ++color) {
        for (int key = 0; key < 65536; ++key) {
            if (psig_piecePatternIndex[color][key])
                ++classified[color];
        }
    }
    EXPECT_EQ(classified[0], 31);
    EXPECT_EQ(classified[1], 31);
    // White's block starts at c2, Black's at c4; file c is the lowest bit of a rank.
    EXPECT_EQ(psig_piecePatternIndex[0][1 << (4 + 3)], 1); // f3
    EXPECT_EQ(psig_piecePatternIndex[0][(1 << 4) | (1 << 7)], 3); // c3 f3
    EXPECT_EQ(psig_piecePatternIndex[0][1 << (12 + 2)], 31); // e5
    EXPECT_EQ(psig_piecePatternIndex[1][1 << (8 + 3)], 1); // f6
    EXPECT_EQ(psig_piecePatternIndex[1][(1 << 12) | (1 << 13) | (1 << 14)], 31); // c7 d7 e7
    EXPECT_EQ(psig_piecePatternIndex[1][1 << 2], 15); // e4
    EXPECT_EQ(psig_piecePatternIndex[0][0], 0);
}

} // namespace
