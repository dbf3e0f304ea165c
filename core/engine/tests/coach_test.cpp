// The coach, with merits from a scripted helper.
#include "coach.h"
#include "enginetestsupport.h"
#include "torvexhelper.h"

#include "configuration.h"
#include "services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using enginetest::waitUntil;

namespace {

const char *const coachStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The merits travel through a file: merits() writes a reply into folder, the fake helper reads it
// there, and askAbout() sets the position and waits for the coach's request to end. What the coach
// then says arrives by signal in suggestions, texts and takebacks, so a test calls merits() first,
// then askAbout(), then checkMove().
class CoachTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variable is set only around the constructor, so the helper must take up the folder
        // while it is being built. Unsetting it keeps the folder of this test out of processes
        // started later.
        qputenv("FAKE_HELPER_DIR", QFile::encodeName(folder.path()));
        Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, QStringLiteral(FAKE_HELPER_PATH)));
        qunsetenv("FAKE_HELPER_DIR");
        QObject::connect(&coach, &Coach::message, [this](CoachSuggestion suggestion, const QString &text) {
            suggestions.append(suggestion);
            texts.append(text);
        });
        QObject::connect(&coach, &Coach::takebackSuggested, [this] { ++takebacks; });
    }
    // The cast tells add() which service is replaced, as a bare nullptr carries no type. This runs
    // before the members are destroyed, so folder and coach still exist when the helper is
    // replaced.
    void TearDown() override { Services::add(static_cast<TorvexHelper *>(nullptr)); }

    // The merits the helper gives next: (move, class) best first, the first with the given score.
    void merits(const QList<QPair<const char *, int>> &moves, int score = 301)
    {
        // Truncating replaces the whole earlier reply. A failed ASSERT here returns from merits()
        // only, and the test body goes on.
        QFile file(folder.filePath(QStringLiteral("mvmerit.reply")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto &[move, merit] : moves) {
            // The score falls by 20 from line to line: with 301, g1f3 gets 301 and the next move
            // 281. As e7e5 follows each listed move, it is the expected refutation whichever of
            // them is judged.
            file.write(QStringLiteral("info multipv 1 depth 10 score cp %1 merit %2 pv %3 e7e5\n")
                           .arg(score)
                           .arg(merit)
                           .arg(QLatin1String(move))
                           .toUtf8());
            score -= 20;
        }
    }
    void askAbout(const Board &board)
    {
        coach.setPosition(board);
        ASSERT_TRUE(waitUntil([&] { return !receivedMerits(); }));
    }
    // True while the coach's request is still running, whatever the name suggests, which is why
    // askAbout() waits for it to turn false. The request is looked up as a child object of the
    // coach and has to exist by then.
    bool receivedMerits() { return coach.findChild<HelperRequest *>()->isActive(); }
    // Moves are read from the start position, so this serves White's first moves only. Black's
    // replies need parseMove() of the board they are played on.
    Move move(const char *text) const { return start.parseMove(QString::fromLatin1(text)); }

    QTemporaryDir folder;
    Coach coach;
    const Board start {QString::fromLatin1(coachStartFen)};
    QList<CoachSuggestion> suggestions;
    QList<QString> texts;
    int takebacks = 0;
};

TEST_F(CoachTest, JudgesTheUsersMovesAgainstTheMerits)
{
    // One move of class 5 stands out above the rest, so any other move also counts as having
    // missed it. Classes 1 and 0 add a mistake to that.
    merits({{"g1f3", 5}, {"e2e4", 4}, {"d2d4", 3}, {"a2a3", 1}, {"f2f3", 0}});
    askAbout(start);
    const struct
    {
        const char *move;
        CoachSuggestion suggestion;
        bool takeback;
    } cases[] = {
        {"g1f3", CoachWatching, false}, // the very good move found
        {"d2d4", MissedVeryGoodMove, true},
        {"h2h3", MissedVeryGoodMove, true}, // not listed: as a good move
        {"a2a3", MistakeAndMissedMove, true},
        {"f2f3", MistakeAndMissedMove, true},
    };
    // One set of merits serves all five moves. The lists are emptied before each move, so the
    // comparison also proves that one move gives exactly one message.
    for (const auto &c : cases) {
        suggestions.clear();
        takebacks = 0;
        coach.checkMove(move(c.move));
        ASSERT_EQ(suggestions, (QList<CoachSuggestion> {c.suggestion})) << c.move;
        EXPECT_EQ(takebacks, c.takeback ? 1 : 0) << c.move;
    }
    // The last case played was f2f3, whose line reads "f2f3 e7e5". Finding the best move below
    // sets the refutation back to the zero move.
    EXPECT_EQ(coach.refutation().toAlgebraic(), "e7e5");
    EXPECT_EQ(texts.constLast(), "The coach thinks that your last move was a mistake and you have missed a very good move.");
    coach.checkMove(move("g1f3"));
    EXPECT_EQ(texts.constLast(), "The coach is watching you. You are doing great.");
    EXPECT_TRUE(coach.refutation().moveIsZero());

    // A class-8 move before the class-5 one: no stand-out move to miss.
    merits({{"g1f3", 8}, {"e2e4", 5}, {"a2a3", 1}, {"f2f3", 0}}, 50);
    askAbout(start);
    suggestions.clear();
    texts.clear();
    for (const char *played : {"f2f3", "a2a3", "h2h3"})
        coach.checkMove(move(played));
    // With nothing to miss, class 0 is a blunder, class 1 a plain mistake, and the unlisted h2h3
    // passes without blame.
    EXPECT_EQ(suggestions, (QList<CoachSuggestion> {CoachBlunder, CoachMistake, CoachWatching}));
    EXPECT_EQ(texts.at(0), "The coach thinks that your last move was a blunder.");
    EXPECT_EQ(texts.at(1), "The coach suggests that your last move was a mistake.");
    // A best score of 50 gives an empty evaluation, so the text ends with the space that would
    // precede it.
    EXPECT_EQ(texts.constLast(), "The coach is watching you. ");
}

