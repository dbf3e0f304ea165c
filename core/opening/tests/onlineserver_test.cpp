/*
 * Tests the session with an online service: logging in, sending queries, renewing the session and
 * trying again after failures. A log-in takes a connect request and then a services request;
 * queries made before it is complete wait and are sent afterwards. The tests tell the loopback
 * server how to misbehave and then compare its counters with the session's state, signals, answers
 * and log lines. Retries are started by hand after stopping the timer, so that no test waits for
 * the real intervals.
 */
#include "onlineserver.h"

#include "configuration.h"
#include "log.h"
#include "loopbackserviceserver.h"
#include "networkmanager.h"
#include "onlinequery.h"
#include "onlinetestsupport.h"
#include "openingtestsupport.h"
#include "services.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using onlinetest::SessionTest;

namespace {

// A query of a fixed path that keeps every answer it is handed.
class PathQuery : public OnlineQuery
{
public:
    explicit PathQuery(const QString &path)
        : m_path(path)
    { }

    // Ignores the position, so a test knows exactly which path the server will see.
    QString urlForPosition(const Board &) override { return m_path; }
    // Accepts whatever comes. Declaring this overload hides the base class's others of the same
    // name, which the using line below brings back.
    bool parseResponse(const QString &answer, const Board &) override
    {
        // Appended and not replaced, so an answer delivered twice would show.
        answers.append(answer);
        return true;
    }
    using OnlineQuery::parseResponse;

    QStringList answers;

private:
    QString m_path;
};

} // namespace

TEST(OnlineServerAddress, OnlyHttpsOrLoopbackPlainHttp)
{
    EXPECT_TRUE(OnlineServer().serverAddress().startsWith(QLatin1String("https://")));
    const QList<std::pair<const char *, bool>> cases {{"https://services.example:3803", true},
        {"http://127.0.0.1:3803", true}, {"http://localhost:3803", true}, {"http://[::1]:3803", true},
        {"http://services.example:3803", false}, {"ftp://services.example", false}, {"file:///tmp/x", false},
        {"", false}};
    for (const auto &[address, accepted] : cases)
        EXPECT_EQ(OnlineServer::isAcceptableAddress(QString::fromLatin1(address)), accepted) << address;
    OnlineServer session;
    // A refused address leaves the one in use untouched, as the next check shows.
    EXPECT_FALSE(session.setServerAddress(QStringLiteral("http://services.example:3803")));
    EXPECT_TRUE(session.serverAddress().startsWith(QLatin1String("https://")));
}

