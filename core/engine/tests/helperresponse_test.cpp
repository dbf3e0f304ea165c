// The parsers of the helper's replies, and the helper client against the real torvex-qn2.
#include "analysiscache.h"
#include "engineservices.h"
#include "enginetestsupport.h"
#include "helperrequest.h"
#include "torvexhelper.h"

#include "paths.h"
#include "services.h"
#include "test_paths.h"

#include "board.h"
#include "pgncomment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using enginetest::waitUntil;

namespace {

// The first tests hand literal reply lines to the HelperResponse parsers and check how good, odd
// and broken lines come out. The RealHelperTest cases start the real helper program, send it
// requests through Services and read its replies with the same parsers. The last test checks that
// the engine services are created when first asked for. Tests that register clients take them out
// again at the end, so the next one starts with empty places.
const char *const responseStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

QString helperPath()
{
    return QString::fromStdString(testpaths::binDir()) + QStringLiteral("/torvex-qn2");
}

TEST(HelperResponse, ReadsMeritLines)
{
    const Board board(QString::fromLatin1(responseStartFen));
    const struct
    {
        const char *line;
        const char *move; // "" when the line adds nothing
        // The merit is held between 0 and 8: 9 becomes 8, -2 becomes 0, and text that is no number
        // counts as 0. A line with no merit at all is dropped.
        int merit;
        // Centipawns, or a large value for a mate, further from zero the nearer the mate: mate 3
        // gives 32762 and mate -2 gives -32763. A huge mate count is held at the value for 16000,
        // and a missing score is 0.
        int score;
        // The second move of the line. In these rows it is kept for merit 0 but not for 4 or 8,
        // and only if it is legal after the first: e2e4 is no reply for Black.
        const char *refutation;
    } cases[] = {
        {"info multipv 1 depth 12 score cp 35 merit 4 pv e2e4 e7e5", "e2e4", 4, 35, ""},
        {"info multipv 9 depth 12 score cp -210 merit 0 obv pv f2f3 e7e5 ", "f2f3", 0, -210, "e7e5"},
        {"info depth 3 score cp 5 merit 9 pv d2d4 d7d5", "d2d4", 8, 5, ""},
        {"info depth 3 score cp 5 merit -2 pv g2g4 d7d5", "g2g4", 0, 5, "d7d5"},
        {"info depth 3 score cp 5 merit x pv g2g4 e2e4", "g2g4", 0, 5, ""},
        {"info depth 3 score mate 3 merit 8 pv b1c3", "b1c3", 8, 32762, ""},
        {"info depth 3 score mate -2 merit 1 pv b1a3", "b1a3", 1, -32763, ""},
        {"info depth 3 score mate 2147483647 merit 1 pv b1a3", "b1a3", 1, PgnComment::mateToEvaluation(16000), ""},
        {"info depth 3 merit 3 pv h2h3", "h2h3", 3, 0, ""},
        {"info depth 3 score cp 5 merit 3", "", 0, 0, ""},
        {"info depth 3 score cp 5 merit 3 pv e2e5", "", 0, 0, ""},
        {"info depth 3 score cp 5 pv e2e4", "", 0, 0, ""},
    };
    for (const auto &c : cases) {
        const MeritList merits = HelperResponse::merits({QString::fromLatin1(c.line)}, board);
        // Without a legal first move or a merit the parser must add no entry, rather than one with
        // a zero move.
        if (!*c.move) {
            EXPECT_TRUE(merits.isEmpty()) << c.line;
            continue;
        }
        // Stops the test here if the list is empty, because constFirst() needs an entry.
        ASSERT_EQ(merits.size(), 1) << c.line;
        const MeritList::Evaluation &entry = merits.entries().constFirst();
        EXPECT_EQ(entry.move.toAlgebraic(), c.move) << c.line;
        EXPECT_EQ(entry.merit, c.merit) << c.line;
        EXPECT_EQ(entry.score, c.score) << c.line;
        EXPECT_EQ(entry.refutation.moveIsZero() ? QString() : entry.refutation.toAlgebraic(), c.refutation) << c.line;
    }
}

TEST(HelperResponse, ReadsBestMovesResultsAndBookLines)
{
    const Board board(QString::fromLatin1(responseStartFen));
    // The parser looks past the info line, so its e2e4 must not win over the bestmove line; the
    // ponder move is left out.
    EXPECT_EQ(HelperResponse::bestMove({QStringLiteral("info depth 5 pv e2e4"), QStringLiteral("bestmove g1f3 ponder g8f6")},
                  board)
                  .toAlgebraic(),
        "g1f3");
    // A bestmove line without a move and an empty reply both give the zero move, which callers
    // have to check for.
    EXPECT_TRUE(HelperResponse::bestMove({QStringLiteral("bestmove")}, board).moveIsZero());
    EXPECT_TRUE(HelperResponse::bestMove({}, board).moveIsZero());

    // The two limits differ: 300 already counts as a win for White, while Black needs -301, and
    // -300 is still a draw. Text that cannot be read and an empty reply count as a draw.
    const struct
    {
        const char *line;
        Result result;
    } results[] = {{"eval 300", WhiteWins}, {"eval 299", Draw}, {"eval -301", BlackWins}, {"eval -300", Draw},
        {"eval x", Draw}, {"", Draw}, {"eval 32762", WhiteWins}};
    for (const auto &r : results)
        EXPECT_EQ(HelperResponse::result({QString::fromLatin1(r.line)}), r.result) << r.line;
    EXPECT_EQ(HelperResponse::result({}), Draw);

    // Two of the four lines become rows. The novelty is kept although it has no figures; the
    // message line and a1a8, which the pawn on a2 blocks, are skipped.
    const MoveDataList rows = HelperResponse::bookMoves(
        {QStringLiteral("e2e4! 55.5% games=90 +30=40-20 year=2019 elo=2400 v 2350 perf=2393 play=76.1%"),
            QStringLiteral("g1f3!? novelty play=0.0%"), QStringLiteral("No book moves"),
            QStringLiteral("a1a8 55.5% games=90 +30=40-20 year=2019 elo=2400 v 2350 perf=2393 play=76.1%")},
        board);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).games(), 90);
    EXPECT_EQ(rows.at(0).ratingPerformance(), 2393);
    EXPECT_EQ(rows.at(1).move().toAlgebraic(), "g1f3");
}

