// What games against engines and engine matches keep: the evaluation history, the match settings
// and the move sounds.
#include "enginetestsupport.h"
#include "evaluationhistory.h"
#include "match.h"
#include "movesound.h"

#include "configuration.h"
#include "paths.h"
#include "services.h"

#include "board.h"
#include "game.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// Each test builds its object directly, feeds it a small fixed input and checks the result through
// the getters. The history tests take their input from evaluated(), which makes an Analysis by
// parsing an engine info line with the given centipawn score at the start position. The match test
// steps one Match through games, colours and start positions, so its later checks depend on the
// settings made before them. The move sound test writes to the shared configuration, and what it
// sets there outlives the test.
Analysis evaluated(int cp)
{
    Analysis line;
    line.fromString(QStringLiteral("info depth 10 score cp %1 pv e2e4").arg(cp), Board(QStringLiteral(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")));
    return line;
}

TEST(EvaluationHistory, KeepsOneLinePerPlyAndMeasuresTrends)
{
    EvaluationHistory history;
    EXPECT_EQ(history.lastEvaluation(White), 0);
    EXPECT_EQ(history.delta(White), 0);
    EXPECT_EQ(history.movesSinceRaise(White), 0);

    // A second line for the same key replaces the first: after 1 and then 20 at key 10 there is
    // one entry, worth 20. With no earlier entry to compare, the delta is 0.
    history.add(10, evaluated(1));
    history.add(10, evaluated(20));
    EXPECT_EQ(history.size(), 1);
    EXPECT_EQ(history.lastEvaluation(White), 20);
    EXPECT_EQ(history.delta(White), 0);
    EXPECT_EQ(history.movesSinceRaise(White), 0);
    // Keys must not be taken for indexes. The entries now hold 20, 50, 40, 40 at keys 10, 12, 14,
    // 16, so index 1 has key 12.
    history.add(12, evaluated(50));
    history.add(14, evaluated(40));
    history.add(16, evaluated(40));
    EXPECT_EQ(history.size(), 4);
    EXPECT_EQ(history.key(1), 12);
    // An equal score is not a raise. White last rose from 20 to 50 at index 1, two entries before
    // the end. For Black the signs turn, -20, -50, -40, -40, so the last rise is at index 2, one
    // entry before the end.
    EXPECT_EQ(history.movesSinceRaise(White), 2);
    EXPECT_EQ(history.delta(White), 0);
    EXPECT_EQ(history.movesSinceRaise(Black), 1);
    EXPECT_EQ(history.lastEvaluation(Black), -40);
    EXPECT_EQ(history.evaluation(1, Black), -50);
    // An index past the end gives 0, and an unknown key gives an empty Analysis with line index 1,
    // so callers need no bounds check.
    EXPECT_EQ(history.evaluation(9, White), 0);
    EXPECT_EQ(history.find(12).evaluation(), 50);
    const Analysis missing = history.find(13);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(missing.lineIndex(), 1);

    // Truncating keeps the given key itself: 12 leaves keys 10 and 12, and 9 leaves nothing.
    history.truncate(12);
    EXPECT_EQ(history.size(), 2);
    history.truncate(9);
    EXPECT_TRUE(history.isEmpty());

    for (int cp : {50, 40, 30})
        history.add(history.size(), evaluated(cp));
    // Scores that only fall count from the first entry: 50, 40, 30 gives two moves without a
    // raise, and the delta is the last step, 30 - 40.
    EXPECT_EQ(history.movesSinceRaise(White), 2);
    EXPECT_EQ(history.delta(White), -10);
}

TEST(EvaluationHistory, AsksThePositionWhetherTheEngineResignsOrTakesADraw)
{
    // A new history rates its engine at full strength: an engine match never sets the rating,
    // and a rating of 0 would widen the resign margin to thousands of centipawns.
    EvaluationHistory history;
    EXPECT_EQ(history.engineElo(), 2800);
    // Black (the engine) has a lone king against a queen; seven pawns down is lost.
    const Board lost(QStringLiteral("4k3/8/8/8/8/8/8/3QK3 b - - 0 40"));
    history.add(1, evaluated(700));
    history.add(2, evaluated(700));
    EXPECT_TRUE(history.isResignable(lost, Black));
    EXPECT_FALSE(history.isResignable(lost, White));
    // A weak engine's margin grows: (2200 - 1000) / 40 = 30 steps, 325 + 900.
    history.setEngineElo(1000);
    // The margin is now 1225, so being 700 down is no longer enough to resign.
    EXPECT_FALSE(history.isResignable(lost, Black));

    // Bare kings and a level score: a draw is accepted.
    const Board bare(QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - - 0 60"));
    EvaluationHistory level;
    level.add(1, evaluated(0));
    EXPECT_TRUE(level.isDrawish(bare, White));
    EXPECT_FALSE(history.isDrawish(lost, White));
}

TEST(Match, AssignsColoursAndStartPositions)
{
    // Swapping is never switched on before the first loop, so the alternating colours below rest
    // on the default setting.
    Match match;
    match.setTotalGames(4);
    EXPECT_EQ(match.currentColor(White), White);
    QList<Color> whiteEngine;
    int started = 0;
    // nextGame() moves on to the next game and returns false once the total is reached, so four
    // games give four passes.
    while (match.nextGame()) {
        ++started;
        whiteEngine.append(match.currentColor(White));
    }
    EXPECT_EQ(started, 4);
    EXPECT_TRUE(match.isLastGame());
    EXPECT_EQ(whiteEngine, (QList<Color> {White, Black, White, Black}));
    // The colour follows the setting at the time of the call: game 4 gave Black, and without
    // swapping the same game gives White.
    match.setSwapColors(false);
    EXPECT_EQ(match.currentColor(White), White);
    // start() goes back to game 0, which lies before the first game; nextGame() must be called to
    // reach game 1.
    match.start();
    EXPECT_EQ(match.currentGame(), 0);
    match.end();
    EXPECT_TRUE(match.isLastGame());

    // Three start positions, each played twice in a row with swapping.
    QList<Game> starts;
    for (const char *move : {"e4", "d4", "c4"}) {
        Game game;
        game.addMove(QString::fromLatin1(move));
        starts.append(game);
    }
    match.setPositions(starts);
    match.setSwapColors(true);
    // With swapping, game g takes index (g - 1) / 2, wrapped at three: game 6 gives 2, and game 7
    // gives 3, which wraps to 0.
    const int expected[] = {0, 0, 1, 1, 2, 2, 0};
    for (int g = 1; g <= 7; ++g)
        EXPECT_EQ(match.position(g).move(1), starts.at(expected[g - 1]).move(1)) << g;
    // Without swapping each position is played once per round, so game 4 is back at index 0. Game
    // 0 has no start position and gives an empty game.
    match.setSwapColors(false);
    EXPECT_EQ(match.position(4).move(1), starts.at(0).move(1));
    EXPECT_EQ(match.position(0).plyCount(), 0);

    match.setPosition(starts.at(2));
    EXPECT_EQ(match.position(5).move(1), starts.at(2).move(1));
    match.setStandardPosition();
    EXPECT_EQ(match.position(5).plyCount(), 0);

    // The tags of a game; the round is the current game's.
    match.setEvent(QStringLiteral("Test match"));
    match.start();
    match.nextGame();
    match.nextGame();
    // Position 3 is asked for while game 2 is current, so the round tag shows which of the two
    // numbers is used.
    const Game game = match.position(3);
    EXPECT_EQ(game.tag(TagEvent), "Test match");
    EXPECT_EQ(game.tag(TagRound), "2");
    EXPECT_EQ(game.tag(TagDate), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    EXPECT_EQ(game.tag(TagEventDate), match.date().toString(QStringLiteral("yyyy.MM.dd")));

    // The "internal:" prefix alone decides the kind of book, separately for each colour. An empty
    // name means neither kind.
    match.setBook(White, QStringLiteral("internal:main.vbk"));
    match.setBook(Black, QStringLiteral("/books/main.ctg"));
    EXPECT_TRUE(match.useInternalBook(White));
    EXPECT_FALSE(match.useExternalBook(White));
    EXPECT_TRUE(match.useExternalBook(Black));
    match.setBook(Black, QString());
    EXPECT_FALSE(match.useInternalBook(Black));
    EXPECT_FALSE(match.useExternalBook(Black));
}

TEST(MoveSound, ChoosesTheFileByMoveAndLevel)
{
    // A capture, a castling move and a quiet king move are all legal here, so one board serves the
    // three sounds.
    const Board board(QStringLiteral("r3k3/8/8/3p4/4P3/8/8/4K2R w Kq - 0 1"));
    const Move capture = board.parseMove(QStringLiteral("exd5"));
    const Move castle = board.parseMove(QStringLiteral("O-O"));
    const Move quiet = board.parseMove(QStringLiteral("Kd2"));
    const QString folder = Paths::dataRoot() + QStringLiteral("/sounds/");
    EXPECT_EQ(MoveSound::soundFile(capture), folder + QStringLiteral("Capture.wav"));
    EXPECT_EQ(MoveSound::soundFile(castle), folder + QStringLiteral("Castle.wav"));
    EXPECT_EQ(MoveSound::soundFile(quiet), folder + QStringLiteral("Move.wav"));

    Configuration *settings = Services::configuration();
    EXPECT_EQ(MoveSound::computerMove(capture), folder + QStringLiteral("Capture.wav"));
    EXPECT_EQ(MoveSound::humanMove(castle), folder + QStringLiteral("Castle.wav"));
    EXPECT_EQ(MoveSound::replayMove(quiet), "");
    // Level 0 silences the moves of both players. Level 3 adds the replayed moves, which were
    // silent at the level found at the start.
    settings->setValue(Configuration::soundEffects, 0);
    EXPECT_EQ(MoveSound::computerMove(capture), "");
    EXPECT_EQ(MoveSound::humanMove(castle), "");
    settings->setValue(Configuration::soundEffects, 3);
    EXPECT_EQ(MoveSound::replayMove(quiet), folder + QStringLiteral("Move.wav"));
    EXPECT_EQ(MoveSound::computerMove(quiet), folder + QStringLiteral("Move.wav"));
    // Later tests in the same process see this value, so the level must not stay at 3.
    settings->setValue(Configuration::soundEffects, 2);
}

} // namespace
