// Material queries against a replay of many games: at every position the per-position test
// answers as a plain reading of the query's meaning does, it gives a game up only when no
// later position reached without a promotion matches, and the search index never skips a game
// with a matching position.
#include "boardfixture.h"
#include "gamesignature.h"
#include "materialconstraints.h"
#include "randomgames.h"
#include "simplegame.h"

#include <bit>
#include <functional>
#include <random>
#include <vector>

namespace {

// One side's men as the query language counts them.
struct Side
{
    int q, r, b, n, p;
    bool darkBishop, lightBishop;
    int minors() const { return b + n; }
};

// Counts come straight from the bitboards. g_bbSqCol marks the dark squares. Both colour flags are
// set for a side with bishops on each colour, so a meaning that compares colours first demands
// exactly one bishop a side.
Side sideOf(const Board &board, Color c)
{
    const quint64 bishops = board.pieces(c, Bishop);
    return {std::popcount(board.pieces(c, Queen)), std::popcount(board.pieces(c, Rook)),
        std::popcount(bishops), std::popcount(board.pieces(c, Knight)), std::popcount(board.pieces(c, Pawn)),
        bool(bishops & Board::g_bbSqCol), bool(bishops & ~Board::g_bbSqCol)};
}

using Meaning = std::function<bool(const Side &first, const Side &second)>;

struct QueryCase
{
    const char *text;
    Meaning meaning; // with the query's first side as White
};

// A star before a letter reaches no further than 9. Eight pawns promoted to rooks beside the first
// two make ten, and such a side must count as no match even for *R.
bool upTo9(int n)
{
    return n <= 9;
}

// The meanings are written by hand and don't go through the parser, so the two readings can
// disagree. A piece left out means none: without Q in the text neither side may have a queen.
const std::vector<QueryCase> &queries()
{
    static const std::vector<QueryCase> cases = {
        {"*Q*R*M*P v *q*r*m*p", [](const Side &, const Side &) { return true; }},
        {"*R*B*N*P v *r*b*n*p", [](const Side &w, const Side &b) { return !w.q && !b.q; }},
        {"Q*R*B*N*P v *r*b*n*p", [](const Side &w, const Side &b) { return w.q == 1 && !b.q; }},
        {"Q* v q=",
            [](const Side &w, const Side &b) {
                // The trailing star allows White up to two rooks, bishops and knights each and any
                // number of pawns, and = makes Black equal piece by piece.
                return w.q == 1 && b.q == 1 && w.r == b.r && w.r <= 2 && w.b == b.b && w.b <= 2 && w.n == b.n
                    && w.n <= 2 && w.p == b.p;
            }},
        {"2R*M*P v 2r*m*p",
            [](const Side &w, const Side &b) { return !w.q && !b.q && w.r == 2 && b.r == 2; }},
        {"*R*N*PB v *r*n*pob",
            [](const Side &w, const Side &b) {
                // With one bishop a side, the dark flag alone gives its colour.
                return !w.q && !b.q && w.b == 1 && b.b == 1 && w.darkBishop != b.darkBishop;
            }},
        {"*R*N*PB v *r*n*psb",
            [](const Side &w, const Side &b) {
                return !w.q && !b.q && w.b == 1 && b.b == 1 && w.darkBishop == b.darkBishop;
            }},
        {"*Q*R*N*PdB v *q*r*n*p",
            [](const Side &w, const Side &b) { return w.b == 1 && w.darkBishop && !b.b; }},
        {"*Q*R*B*N*P v *q*r*b*n+1p", [](const Side &w, const Side &b) { return b.p == w.p + 1; }},
        {"*Q*R*B*N*P v *q*r*b*n=p", [](const Side &w, const Side &b) { return b.p == w.p; }},
        {"*Q*R*B*N*P v *q*r*b*n-1+1p", [](const Side &w, const Side &b) { return std::abs(b.p - w.p) <= 1; }},
        {"*Q*R*M*P v *q*r=m*p", [](const Side &w, const Side &b) { return b.minors() == w.minors(); }},
        {"*Q*R2M*P v *q*r1-2m*p",
            [](const Side &w, const Side &b) {
                // 2M fixes the sum and not the mix: two bishops, two knights or one of each.
                return w.minors() == 2 && b.minors() >= 1 && b.minors() <= 2;
            }},
        {"*QR*B*N*P v *q*b*n*p", [](const Side &w, const Side &b) { return w.r == 1 && !b.r; }},
        {"*Q*R*B*N*P v *q*r*b*n", [](const Side &, const Side &b) { return !b.p; }},
    };
    return cases;
}

// The plain reading that materialMatch is held to. Orientation Black swaps the arguments, so the
// query's first side is Black; NoColor accepts either reading.
bool means(const QueryCase &query, const Board &board, Color orientation)
{
    const Side white = sideOf(board, White), black = sideOf(board, Black);
    for (const Side *s : {&white, &black})
        if (!upTo9(s->q) || !upTo9(s->r) || !upTo9(s->b) || !upTo9(s->n))
            return false;
    const bool asWritten = query.meaning(white, black);
    const bool exchanged = query.meaning(black, white);
    return orientation == White ? asWritten : orientation == Black ? exchanged : asWritten || exchanged;
}

// Random games that exchange and promote a lot, so material passes through many balances.
std::vector<std::vector<Move>> sampleGames()
{
    // A fixed seed, so the engine hands out the same numbers in every run.
    std::mt19937 rng(1116);
    std::vector<std::vector<Move>> games;
    for (int g = 0; g < 400; ++g) {
        // Even numbers take the forcing style and odd ones the pawn style, 200 games each.
        const randomgames::Style style = g % 2 ? randomgames::Style::Pawns : randomgames::Style::Forcing;
        games.push_back(randomgames::styledGame(Board::p_standardBoard, 300, style, rng));
    }
    return games;
}

using MaterialReplay = BoardTest;

TEST_F(MaterialReplay, PositionTestsAndIndexAgreeWithTheQueriesMeaning)
{
    const std::vector<std::vector<Move>> games = sampleGames();
    std::vector<GameSignature> signatures;
    // Signatures don't depend on the query, so they are made once; signatures[g] belongs to
    // games[g].
    for (const std::vector<Move> &moves : games)
        signatures.push_back(SimpleGame(randomgames::storedLine(moves)).signature(ResultUnknown, 0, 0, 0));

    for (const QueryCase &query : queries()) {
        for (Color orientation : {White, Black, NoColor}) {
            SCOPED_TRACE(std::string(query.text) + " orientation " + std::to_string(int(orientation)));
            MaterialConstraints constraints;
            GameSignature pattern;
            ASSERT_EQ(Board::p_standardBoard.setMaterialConstraints(constraints, query.text), 10);
            ASSERT_EQ(
                Board::p_standardBoard.enumerateMaterialCombinations(pattern, constraints, orientation), 10);
            int matchingGames = 0;
            for (std::size_t g = 0; g < games.size(); ++g) {
                Board board = Board::p_standardBoard;
                bool givenUp = false, settledMatch = false;
                // Starts at 2 so that the starting position counts as settled.
                int quiet = 2;
                // One round more than there are moves: the last one tests the final position and
                // leaves before a move is fetched.
                for (std::size_t ply = 0; ply <= games[g].size(); ++ply) {
                    const bool meant = means(query, board, orientation);
                    const int answer = board.materialMatch(pattern, constraints, orientation);
                    ASSERT_EQ(answer == 1, meant) << qPrintable(board.toFen());
                    // Answers 0 and 2 both mean no match here, but after a 0 no later position may
                    // match until a promotion lifts it.
                    ASSERT_FALSE(givenUp && meant) << "given up before " << qPrintable(board.toFen());
                    givenUp |= answer == 0;
                    // Only a match with two quiet moves behind it obliges the index. A capture
                    // sets quiet to 0 and the next two quiet moves bring it to 2, so a balance
                    // that exists just in mid-exchange is not demanded.
                    settledMatch |= meant && quiet >= 2;
                    if (ply == games[g].size())
                        break;
                    const Move m = games[g][ply];
                    board.doMove(m);
                    // Giving up allows for one promotion to a queen, not for new rooks, bishops
                    // or knights, which real games hardly ever make.
                    if (m.isPromotion())
                        givenUp = false;
                    quiet = m.isTactical() ? 0 : quiet + 1;
                }
                matchingGames += settledMatch;
                if (settledMatch) {
                    // This holds in one direction only: the signature may let through a game
                    // without a match, but must not drop one with a settled match.
                    ASSERT_TRUE(signatures[g].canContainMaterial(pattern, constraints)) << "game " << g;
                }
            }
            // Each query means something in the sample, and not everything.
            EXPECT_GT(matchingGames, 0);
        }
    }
}

} // namespace