TEST_F(CoachTest, SpeaksOfThePositionFromTheUsersSide)
{
    // The limits themselves still belong to the milder word: 100 says nothing and 101 "well", -300
    // is "some problems" and -301 "deep trouble".
    const struct
    {
        int score;
        Color player;
        const char *word;
    } cases[] = {{-301, White, "You are in deep trouble."}, {-101, White, "You have some problems."},
        {301, White, "You are doing great."}, {101, White, "You are doing well."}, {100, White, ""}, {-300, White, "You have some problems."}};
    for (const auto &c : cases) {
        merits({{"e2e4", 4}}, c.score);
        coach.setPlayerColor(c.player);
        askAbout(start);
        EXPECT_EQ(coach.evaluation(), c.word) << c.score;
    }
    // With the opponent to move the merits stay, still seen from the user's side.
    merits({{"e2e4", 4}}, 150);
    askAbout(start);
    Board blackToMove = start.after(move("e2e4"));
    // No wait is needed here: the 150 found for White before e2e4 is used again, and its sign does
    // not change although Black is to move.
    coach.setPosition(blackToMove);
    EXPECT_FALSE(coach.isPlayerMove());
    EXPECT_EQ(coach.evaluation(), "You are doing well.");
    // Playing Black, the merits of a position with Black to move are Black's.
    coach.setPlayerColor(Black);
    // The score counts for the side to move, so 150 is now good for Black, and it stays so after
    // e5, when White is to move.
    merits({{"e7e5", 4}}, 150);
    askAbout(blackToMove);
    EXPECT_EQ(coach.evaluation(), "You are doing well.");
    coach.setPosition(blackToMove.after(blackToMove.parseMove(QStringLiteral("e5"))));
    EXPECT_EQ(coach.evaluation(), "You are doing well.");
}

TEST_F(CoachTest, ItsWordsFollowTheWinAndAdvantageSettings)
{
    AbstractConfiguration *settings = Services::configuration();
    // These replace the limits of 300 and 100 seen in the test above: -301 drops from "deep
    // trouble" to "some problems", and 150 no longer earns a word.
    settings->setValue(Configuration::evaluationWin, 500);
    settings->setValue(Configuration::engineMatchAdvantage, 200);
    const struct
    {
        int score;
        const char *word;
    } cases[] = {{-501, "You are in deep trouble."}, {-301, "You have some problems."}, {-150, ""},
        {301, "You are doing well."}, {501, "You are doing great."}, {150, ""}};
    for (const auto &c : cases) {
        merits({{"e2e4", 4}}, c.score);
        askAbout(start);
        EXPECT_EQ(coach.evaluation(), c.word) << c.score;
    }
    // The configuration is not part of the fixture, so the values 500 and 200 would otherwise
    // reach later tests.
    settings->setValue(Configuration::evaluationWin, settings->defaultValue(Configuration::evaluationWin));
    settings->setValue(
        Configuration::engineMatchAdvantage, settings->defaultValue(Configuration::engineMatchAdvantage));
}

TEST_F(CoachTest, JudgesAnEarlyMoveWhenTheMeritsArrive)
{
    merits({{"g1f3", 5}, {"f2f3", 0}});
    // The position is set without waiting, so the move is checked before the reply has come in.
    // The coach has to remember it and speak only once the merits arrive.
    coach.setPosition(start);
    coach.checkMove(move("f2f3"));
    EXPECT_TRUE(suggestions.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !suggestions.isEmpty(); }));
    EXPECT_EQ(suggestions, (QList<CoachSuggestion> {MistakeAndMissedMove}));

    // The opponent's position first: the request is aborted and the move never judged.
    suggestions.clear();
    coach.setPosition(start);
    coach.checkMove(move("f2f3"));
    coach.setPosition(start.after(move("f2f3")));
    // Silence can't be waited for as a condition, so events are run for a while to let a late
    // judgement show itself.
    enginetest::processEvents(300);
    EXPECT_TRUE(suggestions.isEmpty());

    // The user to move again: fresh merits, no refutation left.
    askAbout(start);
    EXPECT_TRUE(coach.refutation().moveIsZero());
}

} // namespace
