// The material table is program data: ordinary entries come from the fallback imbalance formula,
// then the hand-tuned rows and the endgame classes are laid over it. Generation is deterministic.
#include "materialtable.h"

namespace engine::material {

// Indexed by the material codes of the two sides, the first being the one whose advantage counts
// as positive.
uint16_t Table[CodeCount][CodeCount];

namespace {

constexpr int PawnValue = 118, KnightValue = 384, BishopValue = 384, RookValue = 590, QueenValue = 1152;

// The bias lets a negative correction be stored in an unsigned field; it must stay within the
// range InitMaterialTable clamps to, or it would spill into the scale bits.
uint16_t Ordinary(int correction, int scale)
{
    return uint16_t((scale << ScaleShift) | (correction + CorrectionBias));
}

uint16_t ClassEntry(int cls, int scale)
{
    return uint16_t(ClassEntryBit | (scale << ScaleShift) | cls);
}

// Sets [a][b] and its mirror [b][a] (negated correction, same scale).
void SetPair(int a, int b, int correction, int scale)
{
    // When a equals b the second write replaces the first, so such a pair needs a correction of 0.
    Table[a][b] = Ordinary(correction, scale);
    Table[b][a] = Ordinary(-correction, scale);
}

void SetClassPair(int a, int b, int cls, int scale)
{
    Table[a][b] = ClassEntry(cls, scale);
    Table[b][a] = ClassEntry(cls, scale);
}

SideMaterial SideOfCode(int code)
{
    Counts c = CountsOfCode(code);
    return {ValueSumOfCode(code), c.pawns, c.knights, c.lightBishops + c.darkBishops, c.rooks, c.queens};
}

// The counts and the side summary of every code, worked out once before the table's pairs of codes
// read them (each code is met 2 x 648 times).
struct CodeFacts
{
    Counts counts;
    SideMaterial side;
};
CodeFacts g_codeFacts[CodeCount];

void FillCodeFacts()
{
    for (int code = 0; code < CodeCount; ++code)
        g_codeFacts[code] = {CountsOfCode(code), SideOfCode(code)};
}

bool OnlyPawns(const Counts &c)
{
    // True for a bare king as well, since the pawns are not tested; callers rule out zero pawns
    // where it matters.
    return c.knights == 0 && c.lightBishops == 0 && c.darkBishops == 0 && c.rooks == 0 && c.queens == 0;
}

bool IsSingleMinor(const Counts &c)
{
    return c.pawns == 0 && c.rooks == 0 && c.queens == 0 && c.knights + c.lightBishops + c.darkBishops == 1;
}

bool IsMinorOnly(const Counts &c)
{
    return IsSingleMinor(c);
}

// Endgame class of (a, b) for the unordered pair, or 0; scale written to *scale.
int ClassOfPair(int a, int b, int *scale)
{
    *scale = 0;
    Counts ca = g_codeFacts[a].counts, cb = g_codeFacts[b].counts;
    // Order so that ca is the side with more material (ties: as given).
    if (g_codeFacts[b].side.valueSum > g_codeFacts[a].side.valueSum) {
        // The code order is no guide to material: a knight is code 9 worth 384, while eight pawns
        // are code 8 worth 8 * 118 = 944. Codes and counts must be swapped together, as both are
        // used below.
        Counts t = ca;
        ca = cb;
        cb = t;
        int u = a;
        a = b;
        b = u;
    }
    int bishopsA = ca.lightBishops + ca.darkBishops;
    if (a == 0 && b == 0)
        return DeadDraw;
    // After the ordering only b can be the bare king against material. The tests run from special
    // to general, so the first match decides.
    if (b == 0) {
        if (IsSingleMinor(ca)) {
            *scale = 1;
            return DeadDraw;
        }
        if (a == 2 * KnightCode) {
            *scale = 1;
            return MinorVsMinor;
        }
        if (a == PawnCode) {
            *scale = 4;
            return PawnVsKing;
        }
        if (OnlyPawns(ca))
            return PawnEnding;
        if (bishopsA == 1 && ca.knights == 0 && ca.rooks == 0 && ca.queens == 0) {
            if (ca.pawns == 1)
                *scale = 11;
            return BishopPawnsVsKing;
        }
        // The limit equals a queen and a rook, 1152 + 590 = 1742. Anything heavier against a bare
        // king keeps its ordinary entry.
        if (g_codeFacts[a].side.valueSum <= 1742)
            return MatingMaterial;
        return 0;
    }
    if (IsMinorOnly(ca) && IsMinorOnly(cb))
        return MinorVsMinor;
    if (OnlyPawns(ca) && OnlyPawns(cb)) {
        if (ca.pawns == 1 && cb.pawns == 1)
            *scale = 3;
        else if (ca.pawns == 2 && cb.pawns == 2)
            *scale = 15;
        return PawnEnding;
    }
    // Pawns against a bishop and pawns: the pawn side may be either of the two.
    for (int flip = 0; flip < 2; ++flip) {
        // Either side can be the heavier one: five pawns (590) outweigh a bishop and pawn (502),
        // but two pawns (236) do not.
        const Counts &p = flip ? cb : ca;
        const Counts &o = flip ? ca : cb;
        int ob = o.lightBishops + o.darkBishops;
        if (OnlyPawns(p) && p.pawns >= 1 && ob == 1 && o.knights == 0 && o.rooks == 0 && o.queens == 0
            && o.pawns >= 1)
            return PawnsVsBishopPawns;
    }
    if (a == QueenCode && b == PawnCode)
        return QueenVsPawn;
    if (a == RookCode + PawnCode && b == RookCode) {
        *scale = 15;
        return RookPawnVsRook;
    }
    if ((a == LightBishopCode + PawnCode || a == DarkBishopCode + PawnCode) && IsSingleMinor(cb)) {
        // b is a single minor here, so if it is not a knight it is a bishop. The comparison is
        // true when both bishops run on the same colour, giving 6, and false for opposite colours,
        // giving 1.
        if (b == KnightCode)
            *scale = 5;
        else if ((a == LightBishopCode + PawnCode) == (b == LightBishopCode))
            *scale = 6;
        else
            *scale = 1;
        return BishopPawnVsMinor;
    }
    return 0;
}

// These rows replace formula entries and are themselves replaced wherever ClassOfPair finds a
// class. Rows with a bishop are written once for each square colour.
void SetBindingRows()
{
    const int R = RookCode, N = KnightCode, Q = QueenCode;
    const int bishops[2] = {LightBishopCode, DarkBishopCode};
    SetPair(647, 647, 0, 0);
    for (int B : bishops) {
        SetPair(R, B, -192, 4);
        SetPair(R + B, R, -365, 5);
        SetPair(Q, R + B, -132, 3);
        SetPair(R + 4, B + N + 4, 42, 0);
        SetPair(B, PawnCode, -256, 1);
        SetPair(B, 2 * N, 361, 1);
    }
    SetPair(R, N, -192, 6);
    SetPair(R + N, R, -358, 3);
    SetPair(Q, R, -102, 0);
    SetPair(Q, 2 * R, 44, 2);
    SetPair(Q, Q, 0, 4);
    SetPair(R, R, 0, 1);
    SetPair(LightBishopCode + DarkBishopCode + 8, 2 * N + 8, 13, 0);
    SetPair(2 * R + 4, Q + 4, 14, 0);
    SetPair(Q + 1, Q, -94, 0);
    SetPair(N + 1, N, -96, 4);
    SetPair(R + 1, R + 1, 0, 3);
}

} // namespace

// The code is a mixed-radix number with the pawns as lowest digit: 9 * 3 * 2 * 2 * 3 * 2 = 648
// codes. Code 118 is 118 % 9 = 1 pawn, (118 / 9) % 3 = 1 knight and (118 / 108) % 3 = 1 rook.
// CodeOf is the inverse while no count exceeds its digit.
Counts CountsOfCode(int code)
{
    Counts c;
    c.pawns = code % 9;
    c.knights = (code / 9) % 3;
    c.lightBishops = (code / 27) % 2;
    c.darkBishops = (code / 54) % 2;
    c.rooks = (code / 108) % 3;
    c.queens = (code / 324) % 2;
    return c;
}

int CodeOf(const Counts &c)
{
    return c.pawns * PawnCode + c.knights * KnightCode + c.lightBishops * LightBishopCode
        + c.darkBishops * DarkBishopCode + c.rooks * RookCode + c.queens * QueenCode;
}

int ValueSumOfCode(int code)
{
    Counts c = CountsOfCode(code);
    return c.pawns * PawnValue + c.knights * KnightValue + (c.lightBishops + c.darkBishops) * BishopValue
        + c.rooks * RookValue + c.queens * QueenValue;
}

// Swapping the sides negates the result, which the mirrored table needs. Rook and two pawns
// against knight and two pawns: A = 570, B = 364, D = 206, so 2 * 206 * 1024 / (3 * 1958) = 71,
// below the cap of 103. The rook adds 8 and the enemy knight's -16 - 4 is subtracted, giving 99.
int FallbackCorrection(const SideMaterial &w, const SideMaterial &b)
{
    static const int RookByPawns[9] = {8, 8, 8, 8, 8, 4, 0, -12, -24};
    static const int PairNoEnemyBishop[9] = {74, 74, 74, 74, 68, 62, 56, 52, 50};
    static const int PairWithEnemyBishop[9] = {74, 54, 54, 54, 48, 42, 36, 32, 30};
    static const int KnightByPawns[9] = {-16, -16, -16, -16, -8, 0, 8, 16, 16};

    int f = 0;
    int A = w.valueSum - 128 * w.pawns;
    int B = b.valueSum - 128 * b.pawns;
    int D = A - B;
    if (D != 0) {
        int strongPawns = A > B ? w.pawns : b.pawns;
        int weakPawns = A > B ? b.pawns : w.pawns;
        // Many pawns are brought down to four and the weaker side drops by the same number: 6
        // against 4 becomes 4 against 2, and never below 0.
        if (strongPawns >= 5) {
            weakPawns = weakPawns - strongPawns + 4;
            if (weakPawns < 0)
                weakPawns = 0;
            strongPawns = 4;
        }
        long long num = (long long)strongPawns * D * 1024;
        long long den = (long long)(weakPawns + 1) * (A + B + 1024);
        f = int(num / den);
        // The pawn-scaled part may not exceed half the difference, in either direction.
        int half = D / 2;
        if (A > B)
            f = f < half ? f : half;
        else
            f = f > half ? f : half;
    }
    auto sideTerm = [](const SideMaterial &own, const SideMaterial &other) {
        // The pawn tables have nine entries, so the index is held to 8.
        int p = own.pawns > 8 ? 8 : own.pawns;
        int t = 0;
        if (own.rooks >= 2)
            t += 2 * RookByPawns[p] - 42;
        else if (own.rooks == 1)
            t += RookByPawns[p];
        if (own.bishops >= 2)
            t += other.bishops == 0 ? PairNoEnemyBishop[p] : PairWithEnemyBishop[p];
        // Knights gain with their own pawns and lose with enemy rooks: two knights with five pawns
        // against two rooks give 2 * 0 - 8 * 2 = -16.
        if (own.knights >= 2)
            t += 2 * KnightByPawns[p] - 8 * other.rooks;
        else if (own.knights == 1)
            t += KnightByPawns[p] - 4 * other.rooks;
        return t;
    };
    f += sideTerm(w, b);
    f -= sideTerm(b, w);
    return f;
}

// Later layers overwrite earlier ones, so the order is fixed: code facts, formula for all pairs,
// tuned rows, then endgame classes.
void InitMaterialTable()
{
    FillCodeFacts();
    for (int a = 0; a < CodeCount; ++a) {
        const SideMaterial &sa = g_codeFacts[a].side;
        for (int b = 0; b < CodeCount; ++b) {
            int f = FallbackCorrection(sa, g_codeFacts[b].side);
            // Keeps the correction inside its field of the packed entry.
            if (f > 1023)
                f = 1023;
            if (f < -1023)
                f = -1023;
            Table[a][b] = Ordinary(f, 0);
        }
    }
    SetBindingRows();
    // Half the pairs and the diagonal are enough, as SetClassPair writes both orders.
    for (int a = 0; a < CodeCount; ++a)
        for (int b = 0; b <= a; ++b) {
            int scale = 0;
            int cls = ClassOfPair(a, b, &scale);
            if (cls != 0)
                SetClassPair(a, b, cls, scale);
        }
}

} // namespace engine::material
