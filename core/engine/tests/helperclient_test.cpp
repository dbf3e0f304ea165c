// The helper client against a scripted helper: framing, queueing before the ready line, ids,
// aborts, errors, stray replies and a crash.
#include "enginetestsupport.h"
#include "helperrequest.h"
#include "torvexhelper.h"

#include "commands.h"
#include "log.h"
#include "services.h"

#include "board.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using enginetest::waitUntil;

namespace {

// The tests send HelperRequest objects through two TorvexHelper clients, each talking to a fake
// helper process with a folder of its own. A test writes reply files named after command words,
// sends its requests, and then checks what the requests received or which lines the helper logged.
// The fixture registers one client for position requests and one for text requests, and a request
// finds its client through Services. The processes answer in their own time, so the checks wait
// for a reply or a logged line first. The last test needs no process and checks the command table
// the client relies on.
const char *const startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// One scripted helper with its folder of reply files and its log of received lines.
struct ScriptedHelper
{
    // The variable is set only while the client is constructed, so the helper started there sees
    // this folder and the second helper can be given another one.
    explicit ScriptedHelper(TorvexHelper::Cache cache)
    {
        qputenv("FAKE_HELPER_DIR", QFile::encodeName(folder.path()));
        client = new TorvexHelper(nullptr, cache, QStringLiteral(FAKE_HELPER_PATH));
        qunsetenv("FAKE_HELPER_DIR");
    }

    // Replaces the whole reply file for one command word. The fake helper puts the request's id in
    // place of {id}, and lines such as @raw, @hold and @crash steer it instead of being sent. The
    // file may be written while the helper runs, but it must be there before the request goes out.
    void reply(const char *word, const QList<QString> &lines) const
    {
        QFile file(folder.filePath(QString::fromLatin1(word) + QStringLiteral(".reply")));
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &line : lines)
            file.write(line.toUtf8() + '\n');
    }
    QList<QString> received() const { return enginetest::readLines(folder.filePath(QStringLiteral("received.log"))); }
    // Reads the whole log again on each try, since the helper process keeps adding to it. Matching
    // a prefix lets a test leave out a long FEN.
    bool waitForLine(const QString &prefix) const
    {
        return waitUntil([&] {
            for (const QString &line : received()) {
                if (line.startsWith(prefix))
                    return true;
            }
            return false;
        });
    }

    // Deleted with this struct, which happens after TearDown has removed the clients, so the
    // folder outlives their use of it.
    QTemporaryDir folder;
    // Not owned here: after SetUp it belongs to the registry, and after TearDown it must not be
    // used.
    TorvexHelper *client = nullptr;
};

class HelperClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        positions = std::make_unique<ScriptedHelper>(TorvexHelper::PositionRequests);
        texts = std::make_unique<ScriptedHelper>(TorvexHelper::TextRequests);
        Services::add(positions->client);
        Services::addAnnotator(texts->client);
        // Cleared last, because the error test reads messages by index and expects its own to come
        // first.
        Services::log()->clear();
    }
    void TearDown() override
    {
        // The registry deletes the clients; a client's destructor says "quit".
        Services::add(static_cast<TorvexHelper *>(nullptr));
        Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
    }

    // Records what a request receives.
    struct Answers
    {
        // The connection keeps the address of this object, so an Answers must not be copied or
        // moved, and no reply may arrive once it is gone.
        explicit Answers(HelperRequest *request)
        {
            QObject::connect(request, &HelperRequest::received, [this](const QList<QString> &lines) { replies.append(lines); });
        }
        // One entry per delivery, so a reply delivered twice would show in the size.
        QList<QList<QString>> replies;
    };

    std::unique_ptr<ScriptedHelper> positions;
    std::unique_ptr<ScriptedHelper> texts;
    const Board start {QString::fromLatin1(startFen)};
};

