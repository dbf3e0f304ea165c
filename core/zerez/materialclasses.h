// Material classes: one side's queens, rooks, bishops (with the square colour
// of a single bishop) and knights reduced to a number 0-71, so that the
// relation between the two sides' material becomes a table look-up.
#pragma once

#include <QtGlobal>

namespace MaterialClass {

constexpr int Count = 72;
constexpr int Outside = 72; // a side with more pieces of some kind than the table covers

// Bishop classes.
enum BishopClass : int { NoBishop = 0, LightBishop = 1, DarkBishop = 2, BishopPair = 3 };

struct Counts
{
    int queens = 0;
    int rooks = 0;
    int bishopClass = NoBishop;
    int knights = 0;

    int bishops() const { return bishopClass == NoBishop ? 0 : bishopClass == BishopPair ? 2 : 1; }
    int minors() const { return bishops() + knights; }
    int units() const { return 9 * queens + 5 * rooks + 3 * minors(); }
};

// The class of a side, or Outside for more than one queen or more than two rooks or knights.
// A constant expression: the search index builds its material look-ups from it.
constexpr int classOf(int queens, int rooks, int bishopClass, int knights)
{
    if (queens < 0 || queens > 1 || rooks < 0 || rooks > 2 || knights < 0 || knights > 2 || bishopClass < 0
        || bishopClass > 3)
        return Outside;
    return queens * 36 + rooks * 12 + bishopClass * 3 + knights;
}
Counts counts(int materialClass);

// The flags of the table entry [whiteClass][blackClass].
quint64 relationFlags(int whiteClass, int blackClass);

} // namespace MaterialClass