// There is no SetUp, because each test makes its own client and one of them needs a special
// environment for it. TearDown empties both places even when a test stops early.
class RealHelperTest : public testing::Test
{
protected:
    void TearDown() override
    {
        Services::add(static_cast<TorvexHelper *>(nullptr));
        Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
    }

    // Asks and waits for the answer.
    static QList<QString> ask(HelperRequest &request, HelperRequest::Type type, const Board &board)
    {
        QList<QString> reply;
        bool answered = false;
        // The connection is kept so that it can be cut before returning. The lambda writes to
        // local variables, and the caller uses the same request again for the next question.
        const QMetaObject::Connection c = QObject::connect(&request, &HelperRequest::received,
            [&](const QList<QString> &lines) {
                reply = lines;
                answered = true;
            });
        request.query(type, board);
        // ASSERT cannot be used in a function that returns a value. After a timeout the caller
        // gets an empty list, which the parsers accept.
        EXPECT_TRUE(waitUntil([&] { return answered; }, 60000));
        QObject::disconnect(c);
        return reply;
    }
};

TEST_F(RealHelperTest, AnswersEveryKindOfPositionRequest)
{
    auto *client = new TorvexHelper(nullptr, TorvexHelper::PositionRequests, helperPath());
    Services::add(client);
    const Board start(QString::fromLatin1(responseStartFen));
    HelperRequest request;

    const MeritList merits = HelperResponse::merits(ask(request, HelperRequest::MoveMerits, start), start);
    // Checked after the first answer, because the name arrives during the set-up and is not known
    // right after construction.
    EXPECT_TRUE(client->version().startsWith(QStringLiteral("Torvex Helper"))) << client->version().toStdString();
    // The start position has 20 legal moves; the helper need not rate them all.
    ASSERT_GE(merits.size(), 10);
    for (const MeritList::Evaluation &entry : merits.entries()) {
        EXPECT_TRUE(entry.isValid());
        EXPECT_TRUE(start.isMoveValid(entry.move));
    }

    const Move hint = HelperResponse::bestMove(ask(request, HelperRequest::HintMove, start), start);
    EXPECT_TRUE(start.isMoveValid(hint));

    // A queen and four pawns against a lone king leave no doubt about passing the limit of 300.
    const Board queenUp(QStringLiteral("4k3/8/8/8/8/8/3QPPPP/4K3 w - - 0 1"));
    EXPECT_EQ(HelperResponse::result(ask(request, HelperRequest::PositionResult, queenUp)), WhiteWins);

    // The shipped book knows the start position.
    const MoveDataList rows = HelperResponse::bookMoves(ask(request, HelperRequest::BookMoves, start), start);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GT(rows.totalGames(), 0);
}

