// The annotation settings, the judgement of moves, the error statistics, the summary sentence and
// the book annotator's reading and writing of verdicts.
#include "annotator.h"
#include "bookannotator.h"
#include "enginetestsupport.h"
#include "helperrequest.h"

#include "configuration.h"
#include "log.h"
#include "services.h"

#include "game.h"
#include "nagset.h"
#include "pgncomment.h"

#include <gtest/gtest.h>

namespace {

// Blanks separate the moves and empty pieces are skipped, so doubled blanks do no harm and an
// empty string gives a game without moves.
Game gameOf(const QString &moves)
{
    Game game;
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        game.addMove(move);
    return game;
}

TEST(AnnotatorConfiguration, TimesDepthsAndEffort)
{
    AnnotatorConfiguration configuration;
    EXPECT_EQ(configuration.color(), AnnotatorConfiguration::bothColors);
    EXPECT_TRUE(configuration.analyzeColor(White));
    EXPECT_TRUE(configuration.analyzeColor(Black));
    EXPECT_EQ(configuration.endMove(), 10000);
    EXPECT_FALSE(configuration.isTimeLeft());

    configuration.setDepth(12);
    EXPECT_EQ(configuration.uciTime(), "depth 12");
    // For a fixed depth the time per move is derived from the depth, here its cube: 12 * 12 * 12 =
    // 1728.
    EXPECT_EQ(configuration.timePerMove(), 1728);
    configuration.setTimePerGame(180000);
    EXPECT_FALSE(configuration.isFixedDepth());
    // A time for the whole game can't be shared out before the number of moves is known, so the
    // result is 0 until setMoves: 180000 / 30 = 6000.
    EXPECT_EQ(configuration.timePerMove(), 0);
    configuration.setMoves(30);
    EXPECT_EQ(configuration.timePerMove(), 6000);
    // The engine gets a clock, not a fixed move time: 8 * 6000 = 48000 for each side, with 9 moves
    // to go.
    EXPECT_EQ(configuration.uciTime(), "wtime 48000 btime 48000 movestogo 9");
    configuration.setMoves(0);
    EXPECT_EQ(configuration.timePerMove(), 6000);
    configuration.setTimePerMove(5000);
    configuration.setMoves(10);
    EXPECT_EQ(configuration.timePerMove(), 5000);
    configuration.setColor(Black);
    EXPECT_FALSE(configuration.analyzeColor(White));

    Average average;
    average.setThreshold(1000);
    // Values below the threshold of 1000 stay out of the figures: 0 and 900 go, and 2400 + 2500 =
    // 4900 over a count of 2.
    for (int value : {0, 900, 2400, 2500})
        average.add(value);
    EXPECT_EQ(average.count(), 2);
    EXPECT_EQ(average.total(), 4900);
    EXPECT_EQ(average.minimum(), 2400);
    EXPECT_EQ(average.maximum(), 2500);
    average.setThreshold(0);
    // Lowering the threshold afterwards doesn't recount what was added: the count stays 2, though
    // the minimum now reads 0.
    EXPECT_EQ(average.minimum(), 0);
    EXPECT_EQ(average.count(), 2);
}

// Apart from the special cases, the loss (best minus played) is held against the positive steps of
// the ladder: above 25 is an inaccuracy, above 100 a mistake, above 300 a blunder. The comparison
// is strict, so some cases sit on a step and others just beyond it. Inaccuracies are marked only
// when the last argument asks for them.
TEST(Judgement, ChoosesTheNagFromBestAndPlayedEvaluations)
{
    const QList<int> ladder = Annotator::thresholds();
    EXPECT_EQ(ladder, (QList<int> {-500, -300, -100, -25, 25, 100, 300, 500}));
    // Mate distances have a tolerance: mate in 5 instead of 2 is marked, mate in 4 is not. Giving
    // up the mate for 800 is just an inaccuracy.
    const int mateIn2 = PgnComment::mateToEvaluation(2);
    const struct
    {
        int best, played;
        bool inaccuracies;
        int nag;
    } cases[] = {
        {150, -60, false, PoorMove}, // 210
        {600, 200, false, PoorMove}, // scaled to 133
        {600, 550, false, NullNag}, // still an easy win
        {mateIn2, PgnComment::mateToEvaluation(5), true, QuestionableMove},
        {mateIn2, PgnComment::mateToEvaluation(4), true, NullNag},
        {mateIn2, 800, true, QuestionableMove},
        {mateIn2, 800, false, NullNag},
        {-600, -2000, false, NullNag}, // already lost
        {100, -200, false, PoorMove}, // exactly win is not more than win
        {100, -201, false, VeryPoorMove},
        {50, 20, true, QuestionableMove},
        {50, 20, false, NullNag},
        {50, 25, true, NullNag},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Annotator::evaluateMove(c.best, c.played, ladder, c.inaccuracies), c.nag) << c.best << " " << c.played;
}

// The settings are changed for the whole program, so the test must end by putting the defaults
// back, or later tests would judge by this ladder. EXPECT checks don't leave the test, so a failed
// case can't skip the reset.
TEST(Judgement, TheLadderAndTheResultGuessFollowTheSettings)
{
    AbstractConfiguration *settings = Services::configuration();
    const struct
    {
        int key, value;
    } changed[] = {{Configuration::evaluationEasyWin, 700}, {Configuration::evaluationWin, 400},
        {Configuration::engineMatchAdvantage, 150}, {Configuration::evaluationEdge, 30}};
    for (const auto &c : changed)
        settings->setValue(c.key, c.value);
    const QList<int> ladder = Annotator::thresholds();
    EXPECT_EQ(ladder, (QList<int> {-700, -400, -150, -30, 30, 150, 400, 700}));
    // Each of these is judged otherwise with the default ladder.
    const struct
    {
        // With the default ladder the losses of 110, 350 and 28 would pass the steps of 100, 300
        // and 25, and -600 would lie below -500 and count as already lost.
        int best, played;
        bool inaccuracies;
        int nag;
    } cases[] = {
        {150, 40, false, NullNag}, // 110 is not above an advantage of 150
        {100, -250, false, PoorMove}, // 350 is not above a win of 400
        {50, 22, true, NullNag}, // 28 is not above an edge of 30
        {-600, -1000, false, PoorMove}, // not lost before an easy win of 700: 400 scaled to 183
    };
    for (const auto &c : cases)
        EXPECT_EQ(Annotator::evaluateMove(c.best, c.played, ladder, c.inaccuracies), c.nag) << c.best << " " << c.played;
    // The guess follows the changed win of 400, and reaching it is enough: 400 is a win for White,
    // while 350 is still a draw.
    EXPECT_EQ(HelperResponse::result({QStringLiteral("eval 350")}), Draw);
    EXPECT_EQ(HelperResponse::result({QStringLiteral("eval 400")}), WhiteWins);
    EXPECT_EQ(HelperResponse::result({QStringLiteral("eval -401")}), BlackWins);
    for (const auto &c : changed)
        settings->setValue(c.key, settings->defaultValue(c.key));
    EXPECT_EQ(Annotator::thresholds(), (QList<int> {-500, -300, -100, -25, 25, 100, 300, 500}));
}

// Error::add takes the played evaluation first and the best second, the reverse of evaluateMove.
// Swapping them would turn losses into gains, which count as 0.
TEST(Judgement, CountsErrorsAndWritesTheSummary)
{
    const struct
    {
        // From an even position a loss counts double, 100 / 0.5 = 200. It weighs less when the
        // best evaluation is high: 300 lost from 400 gives 143. One move adds at most 300, so 450
        // lost from 0 doesn't give 900. A move better than the best adds nothing but still counts
        // as a move.
        int best, played, error;
    } losses[] = {{0, -100, 200}, {400, 100, 143}, {0, -450, 300}, {100, 100, 0}, {0, 100, 0}};
    for (const auto &l : losses) {
        Annotator::Error error;
        error.add(l.played, l.best, NullNag);
        EXPECT_EQ(error.sum, l.error) << l.best << " " << l.played;
        EXPECT_EQ(error.moves, 1);
    }

    Annotator::Error white;
    white.add(-400, 0, VeryPoorMove);
    white.add(-400, 0, VeryPoorMove);
    white.add(-30, 0, QuestionableMove);
    // A move without an error adds nothing to the sum but raises the number of moves it is divided
    // by: 660 / 4 = 165, written in pawns as 1.6.
    white.add(0, 0, NullNag);
    EXPECT_EQ(white.blunders, 2);
    EXPECT_EQ(white.inaccuracies, 1);
    EXPECT_EQ(white.average(), (300 + 300 + 60) / 4);
    EXPECT_EQ(white.averageText(), "1.6");
    EXPECT_EQ(Annotator::errorString(white), "2 blunders, 1 inaccuracy");
    // A count of one is written in the singular.
    const struct
    {
        int blunders, mistakes, inaccuracies;
        const char *text;
    } counts[] = {{1, 0, 0, "1 blunder"}, {0, 1, 0, "1 mistake"}, {0, 2, 1, "2 mistakes, 1 inaccuracy"},
        {1, 1, 3, "1 blunder, 1 mistake, 3 inaccuracies"}};
    for (const auto &c : counts) {
        Annotator::Error marks;
        marks.blunders = c.blunders;
        marks.mistakes = c.mistakes;
        marks.inaccuracies = c.inaccuracies;
        EXPECT_EQ(Annotator::errorString(marks), c.text);
    }
    Annotator::Error black;
    EXPECT_EQ(Annotator::errorString(black), "no errors");
    EXPECT_EQ(black.averageText(), "0");
    black.add(-35, 0, NullNag);
    EXPECT_EQ(black.averageText(), "0.7");
    // Without the reset the 70 of the move before would be averaged in: (70 + 254) / 2 = 162
    // instead of 254.
    black.clear();
    black.add(-35, 600, NullNag);
    EXPECT_EQ(black.averageText(), "2.5"); // 635 / (log2(4) + 0.5)

    EXPECT_EQ(Annotator::summary(White, white, black), "White loses 1.6 pawn per move (2 blunders, 1 inaccuracy).");
    EXPECT_EQ(Annotator::summary(Black, white, black), "Black loses 2.5 pawn per move (no errors).");
    EXPECT_EQ(Annotator::summary(AnnotatorConfiguration::bothColors, white, black),
        "White loses 1.6 pawn per move (2 blunders, 1 inaccuracy), Black loses 2.5 pawn per move (no errors).");

    // Annotating again replaces an earlier sentence of any of the three forms.
    Game game = gameOf(QStringLiteral("e4 e5 Nf3"));
    // This text stands before the summary and must survive each rewriting below; only the sentence
    // behind it is exchanged.
    game.setComment(game.lastMove(), QStringLiteral("Well played."));
    const QString both = Annotator::summary(AnnotatorConfiguration::bothColors, white, black);
    Annotator::writeSummary(game, both, false);
    EXPECT_EQ(game.comment(game.lastMove()), "Well played. " + both);
    Annotator::writeSummary(game, both, false);
    EXPECT_EQ(game.comment(game.lastMove()), "Well played. " + both);
    const QString whiteOnly = Annotator::summary(White, Annotator::Error(), black);
    Annotator::writeSummary(game, whiteOnly, false);
    EXPECT_EQ(game.comment(game.lastMove()), "Well played. White loses 0 pawn per move (no errors).");
    Annotator::writeSummary(game, both, false);
    EXPECT_EQ(game.comment(game.lastMove()), "Well played. " + both);
}

class BookAnnotatorTest : public testing::Test
{
protected:
    BookAnnotator annotator;
};

// parse returns how many moves from the start on are reliable. The games must exceed the effort
// divided, in whole numbers, by 4000 for a move without a symbol, 8000 for ! and 1000 for !?. With
// ? or N even 5000 games don't suffice, and a missing or unreadable count doesn't either.
TEST_F(BookAnnotatorTest, CountsLeadingReliableMovesByEffort)
{
    const struct
    {
        const char *line;
        int effort;
        bool reliable;
    } cases[] = {
        {"e2e4 games=3", 10000, true}, // 10000 / 4000 = 2 < 3
        {"e2e4 games=2", 10000, false},
        {"e2e4! games=2", 10000, true}, // 10000 / 8000 = 1
        {"e2e4!? games=10", 10000, false}, // 10000 / 1000 = 10
        {"e2e4!? games=11", 10000, true},
        {"e2e4? games=5000", 10000, false},
        {"e2e4N games=5000", 0, false},
        {"e2e4 games=1", 500, true},
        {"e2e4 games=x", 500, false},
        {"e2e4", 0, false},
    };
    const Game game = gameOf(QStringLiteral("e4"));
    for (const auto &c : cases) {
        EXPECT_EQ(annotator.parse(game, {QString::fromLatin1(c.line)}, c.effort), c.reliable ? 1 : 0) << c.line;
        // An entry is kept even when the move is not reliable. It is filed under the node before
        // the move, here the start node 0.
        EXPECT_EQ(annotator.info(0).isValid(), true);
    }
    EXPECT_FALSE(annotator.info(5).isValid());
    EXPECT_EQ(annotator.info(5).nag, BookAnnotator::missingNag);

    // Moves 1 to 6 with the fourth not reliable: three, and every entry kept.
    const Game six = gameOf(QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6"));
    // With an effort of 500 one game is enough, as 500 / 4000 = 0, so the ? alone stops the count.
    // The fifth and sixth moves don't resume it.
    EXPECT_EQ(annotator.parse(six,
                  {QStringLiteral("e2e4 games=900"), QStringLiteral("e7e5 games=800"), QStringLiteral("g1f3! games=700"),
                      QStringLiteral("b8c6? games=600"), QStringLiteral("f1b5 games=500"), QStringLiteral("a7a6 games=400")},
                  500),
        3);
    unsigned short node = six.start();
    for (int i = 0; i < 6; ++i, node = six.nextMove(node))
        EXPECT_TRUE(annotator.info(node).isValid()) << i;
    EXPECT_EQ(annotator.info(six.nextMove(six.nextMove(six.nextMove(0)))).nag, PoorMove);
}

TEST_F(BookAnnotatorTest, StoresNoMoreLinesThanTheGameHasMoves)
{
    const Game game = gameOf(QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7"));
    QList<QString> lines(12, QStringLiteral("e2e4 games=10"));
    annotator.parse(game, lines, 0);
    unsigned short node = game.start();
    // Ten moves make eleven nodes, the start and one after each move, and all of them have an
    // entry. The twelfth line has no node left.
    for (int i = 0; i <= 10; ++i, node = game.nextMove(node))
        EXPECT_TRUE(annotator.info(i == 10 ? game.lastMove() : node).isValid()) << i;
}

TEST_F(BookAnnotatorTest, WritesVerdictsAndTheBooksSuggestions)
{
    Game game = gameOf(QStringLiteral("a4 e5"));
    annotator.parse(game, {QStringLiteral("a2a4N games=0 try e2e4 try d2d4!"), QStringLiteral("e7e5 games=0")}, 0);
    // annotate writes on the move that follows the current position, so the game must stand before
    // a4 when it is called.
    game.goToStart();
    annotator.annotate(game);
    EXPECT_EQ(game.current(), game.start());
    const unsigned short a4 = game.nextMove();
    EXPECT_EQ(game.nags(a4), NagSet(Novelty));
    const QList<unsigned short> variations = game.variations();
    ASSERT_EQ(variations.size(), 2);
    EXPECT_EQ(game.nodeToSan(variations.at(0)), "e4");
    EXPECT_EQ(game.precomment(variations.at(0)), "Theoretical move is");
    EXPECT_EQ(game.nodeToSan(variations.at(1)), "d4");
    EXPECT_EQ(game.precomment(variations.at(1)), "Or");
    EXPECT_EQ(game.nags(variations.at(1)), NagSet(GoodMove));
    EXPECT_TRUE(game.nags(variations.at(0)).isEmpty());

    // Without suggestions nothing is written, not even the verdict.
    game.forward(1);
    annotator.annotate(game);
    EXPECT_TRUE(game.nags(game.nextMove()).isEmpty());

    // A promotion's fifth character is read as a NAG symbol (none); a suggestion that cannot be
    // played ends the writing after it is logged.
    Game promotion;
    Board board(QStringLiteral("1r5k/P7/8/8/8/8/8/K7 w - - 0 50"));
    promotion.setStartingBoard(board);
    promotion.addMove(QStringLiteral("Ka2"));
    // The played move has a ? here, so the words before the first suggestion differ from those for
    // a novelty. The last suggestion stands behind the unplayable one to show that it isn't
    // reached.
    annotator.parse(promotion, {QStringLiteral("a1a2? games=4 try a7a8q! try h1h2 try a7b8")}, 0);
    promotion.goToStart();
    Services::log()->clear();
    annotator.annotate(promotion);
    const QList<unsigned short> tries = promotion.variations();
    ASSERT_EQ(tries.size(), 1);
    EXPECT_EQ(promotion.move(tries.at(0)).toAlgebraic(), "a7a8q");
    EXPECT_TRUE(promotion.nags(tries.at(0)).isEmpty());
    EXPECT_EQ(promotion.precomment(tries.at(0)), "Theory prefers");
    // The failed suggestion takes nothing back: the first variation and the verdict on the played
    // move both stay.
    EXPECT_EQ(promotion.nags(promotion.nextMove()), NagSet(PoorMove));
    const QList<QString> messages = Services::log()->messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.constLast().endsWith(QStringLiteral("Book annotator can't add suggestion h1h2")));
}

} // namespace
