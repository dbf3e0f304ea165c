/*
 * Turns a pair of material classes into a set of flag bits. relationFlags unpacks both classes
 * with counts, sets exactly one of bits 28 to 33 for the balance in units, and adds bits for
 * particular imbalances and for small numbers of each piece. Every test is symmetric, so
 * exchanging the two sides gives the same flags.
 */
#include "materialclasses.h"

#include <cstdlib>

namespace MaterialClass {

Counts counts(int materialClass)
{
    // Undoes the mixed-radix packing of classOf: 65 is 36 + 2 * 12 + 1 * 3 + 2, a queen, two
    // rooks, a light bishop and two knights. Outside must be sorted out beforehand, as it would
    // decode as two queens.
    Counts c;
    c.queens = materialClass / 36;
    c.rooks = materialClass % 36 / 12;
    c.bishopClass = materialClass % 12 / 3;
    c.knights = materialClass % 3;
    return c;
}

namespace {

quint64 bit(int n)
{
    // The shift has to be done in 64 bits, because flags go up to bit 60.
    return quint64(1) << n;
}

// Relations that hold when one side (a) has exactly the given surplus over the other (b).
bool queenAgainstTwoRooks(const Counts &a, const Counts &b)
{
    return a.queens - b.queens == 1 && b.rooks - a.rooks == 2 && a.minors() == b.minors();
}

bool queenAgainstRookAndMinor(const Counts &a, const Counts &b)
{
    return a.queens - b.queens == 1 && b.rooks - a.rooks == 1 && b.minors() - a.minors() == 1;
}

bool queenAgainstThreeMinors(const Counts &a, const Counts &b)
{
    return a.queens - b.queens == 1 && b.minors() - a.minors() == 3;
}

bool rookAgainstKnight(const Counts &a, const Counts &b)
{
    return a.rooks - b.rooks == 1 && b.knights - a.knights == 1;
}

bool rookAgainstBishop(const Counts &a, const Counts &b)
{
    return a.rooks - b.rooks == 1 && b.bishops() - a.bishops() == 1;
}

// Bits for "each side has at most one": none, one side only, both.
quint64 atMostOneFlags(int white, int black, int noneBit)
{
    // Two or more on either side leaves all three bits clear.
    if (white > 1 || black > 1)
        return 0;
    if (white + black == 0)
        return bit(noneBit);
    if (white + black == 1)
        return bit(noneBit + 1);
    return bit(noneBit + 2);
}

} // namespace

quint64 relationFlags(int whiteClass, int blackClass)
{
    const Counts w = counts(whiteClass);
    const Counts b = counts(blackClass);
    // One bit per side, without telling which side set it. The highest index is 11 + 10 + 4 = 25,
    // clear of the balance bits. Different material can share an index: a lone queen and two rooks
    // with a minor piece both give 11.
    quint64 flags
        = bit(11 * w.queens + 5 * w.rooks + w.minors()) | bit(11 * b.queens + 5 * b.rooks + b.minors());

    // Bishops are compared by number, so a light bishop against a dark one still counts as equal.
    const bool equalCounts
        = w.queens == b.queens && w.rooks == b.rooks && w.bishops() == b.bishops() && w.knights == b.knights;
    const int difference = std::abs(w.units() - b.units());
    if (equalCounts) {
        flags |= bit(28);
    } else if (difference == 0) {
        flags |= bit(29);
        // With queens and rooks level, equal units mean equally many minor pieces, split
        // differently between bishops and knights.
        if (w.queens == b.queens && w.rooks == b.rooks) {
            flags |= bit(53);
            const bool bishopPair = w.bishops() == 2 || b.bishops() == 2;
            const bool knightPair = w.knights == 2 || b.knights == 2;
            if (bishopPair && !knightPair)
                flags |= bit(54);
            if (bishopPair && knightPair)
                flags |= bit(55);
        }
        if (w.rooks == b.rooks && (queenAgainstThreeMinors(w, b) || queenAgainstThreeMinors(b, w)))
            flags |= bit(60);
    } else if (difference == 1) {
        flags |= bit(30);
        // A queen is 9 units, two rooks 10, a rook and a minor piece 8, so both trades differ by
        // one.
        if (queenAgainstTwoRooks(w, b) || queenAgainstTwoRooks(b, w))
            flags |= bit(58);
        if (queenAgainstRookAndMinor(w, b) || queenAgainstRookAndMinor(b, w))
            flags |= bit(59);
    } else if (difference == 2) {
        flags |= bit(31);
        // Rook against minor piece is 5 to 3; the other minor kind must be level for the trade to
        // be exact.
        if (w.queens == b.queens && w.bishops() == b.bishops()
            && (rookAgainstKnight(w, b) || rookAgainstKnight(b, w)))
            flags |= bit(57);
        if (w.queens == b.queens && w.knights == b.knights
            && (rookAgainstBishop(w, b) || rookAgainstBishop(b, w)))
            flags |= bit(56);
    } else if (difference == 3) {
        flags |= bit(32);
    } else {
        flags |= bit(33);
    }

    flags |= atMostOneFlags(w.knights, b.knights, 40);
    if (w.bishops() <= 1 && b.bishops() <= 1) {
        // With one bishop each, bit 45 is set here directly so that the square colours can be
        // added: 46 for the same, 47 for opposite.
        if (w.bishops() + b.bishops() < 2) {
            flags |= atMostOneFlags(w.bishops(), b.bishops(), 43);
        } else {
            flags |= bit(45) | (w.bishopClass == b.bishopClass ? bit(46) : bit(47));
        }
    }
    flags |= atMostOneFlags(w.rooks, b.rooks, 48);
    // One queen each sets neither bit 51 nor bit 52.
    if (w.queens == 0 && b.queens == 0)
        flags |= bit(51);
    if (w.queens != b.queens)
        flags |= bit(52);
    return flags;
}

} // namespace MaterialClass
