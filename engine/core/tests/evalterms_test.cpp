// Positional evaluation: spot values of every table, the numeric cases of the terms, colour
// symmetry over positions from random play, and the pawn-structure cache.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "eval.h"
#include "evalking.h"
#include "evalpawns.h"
#include "evalpieces.h"
#include "evalpositional.h"
#include "makemove.h"
#include "materialtable.h"
#include "matethreat.h"
#include "movegen.h"
#include "pawnrace.h"
#include "nodesearch.h"
#include "searchstate.h"
#include "setup.h"
#include "tables.h"
#include "tt.h"

using namespace engine;

namespace {

// The colour-mirrored FEN: ranks flipped, colours and side to move exchanged.
std::string MirrorFen(const std::string &fen)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= fen.size()) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos)
            end = fen.size();
        fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> ranks;
    start = 0;
    const std::string &board = fields[0];
    while (start <= board.size()) {
        size_t end = board.find('/', start);
        if (end == std::string::npos)
            end = board.size();
        ranks.push_back(board.substr(start, end - start));
        start = end + 1;
    }
    auto swapCase = [](std::string s) {
        for (char &ch : s)
            ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch))
                                                              : char(std::toupper(ch));
        return s;
    };
    std::string out;
    for (int i = int(ranks.size()) - 1; i >= 0; --i)
        out += swapCase(ranks[size_t(i)]) + (i ? "/" : "");
    out += fields[1] == "w" ? " b " : " w ";
    std::string castling = fields.size() > 2 ? fields[2] : "-";
    if (castling != "-") {
        std::string c = swapCase(castling), ordered;
        for (char k : std::string("KQkq"))
            if (c.find(k) != std::string::npos)
                ordered += k;
        castling = ordered;
    }
    out += castling;
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    if (ep != "-")
        ep[1] = ep[1] == '3' ? '6' : '3';
    out += " " + ep + " 0 1";
    return out;
}

class EvalTermsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        static bool tableReady = false;
        if (!tableReady) {
            material::InitMaterialTable();
            tableReady = true;
        }
        ResetEvalState();
    }
    int Eval(const char *fen)
    {
        SearchPosition &pos = Setup(fen);
        return Evaluate(pos, 1, 128, -16384, 16384);
    }
    int EvalText(const std::string &fen) { return Eval(fen.c_str()); }
};

// The legal moves of a position, in generation order, for random play.
std::vector<MoveCode> LegalMoves(SearchPosition &pos)
{
    const int n = GenerateMoveList(pos, 1, 0);
    ScoredMove *list = BlockOf(&pos)->listStart[1];
    std::vector<MoveCode> legal;
    for (int i = 0; i < n; ++i) {
        if (MakeMove(pos, list[i].move))
            legal.push_back(list[i].move);
        UnmakeMove(pos);
    }
    return legal;
}

} // namespace

TEST(EvalTables, SpotValuesOfEveryTable)
{
    struct Case
    {
        const char *name;
        int actual, mg, eg;
    };
    const Case cases[] = {
        {"pawn placement d4", kPawnPlacement[3][3], 24, 0},
        {"pawn placement a6", kPawnPlacement[5][0], -8, 0},
        {"attacked by pawn rank 5", kAttackedByPawn[5], 10, 10},
        {"unopposed covered twice r6", kUnopposedCovered[2][6], 259, 145},
        {"unopposed covered none r4", kUnopposedCovered[0][4], 44, 25},
        {"unopposed defended once r5", kUnopposedDefended[0][5], 81, 45},
        {"opposed covered once r3", kOpposedCovered[1][3], 10, 5},
        {"opposed defended twice r6", kOpposedDefended[1][6], 86, 48},
        {"passed by file d", kPassedByFile[3], -8, -5},
        {"passed covered r6", kPassedCovered[6], 266, 224},
        {"passed defended r5", kPassedDefended[5], 54, 54},
        {"path state 0 r6", kPassedPath[0][6], 144, 150},
        {"path state 2 r5", kPassedPath[2][5], 126, 164},
        {"path state 3 r4", kPassedPath[3][4], 6, 12},
        {"king multiplier r6", kPassedKingMultiplier[6], 0, 8},
        {"own rook block r6", kPassedOwnRookBlock[6], 42, 42},
        {"enemy block r5", kPassedEnemyBlock[5], 58, 80},
        {"rook on file r4", kPassedRookOnFile[4], 3, 6},
        {"knight b5", kKnightSquare[B5], 8, 4},
        {"knight h8", kKnightSquare[H8], -20, -24},
        {"bishop d5 mirrors d4", kBishopSquare[D5], 8, 16},
        {"bishop b8 mirrors b1", kBishopSquare[B8], -8, -12},
        {"rook d7", kRookSquare[D7], 6, 0},
        {"rook a3", kRookSquare[A3], -9, 0},
        {"queen c6 mirrors c3", kQueenSquare[C6], 0, 0},
        {"queen a8", kQueenSquare[A8], -12, -24},
        {"king g1", kKingSquare[G1], 20, 20},
        {"king d8", kKingSquare[D8], -90, 40},
        {"knight mobility 8", kKnightMobility[8], 31, 23},
        {"bishop mobility 2", kBishopMobility[2], 1, -14},
        {"rook mobility 14", kRookMobility[14], 18, 12},
        {"queen mobility 15", kQueenMobility[15], 24, 10},
        {"queen mobility 27", kQueenMobility[27], 24, 11},
        {"knight outpost e6", kKnightOutpost[E6], 40, 25},
        {"knight outpost c4", kKnightOutpost[C4], 16, 10},
        {"bishop outpost b6", kBishopOutpost[B6], 17, 9},
        {"bishop outpost e3", kBishopOutpost[E3], 5, 3},
        {"seventh rank without pawns", kSeventhRank[0][6], 67, 31},
        {"seventh rank with pawns", kSeventhRank[1][6], 34, 31},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PairMg(c.actual), c.mg) << c.name;
        EXPECT_EQ(PairEg(c.actual), c.eg) << c.name;
    }
    struct Plain
    {
        const char *name;
        int actual, expected;
    };
    const Plain plain[] = {
        {"shelter t1 r1", kShelter[1][1], 35},
        {"shelter t3 none", kShelter[3][7], -12},
        {"storm t0 r0", kStorm[0][0], 47},
        {"storm t2 none", kStorm[2][7], 20},
        {"blocked r2", kBlockedStorm[2], 16},
        {"king danger 8", kKingDanger[8], 85},
        {"king danger 25", kKingDanger[25], 608},
        {"king danger 40", kKingDanger[40], 640},
        {"zone weight rook", kZonePieceWeight[kRook], 3},
        {"attacker weight all eight", AttackerWeight(0xff), 20},
        {"attacker weight queen and knight", AttackerWeight(0x42), 6},
        {"pawn-ending king d4", kPawnEndingKing[D4], 34},
        {"pawn-ending king a1", kPawnEndingKing[A1], -2},
        {"race bonus 7", kRaceBonus[7], 996},
        {"centre weight d4", kCentreWeight[D4], 6},
        {"centre weight b6", kCentreWeight[B6], 2},
    };
    for (const Plain &p : plain)
        EXPECT_EQ(p.actual, p.expected) << p.name;
}

