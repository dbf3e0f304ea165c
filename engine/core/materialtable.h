// Material table: per pair of material codes (side to move, other side) an imbalance correction and
// endgame scale, or an endgame class whose rules the evaluation dispatches to. Built once at start-up.
#pragma once

#include <cstdint>

namespace engine::material {

constexpr int CodeCount = 648;

// Material code increments (pawn, knight, light bishop, dark bishop, rook, queen).
constexpr int PawnCode = 1, KnightCode = 9, LightBishopCode = 27, DarkBishopCode = 54, RookCode = 108,
              QueenCode = 324;

// Entry layout.
constexpr uint16_t ClassEntryBit = 0x8000;
constexpr int ScaleShift = 11;
constexpr uint16_t ScaleMask = 0x7800;
constexpr uint16_t CorrectionMask = 0x7ff;
constexpr int CorrectionBias = 1024;

enum EndgameClass : int {
    PawnsVsBishopPawns = 1,
    QueenVsPawn = 2,
    RookPawnVsRook = 3,
    BishopPawnVsMinor = 5,
    MatingMaterial = 16,
    BishopPawnsVsKing = 17,
    PawnEnding = 18,
    PawnVsKing = 19,
    MinorVsMinor = 20,
    DeadDraw = 21,
};

extern uint16_t Table[CodeCount][CodeCount];

void InitMaterialTable();

inline bool IsClassEntry(uint16_t e)
{
    return (e & ClassEntryBit) != 0;
}
inline int ScaleOf(uint16_t e)
{
    return (e & ScaleMask) >> ScaleShift;
}
inline int CorrectionOf(uint16_t e)
{
    return int(e & CorrectionMask) - CorrectionBias;
}
inline int ClassOf(uint16_t e)
{
    return e & 0x3f;
}

struct Counts
{
    int pawns, knights, lightBishops, darkBishops, rooks, queens;
};
Counts CountsOfCode(int code);
int CodeOf(const Counts &c);
int ValueSumOfCode(int code);

// Imbalance correction for material outside the table, in White's view, from the value sums and
// the piece counts of both sides (also the source of the table's ordinary entries).
struct SideMaterial
{
    int valueSum, pawns, knights, bishops, rooks, queens;
};
int FallbackCorrection(const SideMaterial &white, const SideMaterial &black);

} // namespace engine::material