TEST_F(SessionTest, LogsInAndReadsTheServices)
{
    server.setLeadingLines({QStringLiteral("notice: Welcome back"), QStringLiteral("error: Old client")});
    server.setServiceLines({QStringLiteral("book tag=main name=Main"), QStringLiteral("failure: Book offline"),
        QStringLiteral("tablebase pieces=6"), QStringLiteral("book tag=main name=Main")});
    // The spies must exist before log(), since the signals come during the log-in.
    QSignalSpy updated(session, &OnlineServer::servicesUpdated);
    QSignalSpy errors(session, &OnlineServer::serverError);
    QSignalSpy messages(session, &OnlineServer::serverMessage);

    session->log();
    EXPECT_EQ(session->state(), OnlineServer::Connecting);
    ASSERT_TRUE(waitForLogIn());
    EXPECT_EQ(updated.size(), 1);
    // The repeated book line is listed once, and the failure line is signalled instead of being
    // listed as a service.
    EXPECT_EQ(session->services(), (QStringList {"book tag=main name=Main", "tablebase pieces=6"}));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("Old client"));
    EXPECT_EQ(errors[1][0].toString(), QStringLiteral("Book offline"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Welcome back"));
    EXPECT_EQ(server.connects(), 1);
    EXPECT_EQ(server.servicesRequests(), 1);

    // A second log() while logged in does nothing.
    session->log();
    settle();
    EXPECT_EQ(server.connects(), 1);
}

TEST_F(SessionTest, TheSettingTurnsTheSessionOnAndOff)
{
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    // With the setting off neither call may send anything, so the server's request list stays
    // empty.
    session->log();
    session->configure();
    settle();
    EXPECT_FALSE(session->isConnected());
    EXPECT_TRUE(server.http().requests().isEmpty());

    Services::configuration()->setValue(Configuration::advancedOnlineInformation, true);
    session->configure();
    ASSERT_TRUE(waitForLogIn());

    // Created after the log-in, so the one signal counted below is the one that announces the
    // emptied list.
    QSignalSpy updated(session, &OnlineServer::servicesUpdated);
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    session->configure();
    // Repeated on purpose: a session that is already ending must not log out twice.
    session->configure();
    ASSERT_TRUE(processEventsUntil([&] { return server.logouts() == 1; }));
    settle();
    EXPECT_EQ(server.logouts(), 1);
    EXPECT_EQ(updated.size(), 1);
    EXPECT_TRUE(session->services().isEmpty());
    EXPECT_FALSE(session->isConnected());
}

TEST_F(SessionTest, QueriesHeldBackUntilLoggedInAreAllSentAndTheLastAnswered)
{
    server.setAnswerHandler([](const LoopbackServiceServer::Query &q) { return QStringLiteral("answer to ") + q.path; });
    PathQuery query(QStringLiteral("/api/first"));
    session->log();
    // The session is still connecting here, so both queries are held back.
    session->query(QStringLiteral("/api/first"), &query);
    session->query(QStringLiteral("/api/second"), &query);
    EXPECT_EQ(session->pendingQueries(), 2);
    ASSERT_TRUE(waitForLogIn());
    ASSERT_TRUE(processEventsUntil([&] { return server.queries().size() == 2; }));
    settle();
    EXPECT_EQ(server.queryPaths(), (QStringList {"/api/first", "/api/second"}));
    // Both were sent, in order, but they share one query object, and the later request takes the
    // place of the earlier for its answer.
    EXPECT_EQ(query.answers, QStringList {"answer to /api/second"});
}

TEST_F(SessionTest, AnEndedSessionLogsInAgainAndResendsItsQueries)
{
    server.setAnswer(QStringLiteral("/api/x"), QStringLiteral("x answered"));
    ASSERT_TRUE(logIn());
    PathQuery query(QStringLiteral("/api/x"));
    // The client is not told. It finds out when its next query is turned down, logs in a second
    // time and sends the same path again, which is why the path appears twice.
    server.endSession();
    query.query(Board::p_standardBoard);
    ASSERT_TRUE(processEventsUntil([&] { return !query.answers.isEmpty(); }));
    EXPECT_EQ(query.answers, QStringList {"x answered"});
    EXPECT_EQ(server.connects(), 2);
    EXPECT_EQ(server.queryPaths(), (QStringList {"/api/x", "/api/x"}));
    EXPECT_TRUE(session->isConnected());
}

TEST_F(SessionTest, ResyncAndNewSessionAnswersRenewTheSessionId)
{
    server.setAnswer(QStringLiteral("/api/x"), QStringLiteral("x answered"));
    ASSERT_TRUE(logIn());
    PathQuery query(QStringLiteral("/api/x"));

    // Resync: nothing delivered, a new id, and later queries carry it.
    const QString first = server.sessionId();
    server.askResync();
    query.query(Board::p_standardBoard);
    // Waits for the state as well as the counter, so that the next query goes out with the new id.
    // The query that set off the resync gets no answer; the first one recorded is that of the
    // query after it.
    ASSERT_TRUE(processEventsUntil([&] { return server.resyncs() == 1 && session->isConnected(); }));
    EXPECT_NE(server.sessionId(), first);
    query.query(Board::p_standardBoard);
    ASSERT_TRUE(processEventsUntil([&] { return query.answers.size() == 1; }));

    // A new session id comes with the answer itself.
    const QString second = server.sessionId();
    server.sendNewSession();
    query.query(Board::p_standardBoard);
    ASSERT_TRUE(processEventsUntil([&] { return query.answers.size() == 2; }));
    EXPECT_EQ(query.answers[1], QStringLiteral("x answered"));
    EXPECT_NE(server.sessionId(), second);
    // This answer shows that the client took over the id that came with the previous one.
    query.query(Board::p_standardBoard);
    ASSERT_TRUE(processEventsUntil([&] { return query.answers.size() == 3; }));
    // Both ways of renewing the id do without a new connect.
    EXPECT_EQ(server.connects(), 1);
}

TEST_F(SessionTest, ThreeFailuresInARowEndTheSessionTwoAndASuccessDoNot)
{
    server.setAnswer(QStringLiteral("/api/x"), QStringLiteral("x answered"));
    ASSERT_TRUE(logIn());
    PathQuery query(QStringLiteral("/api/x"));
    // Sends one query that fails and waits for its warning in the log. The argument is the number
    // of warnings since the start of the test, not within the current row of failures.
    auto fail = [&](int warnings) {
        server.setFailing(true);
        session->query(QStringLiteral("/api/x"), &query);
        return processEventsUntil([&] { return countLog(QStringLiteral("[Warning]")) == warnings; });
    };
    ASSERT_TRUE(fail(1));
    ASSERT_TRUE(fail(2));
    server.setFailing(false);
    query.query(Board::p_standardBoard);
    ASSERT_TRUE(processEventsUntil([&] { return query.answers.size() == 1; }));
    // The third warning overall but the first since the success, so the session stays up and the
    // log says 1 of 3.
    ASSERT_TRUE(fail(3));
    EXPECT_TRUE(session->isConnected());
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("(1 of 3 in a row)")));

    ASSERT_TRUE(fail(4));
    // Failures 3, 4 and 5 are three in a row, and this last one ends the session.
    ASSERT_TRUE(fail(5));
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(countLog(QStringLiteral("[Error]")), 1);
    EXPECT_TRUE(session->retryTimer()->isActive());
    EXPECT_EQ(session->retryTimer()->interval(), 15000);

    // The retry logs in again on a fresh access manager.
    server.setFailing(false);
    // Logs in by hand instead of waiting out the 15 seconds.
    session->retryTimer()->stop();
    session->log();
    ASSERT_TRUE(waitForLogIn());
    // No log line written during all this may contain a secret the server handed out or received.
    for (const QString &line : logLines())
        for (const QString &secret : server.secrets())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(SessionTest, FailedLogInsAreRetriedAfterGrowingIntervals)
{
    server.setFailing(true);
    QTimer *timer = session->retryTimer();
    // Each failure doubles the wait, from 15000 to 30000 milliseconds and on, up to a limit of
    // 120000, where the fourth one stays.
    for (int interval : {30000, 60000, 120000, 120000}) {
        session->log();
        ASSERT_TRUE(processEventsUntil([&] { return timer->isActive(); }));
        EXPECT_EQ(session->state(), OnlineServer::Idle);
        EXPECT_EQ(timer->interval(), interval);
        // Stopped so that the next pass sees the timer active only if the new failure started it.
        timer->stop();
    }
    server.setFailing(false);
    session->log();
    ASSERT_TRUE(waitForLogIn());
    // A successful log-in sets the wait back to its starting value.
    EXPECT_EQ(timer->interval(), 15000);
}

// A connect or services reply without its line counts as a failed request: the session never
// sticks half-way.
TEST_F(SessionTest, AReplyWithoutItsLineIsAFailedLogIn)
{
    // The first pass leaves out the line of the connect reply, the second that of the services
    // reply.
    for (bool omitSession : {true, false}) {
        server.setOmitSessionLine(omitSession);
        server.setOmitLoginLine(!omitSession);
        session->retryTimer()->stop();
        session->log();
        ASSERT_TRUE(processEventsUntil([&] { return session->retryTimer()->isActive(); })) << omitSession;
        EXPECT_EQ(session->state(), OnlineServer::Idle);
    }
    // Only the second pass got as far as asking for the services.
    EXPECT_EQ(server.servicesRequests(), 1);
    server.setOmitSessionLine(false);
    server.setOmitLoginLine(false);
    session->retryTimer()->stop();
    session->log();
    EXPECT_TRUE(waitForLogIn());
}
