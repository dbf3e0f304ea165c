// The parsed form of a material query ("Q v q", "R* v =", "W:2R v RB"): per
// side and per kind of piece a count range or a relation to the other side.
#pragma once

#include <QtGlobal>

#include <cstring>

// How `Board::buildMaterialConstraints` describes single bishops.
enum BishopModifier : int {
    PlainBishops = 0, // bishops as plain counts
    BishopSquareColours = 1, // a single bishop keeps its square colour
    OppositeBishopsForBlack = 2, // Black's single bishop must stand on the other colour
};

// Packed to 4 so that the record keeps its stored size of 44 bytes.
#pragma pack(push, 4)
struct MaterialConstraints
{
    // Slots of the per-side arrays.
    enum Slot : int { Queens = 0, Rooks, Bishops, Knights, Pawns, Minors, SlotCount };

    // How a slot's minimum and maximum are read.
    enum Kind : quint8 {
        NotGiven = 0,
        Single = 1, // a plain piece letter: exactly one
        Exact = 2,
        Range = 3,
        SameAsWhite = 4, // relative kinds (Black only): resolved against White's count
        WhitePlus = 5,
        WhiteMinus = 6,
        WhitePlusRange = 7,
        OppositeBishops = 8,
        SameColouredBishops = 9,
        DarkBishop = 10,
        LightBishop = 11,
    };

    quint64 varyingFlags; // detail flags not shared by every admissible combination
    qint8 minimum[2][SlotCount];
    qint8 maximum[2][SlotCount];
    quint8 kind[2][SlotCount];

    MaterialConstraints() { clear(); }
    void clear()
    {
        varyingFlags = 0;
        std::memset(minimum, 0, sizeof(minimum));
        std::memset(maximum, 0, sizeof(maximum));
        std::memset(kind, 0, sizeof(kind));
    }

    static bool isRelative(quint8 k) { return k >= SameAsWhite && k <= WhitePlusRange; }
};
#pragma pack(pop)

static_assert(sizeof(MaterialConstraints) == 44, "material constraints are a 44-byte record");