TEST_F(RealHelperTest, BookLinesForBlackReachTheMoveRowsFromWhitesSide)
{
    // A helper of its own whose home holds a user book: after 1.e4, 1...c5 with 20 White wins,
    // 10 draws and 10 Black wins, White rated 2500 and Black 2450.
    QTemporaryDir home;
    const QString books = home.path() + QStringLiteral("/Documents/TORVEX Zerez/Books");
    ASSERT_TRUE(QDir().mkpath(books));
    QFile table(home.filePath(QStringLiteral("book.txt")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("date 2022-11-17\nstartpos moves e2e4 | c7c5 6 20 10 10 2021 2500 2450\n");
    // Closing writes the buffered text to disk, which must happen before the other program reads
    // the file.
    table.close();
    // The tool turns the text table into the book file the helper looks for, so it has to finish
    // before the helper is started.
    ASSERT_EQ(QProcess::execute(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/qlb-write"),
                  {QStringLiteral("table"), table.fileName(), books + QStringLiteral("/TQPPro-UserLocalBook.qlb")}),
        0);
    // As with the fake helper, the variable only has to hold while the client is constructed. It
    // is put back so that helpers started later do not get this temporary home.
    const QByteArray savedHome = qgetenv("TORVEX_TEST_HOME");
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, helperPath()));
    qputenv("TORVEX_TEST_HOME", savedHome);

    const Board e4Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    HelperRequest request;
    const MoveDataList rows = HelperResponse::bookMoves(ask(request, HelperRequest::BookMoves, e4Board), e4Board);
    ASSERT_EQ(rows.size(), 1);
    const MoveData &c5 = rows.constFirst();
    EXPECT_EQ(c5.move().toAlgebraic(), "c7c5");
    // 20 + 10 + 10 games. The win counts stay as White's and Black's own, although Black is to
    // move.
    EXPECT_EQ(c5.games(), 40);
    EXPECT_EQ(c5.result(WhiteWins), 20);
    EXPECT_EQ(c5.result(Draw), 10);
    EXPECT_EQ(c5.result(BlackWins), 10);
    // Black's average rating, and Black's performance: White's 62.5% is worth 95 points.
    EXPECT_EQ(c5.averageRating(), 2450);
    // White made 20 wins and 10 draws in 40 games, 25 points or 62.5%. Black's performance is
    // therefore 2500 - 95 = 2405, below the 2450 average.
    EXPECT_EQ(c5.ratingPerformance(), 2500 - 95);
}


TEST(EngineServices, AreMadeOnFirstUse)
{
    // This only prepares the services; the calls below make each object when it is first asked
    // for.
    installEngineServices();
    TorvexHelper *positions = Services::helper();
    TorvexHelper *texts = Services::annotator();
    ASSERT_TRUE(positions && texts);
    EXPECT_FALSE(positions->isTextClient());
    EXPECT_TRUE(texts->isTextClient());
    // A second call must return the same client, not start another process.
    EXPECT_EQ(Services::helper(), positions);
    ASSERT_NE(Services::analysisCache(), nullptr);
    EXPECT_EQ(Services::analysisCache()->filename(), Paths::cacheDirectory() + QStringLiteral("/engine.cache"));
    // Removes all three, the cache included, since this test has no fixture to do it.
    Services::add(static_cast<TorvexHelper *>(nullptr));
    Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
    Services::add(static_cast<AnalysisCache *>(nullptr));
}

} // namespace
