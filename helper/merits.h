// The merit report of the analysis driver: every root line classed into a merit from 0 to 8 (book
// lines 6 to 8 by their class, searched lines 0 to 5 by their score against the best) and labelled
// with a kind word (sacrifice, bad, obvious, book). The rules are pure functions of the scores.
#pragma once

#include <cstdint>

namespace helper {

// Line kinds, the indices of the kind words.
constexpr int kKindPieceSacrifice = 0; // "psac"
constexpr int kKindExchangeSacrifice = 1; // "xsac"
constexpr int kKindBad = 2; // "bad"
constexpr int kKindObvious = 3; // "obv"
constexpr int kKindBook = 4; // "book"
const char *KindWord(int kind);

// Kind of a line from its pre-scan values: a sacrifice by the material it gives up (more than an
// exchange's worth: a piece), else obvious or bad.
int LineKind(bool safeMove, bool obvious, int exchangeBalance);

// Reference values of the searched lines of one report.
struct MeritReference
{
    int top; // score of the best line when the search ended
    int x; // the best score below the best (mates aside)
    int m; // margin above x that makes the best line the only good move
    int topDepth; // depth of the first line after the book lines were put first
    double scale; // large scores are compared on a compressed scale
};
MeritReference MeritReferenceOf(int top, const int *scores, int n, int topDepth);

// Merit 0 to 5 of a searched line of score s and depth d.
int SearchedMerit(const MeritReference &r, int s, int d);

// Merit of a book line by its class + 1 (1 to 8): 8 for the main moves above class 4, 7 for classes
// 2 to 4, 6 below.
int BookMerit(int meritClass);

} // namespace helper