TEST_F(HelperClientTest, QueuesRequestsUntilReadyAndCountsIdsPerClient)
{
    HelperRequest merits, book, evaluation;
    merits.query(HelperRequest::MoveMerits, start);
    book.query(HelperRequest::BookMoves, Board(QString::fromLatin1(afterE4)));
    evaluation.query(HelperRequest::GameEvaluation, QStringLiteral("elo 2400 position startpos moves e2e4"));
    // Each client counts for itself: the two position requests get 1 and 2, and the text request
    // starts at 1 again.
    EXPECT_EQ(merits.id(), 1);
    EXPECT_EQ(book.id(), 2);
    EXPECT_EQ(evaluation.id(), 1);
    EXPECT_TRUE(merits.isActive());

    // Waiting for the last queued line of each client means the earlier ones have arrived too, so
    // the logs can be compared whole.
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("bkmoves")));
    ASSERT_TRUE(texts->waitForLine(QStringLiteral("rsplines")));
    EXPECT_EQ(positions->client->version(), "Fake Helper 1.0");
    EXPECT_TRUE(positions->client->isReady());
    EXPECT_EQ(positions->received(),
        (QList<QString> {QStringLiteral("uci"), QStringLiteral("qnenable"),
            QStringLiteral("mvmerit id 1 time 1000 position fen %1").arg(QLatin1String(startFen)),
            QStringLiteral("bkmoves id 2 position fen %1").arg(Board(QString::fromLatin1(afterE4)).toFen())}));
    // The text client has one more set-up line than the position client, "qnreload", and it too
    // must come before the queued request.
    EXPECT_EQ(texts->received(),
        (QList<QString> {QStringLiteral("uci"), QStringLiteral("qnenable"), QStringLiteral("qnreload"),
            QStringLiteral("rsplines id 1 elo 2400 position startpos moves e2e4")}));

    // Once ready, a request is written at once.
    HelperRequest hint;
    hint.query(HelperRequest::HintMove, start);
    // The number goes on from the queued requests, 1 and 2, although the type is a different one.
    EXPECT_EQ(hint.id(), 3);
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("bstmove id 3 time 1000 position fen ")));

    // Types without a command send nothing.
    HelperRequest none;
    none.query(HelperRequest::Type(8), start);
    EXPECT_FALSE(none.isActive());
    // A command is a template in which %1 takes the id and %2 the position or text; a type without
    // a command gives an empty string.
    EXPECT_EQ(positions->client->commandFor(HelperRequest::NoType), "");
    EXPECT_EQ(texts->client->commandFor(HelperRequest::SurpriseMoves), "anolines id %1 %2");
}

TEST_F(HelperClientTest, DeliversFramedRepliesOnlyToTheRequestThatWaits)
{
    // Without @raw the fake helper adds the start and end lines itself. The request must receive
    // the three lines only, with {id} filled in as 1.
    positions->reply("mvmerit", {QStringLiteral("first {id}"), QStringLiteral("second"), QStringLiteral("third")});
    // A stray reply for an id nobody asked, lines outside any frame, and a late "id name".
    positions->reply("bstmove",
        {QStringLiteral("@raw"), QStringLiteral("start of 99"), QStringLiteral("stray"), QStringLiteral("end of 99"),
            QStringLiteral("outside"), QStringLiteral("id name Other"), QStringLiteral("start of {id}"),
            QStringLiteral("bestmove e2e4 ponder e7e5"), QStringLiteral("end of {id}")});
    HelperRequest merits;
    Answers meritAnswers(&merits);
    merits.query(HelperRequest::MoveMerits, start);
    ASSERT_TRUE(waitUntil([&] { return !meritAnswers.replies.isEmpty(); }));
    EXPECT_EQ(meritAnswers.replies.constFirst(),
        (QList<QString> {QStringLiteral("first 1"), QStringLiteral("second"), QStringLiteral("third")}));
    // The end line completes the request, so a delivered request is no longer active.
    EXPECT_FALSE(merits.isActive());

    HelperRequest hint;
    Answers hintAnswers(&hint);
    hint.query(HelperRequest::HintMove, start);
    ASSERT_TRUE(waitUntil([&] { return !hintAnswers.replies.isEmpty(); }));
    // Only the line between this request's own start and end lines is delivered; the frame for 99
    // and the loose lines are dropped.
    EXPECT_EQ(hintAnswers.replies, (QList<QList<QString>> {{QStringLiteral("bestmove e2e4 ponder e7e5")}}));
    EXPECT_EQ(HelperResponse::bestMove(hintAnswers.replies.constFirst(), start).toAlgebraic(), "e2e4");
    // A name that arrives after the set-up must not replace the version read during it.
    EXPECT_EQ(positions->client->version(), "Fake Helper 1.0");
    EXPECT_EQ(meritAnswers.replies.size(), 1);

    // A request deleted while it waits is simply not answered.
    auto *gone = new HelperRequest;
    gone->query(HelperRequest::MoveMerits, Board(QString::fromLatin1(afterE4)));
    delete gone;
    HelperRequest after;
    Answers afterAnswers(&after);
    after.query(HelperRequest::MoveMerits, start);
    // An answer here shows that the client still works after a waiting request was deleted.
    ASSERT_TRUE(waitUntil([&] { return !afterAnswers.replies.isEmpty(); }));
}

