// Merit rules; see merits.h.
#include "merits.h"

namespace helper {

namespace {

// Grades moves by rules on their scores. MeritReferenceOf condenses the best score and its rivals
// into a reference, against which SearchedMerit grades each line from 0 to 5; BookMerit uses 6 to
// 8, so the two ranges never overlap.
int Clamp(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

int Abs(int v)
{
    return v < 0 ? -v : v;
}

} // namespace

const char *KindWord(int kind)
{
    static const char *const kWords[5] = {"psac", "xsac", "bad", "obv", "book"};
    return kind >= 0 && kind < 5 ? kWords[kind] : "obv";
}

int LineKind(bool safeMove, bool obvious, int exchangeBalance)
{
    // A balance of exactly -225 already counts as a piece sacrifice.
    if (!safeMove)
        return exchangeBalance > -225 ? kKindExchangeSacrifice : kKindPieceSacrifice;
    return obvious ? kKindObvious : kKindBad;
}

MeritReference MeritReferenceOf(int top, const int *scores, int n, int topDepth)
{
    MeritReference r {top, -8192, 0, topDepth, 1.0};
    if (Abs(top) >= 192)
        r.scale = 192.0 / Abs(top);
    if (top >= 7800) {
        // Mating: the best line that does not mate is the reference.
        for (int i = 0; i < n; ++i)
            if (scores[i] < 7800 && scores[i] > r.x)
                r.x = scores[i];
        r.m = Clamp(Abs(r.x) / 3, 192, 384);
    } else if (top < -7799) {
        // Being mated: no line is better than another by a margin worth a merit.
        r.m = 0;
    } else {
        for (int i = 0; i < n; ++i)
            if (scores[i] <= top - 8 && scores[i] > r.x)
                r.x = scores[i];
        r.m = Clamp(Abs(top) / 3, 160, 384);
    }
    return r;
}

int SearchedMerit(const MeritReference &r, int s, int d)
{
    // Merit 5 needs a clear lead over the next line: with top 50 and x = -200, m is 160, and a
    // score of 50 exceeds -40.
    if (s > r.top - 8 && d >= r.topDepth)
        return s > r.x + r.m ? 5 : 4;
    if (r.top >= 193 && s < -192)
        return 0;
    if (r.top == 8191)
        return s > 7799 ? 3 : s > 640 ? 2 : s >= 193 ? 1 : 0;
    if (r.top >= 7800)
        return s > 640 ? 3 : s > 192 ? 2 : s >= -191 ? 1 : 0;
    const int diff = int((r.top - s) * r.scale);
    return diff > 192 ? 0 : diff > 96 ? 1 : diff >= 33 ? 2 : 3;
}

int BookMerit(int meritClass)
{
    return meritClass > 5 ? 8 : meritClass >= 3 ? 7 : 6;
}

} // namespace helper
