/*
 * Turns a textual material query such as "QR v RR" into count limits per side and piece slot,
 * works out which material flags the admitted combinations can carry, and tests positions against
 * both. Parser fills a MaterialConstraints; Enumerator then walks the counts it admits, collecting
 * the union of their flags and noting the detail flags that vary. match uses that word as a filter
 * before it compares exact counts. The constraints must be filled, by parsing or from a board,
 * before enumeration, and enumeration sets the varying flags that match reads.
 */
#include "materialquery.h"

#include "board.h"
#include "gamesignature.h"
#include "materialclasses.h"

#include <cctype>
#include <cstring>

namespace MaterialQuery {

namespace {

using MC = MaterialConstraints;

// Only these bits can end up in varyingFlags. The pawn-difference bits 34-38 and the OutsideTable
// bit 26 lie outside the mask and so stay in the pattern.
constexpr quint64 DetailBits = 0xFFFFFF8008000000ull; // bit 27 and bits 39-63
constexpr quint64 OutsideTable = 0x4000000ull;
// Indexed by slot from Queens to Pawns; balanceRest() uses them as White's upper limits.
constexpr int StandardCount[5] = {1, 2, 2, 2, 8};
// Highest counts the flag table distinguishes: a second queen or a third rook already puts a side
// outside it.
constexpr int TableLimit[4] = {1, 2, 2, 2}; // queens, rooks, bishops, knights

// Takes either letter case. Anything else, the terminating null included, gives -1, so term() can
// call this at the end of the text without a check of its own.
int slotOfLetter(char c)
{
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'Q':
        return MC::Queens;
    case 'R':
        return MC::Rooks;
    case 'B':
        return MC::Bishops;
    case 'N':
        return MC::Knights;
    case 'P':
        return MC::Pawns;
    case 'M':
        return MC::Minors;
    case 'K':
        return 6; // accepted and ignored
    default:
        return -1;
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isMarker(char c)
{
    // Lower case only, and no marker is also a piece letter, so the two cannot be confused.
    return c == 'd' || c == 'l' || c == 'o' || c == 's';
}

// Single pass over the text with m_p as the cursor. The reading methods advance it and return
// Success or the code of the first problem, which run() hands on unchanged. Constraints are
// written as the terms are read, so after a failure they may be partly filled.
class Parser
{
public:
    Parser(MC &mc, const char *text)
        : m_mc(mc)
        , m_p(text)
    { }

    // Reads both sides first and then settles what depends on both: the rest markers, the bishop
    // relation, the minor totals and finally the slots nobody named.
    int run()
    {
        int code = side(0);
        if (code != Success)
            return code;
        if (*m_p != ' ')
            return BadSeparator; // the text ended on White's side
        // Tested left to right, so m_p[2] is read only when m_p[1] is 'v' and the read never
        // passes the terminating null.
        if (m_p[1] != 'v' || m_p[2] != ' ')
            return BadSeparator;
        m_p += 3;
        code = side(1);
        if (code != Success)
            return code;
        if (*m_p)
            return BadSeparator; // text after Black's side
        // A bare * for White and a bare = for Black together say that the rest is equal; one
        // without the other is refused.
        if (m_whiteStar != m_blackEquals)
            return UnbalancedRest;
        const quint8 blackBishops = m_mc.kind[1][MC::Bishops];
        // An o or s relation needs one bishop on each side. The bounds are checked as written,
        // because the minor totals may raise a bishop maximum later: "oB v oB" has 1-1 twice and
        // passes, "BB v oB" has 2-2 for White and fails.
        if (blackBishops == MC::OppositeBishops || blackBishops == MC::SameColouredBishops) {
            for (int c = 0; c < 2; ++c) {
                if (m_mc.minimum[c][MC::Bishops] != 1 || m_mc.maximum[c][MC::Bishops] != 1)
                    return BadBishopMarker;
            }
        }
        // Has to come before the minor totals: unnamed slots are recognised by NotGiven, and
        // whiteMinors() replaces that kind.
        if (m_whiteStar)
            balanceRest();
        // White goes first, since absoluteRange() adds White's finished limits to Black's relative
        // ones.
        whiteMinors();
        blackMinors();
        // A slot still NotGiven means none of that piece, so "Q v R" admits no pawns. The steps
        // above must tell unnamed from zero, hence the place at the end.
        for (int c = 0; c < 2; ++c) {
            for (int s = 0; s < MC::SlotCount; ++s) {
                if (m_mc.kind[c][s] == MC::NotGiven) {
                    m_mc.kind[c][s] = MC::Exact;
                    m_mc.minimum[c][s] = m_mc.maximum[c][s] = 0;
                }
            }
        }
        return Success;
    }

private:
    // Terms follow each other without blanks. An empty side is accepted and leaves its slots
    // unnamed.
    int side(int color)
    {
        while (*m_p && *m_p != ' ') {
            const int code = term(color);
            if (code != Success)
                return code;
        }
        return Success;
    }

    // Reads an optional prefix and then the piece letter; without a prefix the term means one
    // piece. low and high are counts for absolute terms, but offsets to White's count for signed
    // ones.
    int term(int color)
    {
        quint8 kind = MC::Single;
        int low = 1, high = 1;
        const char c = *m_p;
        if (isDigit(c)) {
            low = high = c - '0';
            kind = MC::Exact;
            ++m_p;
            // "1-3P" stores 1 and 3 as a Range. Counts are single digits, so "12P" reads the 1 and
            // then fails with the 2 as a piece letter.
            if (*m_p == '-') {
                if (!isDigit(m_p[1]))
                    return BadRangeBound;
                high = m_p[1] - '0';
                kind = MC::Range;
                m_p += 2;
            }
            if (!*m_p)
                return EndsAfterCount;
        } else if (c == '*') {
            ++m_p;
            // "*Q" means 0 to 9 queens. Without a piece letter the star speaks for the rest of the
            // material, and only White may write it.
            if (slotOfLetter(*m_p) < 0) {
                if (color == 0) {
                    m_whiteStar = true;
                    return Success;
                }
                return BadPieceLetter;
            }
            low = 0;
            high = 9;
            kind = MC::Range;
        } else if (c == '=') {
            if (color == 0)
                return EqualsOnWhiteSide;
            ++m_p;
            // "=R" ties one slot to White: blackRange() and countsMatch() take White's count in
            // place of the zeros stored here. A bare = is Black's half of the rest pair.
            if (slotOfLetter(*m_p) < 0) {
                m_blackEquals = true;
                return Success;
            }
            low = high = 0;
            kind = MC::SameAsWhite;
        } else if (c == '+' || c == '-') {
            if (color == 0)
                return SignOnWhiteSide;
            int first = 0;
            const int code = signedCount(&first);
            if (code != Success)
                return code;
            low = high = first;
            // The value keeps its sign, so for either kind it can simply be added to White's
            // count: "-2P" stores -2. Zero goes with WhitePlus.
            kind = first >= 0 ? MC::WhitePlus : MC::WhiteMinus;
            if (*m_p == '+' || *m_p == '-') {
                int second = 0;
                // The second bound must spell out its digit, although the first may omit it:
                // "-1+2N" stores -1 and 2, while "-1+N" is refused.
                if (!isDigit(m_p[1]))
                    return BadRelativeCount;
                const int code2 = signedCount(&second);
                if (code2 != Success)
                    return code2;
                high = second;
                kind = MC::WhitePlusRange;
            }
            if (slotOfLetter(*m_p) < 0)
                return BadRelativeCount;
        } else if (isMarker(c)) {
            ++m_p;
            if (slotOfLetter(*m_p) != MC::Bishops)
                return BadBishopMarker;
            switch (c) {
            case 'd':
                kind = MC::DarkBishop;
                break;
            case 'l':
                kind = MC::LightBishop;
                break;
            case 'o':
                // The relation is kept in Black's slot alone; for White, o and s say no more than
                // one bishop.
                kind = color == 1 ? MC::OppositeBishops : MC::Single;
                break;
            default:
                kind = color == 1 ? MC::SameColouredBishops : MC::Single;
                break;
            }
        }
        const int slot = slotOfLetter(*m_p);
        if (slot < 0)
            return BadPieceLetter;
        ++m_p;
        // slotOfLetter() gives the king a number above Minors, so the term is consumed without
        // touching the constraints.
        if (slot > MC::Minors)
            return Success; // the king
        return store(color, slot, kind, low, high);
    }

    // "+", "-", "+d" or "-d"; a sign without a digit means 1.
    int signedCount(int *value)
    {
        // Refuses the end of the text after the sign and after the digit, because a piece letter
        // still has to follow.
        const int sign = *m_p == '-' ? -1 : 1;
        ++m_p;
        if (!*m_p)
            return BadRelativeCount;
        int magnitude = 1;
        if (isDigit(*m_p)) {
            magnitude = *m_p - '0';
            ++m_p;
            if (!*m_p)
                return BadRelativeCount;
        }
        *value = sign * magnitude;
        return Success;
    }

    int store(int color, int slot, quint8 kind, int low, int high)
    {
        quint8 &k = m_mc.kind[color][slot];
        if (k != MC::NotGiven) {
            // Naming a piece again adds up, but only for plain and exact counts (QQ = 2Q).
            const bool plain
                = (k == MC::Single || k == MC::Exact) && (kind == MC::Single || kind == MC::Exact);
            if (!plain)
                return BadPieceLetter;
            m_mc.minimum[color][slot] = qint8(m_mc.minimum[color][slot] + low);
            m_mc.maximum[color][slot] = qint8(m_mc.maximum[color][slot] + high);
            // Exact even for two single letters: "BB" ends as 2-2, and an M term no longer widens
            // the slot as it would for a lone B.
            k = MC::Exact;
            return Success;
        }
        k = kind;
        m_mc.minimum[color][slot] = qint8(low);
        m_mc.maximum[color][slot] = qint8(high);
        return Success;
    }

    // Gives the slots neither side named a White range from none to the standard count, with Black
    // tied to the same number. For "Q* v R=" queens and rooks stay as written, bishops and knights
    // get 0-2 and pawns 0-8.
    void balanceRest()
    {
        const bool minorsNamed
            = m_mc.kind[0][MC::Minors] != MC::NotGiven || m_mc.kind[1][MC::Minors] != MC::NotGiven;
        for (int s = MC::Queens; s <= MC::Pawns; ++s) {
            if (m_mc.kind[0][s] != MC::NotGiven || m_mc.kind[1][s] != MC::NotGiven)
                continue;
            // Once either side names M, only queens and rooks are filled in here.
            if (minorsNamed && s != MC::Queens && s != MC::Rooks)
                continue;
            m_mc.kind[0][s] = MC::Range;
            m_mc.minimum[0][s] = 0;
            m_mc.maximum[0][s] = qint8(StandardCount[s]);
            m_mc.kind[1][s] = MC::SameAsWhite;
            m_mc.minimum[1][s] = m_mc.maximum[1][s] = 0;
        }
    }

    // Brings a kind in line with bounds that were just changed. With fixWhenNotGiven an unnamed
    // slot with equal bounds becomes Single, which keeps run() from resetting it to zero.
    static void markRange(quint8 &kind, qint8 low, qint8 high, bool fixWhenNotGiven)
    {
        if (low != high)
            kind = MC::Range;
        else if (fixWhenNotGiven && kind == MC::NotGiven)
            kind = MC::Single;
    }

    // Works out the limits for bishops and knights together and lets M pieces widen the separate
    // slots. For "BM" the total is 2-2, bishops become 1-2 and knights 0-1, which admits two
    // bishops or bishop and knight.
    void whiteMinors()
    {
        qint8 *mn = m_mc.minimum[0];
        qint8 *mx = m_mc.maximum[0];
        quint8 *k = m_mc.kind[0];
        // Without an M term the total follows from the two slots. The new kind also keeps run()
        // from zeroing it, which would rule out bishops and knights altogether.
        if (k[MC::Minors] == MC::NotGiven) {
            mn[MC::Minors] = qint8(mn[MC::Bishops] + mn[MC::Knights]);
            mx[MC::Minors] = qint8(mx[MC::Bishops] + mx[MC::Knights]);
            k[MC::Minors] = MC::Range;
            return;
        }
        // Saved before the total overwrites it: the number of M pieces alone, each of which may be
        // a bishop or a knight.
        const qint8 extra = mx[MC::Minors];
        mn[MC::Minors] = qint8(mn[MC::Minors] + mn[MC::Bishops] + mn[MC::Knights]);
        mx[MC::Minors] = qint8(mx[MC::Minors] + mx[MC::Bishops] + mx[MC::Knights]);
        k[MC::Minors] = mn[MC::Minors] != mx[MC::Minors] ? MC::Range : MC::Exact;
        const quint8 bishops = k[MC::Bishops];
        // A written count, a range or a colour marker is final. "2BM" keeps two bishops, so its M
        // has to be a knight.
        if (bishops != MC::Exact && bishops != MC::Range && bishops != MC::DarkBishop
            && bishops != MC::LightBishop) {
            mx[MC::Bishops] = qint8(mx[MC::Bishops] + extra);
            markRange(k[MC::Bishops], mn[MC::Bishops], mx[MC::Bishops], false);
        }
        if (k[MC::Knights] != MC::Exact && k[MC::Knights] != MC::Range) {
            mx[MC::Knights] = qint8(mx[MC::Knights] + extra);
            markRange(k[MC::Knights], mn[MC::Knights], mx[MC::Knights], false);
        }
    }

    // Black's range of a slot taken absolutely against White's range.
    void absoluteRange(int slot, int *low, int *high) const
    {
        *low = m_mc.minimum[1][slot];
        *high = m_mc.maximum[1][slot];
        // Adding minimum to minimum and maximum to maximum gives the widest span: +1B against
        // White's 0-2 becomes 1-3.
        if (MC::isRelative(m_mc.kind[1][slot])) {
            *low += m_mc.minimum[0][slot];
            *high += m_mc.maximum[0][slot];
        }
    }

    // Counterpart of whiteMinors(). Black's bishops and knights may be relative to White, so their
    // absolute ranges are worked out before the total is built from them.
    void blackMinors()
    {
        qint8 *mn = m_mc.minimum[1];
        qint8 *mx = m_mc.maximum[1];
        quint8 *k = m_mc.kind[1];
        int bLow, bHigh, nLow, nHigh;
        absoluteRange(MC::Bishops, &bLow, &bHigh);
        absoluteRange(MC::Knights, &nLow, &nHigh);
        const quint8 minorKind = k[MC::Minors];
        const quint8 bishops = k[MC::Bishops];
        // The >= here and the <= MC::Range below depend on the numeric order of the kinds in
        // MaterialConstraints, so that order must not change lightly.
        const bool bishopsFixed
            = bishops == MC::Exact || bishops == MC::Range || bishops >= MC::OppositeBishops;
        const bool knightsFixed = k[MC::Knights] == MC::Exact || k[MC::Knights] == MC::Range;
        if (minorKind == MC::NotGiven) {
            mn[MC::Minors] = qint8(bLow + nLow);
            mx[MC::Minors] = qint8(bHigh + nHigh);
            k[MC::Minors] = MC::Range;
        } else if (minorKind <= MC::Range) {
            const qint8 extra = mx[MC::Minors];
            mn[MC::Minors] = qint8(mn[MC::Minors] + bLow + nLow);
            mx[MC::Minors] = qint8(mx[MC::Minors] + bHigh + nHigh);
            k[MC::Minors] = mn[MC::Minors] != mx[MC::Minors] ? MC::Range : MC::Exact;
            if (!bishopsFixed) {
                mx[MC::Bishops] = qint8(mx[MC::Bishops] + extra);
                markRange(k[MC::Bishops], mn[MC::Bishops], mx[MC::Bishops], true);
            }
            if (!knightsFixed) {
                mx[MC::Knights] = qint8(mx[MC::Knights] + extra);
                markRange(k[MC::Knights], mn[MC::Knights], mx[MC::Knights], true);
            }
        } else if (MC::isRelative(minorKind)) {
            const int whiteMinorLow = m_mc.minimum[0][MC::Bishops] + m_mc.minimum[0][MC::Knights];
            const int lowShift = whiteMinorLow - bLow - nLow;
            const int highShift = m_mc.maximum[0][MC::Minors] - bHigh - nHigh + mx[MC::Minors];
            if (!bishopsFixed) {
                mn[MC::Bishops] = qint8(mn[MC::Bishops] + lowShift);
                mx[MC::Bishops] = qint8(mx[MC::Bishops] + highShift);
                markRange(k[MC::Bishops], mn[MC::Bishops], mx[MC::Bishops], true);
            }
            if (!knightsFixed) {
                mn[MC::Knights] = qint8(mn[MC::Knights] + lowShift);
                mx[MC::Knights] = qint8(mx[MC::Knights] + highShift);
                markRange(k[MC::Knights], mn[MC::Knights], mx[MC::Knights], true);
            }
        }
    }

    MC &m_mc;
    const char *m_p;
    bool m_whiteStar = false;
    bool m_blackEquals = false;
};

// The values of a slot to visit: those the table covers, plus the smallest
// one above its limit (every larger value gives the same flags).
int slotValues(int low, int high, int limit, int *values)
{
    // Bounds 0-9 with limit 2 give 0, 1, 2 and 3. At most limit + 2 values come out, which fits
    // the callers' arrays of ten; inverted bounds give none.
    int n = 0;
    low = qMax(low, 0);
    for (int v = low; v <= high; ++v) {
        if (v > limit) {
            values[n++] = v;
            break;
        }
        values[n++] = v;
    }
    return n;
}

// Black's range of a slot for a visited White count.
void blackRange(const MC &mc, int slot, int whiteCount, int *low, int *high)
{
    const quint8 kind = mc.kind[1][slot];
    *low = mc.minimum[1][slot];
    *high = mc.maximum[1][slot];
    // SameAsWhite replaces the stored bounds, while the relative kinds shift them. Only the low
    // end is raised to 0: -1Q against no white queen gives 0 to -1, an empty range that drops the
    // combination.
    if (kind == MC::SameAsWhite) {
        *low = *high = whiteCount;
    } else if (MC::isRelative(kind)) {
        *low += whiteCount;
        *high += whiteCount;
    }
    *low = qMax(*low, 0);
}

// One concrete set of counts as the Enumerator visits it, in slot order and without kings.
struct Side
{
    int q, r, b, n, p;
};

// The bishop classes a side with `bishops` bishops may have under its bishop kind.
int bishopClasses(int bishops, quint8 kind, int *classes)
{
    if (bishops == 0) {
        classes[0] = 0;
        return 1;
    }
    // Two bishops share one class, whatever squares they stand on.
    if (bishops == 2) {
        classes[0] = 3;
        return 1;
    }
    if (bishops > 2) {
        classes[0] = -1; // outside the table
        return 1;
    }
    if (kind == MC::DarkBishop) {
        classes[0] = MaterialClass::DarkBishop;
        return 1;
    }
    if (kind == MC::LightBishop) {
        classes[0] = MaterialClass::LightBishop;
        return 1;
    }
    // No colour was asked for, so either is possible. The o and s relations also arrive here and
    // are settled pair by pair in combination().
    classes[0] = MaterialClass::LightBishop;
    classes[1] = MaterialClass::DarkBishop;
    return 2;
}

// One bit for the pawn difference, from 34 for none to 38 for four or more, and bit 39 on top when
// neither side has pawns. 5 against 3 gives bit 36.
quint64 pawnBits(int white, int black)
{
    quint64 bits = quint64(1) << (34 + qMin(qAbs(white - black), 4));
    if (white == 0 && black == 0)
        bits |= 0x8000000000ull;
    return bits;
}

int classOf(const Side &s, int bishopClass)
{
    if (bishopClass < 0)
        return MaterialClass::Outside;
    return MaterialClass::classOf(s.q, s.r, bishopClass, s.n);
}

// Counts slots above their limit, not surplus pieces: three queens count once.
int overLimitCount(const Side &s)
{
    return int(s.q > TableLimit[0]) + int(s.r > TableLimit[1]) + int(s.b > TableLimit[2])
        + int(s.n > TableLimit[3]);
}

// Visits the admitted counts with White outside and Black inside, since Black's ranges may depend
// on the White counts just chosen. It keeps a reference to the constraints, which must outlive it.
class Enumerator
{
public:
    Enumerator(const MC &mc, int orientation)
        : m_mc(mc)
        , m_orientation(orientation)
    { }

    void run()
    {
        int qs[10], rs[10], bs[10], ns[10];
        const int nq = slotValues(m_mc.minimum[0][0], m_mc.maximum[0][0], TableLimit[0], qs);
        const int nr = slotValues(m_mc.minimum[0][1], m_mc.maximum[0][1], TableLimit[1], rs);
        const int nb = slotValues(m_mc.minimum[0][2], m_mc.maximum[0][2], TableLimit[2], bs);
        const int nn = slotValues(m_mc.minimum[0][3], m_mc.maximum[0][3], TableLimit[3], ns);
        for (int iq = 0; iq < nq; ++iq)
            for (int ir = 0; ir < nr; ++ir)
                for (int ib = 0; ib < nb; ++ib)
                    for (int in = 0; in < nn; ++in) {
                        // The separate ranges can admit pairs that the total forbids: for "BM",
                        // two bishops and a knight make 3 minors against a total of 2.
                        const int minors = bs[ib] + ns[in];
                        if (minors < m_mc.minimum[0][MC::Minors] || minors > m_mc.maximum[0][MC::Minors])
                            continue;
                        // The written range may reach 9, as with *P, but a side has at most eight
                        // pawns.
                        for (int p = qMax<int>(0, m_mc.minimum[0][4]); p <= qMin<int>(8, m_mc.maximum[0][4]);
                             ++p)
                            black(Side {qs[iq], rs[ir], bs[ib], ns[in], p});
                    }
    }

    // Still false after run() when nothing was admitted; enumerate() reports that as
    // NothingAdmissible.
    bool any = false;
    quint64 unionFlags = 0;
    // Starts with all bits set because take() narrows it by AND, so it means nothing until any is
    // true.
    quint64 commonDetails = ~quint64(0);

private:
    void black(const Side &w)
    {
        const int whiteCounts[4] = {w.q, w.r, w.b, w.n};
        int values[4][10];
        int counts[4];
        for (int s = 0; s < 4; ++s) {
            int low, high;
            blackRange(m_mc, s, whiteCounts[s], &low, &high);
            counts[s] = slotValues(low, high, TableLimit[s], values[s]);
        }
        int pLow, pHigh, mLow, mHigh;
        blackRange(m_mc, MC::Pawns, w.p, &pLow, &pHigh);
        // Side holds no minor total, so White's is summed here as the base for a relative M term.
        blackRange(m_mc, MC::Minors, w.b + w.n, &mLow, &mHigh);
        pHigh = qMin(pHigh, 8);
        for (int iq = 0; iq < counts[0]; ++iq)
            for (int ir = 0; ir < counts[1]; ++ir)
                for (int ib = 0; ib < counts[2]; ++ib)
                    for (int in = 0; in < counts[3]; ++in) {
                        const int minors = values[2][ib] + values[3][in];
                        if (minors < mLow || minors > mHigh)
                            continue;
                        for (int p = pLow; p <= pHigh; ++p)
                            combination(
                                w, Side {values[0][iq], values[1][ir], values[2][ib], values[3][in], p});
                    }
    }

    void combination(const Side &w, const Side &b)
    {
        const quint64 pawns = pawnBits(w.p, b.p);
        const int over = overLimitCount(w) + overLimitCount(b);
        // Only one slot of both sides together may lie outside the table; the OutsideTable bit
        // then stands in for the table flags. "QQ v Q" is taken that way, while "QQ v QQ" has two
        // such slots and is passed over.
        if (over > 1)
            return;
        if (over == 1) {
            take(OutsideTable | pawns);
            return;
        }
        int wClasses[2], bClasses[2];
        const int nw = bishopClasses(w.b, m_mc.kind[0][MC::Bishops], wClasses);
        const int nb = bishopClasses(b.b, m_mc.kind[1][MC::Bishops], bClasses);
        const quint8 blackKind = m_mc.kind[1][MC::Bishops];
        for (int i = 0; i < nw; ++i) {
            for (int j = 0; j < nb; ++j) {
                // The relation concerns one bishop against one. With no colour given there are
                // four class pairs, of which o or s keeps two.
                if (w.b == 1 && b.b == 1) {
                    const bool different = wClasses[i] != bClasses[j];
                    if (blackKind == MC::OppositeBishops && !different)
                        continue;
                    if (blackKind == MC::SameColouredBishops && different)
                        continue;
                }
                const int wc = classOf(w, wClasses[i]);
                const int bc = classOf(b, bClasses[j]);
                // Orientation 0 takes the sides as written, 1 takes them exchanged, and 2 takes
                // both.
                if (m_orientation != 1)
                    take(Board::g_materialTable[wc][bc] | pawns);
                if (m_orientation != 0)
                    take(Board::g_materialTable[bc][wc] | pawns);
            }
        }
    }

    void take(quint64 flags)
    {
        any = true;
        unionFlags |= flags;
        commonDetails &= flags;
    }

    const MC &m_mc;
    int m_orientation;
};

// Count comparison with the first side of the query given by `a` and the second by `b`.
bool countsMatch(const SideCounts &a, const SideCounts &b, const MC &mc)
{
    // The minors slot takes part too, so the total from an M term is enforced beside the separate
    // counts.
    for (int s = 0; s < MC::SlotCount; ++s) {
        if (a.count[s] < mc.minimum[0][s] || a.count[s] > mc.maximum[0][s])
            return false;
    }
    const quint8 whiteBishops = mc.kind[0][MC::Bishops];
    if (whiteBishops == MC::DarkBishop && a.bishopClass != MaterialClass::DarkBishop)
        return false;
    if (whiteBishops == MC::LightBishop && a.bishopClass != MaterialClass::LightBishop)
        return false;
    for (int s = 0; s < MC::SlotCount; ++s) {
        const quint8 kind = mc.kind[1][s];
        int low = mc.minimum[1][s];
        int high = mc.maximum[1][s];
        if (kind == MC::SameAsWhite
            || (s == MC::Bishops && (kind == MC::OppositeBishops || kind == MC::SameColouredBishops))) {
            // For o and s, Black's bishop count is first tied to White's; the check near the end
            // then demands that both be one.
            low = high = a.count[s];
        } else if (MC::isRelative(kind)) {
            low += a.count[s];
            high += a.count[s];
        }
        if (b.count[s] < low || b.count[s] > high)
            return false;
    }
    const quint8 blackBishops = mc.kind[1][MC::Bishops];
    if (blackBishops == MC::DarkBishop && b.bishopClass != MaterialClass::DarkBishop)
        return false;
    if (blackBishops == MC::LightBishop && b.bishopClass != MaterialClass::LightBishop)
        return false;
    if (blackBishops == MC::OppositeBishops || blackBishops == MC::SameColouredBishops) {
        const bool single = a.count[MC::Bishops] == 1 && b.count[MC::Bishops] == 1;
        const bool same = a.bishopClass == b.bishopClass;
        // Two dark bishops make same true, which fits s and fails o.
        if (!single || same != (blackBishops == MC::SameColouredBishops))
            return false;
    }
    return true;
}

// Black's minimum of a slot with relative kinds taken against White's minimum.
int blackMinimum(const MC &mc, int slot)
{
    // The result can be negative, as with -1 against a White minimum of 0. Callers clamp it or
    // compare it with a count, where a negative minimum is harmless.
    const quint8 kind = mc.kind[1][slot];
    if (kind == MC::SameAsWhite)
        return mc.minimum[0][slot];
    if (MC::isRelative(kind))
        return mc.minimum[0][slot] + mc.minimum[1][slot];
    return mc.minimum[1][slot];
}

// A single bishop of the other colour, or none, never becomes one of the asked colour; of two
// or more bishops (promoted ones too) any may be taken until one remains.
bool bishopColourLost(const SideCounts &side, quint8 kind)
{
    if (side.count[MC::Bishops] >= 2)
        return false;
    // A side without bishops counts as lost as well, since its class is neither dark nor light.
    if (kind == MC::DarkBishop)
        return side.bishopClass != MaterialClass::DarkBishop;
    if (kind == MC::LightBishop)
        return side.bishopClass != MaterialClass::LightBishop;
    return false;
}

// True when no later position can match with the first side given by `a`.
bool cannotMatchLater(const SideCounts &a, const SideCounts &b, const MC &mc)
{
    // Relies on the number of men never growing: a promotion only swaps a pawn for a piece.
    // Surplus material is no reason to stop, because it may still be captured.
    const SideCounts *sides[2] = {&a, &b};
    for (int c = 0; c < 2; ++c) {
        const SideCounts &side = *sides[c];
        int minima[5];
        for (int s = 0; s < 5; ++s)
            minima[s] = qMax(0, c == 0 ? int(mc.minimum[0][s]) : blackMinimum(mc, s));
        int total = 0, required = 0;
        // Minors stay out of the sums, where they would count bishops and knights twice.
        for (int s = 0; s < 5; ++s) {
            total += side.count[s];
            required += minima[s];
        }
        // If the query needs a queen, two rooks and three pawns, that is 6 men, and a side with 5
        // can never get there.
        if (total < required)
            return true;
        // Promotion to these pieces is not allowed for, so a shortage here decides at once.
        if (side.count[MC::Knights] < minima[MC::Knights] || side.count[MC::Bishops] < minima[MC::Bishops]
            || side.count[MC::Rooks] < minima[MC::Rooks])
            return true;
        // With two queens asked for, one on the board still goes on and none stops.
        if (side.count[MC::Queens] < minima[MC::Queens] - 1) // one promotion is allowed for
            return true;
        if (bishopColourLost(side, mc.kind[c][MC::Bishops]))
            return true;
    }
    return false;
}

int tableClass(const SideCounts &s)
{
    if (s.bishopClass < 0)
        return MaterialClass::Outside;
    return MaterialClass::classOf(
        s.count[MC::Queens], s.count[MC::Rooks], s.bishopClass, s.count[MC::Knights]);
}

} // namespace

int parse(MaterialConstraints &constraints, const char *text)
{
    // store() tells unnamed slots from zero counts by their kind, so old contents have to go
    // first.
    constraints.clear();
    if (!text)
        return BadSeparator;
    // Text up to the first colon is skipped. Nothing is trimmed after it, so a blank there already
    // ends White's side.
    if (const char *colon = std::strchr(text, ':'))
        text = colon + 1;
    return Parser(constraints, text).run();
}

int enumerate(quint64 &materialWord, MaterialConstraints &constraints, int orientation)
{
    constraints.varyingFlags = 0;
    if (constraints.maximum[0][MC::Queens] < constraints.minimum[0][MC::Queens])
        return NothingAdmissible;
    Enumerator enumerator(constraints, orientation);
    enumerator.run();
    if (!enumerator.any)
        return NothingAdmissible;
    materialWord = enumerator.unionFlags;
    // A bit varies when some combinations carry it and others do not. Going by the pawn bits
    // alone, "0-1P v K" gives bits 34 and 39 without a pawn and bit 35 with one; of these the mask
    // lets only bit 39 through.
    constraints.varyingFlags = (enumerator.unionFlags & ~enumerator.commonDetails) & DetailBits;
    return Success;
}

quint64 flagsOf(const SideCounts &white, const SideCounts &black)
{
    const int wc = tableClass(white);
    const int bc = tableClass(black);
    // Both classes are tested first to keep the table index in range. One side outside is enough
    // for OutsideTable.
    const quint64 flags = wc < MaterialClass::Count && bc < MaterialClass::Count
        ? Board::g_materialTable[wc][bc]
        : OutsideTable;
    return flags | pawnBits(white.count[MC::Pawns], black.count[MC::Pawns]);
}

// Cheap tests come first: pawns, then the flag word, then exact counts. cannotMatchLater() is
// asked only when the flags pass and the counts do not, so a failed flag test by itself never ends
// a game early.
int match(const SideCounts &white, const SideCounts &black, quint64 patternWord,
    const MaterialConstraints &mc, int orientation)
{
    // Pawns never return: too few pawns ends the game's chances at once.
    auto pawnsShort = [&mc](const SideCounts &a, const SideCounts &b) {
        return a.count[MC::Pawns] < mc.minimum[0][MC::Pawns]
            || b.count[MC::Pawns] < blackMinimum(mc, MC::Pawns);
    };
    const bool shortAsWritten = pawnsShort(white, black);
    const bool shortExchanged = pawnsShort(black, white);
    // When both orientations are searched the shortage must hold for both, as either one alone
    // could still match.
    if ((orientation == 0 && shortAsWritten) || (orientation == 1 && shortExchanged)
        || (orientation == 2 && shortAsWritten && shortExchanged))
        return 0;

    // Varying detail bits are missing from some admitted combinations, so a position must not be
    // measured by them.
    const quint64 pattern = patternWord & ~mc.varyingFlags;
    if (orientation != 1) {
        if (GameSignature::materialFlagsPass(pattern, flagsOf(white, black))) {
            if (countsMatch(white, black, mc))
                return 1;
            // With orientation 2 nothing is decided here; control goes on to the exchanged sides.
            if (orientation == 0)
                return cannotMatchLater(white, black, mc) ? 0 : 2;
        } else if (orientation == 0) {
            return 2;
        }
    }
    if (!GameSignature::materialFlagsPass(pattern, flagsOf(black, white)))
        return 2;
    if (countsMatch(black, white, mc))
        return 1;
    if (orientation == 1)
        return cannotMatchLater(black, white, mc) ? 0 : 2;
    // Both assignments of the sides must be hopeless before the game is given up.
    return cannotMatchLater(white, black, mc) && cannotMatchLater(black, white, mc) ? 0 : 2;
}

} // namespace MaterialQuery

// ---------------------------------------------------------------------------
// Board's members.

namespace {

MaterialQuery::SideCounts sideCounts(const Board &board, Color c)
{
    MaterialQuery::SideCounts side;
    // The counts sit in four-bit fields of one packed word: 0x01222080 unpacks to 1 queen, 2
    // rooks, 2 bishops, 2 knights and 8 pawns.
    const quint32 m = board.material[c];
    side.count[MaterialConstraints::Queens] = int((m >> 24) & 0xF);
    side.count[MaterialConstraints::Rooks] = int((m >> 20) & 0xF);
    side.count[MaterialConstraints::Bishops] = int((m >> 16) & 0xF);
    side.count[MaterialConstraints::Knights] = int((m >> 12) & 0xF);
    side.count[MaterialConstraints::Pawns] = int((m >> 4) & 0xF);
    side.count[MaterialConstraints::Minors]
        = side.count[MaterialConstraints::Bishops] + side.count[MaterialConstraints::Knights];
    const quint64 bishops = board.pieces(c, Bishop);
    switch (side.count[MaterialConstraints::Bishops]) {
    case 0:
        side.bishopClass = MaterialClass::NoBishop;
        break;
    case 1:
        // A lone bishop is classed by a test against the square-colour mask; for other numbers the
        // count alone decides.
        side.bishopClass
            = (bishops & Board::g_bbSqCol) ? MaterialClass::DarkBishop : MaterialClass::LightBishop;
        break;
    case 2:
        side.bishopClass = MaterialClass::BishopPair;
        break;
    default:
        side.bishopClass = -1;
        break;
    }
    return side;
}

} // namespace

int Board::setMaterialConstraints(MaterialConstraints &constraints, const char *text) const
{
    return MaterialQuery::parse(constraints, text);
}

int Board::enumerateMaterialCombinations(
    GameSignature &pattern, MaterialConstraints &constraints, Color orientation) const
{
    quint64 word = pattern.materialSig();
    const int code = MaterialQuery::enumerate(word, constraints, int(orientation));
    // On failure the pattern keeps its old signature, though varyingFlags has been reset all the
    // same.
    if (code == MaterialQuery::Success)
        pattern.setMaterialSig(word);
    return code;
}

int Board::materialMatch(
    const GameSignature &pattern, const MaterialConstraints &constraints, Color orientation) const
{
    // The sides are passed as they stand on the board; match() does any exchange itself.
    return MaterialQuery::match(sideCounts(*this, White), sideCounts(*this, Black), pattern.materialSig(),
        constraints, int(orientation));
}

// Makes a query from this board's own counts, with equal bounds in each slot, minors included. For
// a lone bishop the modifier changes only the kind, so the count stays at one.
void Board::buildMaterialConstraints(MaterialConstraints &constraints, BishopModifier modifier) const
{
    constraints.clear();
    for (Color c : {White, Black}) {
        const MaterialQuery::SideCounts side = sideCounts(*this, c);
        for (int s = 0; s < MaterialConstraints::SlotCount; ++s) {
            constraints.minimum[c][s] = constraints.maximum[c][s] = qint8(side.count[s]);
            constraints.kind[c][s] = MaterialConstraints::Exact;
        }
        if (side.count[MaterialConstraints::Bishops] != 1)
            continue;
        if (modifier == BishopSquareColours)
            constraints.kind[c][MaterialConstraints::Bishops] = side.bishopClass == MaterialClass::DarkBishop
                ? MaterialConstraints::DarkBishop
                : MaterialConstraints::LightBishop;
        else if (modifier == OppositeBishopsForBlack && c == Black)
            constraints.kind[c][MaterialConstraints::Bishops] = MaterialConstraints::OppositeBishops;
    }
}

// Allows one more piece of the type without demanding it: a slot at 1-1 becomes 1-2. Range
// replaces the previous kind, a bishop's colour marker included. Types without a slot, such as the
// king, change nothing and still return Success.
int Board::addMaterialConstraint(MaterialConstraints &constraints, Color c, PieceType type) const
{
    int slot;
    switch (type) {
    case Queen:
        slot = MaterialConstraints::Queens;
        break;
    case Rook:
        slot = MaterialConstraints::Rooks;
        break;
    case Bishop:
        slot = MaterialConstraints::Bishops;
        break;
    case Knight:
        slot = MaterialConstraints::Knights;
        break;
    case Pawn:
        slot = MaterialConstraints::Pawns;
        break;
    default:
        return MaterialQuery::Success;
    }
    constraints.maximum[c][slot] = qint8(constraints.maximum[c][slot] + 1);
    constraints.kind[c][slot] = MaterialConstraints::Range;
    // The total has to rise as well, or countsMatch() would still turn the extra bishop or knight
    // away.
    if (slot == MaterialConstraints::Bishops || slot == MaterialConstraints::Knights) {
        constraints.maximum[c][MaterialConstraints::Minors]
            = qint8(constraints.maximum[c][MaterialConstraints::Minors] + 1);
        constraints.kind[c][MaterialConstraints::Minors] = MaterialConstraints::Range;
    }
    return MaterialQuery::Success;
}