TEST(EvalTables, PairsPackAndBlend)
{
    const int p = Pair(-7, -15) + Pair(3, 20);
    EXPECT_EQ(PairMg(p), -4);
    EXPECT_EQ(PairEg(p), 5);
    EXPECT_EQ(Blend(Pair(100, 20), 8), 100);
    EXPECT_EQ(Blend(Pair(100, 20), 0), 20);
    EXPECT_EQ(Blend(Pair(100, 20), 4), 60);
    EXPECT_EQ(Blend(Pair(-3, -4), 4), -Blend(Pair(3, 4), 4));
    EXPECT_EQ(PawnIslands(0xff), 1);
    EXPECT_EQ(PawnIslands(0x55), 4);
    EXPECT_EQ(PawnIslands(0), 0);
}

// The numeric cases of the terms, one row each.
TEST_F(EvalTermsTest, NumericCases)
{
    struct Case
    {
        const char *name;
        const char *fen;
        int (*measure)(SearchPosition &);
        int expected;
    };
    const Case cases[] = {
        {"start: white file mask", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            [](SearchPosition &pos) { return int(ProbePawnStructure(pos).fileMasks[0]); }, 0xff},
        {"start: no passed pawns", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            [](SearchPosition &pos) {
                const PawnEntry &e = ProbePawnStructure(pos);
                return int(e.fileMasks[2] | e.fileMasks[3]);
            },
            0},
        {"start: one island each, structure symmetric",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
            [](SearchPosition &pos) { return ProbePawnStructure(pos).score; }, 0},
        {"d5 passed: white passed mask", "4k3/pp4pp/8/3P4/8/8/6PP/4K3 w - - 0 1",
            [](SearchPosition &pos) { return int(ProbePawnStructure(pos).fileMasks[2]); }, 0x08},
        {"seventh-rank pawn outside the square", "8/P7/8/8/8/8/7k/4K3 b - - 0 1",
            [](SearchPosition &pos) {
                return PairEg(EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos))) >= 160 ? 1 : 0;
            },
            1},
        {"seventh-rank pawn inside the square", "1k6/P7/8/8/8/8/8/4K3 b - - 0 1",
            [](SearchPosition &pos) {
                return PairEg(EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos))) >= 160 ? 1 : 0;
            },
            0},
        {"rook behind a passed pawn carries it past a rook covering the square after the stop",
            "7k/r7/8/3P4/8/8/8/3R2K1 w - - 0 1",
            [](SearchPosition &pos) { return EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos)); },
            Pair(42, 91)},
        {"a queen behind a passed pawn counts as a queen: Qxd6 Qxd6 Bxd6 loses the stop square",
            "5r1k/8/8/3P4/1q6/b7/8/3Q2K1 w - - 0 1",
            [](SearchPosition &pos) { return EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos)); },
            Pair(10, 43)},
        {"doubled isolated pawns pay isolated and -10/-16 each", "4k3/8/8/8/3P4/3P4/8/4K3 w - - 0 1",
            [](SearchPosition &pos) { return ProbePawnStructure(pos).score; },
            // front pawn passed (placement only); rear pawn isolated, blocked, doubled
            Pair(24, 0) + Pair(16, 0) + Pair(-3, -12) + Pair(-10, -16) + Pair(0, -1)},
        {"backward pawn, defended opposed pawn, blocked isolated pawn", "4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1",
            [](SearchPosition &pos) { return ProbePawnStructure(pos).score; },
            // d3 backward (e5 holds d4, e4 is ahead), e4 opposed and defended once, e5 isolated and blocked
            Pair(16, 0) + Pair(-14, -18) + Pair(24, 0) + Pair(5, 3) - (Pair(24, 0) + Pair(-6, -8))},
        {"centre weights by square colour, blocked pawns fixing their front squares",
            "4k3/8/8/P3p3/4P3/2P5/8/4K3 w - - 0 1",
            [](SearchPosition &pos) {
                const uint8_t *w = ProbePawnStructure(pos).colourWeight;
                return w[0] | w[1] << 8 | w[2] << 16 | w[3] << 24;
            },
            // White: e4 and its front square e5 (light), a5 and c3 (dark); Black: e5 and e4 (dark)
            (6 + 6) | (1 + 4) << 8 | 0 << 16 | (6 + 6) << 24},
        {"no king safety against a lone rook", "4k3/8/8/8/8/8/PPP5/1K2r3 w - - 0 1",
            [](SearchPosition &pos) { return KingSafety(pos, kWhite); }, 0},
        {"undefended knight attacked by a pawn, no retreat", "4k3/8/8/8/2p5/3p4/1p6/N3K3 w - - 0 1",
            [](SearchPosition &pos) { return PairMg(PieceThreats(pos, kWhite)); }, -2 * ((416 >> 5) + 10)},
        {"undefended knight attacked by a pawn, safe retreat", "4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1",
            [](SearchPosition &pos) { return PairMg(PieceThreats(pos, kWhite)); }, -((416 >> 5) + 10)},
        {"knight held only by a bishop against a rook: overloaded defender",
            "4k3/8/8/3r4/8/3N4/4B3/4K3 w - - 0 1",
            [](SearchPosition &pos) { return PieceThreats(pos, kWhite); },
            -Pair((8 * (52 + 52)) >> 7, (8 * (52 + 52)) >> 6)},
        {"smothered knight check: mating flags for White's king", "q5k1/8/8/8/4n3/8/6PP/6RK w - - 0 1",
            [](SearchPosition &pos) {
                KingSafety(pos, kWhite);
                return int(pos.undoTop->flags & 0xf);
            },
            0x5},
        {"smothered knight check: largest threat 1248", "q5k1/8/8/8/4n3/8/6PP/6RK w - - 0 1",
            [](SearchPosition &pos) {
                KingSafety(pos, kWhite);
                return int(pos.largestThreat[kWhite]);
            },
            1248},
        {"queen on the diagonal to the square next to the king: danger bit",
            "r5k1/8/1q6/8/8/8/6PP/6K1 w - - 0 1",
            [](SearchPosition &pos) {
                KingSafety(pos, kWhite);
                return int(pos.undoTop->flags & 0xf);
            },
            0x4},
        {"no knight check square: no flags", "q5k1/8/8/8/8/8/6PP/4n1RK w - - 0 1",
            [](SearchPosition &pos) {
                KingSafety(pos, kWhite);
                return int(pos.undoTop->flags & 0xf);
            },
            0},
        {"rook and d-pawn against rook, king on the promotion square: scale 16",
            "3k4/r7/8/3P4/8/3K4/8/7R w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.endgameScale);
            },
            16},
        {"rook and b-pawn against rook, king on the promotion square: scale 8",
            "1k6/r7/8/1P6/8/1K6/8/7R w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.endgameScale);
            },
            8},
        {"queen against c-pawn on the seventh, queen's king close: no draw",
            "8/8/8/8/8/8/2p5/k2K3Q w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0},
        {"queen against c-pawn on the seventh, king in the corner, queen's king far: drawn",
            "7K/8/8/8/8/8/2p5/k6Q b - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0xe00},
        {"king and two knights against a bare king in the corner, knights to move: the draw value",
            "7k/8/8/8/8/8/8/KNN5 w - - 0 1",
            [](SearchPosition &pos) { return Evaluate(pos, 1, 128, -16384, 16384); }, 0},
        {"king and two knights against a bare king in the corner, king to move: dead draw",
            "7k/8/8/8/8/8/8/2KNN3 b - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0xd00},
        {"KPK won: Ke6 Pe5 against Ke8, White to move", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
            [](SearchPosition &pos) {
                uint32_t verdict = 0;
                const int s
                    = ClassifyKingPawnVsKing(kWhite, KingSquare(pos, 0), KingSquare(pos, 1), E5, verdict);
                return verdict == 0x700 ? s : -1;
            },
            1322},
        {"KPK through the frame: won verdict", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0x700},
        {"KPK, defender to move: lost verdict", "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0x600},
        {"KPK verdict: rook pawn with the king in front is drawn", "k7/8/8/8/P7/8/8/4K3 w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0xe00},
        {"KPK defender takes the undefended pawn", "8/8/8/8/8/8/3kP3/7K b - - 0 1",
            [](SearchPosition &pos) {
                const int s = Evaluate(pos, 1, 128, -16384, 16384);
                return (pos.undoTop->flags & 0xf00) == 0xe00 ? s : -9999;
            },
            -118 >> 7}, // the draw score: draw value plus the material difference >> 7
        {"pawn ending fortress on the a-file", "k7/8/p7/8/P7/8/8/4K3 w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0xe00},
        {"wrong bishop, king on the promotion square", "k7/8/8/P7/8/8/8/2B1K3 w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0xe00},
        {"right bishop, no draw", "k7/8/8/P7/8/8/8/3BK3 w - - 0 1",
            [](SearchPosition &pos) {
                Evaluate(pos, 1, 128, -16384, 16384);
                return int(pos.undoTop->flags & 0xf00);
            },
            0},
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        EXPECT_EQ(c.measure(pos), c.expected) << c.name;
    }
}

TEST_F(EvalTermsTest, KingShelterTable)
{
    struct Case
    {
        const char *fen;
        int side, square, expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", kWhite, G1, 105 - 68},
        {"4k3/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", kWhite, G1, 105 - (20 + 12 + 24)},
        {"4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", kWhite, G1, 105 - (20 + 16 + 24)},
        {"6k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", kBlack, G8, 105 - 68},
        {"6k1/5ppp/6P1/8/8/8/8/4K3 b - - 0 1", kBlack, G8, 105 - (20 + 16 + 24)},
        {"4k3/8/8/8/8/8/8/K7 w - - 0 1", kWhite, A1, -2 - 24 - 12 - (24 + 24 + 20)},
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        EXPECT_EQ(KingShelter(pos, c.side, c.square), c.expected) << c.fen;
    }
}

TEST_F(EvalTermsTest, KingSafetyFactorWithQueenAndRook)
{
    // With a queen and a rook against it the factor is 10: the term is (s1 * 10 / 16) * 5 / 4.
    SearchPosition &pos = Setup("3qk2r/8/8/8/8/8/5PPP/6K1 w k - 0 1");
    EXPECT_EQ(KingAttackFactor(pos, kBlack), 10);
    EXPECT_LE(KingAttackFactor(pos, kWhite), 0); // no pieces at all
    const int term = KingSafety(pos, kWhite);
    EXPECT_NE(term, 0);
    // The Playing Style side's own king term is not multiplied by 5/4.
    g_eval.styleSide = kWhite + 1;
    const int styled = KingSafety(pos, kWhite);
    g_eval.styleSide = 0;
    EXPECT_EQ(term, (styled * 5) >> 2);
}

TEST_F(EvalTermsTest, MatingKnightCheckIsHandedToTheSearch)
{
    SearchPosition &pos = Setup("q5k1/8/8/8/4n3/8/P5PP/6RK w - - 0 1");
    ASSERT_EQ(MakeMove(pos, MakeMoveCode(A2, A3)), 1);
    KingSafety(pos, kWhite);
    EXPECT_EQ(pos.undoTop->storedMove, MakeMoveCode(E4, F2));
    EXPECT_NE(pos.undoTop->flags & 0x800000, 0u);
    UnmakeMove(pos);
}

// King-safety threats handed to the search, for both colours: each case is played as written and
// colour-mirrored (squares ^ 56), after a quiet move of the king's own side.
struct KingThreatCase
{
    const char *fen;
    int lastFrom, lastTo; // the defending side's last move
    uint32_t flag; // flag expected in the record (0: none of the stored-threat flags)
    int stored; // expected stored word, White's view; for slider lines: square + 64 x class
    bool matingNet; // flags bit 2 (White's king) expected
};

class KingThreatTest : public EvalTermsTest
{
protected:
    void Check(const KingThreatCase &c)
    {
        for (int side = kWhite; side <= kBlack; ++side) {
            const std::string fen = side == kWhite ? std::string(c.fen) : MirrorFen(c.fen);
            const int flip = side == kWhite ? 0 : 56;
            SearchPosition &pos = Setup(fen.c_str());
            ASSERT_EQ(MakeMove(pos, MakeMoveCode(c.lastFrom ^ flip, c.lastTo ^ flip)), 1) << fen;
            KingSafety(pos, side);
            const uint32_t flags = pos.undoTop->flags;
            EXPECT_EQ(flags & kKingAttackFlags, c.flag) << fen;
            int expected = c.stored;
            if (c.flag == kUndoSliderMateLine)
                expected = ((c.stored & 63) ^ flip) | (c.stored & ~63);
            else if (c.flag != 0)
                expected
                    = MakeMoveCode(MoveFrom(MoveCode(c.stored)) ^ flip, MoveTo(MoveCode(c.stored)) ^ flip);
            if (c.flag != 0) {
                EXPECT_EQ(pos.undoTop->storedMove, expected) << fen;
            }
            EXPECT_EQ((flags & (4u << side)) != 0, c.matingNet) << fen;
            UnmakeMove(pos);
        }
    }
};

TEST_F(KingThreatTest, SliderReachingTheBackRankLine)
{
    const KingThreatCase cases[] = {
        // The rook covers e1 and the line f1-h1 holds the only escapes; White's knight eyes the rook.
        {"q3r1k1/8/8/1N6/8/8/5PPP/6K1 w - - 0 1", B5, C7, kUndoSliderMateLine, E8 + 64 * 16, true},
        // Nobody of White's bears on the rook's square: the net is marked, nothing stored.
        {"q3r1k1/8/8/8/8/8/5PPP/B5K1 w - - 0 1", A1, B2, 0, 0, true},
        // An escape off the line (h2 is free): no stored threat.
        {"q3r1k1/8/8/1N6/8/8/5PP1/6K1 w - - 0 1", B5, C7, 0, 0, true},
    };
    for (const KingThreatCase &c : cases)
        Check(c);
}

TEST_F(KingThreatTest, FianchettoCornerAndKnightEscapes)
{
    const KingThreatCase cases[] = {
        // Bishop and pawn shield g1; Black's bishop can trade off the fianchetto bishop.
        {"q3k3/8/8/8/8/6Pb/P4PBP/2R3K1 w - - 0 1", A2, A3, kUndoThreatMoveStored, MakeMoveCode(H3, G2), true},
        // Without the pawn on g3 there is no corner pattern.
        {"q3k3/8/8/8/8/7b/P4PBP/2R3K1 w - - 0 1", A2, A3, 0, 0, false},
        // Knight check on f2, but g1 is held only by that knight: the jump frees it.
        {"q5k1/8/8/8/8/7n/P5PP/7K w - - 0 1", A2, A3, 0, 0, false},
        // The queen holds g1 as well: Nf2 is mate.
        {"6k1/8/8/2q5/8/7n/P5PP/7K w - - 0 1", A2, A3, kUndoThreatMoveStored, MakeMoveCode(H3, F2), true},
    };
    for (const KingThreatCase &c : cases)
        Check(c);
}

TEST_F(EvalTermsTest, AvoidDrawPullsFewPawnFilesTowardsTheDraw)
{
    // Equal pieces (the option needs equal phase weights), White a pawn up on four pawn files.
    const char *fen = "2r3k1/5ppp/8/8/8/8/4PPPP/2R3K1 w - - 0 1";
    const int plain = Eval(fen);
    g_optionBits[0] |= kOptionAvoidDraw;
    const int avoided = Eval(fen);
    const int mirrored = EvalText(MirrorFen(fen));
    g_optionBits[0] &= ~kOptionAvoidDraw;
    EXPECT_GT(plain, 0);
    EXPECT_LT(avoided, plain);
    EXPECT_EQ(avoided, mirrored);
}

TEST_F(EvalTermsTest, KnightOutpostNeedsSafetyFromEnemyPawns)
{
    // An f-pawn can still drive the knight away from e5; an h-pawn cannot.
    auto pieces = [this](const char *fen) {
        SearchPosition &pos = Setup(fen);
        return EvaluatePieces(pos, kWhite, ProbePawnStructure(pos));
    };
    const int chased = pieces("4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1");
    const int outpost = pieces("4k3/7p/8/4N3/3P4/8/8/4K3 w - - 0 1");
    EXPECT_EQ(outpost - chased, Pair(32, 20));
}

TEST_F(EvalTermsTest, KingReachesSquare)
{
    SearchPosition &pos = Setup("8/8/8/8/8/8/k7/4K3 w - - 0 1");
    int close = 0;
    EXPECT_EQ(KingReachesSquare(pos, kWhite, H4, 0, close), 1); // two steps closer
    EXPECT_EQ(close, 0);
    EXPECT_EQ(KingReachesSquare(pos, kWhite, A5, 0, close), 0); // farther away
    EXPECT_EQ(close, 0);
}

TEST_F(EvalTermsTest, PassedPawnRaceInPawnEndings)
{
    struct Case
    {
        const char *fen;
        int race; // White's view; the colour-mirrored position gives the negative
    };
    const Case cases[] = {
        // c6 queens two tempi ahead of h3, nothing sees c8: U[5].
        {"8/7k/2P5/8/8/7p/8/K7 w - - 0 1", 776},
        // The same race, but the enemy king looks down the open eighth rank at c8.
        {"7k/8/2P5/8/8/7p/8/K7 w - - 0 1", 0},
        // The black king is in time for e8, but White's king holds it first.
        {"8/5K2/1k6/p3P3/8/8/8/8 w - - 0 1", 700},
        // Without that king e5 is caught and Black's a-pawn wins the race: -U[3].
        {"8/8/1k6/p3P3/8/8/7K/8 w - - 0 1", -622},
        // From h6 the king holds e8 only narrowly (a close call): U[4] >> 1.
        {"8/8/1k5K/p3P3/8/8/8/8 w - - 0 1", 700 >> 1},
    };
    for (const Case &c : cases) {
        int perPawn[2] = {0, 0};
        EXPECT_EQ(PassedPawnRace(Setup(c.fen), perPawn), c.race) << c.fen;
        const std::string mirrored = MirrorFen(c.fen);
        EXPECT_EQ(PassedPawnRace(Setup(mirrored.c_str()), perPawn), -c.race) << mirrored;
    }
}

TEST_F(EvalTermsTest, KingPawnRepetitionCountsTheGameRecord)
{
    // Won for White; the kings shuffle e6-f6 / e8-f8 in the game itself, before any search.
    Setup("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1");
    uint32_t verdict = 0;
    g_rootPly = int(RootPosition().ply);
    const int plain = EvaluateKingPawnVsKing(RootPosition(), kWhite, verdict);
    ASSERT_EQ(verdict, kVerdictWon);
    const char *cycle[] = {"e6f6", "e8f8", "f6e6", "f8e8"};
    const int expected[] = {plain, plain >> 1}; // one earlier occurrence, then two
    for (int round = 0; round < 2; ++round) {
        for (const char *m : cycle)
            ASSERT_TRUE(ApplyGameMove(RootPosition().sideToMove, Move(m))) << m;
        SearchPosition &root = RootPosition();
        g_rootPly = int(root.ply);
        EXPECT_EQ(EvaluateKingPawnVsKing(root, kWhite, verdict), expected[round]) << round;
    }
}

// Passed-pawn terms of one White pawn, each row worked out from the tables: d5 pays -8/-5 by file
// and 0/3 per unit of king distance; the stop square d6 decides the path state.
TEST_F(EvalTermsTest, PassedPawnPathRookAndBlockTerms)
{
    auto passed = [this](const std::string &fen) {
        SearchPosition &pos = Setup(fen.c_str());
        return EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos));
    };
    const struct
    {
        const char *what, *fen;
        int value;
    } cases[] = {
        // d = 5 - 8 - 4; the rook behind costs 3/6; d6 is lost to the king, and with more enemy
        // rooks behind than own ones the path state is 3 (6/12), not 0.
        {"enemy rook behind, stop lost", "8/4k3/8/3P4/8/7K/8/3r4 w - - 0 1",
            Pair(-8, -5) + Pair(0, -21) - Pair(3, 6) + Pair(6, 12)},
        // Blocked by its own rook: 16/21 in place of path state 0.
        {"own rook on the stop square", "8/4k3/3R4/3P4/8/7K/8/8 w - - 0 1", Pair(-8, -5) + Pair(0, -21) + Pair(16, 21)},
        // Blocked by an enemy knight: 12/30 while the knight is safe, path state 0 (18/36) when a
        // bishop threatens it. d = 5 * 4 - 2 * 5 - 6.
        {"safe enemy blocker", "7k/8/3n4/3P4/8/8/8/K7 w - - 0 1", Pair(-8, -5) + Pair(0, 12) + Pair(12, 30)},
        {"threatened enemy blocker", "7k/8/3n4/3P4/5B2/8/8/K7 w - - 0 1", Pair(-8, -5) + Pair(0, 12) + Pair(18, 36)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(passed(c.fen), c.value) << c.what;

    // Own rook behind, enemy rook in front: the rook-on-file value 3/6, three times when the phase
    // weights of both sides add up to 4 (two rooks), once with a knight more.
    EXPECT_EQ(passed("3r3k/8/8/3P4/8/8/8/3R2K1 w - - 0 1") - passed("n2r3k/8/8/3P4/8/8/8/3R2K1 w - - 0 1"),
        Pair(6, 12));

    // Against a bare king, a5 needs three moves: a king four from a8 is outside the square with
    // White to move, inside it when it moves first.
    EXPECT_GE(PairEg(passed("8/8/4k3/P7/8/8/8/7K w - - 0 1")), 160);
    EXPECT_LT(PairEg(passed("8/8/4k3/P7/8/8/8/7K b - - 0 1")), 160);
}

// A pawn on the seventh rank with a safe stop square threatens to promote: L = 8 * 156 - 128 when
// the enemy does not guard the promotion square, as a bonus L >> shift and in the enemy's threats.
TEST_F(EvalTermsTest, SeventhRankPawnEntersTheThreatRecords)
{
    const int l = 8 * 156 - 128;
    struct Result
    {
        int value, largest, second;
    };
    auto run = [this](const char *fen, int largest, int second) {
        SearchPosition &pos = Setup(fen);
        pos.largestThreat[kBlack] = uint16_t(largest);
        pos.secondThreat[kBlack] = uint16_t(second);
        const int v = EvaluatePassedPawns(pos, kWhite, ProbePawnStructure(pos));
        return Result {v, pos.largestThreat[kBlack], pos.secondThreat[kBlack]};
    };
    const int bonus = l >> g_eval.pieceThreatShift[kWhite];
    // By file -8/-5, outside the square 160/160, d = 5 * 7 - 2 * 7 at 0/8, path state 1 224/224.
    const int base = Pair(-8, -5) + Pair(160, 160) + Pair(0, 8 * 21) + Pair(224, 224);

    // White to move and not in check: the bonus twice, both enemy threats become L.
    const Result moving = run("8/3P4/8/8/8/8/8/k6K w - - 0 1", 300, 100);
    EXPECT_EQ(moving.value, base + 2 * Pair(bonus, bonus));
    EXPECT_EQ(moving.largest, l);
    EXPECT_EQ(moving.second, l);

    // Black to move, nobody guards d8: L enters as any threat, the old largest moves down.
    const Result waiting = run("8/3P4/8/8/8/8/8/k6K b - - 0 1", 300, 100);
    EXPECT_EQ(waiting.value, base + Pair(bonus, bonus));
    EXPECT_EQ(waiting.largest, l);
    EXPECT_EQ(waiting.second, 300);

    // Black to move, only White's king guards d8: the second threat is the larger of the old
    // largest and L / 2.
    for (const int old : {300, 700}) {
        const Result guarded = run("8/3PK3/8/8/8/8/8/k7 b - - 0 1", old, 100);
        EXPECT_EQ(guarded.largest, l) << old;
        EXPECT_EQ(guarded.second, std::max(old, l / 2)) << old;
    }
}

// Won king and pawn against king with Kd a7, P b5, Ks c8: 16 * 7 - 8 + 2 * 3 + 1240 + 1 - 2 = 1349,
// halved towards zero in this one position, in every orientation.
TEST_F(EvalTermsTest, KingPawnWinIsHalvedInItsOnePosition)
{
    const struct
    {
        int side, strongKing, weakKing, pawn, score;
    } cases[] = {
        {kWhite, C8, A7, B5, 674},
        {kWhite, F8, H7, G5, 674},
        {kBlack, C1, A2, B4, 674},
        {kWhite, C8, A7, B4, 16 * 7 - 8 + 6 + 1200 + (1 + 1) - (2 + 1)},
    };
    for (const auto &c : cases) {
        uint32_t verdict = 0;
        EXPECT_EQ(ClassifyKingPawnVsKing(c.side, c.strongKing, c.weakKing, c.pawn, verdict), c.score) << c.pawn;
        EXPECT_EQ(verdict, kVerdictWon) << c.pawn;
    }
}

// The won verdict is held back while the root search runs its second and third iteration: the
// search counts the iterations it has completed, one and two at those times.
TEST_F(EvalTermsTest, KingPawnVerdictWaitsInTheSecondAndThirdIteration)
{
    SearchPosition &pos = Setup("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1");
    const int32_t savedIterations = Search.iterations;
    const struct
    {
        int completed;
        uint32_t verdict;
    } cases[] = {{0, kVerdictWon}, {1, 0}, {2, 0}, {3, kVerdictWon}, {9, kVerdictWon}};
    for (const auto &c : cases) {
        Search.iterations = c.completed;
        uint32_t verdict = 0xf00;
        EXPECT_EQ(EvaluateKingPawnVsKing(pos, kWhite, verdict), 1322) << c.completed;
        EXPECT_EQ(verdict, c.verdict) << "iteration " << c.completed + 1;
    }
    Search.iterations = savedIterations;
}

TEST_F(EvalTermsTest, CheckingSliderReachesTheSquareBehindTheKing)
{
    // The rook checks along the e-file; the terms must see the knight behind the king as attacked.
    static uint32_t seenAttack;
    static uint16_t seenSlots;
    int (*const previous)(SearchPosition &, int, int, int) = EvaluatePositionalHook;
    EvaluatePositionalHook = [](SearchPosition &p, int, int score, int) {
        seenAttack = p.attacks[kBlack][E1].direct;
        seenSlots = p.attackedSlots[kWhite];
        return score;
    };
    SearchPosition &pos = Setup("4r2k/8/8/8/8/8/4K3/4N3 w - - 0 1");
    AttackEntry before[2][64];
    std::memcpy(before, pos.attacks, sizeof before);
    const uint16_t slotsBefore = pos.attackedSlots[kWhite];
    const uint64_t squaresBefore = pos.attackedSquares;
    Evaluate(pos, 1, 128, -16384, 16384);
    EvaluatePositionalHook = previous;

    EXPECT_NE(seenAttack & kAttackRookMask, 0u);
    EXPECT_EQ(seenAttack >> 28, 1u);
    EXPECT_NE(seenSlots & pos.squareSlot[E1], 0);
    // Taken off again afterwards.
    EXPECT_EQ(std::memcmp(before, pos.attacks, sizeof before), 0);
    EXPECT_EQ(pos.attackedSlots[kWhite], slotsBefore);
    EXPECT_EQ(pos.attackedSquares, squaresBefore);
}

TEST_F(EvalTermsTest, KingReachesSquareCountsNarrowWins)
{
    // Equal distances to d4: the kings facing each other on the file is a narrow win (a close
    // call); shifted off the file, the white king is shouldered out.
    struct Case
    {
        const char *fen;
        int reaches, closeCalls;
    };
    const Case cases[] = {
        {"8/8/3K4/8/8/8/3k4/8 w - - 0 1", 1, 1},
        {"8/8/4K3/8/8/8/3k4/8 w - - 0 1", 0, 0},
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        int close = 0;
        EXPECT_EQ(KingReachesSquare(pos, kWhite, D4, 0, close), c.reaches) << c.fen;
        EXPECT_EQ(close, c.closeCalls) << c.fen;
    }
}

TEST_F(EvalTermsTest, MopUpPullsTheBareKingToTheEdge)
{
    const int centre = Eval("8/8/8/3k4/8/8/8/KRB5 w - - 0 1");
    const int edge = Eval("7k/8/8/8/8/8/8/KRB5 w - - 0 1");
    EXPECT_GT(edge, centre);
}

TEST_F(EvalTermsTest, TornPawnCacheEntryIsRecomputed)
{
    SearchPosition &pos = Setup("4k3/pp4pp/8/3P4/8/8/6PP/4K3 w - - 0 1");
    ClearPawnCache();
    PawnEntry &slot = PawnCacheSlot(pos.pawnKey);
    std::memset(&slot, 0, sizeof slot);
    slot.score = 12345; // a foreign entry whose check word does not match
    slot.check = 777;
    PawnEntry fresh;
    ComputePawnStructure(pos, fresh);
    const PawnEntry &used = ProbePawnStructure(pos);
    EXPECT_EQ(used.score, fresh.score);
    EXPECT_EQ(used.fileMasks[2], 0x08);
    EXPECT_NE(slot.check, 777u); // stored again, check word last
}

// A pawn's span: the ranks 3-6 it attacks on its way forward, which ends before a pawn, before the
// last rank, and before a square that more enemy pawns attack than own ones.
TEST_F(EvalTermsTest, PawnSpansEndWhereTheAdvanceStops)
{
    struct Case
    {
        const char *fen;
        int file;
        uint8_t spans;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 4, 0x0f}, // free run to the last rank
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", 4, 0x03}, // e4 held by d5
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", 3, 0x30}, // d3 held by e2
        {"4k3/8/8/3p4/8/5P2/4P3/4K3 w - - 0 1", 4, 0x0f}, // e4 one against one: the way stays open
        {"4k3/8/8/2p1p3/8/5P2/4P3/4K3 w - - 0 1", 3, 0x00}, // no pawn on the file
        {"4k3/8/8/2p1p3/8/8/3P4/4K3 w - - 0 1", 3, 0x03}, // d4 held by two
        {"4k3/8/8/4p3/4P3/8/8/4K3 w - - 0 1", 4, 0x24}, // blocked face to face
        {"4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 7, 0xf0}, // Black's free run on the edge file
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", 4, 0x00}, // a pawn before promotion attacks rank 8 only
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        PawnEntry entry;
        ComputePawnStructure(pos, entry);
        EXPECT_EQ(entry.spans[c.file], c.spans) << c.fen;
    }
}

TEST_F(EvalTermsTest, ColourSymmetryOverRandomPlay)
{
    std::mt19937 rng(20261216);
    std::vector<std::string> fens;
    char buffer[128];
    for (int game = 0; game < 24 && fens.size() < 1000; ++game) {
        SearchPosition &pos = Setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        for (int ply = 0; ply < 90; ++ply) {
            const std::vector<MoveCode> legal = LegalMoves(pos);
            if (legal.empty() || pos.reversible >= 100)
                break;
            MakeMove(pos, legal[rng() % legal.size()]);
            PositionToFen(pos, buffer, sizeof buffer);
            fens.push_back(buffer);
        }
    }
    ASSERT_GE(fens.size(), 1000u);
    // Endings that random play seldom reaches: every class rule must be symmetric too.
    const char *endings[] = {"8/8/4k3/8/4P3/4K3/8/8 w - - 0 1", "8/8/4k3/8/4P3/4K3/8/8 b - - 0 1",
        "8/5pp1/4k3/8/3P4/4K3/6P1/8 w - - 0 1", "8/5pp1/4k3/8/3P4/4K3/6P1/8 b - - 0 1",
        "8/p7/8/2k5/8/2K5/P6P/8 b - - 0 1", "3k4/8/8/8/4K3/8/2p5/7Q w - - 0 1",
        "3k4/8/8/8/4K3/8/2p5/7Q b - - 0 1", "8/8/1k6/8/r7/3K4/1P6/5R2 w - - 0 1",
        "8/8/1k6/8/r7/3K4/1P6/5R2 b - - 0 1", "k7/8/8/P7/8/8/8/2B1K3 b - - 0 1",
        "8/8/3k4/8/8/8/8/2BNK3 w - - 0 1", "8/8/3k4/8/8/8/8/2BNK3 b - - 0 1", "7k/8/8/8/8/8/8/KRB5 b - - 0 1",
        "4k3/8/8/2n5/4P3/3B4/8/4K3 w - - 0 1", "4k3/8/8/2b5/4P3/3B4/8/4K3 b - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"};
    for (const char *fen : endings)
        fens.push_back(fen);
    int checked = 0;
    for (const std::string &fen : fens) {
        const int a = EvalText(fen);
        const int b = EvalText(MirrorFen(fen));
        EXPECT_EQ(a, b) << fen;
        ++checked;
    }
    EXPECT_EQ(checked, int(fens.size()));
}

// The king zone's sums, worked a row at a time, equal the square-by-square sums: every block of
// nine squares off the board's edge, with random squares left out, both sides, over random play
// from the start and from a middle game with the queens near the kings.
TEST_F(EvalTermsTest, KingZoneSumsByRowsEqualSquareBySquare)
{
    std::mt19937 rng(20261217);
    const char *starts[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1b2rk1/pp2qppp/2n1pn2/3p2B1/2PP4/2NQ1N2/PP3PPP/R4RK1 w - - 0 10"};
    int compared = 0, withOfficers = 0;
    for (const char *start : starts) {
        for (int game = 0; game < 6; ++game) {
            SearchPosition &pos = Setup(start);
            for (int ply = 0; ply < 60; ++ply) {
                for (int side = kWhite; side <= kBlack; ++side)
                    for (int rank = 1; rank <= 6; ++rank)
                        for (int file = 1; file <= 6; ++file) {
                            const int centre = MakeSquare(file, rank);
                            uint64_t zone = g_kingMask[centre] | SquareBit(centre);
                            if (rng() % 2)
                                zone &= rng() | (uint64_t(rng()) << 32);
                            const ZoneSums rows = KingZoneSums(pos, side, centre, zone);
                            const ZoneSums squares = KingZoneSumsOneByOne(pos, side, zone);
                            ASSERT_EQ(rows.units, squares.units) << centre;
                            ASSERT_EQ(rows.attackers, squares.attackers) << centre;
                            ASSERT_EQ(rows.defenders, squares.defenders) << centre;
                            ++compared;
                            if (zone & pos.bitboards[side ^ 1][0] & ~pos.bitboards[side ^ 1][kPawn])
                                ++withOfficers;
                        }
                const std::vector<MoveCode> legal = LegalMoves(pos);
                if (legal.empty())
                    break;
                MakeMove(pos, legal[rng() % legal.size()]);
            }
        }
    }
    EXPECT_GT(compared, 40000);
    EXPECT_GT(withOfficers, 5000);
}

// A draw that an endgame rule finds is still evaluated in full and cached; the dead draws of the
// bare material and a rule's scale of 0 are stored at once, without the full evaluation.
TEST_F(EvalTermsTest, RuleDrawsAreEvaluatedInFull)
{
    ASSERT_NE(tt::AllocateHash(1024, 0), 0u);
    struct Case
    {
        const char *name;
        const char *fen;
        uint32_t verdict;
        bool full, cached;
    };
    const Case cases[] = {
        {"queen against c-pawn, king in the corner, queen's king far", "7K/8/8/8/8/8/2p5/k6Q b - - 0 1", 0xe00,
            true, true},
        {"wrong bishop, king on the promotion square", "k7/8/8/P7/8/8/8/2B1K3 w - - 0 1", 0xe00, false, false},
        {"knight against a bare king", "8/8/8/4k3/8/8/8/2N1K3 w - - 0 1", 0xd00, false, false},
    };
    for (const Case &c : cases) {
        for (const std::string &fen : {std::string(c.fen), MirrorFen(c.fen)}) {
            tt::ClearHash(true, 0);
            SearchPosition &pos = Setup(fen.c_str());
            const int s = pos.sideToMove;
            const int drawScore = ((pos.valueSum[s] - pos.valueSum[s ^ 1]) >> 7) + Search.drawValue[s];
            EXPECT_EQ(Evaluate(pos, 1, 0, -16384, 16384), drawScore) << c.name << ": " << fen;
            EXPECT_EQ(pos.undoTop->flags & kVerdictMask, c.verdict) << c.name << ": " << fen;
            EXPECT_EQ((pos.undoTop->flags & kEvalComputed) != 0, c.full) << c.name << ": " << fen;
            const uint64_t entry = tt::Hash.auxTables[s][uint32_t(pos.key) & tt::Hash.auxMask];
            EXPECT_EQ(entry != 0, c.cached) << c.name << ": " << fen;
            if (c.cached) {
                EXPECT_EQ(int((entry >> 8) & 0xfff) - 2048, drawScore) << c.name << ": " << fen;
            }
        }
    }
    tt::ReleaseTables(true);
}

// The opposition term of pawn endings: with no passed pawn and no spare-tempo gain on either
// side, handing the move over changes nothing but that term. The kings stand on the e-file, their
// Manhattan distance d, the waiting moves equal (blocked e-pawns) or unequal (Black's d7-d6).
TEST_F(EvalTermsTest, OppositionDecidesByTheSmallerTempoCount)
{
    auto ending = [this](const std::string &fen) { // White's view
        SearchPosition &pos = Setup(fen.c_str());
        const int stronger = pos.valueSum[kBlack] > pos.valueSum[kWhite] ? kBlack : kWhite;
        uint32_t verdict = 0;
        const int v = EvaluatePawnEnding(pos, pos.sideToMove, 0, stronger, verdict);
        EXPECT_EQ(verdict, 0u) << fen;
        return pos.sideToMove == kWhite ? v : -v;
    };
    struct Case
    {
        const char *board;
        int swing; // White to move less Black to move, in White's view
    };
    const Case cases[] = {
        // Equal counts (0 and 0): O[d] for White to move, its negation for Black; d 3 gives 33.
        {"8/8/4k3/4p3/4P3/4K3/8/8", 66},
        // White 0, Black 1: O at d made even (the smaller count 0, at d's parity, plus d).
        {"8/3p4/4k3/4p3/4P3/4K3/8/8", -66}, // d 3: O[4] = -33
        {"8/3p4/4k3/4p3/4P3/8/3K4/8", -48}, // d 5: O[6] = -24
        {"4k3/3p4/8/4p3/4P3/8/8/2K5", -24}, // d 9: O[10] = -12
        // d 14: held at 13 for White to move (the mover has fewer), O[13] = 6, and at 14 for Black
        // to move, -O[14] = 6.
        {"7k/3p4/8/4p3/4P3/8/8/K7", 0},
    };
    for (const Case &c : cases) {
        const std::string white = std::string(c.board) + " w - - 0 1", black = std::string(c.board) + " b - - 0 1";
        EXPECT_EQ(ending(white) - ending(black), c.swing) << c.board;
        EXPECT_EQ(ending(MirrorFen(white)), -ending(white)) << c.board;
        EXPECT_EQ(ending(MirrorFen(black)), -ending(black)) << c.board;
    }
}

// Whole pawn-ending scores worked out term by term (White's view; no passed pawn gets through, so
// the race term is 0; a quarter of the value-sum difference is added).
TEST_F(EvalTermsTest, PawnEndingTermsAddUp)
{
    auto ending = [this](const std::string &fen) {
        SearchPosition &pos = Setup(fen.c_str());
        uint32_t verdict = 0;
        const int v = EvaluatePawnEnding(pos, pos.sideToMove, 0, kWhite, verdict);
        return pos.sideToMove == kWhite ? v : -v;
    };
    const struct
    {
        const char *what, *fen;
        int score;
    } cases[] = {
        // Two pawns each, spare moves 3 (a2) against 3 (a7), h4/h5 blocked, kings 10 - 10: the side
        // not to move reaches 2n with its pawn count, 8 * (3 / 2) + O[3]. Opposition O[7 + 2 * 3] = 6
        // for the mover.
        {"spare tempi, White to move", "4k3/p7/8/7p/7P/8/P7/4K3 w - - 0 1", -(8 + 33) + 6},
        {"spare tempi, Black to move", "4k3/p7/8/7p/7P/8/P7/4K3 b - - 0 1", (8 + 33) - 6},
        // Black has no pawns: 4 * 6 spare moves, kings 10 - 2, White's spare tempi 8 * 3 + O[3],
        // opposition O[10] = -12, per-pawn 8 * (2 + 2) / 2, and 400 once s is above 64.
        {"pawns against a bare king", "1k6/8/8/8/8/8/PP6/4K3 w - - 0 1", 24 + 8 + 57 - 12 + 16 + 400 + 59},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ending(c.fen), c.score) << c.what;
        EXPECT_EQ(ending(MirrorFen(c.fen)), -c.score) << c.what;
    }
}

// Endgame class rules through the frame, each row also colour-mirrored.
TEST_F(EvalTermsTest, EndgameClassRules)
{
    struct Case
    {
        const char *name;
        const char *fen;
        int (*measure)(SearchPosition &);
        int expected;
    };
    auto verdict = [](SearchPosition &pos) {
        Evaluate(pos, 1, 128, -16384, 16384);
        return int(pos.undoTop->flags & kVerdictMask);
    };
    auto scale = [](SearchPosition &pos) {
        Evaluate(pos, 1, 128, -16384, 16384);
        return int(pos.endgameScale);
    };
    const Case cases[] = {
        // Queen against a c-pawn, its king on b1: the queen's king two squares from the pawn
        // draws, unless the queen stands along the pawn's rank and that king is within two of b3.
        {"queen along the rank, king near b3", "8/8/8/8/3K4/8/2p1Q3/1k6 b - - 0 1", verdict, 0},
        {"queen beside the pawn", "8/8/8/8/3K4/8/2pQ4/1k6 b - - 0 1", verdict, 0xe00},
        {"queen off the pawn's rank", "8/8/8/8/3K4/4Q3/2p5/1k6 b - - 0 1", verdict, 0xe00},
        {"queen along the rank, king three from b3", "8/8/8/8/8/4K3/2p1Q3/1k6 b - - 0 1", verdict, 0xe00},
        // Rook and d-pawn on the sixth against rook on the first rank, the defending king on the
        // promotion square: 16 halved for the rook, halved again when the pawn side must move out
        // of check or the defender is to move; with its king beside the pawn and free, it stays 8.
        {"pawn side in check", "3k4/7R/3P4/4K3/8/8/8/4r3 w - - 0 1", scale, 4},
        {"pawn side to move, not in check", "3k4/7R/3P4/4K3/8/8/8/r7 w - - 0 1", scale, 8},
        {"defender to move", "3k4/7R/3P4/4K3/8/8/8/r7 b - - 0 1", scale, 4},
        // Bishop and pawn against a minor piece (light bishop, scale 5 against a knight, 1 against
        // a dark bishop): a blockade on the other colour, or below the seventh rank, is a dead draw.
        {"king in front below the seventh", "8/8/3k4/8/3P4/8/8/4KBn1 w - - 0 1", scale, 0},
        {"king in front on the other colour", "3k4/8/8/8/3P4/8/8/4KBn1 w - - 0 1", scale, 0},
        {"king in front on the bishop's colour on the seventh", "8/3k4/8/8/3P4/8/8/4KBn1 w - - 0 1", scale, 5},
        {"other bishop, pawn not yet on the sixth", "7k/8/8/8/3P4/8/8/b3KB2 w - - 0 1", scale, 0},
        {"other bishop off the pawn's path", "7k/8/3P4/8/8/8/8/b3KB2 w - - 0 1", scale, 1},
        {"other bishop covers the promotion square", "7k/8/3P4/b7/8/8/8/4KB2 w - - 0 1", scale, 0},
        {"other bishop covers it but is attacked", "7k/8/3P4/b7/1K6/8/8/5B2 w - - 0 1", scale, 1},
    };
    for (const Case &c : cases) {
        for (const std::string &fen : {std::string(c.fen), MirrorFen(c.fen)}) {
            SearchPosition &pos = Setup(fen.c_str());
            EXPECT_EQ(c.measure(pos), c.expected) << c.name << ": " << fen;
        }
    }
}

// A mating advantage gained on the search path is a won verdict from search ply 6 on (the root is
// ply 1): five plies after the root, the queen side has taken the rook and its king is free. Ahead
// by as much at the root already, the search is left to find the mate.
TEST_F(EvalTermsTest, MatingVerdictCountsPliesFromTheRootAtOne)
{
    SearchPosition &pos = Setup("4k3/8/8/8/8/8/4r3/4QK2 b - - 0 1");
    ChooseKingTable(pos); // as a search of this root starts
    for (const char *m : {"e8d7", "e1e2", "d7c7", "e2e4", "c7b6"})
        ASSERT_TRUE(MakeMove(pos, Move(m))) << m;
    Search.iterations = 6;
    const struct
    {
        int ply;
        uint32_t verdict;
    } cases[] = {{5, 0}, {6, kVerdictWon}, {9, kVerdictWon}};
    for (const auto &c : cases) {
        EXPECT_GE(Evaluate(pos, c.ply, 128, -16384, 16384), 1001) << c.ply;
        EXPECT_EQ(pos.undoTop->flags & kVerdictMask, c.verdict) << c.ply;
    }
    SearchPosition &ahead = Setup("8/8/1k6/8/4Q3/8/8/5K2 w - - 0 1");
    ChooseKingTable(ahead);
    EXPECT_GE(Evaluate(ahead, 6, 128, -16384, 16384), 1001);
    EXPECT_EQ(ahead.undoTop->flags & kVerdictMask, 0u);
}

// Two hanging pieces: beyond the blended terms the side pays 24 and its second threat >> shift, and
// the second threat of the side to move becomes the evaluation detail.
TEST_F(EvalTermsTest, SecondThreatIsChargedAfterBlending)
{
    struct Case
    {
        const char *fen;
        int second;
    } cases[] = {
        {"4k3/8/8/8/1p4p1/2N2N2/8/4K3 w - - 0 1", 416}, // both knights attacked by pawns
        {"4k3/8/8/8/1p6/2N2N2/8/4K3 w - - 0 1", 0}, // one knight
    };
    for (const Case &c : cases) {
        SearchPosition &pos = Setup(c.fen);
        const int total = EvaluatePositional(pos, kWhite, 0, kWhite);
        EXPECT_EQ(pos.secondThreat[kWhite], c.second) << c.fen;
        const PawnEntry &entry = ProbePawnStructure(pos);
        int pair = PieceThreats(pos, kWhite) - PieceThreats(pos, kBlack) + entry.score
            + EvaluatePieces(pos, kWhite, entry) - EvaluatePieces(pos, kBlack, entry);
        if (entry.fileMasks[2])
            pair += EvaluatePassedPawns(pos, kWhite, entry);
        if (entry.fileMasks[3])
            pair -= EvaluatePassedPawns(pos, kBlack, entry);
        const int blended = Blend(pair, PhaseWeight(pos)) + KingSafety(pos, kWhite) - KingSafety(pos, kBlack);
        EXPECT_EQ(total - blended, c.second ? -24 - (c.second >> 6) : 0) << c.fen;
        Setup(c.fen);
        Evaluate(RootPosition(), 1, 128, -16384, 16384);
        EXPECT_EQ(RootPosition().undoTop->evalDetail, (c.second + 64) >> 7) << c.fen;
    }
}

// Piece rules seen as the difference one change makes to White's piece terms.
TEST_F(EvalTermsTest, PieceRulesByTheDifferenceOfOneChange)
{
    struct Case
    {
        const char *what, *with, *without;
        int difference;
    } cases[] = {
        // The knight on a7 stops the rook as the pawn does: only the file's pawns differ.
        {"open file against a file with an enemy pawn", "4k3/n7/8/8/8/8/8/R3K3 w - - 0 1",
            "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", Pair(20, 9) - Pair(9, 3)},
        // The blocked c3 pawn also adds c4's centre weight 5 to White's dark squares, which the
        // dark bishop pays.
        {"bishop shut in on a1 behind c3 blocked by c4", "4k3/8/8/8/2p5/2P5/1P6/B3K3 w - - 0 1",
            "4k3/8/8/8/8/2P5/1P6/B3K3 w - - 0 1", Pair(-128, -128) - Pair(5, 5)},
        // King c1 against d1 with all pawns on files e to h: the table's 10/30 against 0/40, and
        // -9/-36 for the king more than a file away from the pawns.
        {"king away from the pawns", "4k3/4pppp/8/8/8/8/4PPPP/2K5 w - - 0 1",
            "4k3/4pppp/8/8/8/8/4PPPP/3K4 w - - 0 1", Pair(10, -10) + Pair(-9, -36)},
    };
    auto pieces = [this](const char *fen) {
        SearchPosition &pos = Setup(fen);
        return EvaluatePieces(pos, kWhite, ProbePawnStructure(pos));
    };
    for (const Case &c : cases) {
        const int with = pieces(c.with);
        const int without = pieces(c.without);
        EXPECT_EQ(PairMg(with - without), PairMg(c.difference)) << c.what;
        EXPECT_EQ(PairEg(with - without), PairEg(c.difference)) << c.what;
    }
}
