// Small shared definitions of the engine: squares, colours, piece kinds, move codes,
// move-list entries and score limits. No heavier includes belong here.
#pragma once

#include <cstdint>

namespace engine {

// Squares a1 = 0 .. h8 = 63.
constexpr int kNoSquare = 255;
inline constexpr int FileOf(int square)
{
    return square & 7;
}
inline constexpr int RankOf(int square)
{
    return square >> 3;
}
inline constexpr int MakeSquare(int file, int rank)
{
    return rank * 8 + file;
}
// 1 for a dark square (a1 is dark), 0 for a light one.
inline constexpr int SquareColour(int square)
{
    return ((FileOf(square) + RankOf(square)) & 1) ^ 1;
}

enum Square : int {
    A1,
    B1,
    C1,
    D1,
    E1,
    F1,
    G1,
    H1,
    A2,
    B2,
    C2,
    D2,
    E2,
    F2,
    G2,
    H2,
    A3,
    B3,
    C3,
    D3,
    E3,
    F3,
    G3,
    H3,
    A4,
    B4,
    C4,
    D4,
    E4,
    F4,
    G4,
    H4,
    A5,
    B5,
    C5,
    D5,
    E5,
    F5,
    G5,
    H5,
    A6,
    B6,
    C6,
    D6,
    E6,
    F6,
    G6,
    H6,
    A7,
    B7,
    C7,
    D7,
    E7,
    F7,
    G7,
    H7,
    A8,
    B8,
    C8,
    D8,
    E8,
    F8,
    G8,
    H8,
};

// Colours; 2 marks an empty square in the colour array.
constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr int kNoColour = 2;

// Piece kinds.
constexpr int kEmpty = 0;
constexpr int kPawn = 1;
constexpr int kKnight = 2;
constexpr int kBishop = 3;
constexpr int kRook = 4;
constexpr int kQueen = 5;
constexpr int kKing = 6;

// Letters of the kinds: index = kind for White, kind + 6 for Black.
constexpr const char *kPieceLetters = ".PNBRQKpnbrqk";

// Piece slots of one side, ordered by value so that a higher slot holds a cheaper piece.
constexpr int kKingSlot = 0;
constexpr int kQueenSlot = 1;
constexpr int kRookSlotA = 2;
constexpr int kRookSlotB = 3;
constexpr int kLightBishopSlot = 4;
constexpr int kDarkBishopSlot = 5;
constexpr int kKnightSlotA = 6;
constexpr int kKnightSlotB = 7;
constexpr int kFirstPawnSlot = 8;
constexpr int kSlotCount = 16;

// MoveCode: bits 0-5 to-square, 6-11 from-square, 12-14 kind, 15 gives check.
using MoveCode = uint16_t;

constexpr MoveCode kNoMove = 0;
constexpr MoveCode kNullMove = 0x1000;

constexpr uint16_t kMoveQuiet = 0x0000;
constexpr uint16_t kMoveCastle = 0x1000;
constexpr uint16_t kMovePromoteQueen = 0x2000;
constexpr uint16_t kMovePromoteKnight = 0x3000;
constexpr uint16_t kMoveCapture = 0x4000;
constexpr uint16_t kMoveEnPassant = 0x5000;
constexpr uint16_t kMovePromoteRook = 0x6000;
constexpr uint16_t kMovePromoteBishop = 0x7000;
constexpr uint16_t kMoveKindMask = 0x7000;
constexpr uint16_t kMoveCheckFlag = 0x8000;
constexpr uint16_t kMoveSquaresMask = 0x0fff;

inline constexpr int MoveTo(MoveCode move)
{
    return move & 63;
}
inline constexpr int MoveFrom(MoveCode move)
{
    return (move >> 6) & 63;
}
inline constexpr uint16_t MoveKind(MoveCode move)
{
    return move & kMoveKindMask;
}
inline constexpr bool IsPromotion(MoveCode move)
{
    return (move & 0x2000) != 0;
}
inline constexpr MoveCode MakeMoveCode(int from, int to, uint16_t kind = kMoveQuiet)
{
    return MoveCode(to | (from << 6) | kind);
}

// Kind of the piece a promotion makes (knight, bishop, rook or queen).
inline constexpr int PromotionKind(MoveCode move)
{
    switch (MoveKind(move)) {
    case kMovePromoteKnight:
        return kKnight;
    case kMovePromoteRook:
        return kRook;
    case kMovePromoteBishop:
        return kBishop;
    default:
        return kQueen;
    }
}

// One entry of a move list.
struct ScoredMove
{
    MoveCode move;
    int16_t score;
};

// Scores are signed, for the side to move; 128 units print as 100 centipawns.
constexpr int kScoreInfinite = 8192;
constexpr int kMateScore = 8193; // a side mated at ply p scores p - kMateScore
constexpr int kMateThreshold = 7799;

} // namespace engine