TEST_F(HelperClientTest, AbortsQueuedAndRunningRequests)
{
    // @hold keeps the helper from answering, so the request is still running when it is aborted.
    positions->reply("poseval", {QStringLiteral("@hold")});
    positions->reply("mvmerit", {QStringLiteral("an answer nobody waits for")});

    // Aborted before the client is ready: the line still goes out after the set-up, its answer is
    // dropped.
    HelperRequest early;
    Answers earlyAnswers(&early);
    early.query(HelperRequest::MoveMerits, start);
    early.abort();
    EXPECT_FALSE(early.isActive());

    HelperRequest running;
    Answers runningAnswers(&running);
    running.query(HelperRequest::PositionResult, start);
    // The request must have reached the helper before the abort, or this would only repeat the
    // queued case above.
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("poseval id 2")));
    running.abort();
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("abort 2")));

    // This request goes out last. Once it is answered, the helper has dealt with the earlier
    // lines, so the empty answer lists below mean something.
    HelperRequest later;
    Answers laterAnswers(&later);
    positions->reply("bkmoves", {QStringLiteral("e2e4 novelty play=5.0%")});
    later.query(HelperRequest::BookMoves, start);
    ASSERT_TRUE(waitUntil([&] { return !laterAnswers.replies.isEmpty(); }));
    EXPECT_TRUE(earlyAnswers.replies.isEmpty());
    EXPECT_TRUE(runningAnswers.replies.isEmpty());
    const QList<QString> lines = positions->received();
    // An abort does not wait in the queue, so it is expected ahead of the request line it cancels.
    EXPECT_LT(lines.indexOf(QStringLiteral("abort 1")), lines.indexOf(QStringLiteral("mvmerit id 1 time 1000 position fen %1").arg(QLatin1String(startFen))));
    // An id that no request holds is not an error; the call returns 0.
    EXPECT_EQ(positions->client->abort(77), 0);
}

TEST_F(HelperClientTest, AsksTheSameRunningQuestionOnce)
{
    positions->reply("mvmerit", {QStringLiteral("@hold")});
    HelperRequest merits;
    merits.query(HelperRequest::MoveMerits, start);
    // The same type and position while the first is still running sends nothing and keeps id 1.
    merits.query(HelperRequest::MoveMerits, start);
    EXPECT_EQ(merits.id(), 1);
    // Another position aborts the running question.
    merits.query(HelperRequest::MoveMerits, Board(QString::fromLatin1(afterE4)));
    EXPECT_EQ(merits.id(), 2);
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("mvmerit id 2")));
    // After a reset the request no longer counts its question as running, so the same position is
    // sent again under a new id.
    merits.reset();
    merits.query(HelperRequest::MoveMerits, Board(QString::fromLatin1(afterE4)));
    EXPECT_EQ(merits.id(), 3);
    ASSERT_TRUE(positions->waitForLine(QStringLiteral("mvmerit id 3")));
    const QList<QString> lines = positions->received();
    // Three lines for four queries: the repeated one was never sent. The two aborts come from the
    // change of position and from the reset; id 3 is still running.
    EXPECT_EQ(lines.filter(QStringLiteral("mvmerit")).size(), 3);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^abort "))),
        (QList<QString> {QStringLiteral("abort 1"), QStringLiteral("abort 2")}));
}

