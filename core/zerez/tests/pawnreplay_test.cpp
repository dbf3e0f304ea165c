// Pawn patterns against a replay of many games: the pattern of a position of a game, exact or
// with fuzzy squares, with exact or free colours, is found at that position, the game is
// never given up before it, an exact match has exactly the pattern's pawns, and the game's
// search-index signature lets the game through.
#include "boardfixture.h"
#include "gamesignature.h"
#include "randomgames.h"
#include "simplegame.h"

#include <random>
#include <vector>

namespace {

// Ranks two to seven, where pawns can stand. The first and last byte of a pattern's pawn word are
// masked off before it is compared with the board.
constexpr quint64 PawnSquares = 0x00FFFFFFFFFFFF00ull;
constexpr int ExactPattern = 0x1FFF;
constexpr int FuzzyPattern = 0x2F01;

// One query: the three values go unchanged to both the signature filter and the replay, so the two
// are asked the same question.
struct PatternCase
{
    GameSignature pattern;
    ColorSensivity sensitivity;
    int flags;
};

using PawnReplay = BoardTest;

TEST_F(PawnReplay, PatternOfAPositionIsFoundThere)
{
    std::mt19937 rng(1110);
    int matches = 0, fuzzySquares = 0;
    for (int g = 0; g < 300; ++g) {
        const randomgames::Style style = g % 2 ? randomgames::Style::Pawns : randomgames::Style::Random;
        const std::vector<Move> moves = randomgames::styledGame(Board::p_standardBoard, 160, style, rng);
        const GameSignature signature
            = SimpleGame(randomgames::storedLine(moves)).signature(ResultUnknown, 0, 0, 0);
        // The extra one lets the target be the start position as well as the one after the last
        // move, and keeps the modulus above zero for an empty game.
        const std::size_t target = rng() % (moves.size() + 1);
        Board position = Board::p_standardBoard;
        for (std::size_t i = 0; i < target; ++i)
            position.doMove(moves[i]);
        ASSERT_TRUE(signature.canContain(position.buildSignatures())) << qPrintable(position.toFen());

        std::vector<PatternCase> cases;
        GameSignature exact;
        position.buildPawnSearchSignatures(exact);
        cases.push_back({exact, ExactColors, ExactPattern});
        cases.push_back({exact, AnyColors, ExactPattern});
        GameSignature fuzzy = exact;
        for (Color c : {White, Black}) {
            quint64 squares = fuzzy.pawns(c) & PawnSquares;
            // Visits each pawn once: left & -left isolates the lowest bit and left &= left - 1
            // clears it. From 0x1800 the loop takes 0x0800, then 0x1000.
            for (quint64 left = squares; left; left &= left - 1) {
                if (rng() % 3 == 0) {
                    squares &= ~(left & -left);
                    ++fuzzySquares;
                }
            }
            // Only pawn squares are thinned out; the bits in the outer bytes go back as the exact
            // pattern had them.
            fuzzy.setPawns(c, (fuzzy.pawns(c) & ~PawnSquares) | squares);
        }
        cases.push_back({fuzzy, ExactColors, FuzzyPattern});
        cases.push_back({fuzzy, AnyColors, FuzzyPattern});

        for (const PatternCase &c : cases) {
            SCOPED_TRACE(qPrintable(QStringLiteral("game %1, pattern of ply %2, sensitivity %3, flags %4")
                                        .arg(g)
                                        .arg(target)
                                        .arg(int(c.sensitivity))
                                        .arg(c.flags, 0, 16)));
            // The filter may pass games without a match, but refusing this one would lose a real
            // hit.
            ASSERT_TRUE(signature.canContainPawns(c.pattern, c.sensitivity, c.flags));
            Board replay = Board::p_standardBoard;
            for (std::size_t ply = 0; ply <= target; ++ply) {
                const int answer = replay.pawnStructureMatch(c.pattern, NoColor, c.sensitivity, c.flags);
                // Zero means no later position can match, so it must not appear up to the target;
                // one is a match, and other values mean carry on.
                ASSERT_NE(answer, 0) << "given up at " << qPrintable(replay.toFen());
                // Earlier positions may match too, since pawns often stand still for several
                // plies. With free colours the two sets may be swapped, square for square without
                // mirroring.
                if (answer == 1 && c.flags == ExactPattern) {
                    const quint64 white = replay.pieces(White, Pawn), black = replay.pieces(Black, Pawn);
                    const quint64 patternWhite = c.pattern.pawns(White) & PawnSquares;
                    const quint64 patternBlack = c.pattern.pawns(Black) & PawnSquares;
                    ASSERT_TRUE((white == patternWhite && black == patternBlack)
                        || (c.sensitivity == AnyColors && white == patternBlack && black == patternWhite))
                        << qPrintable(replay.toFen());
                }
                if (ply == target)
                    ASSERT_EQ(answer, 1) << qPrintable(replay.toFen());
                else
                    replay.doMove(moves[ply]);
            }
            ++matches;
        }
    }
    // 300 games with four cases each.
    EXPECT_EQ(matches, 1200);
    EXPECT_GT(fuzzySquares, 500);
}

} // namespace