TEST_F(HelperClientTest, LogsErrorLinesAndForgetsTheirIds)
{
    // @raw is needed here to place the error line inside the frame, between a normal line and the
    // end line.
    texts->reply("bktries",
        {QStringLiteral("@raw"), QStringLiteral("start of {id}"), QStringLiteral("kept"),
            QStringLiteral("info string Error {id}: No moves to annotate"), QStringLiteral("end of {id}")});
    texts->reply("anolines", {QStringLiteral("@raw"), QStringLiteral("info string Error x: bad")});
    HelperRequest annotation;
    Answers answers(&annotation);
    annotation.query(HelperRequest::GameAnnotation, QStringLiteral("position startpos"));
    HelperRequest surprise;
    surprise.query(HelperRequest::SurpriseMoves, QStringLiteral("depth 8 position startpos"));
    // Both requests use the text client, so their messages come in the order they were sent. Only
    // the endings are compared, as other text may stand in front.
    ASSERT_TRUE(waitUntil([&] { return Services::log()->messages().size() >= 2; }));
    const QList<QString> messages = Services::log()->messages();
    EXPECT_TRUE(messages.at(0).endsWith(
        QStringLiteral("Helper: [Error] Helper request 1 failed: info string Error 1: No moves to annotate")))
        << messages.at(0).toStdString();
    // "x" is not a number, so the error is logged under id 0 and no waiting request is forgotten.
    EXPECT_TRUE(messages.at(1).endsWith(QStringLiteral("Helper request 0 failed: info string Error x: bad")));
    // Leaves time for the end line to arrive, so that a wrong delivery would be seen.
    enginetest::processEvents(100);
    // The end line finds no request: nothing is delivered, and the request stays active.
    EXPECT_TRUE(answers.replies.isEmpty());
    EXPECT_TRUE(annotation.isActive());
    EXPECT_TRUE(surprise.isActive());
}

TEST_F(HelperClientTest, ACrashedHelperAnswersNothingMore)
{
    positions->reply("poseval", {QStringLiteral("@crash")});
    // The spy is connected before the request goes out, so the exit cannot be missed.
    QSignalSpy exited(positions->client, &ExternalProcess::exited);
    HelperRequest result;
    Answers answers(&result);
    result.query(HelperRequest::PositionResult, start);
    ASSERT_TRUE(waitUntil([&] { return exited.size() == 1; }));
    EXPECT_FALSE(positions->client->isRunning());
    HelperRequest more;
    // Asking a client whose process is gone must do no harm; the request simply gets no answer.
    more.query(HelperRequest::MoveMerits, start);
    enginetest::processEvents(200);
    EXPECT_TRUE(answers.replies.isEmpty());
    // A crash does not finish a waiting request. Whoever waits has to watch for exited() as well.
    EXPECT_TRUE(result.isActive());
}


// The client finds its texts by their place in the table and cuts prefixes off by fixed lengths.
// Adding, moving or rewording an entry therefore means changing the enum or the length constants
// with it.
TEST(HelperCommandTable, HoldsWhatTheClientReadsByPosition)
{
    Commands table;
    table.helperCommands();
    ASSERT_EQ(table.size(), TorvexHelper::EntryCount);
    EXPECT_EQ(table[TorvexHelper::ReplyBegin].size(), TorvexHelper::replyBeginLength);
    EXPECT_EQ(table[TorvexHelper::ErrorPrefix].size(), TorvexHelper::errorPrefixLength);
    for (int entry = 0; entry < table.size(); ++entry) {
        // Entries from FirstRequest up to, but not including, Quit are requests. Each needs both
        // placeholders; the error message has both as well, abort takes only the id, and the
        // others take none.
        const bool request = entry >= TorvexHelper::FirstRequest && entry < TorvexHelper::Quit;
        const bool first = request || entry == TorvexHelper::ErrorMessage || entry == TorvexHelper::Abort;
        const bool second = request || entry == TorvexHelper::ErrorMessage;
        EXPECT_EQ(table[entry].contains(QLatin1String("%1")), first) << entry;
        EXPECT_EQ(table[entry].contains(QLatin1String("%2")), second) << entry;
        EXPECT_FALSE(table[entry].isEmpty()) << entry;
    }
}

} // namespace
