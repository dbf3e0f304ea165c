/*
 * Tests web requests and downloads against a server on the loopback interface. A test sets up
 * routes or a handler, starts requests and then runs the event loop until the expected calls or
 * signals have come in. Stalled routes hold a request open, so that it can be cancelled, replaced
 * or timed out half-way. Where something must happen once or not at all, the loop runs on for a
 * moment with a condition that is never met, so that a surplus call would still be seen.
 */
#include "downloader.h"
#include "loopbackhttpserver.h"
#include "networkmanager.h"
#include "networktestsupport.h"
#include "openingtestsupport.h"
#include "progressmanager.h"
#include "progressoperation.h"
#include "services.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using networktest::RecordingClient;

namespace {

// The test framework builds a new fixture for each test, so the server starts without requests and
// the counts in one test owe nothing to another.
class NetworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        network = new NetworkManager;
        // The manager is registered here and the fixture does not delete it; its own pointer is
        // just for direct calls.
        Services::add(network);
    }

    // Runs the event loop until the server has seen that many requests in all.
    bool waitForRequests(int count)
    {
        return processEventsUntil([&] { return server.requests().size() >= count; });
    }

    LoopbackHttpServer server;
    NetworkManager *network = nullptr;
};

} // namespace

TEST_F(NetworkTest, EveryRequestBypassesCachesAndOnlyUpdatesAskIfModified)
{
    server.route("/a", HttpResponse::text("alpha"));
    server.route("/missing", HttpResponse::text("<html>gone</html>", 404));
    RecordingClient client;
    network->get(server.url("/a"), &client);
    network->update(server.url("/a"), QStringLiteral("Tue, 02 Jan 2024 10:00:00 GMT"), &client);
    network->get(server.url("/missing"), &client);
    ASSERT_TRUE(processEventsUntil([&] { return client.calls.size() == 3; }));

    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    for (const HttpRequest &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("Cache-Control"), "no-cache");
        EXPECT_TRUE(request.header("User-Agent").startsWith("Mozilla/5.0 (compatible;"));
    }
    // The three requests are under way together and may arrive in a different order, so they are
    // counted by what they hold and not looked up by index.
    int withDate = 0;
    for (const HttpRequest &request : requests)
        withDate += request.header("If-Modified-Since") == "Tue, 02 Jan 2024 10:00:00 GMT";
    EXPECT_EQ(withDate, 1);
    EXPECT_EQ(requests.size() - withDate, 2);
    // An HTTP error status is no network error: the client reads it.
    int notFound = 0;
    for (const auto &call : client.calls) {
        EXPECT_FALSE(call.error);
        // Adds 1 when both the status and the body match, so the error page has to reach the
        // client whole.
        notFound += call.status == 404 && call.body == "<html>gone</html>";
    }
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(network->runningRequests(), 0);
}

TEST_F(NetworkTest, OneRedirectionIsOneMoreGetAndOneCall)
{
    server.route("/old", HttpResponse::redirect("/new"));
    server.route("/new", HttpResponse::text("moved here"));
    RecordingClient client;
    network->update(server.url("/old"), QStringLiteral("Tue, 02 Jan 2024 10:00:00 GMT"), &client);
    ASSERT_TRUE(processEventsUntil([&] { return client.calls.size() == 1; }));
    // The one call has come; running the loop a little longer would reveal a second one, for
    // instance for the redirecting reply itself.
    processEventsUntil([] { return false; }, 20);

    ASSERT_EQ(client.calls.size(), 1);
    EXPECT_EQ(client.calls[0].body, "moved here");
    // The client sees the address that answered, not the one it asked for.
    EXPECT_EQ(client.calls[0].url.path(), QStringLiteral("/new"));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requestCount("/new"), 1);
    // Index 1 is certain to be the redirected request, since it can start only after the first was
    // answered. The date belonged to the old address and is not passed on.
    EXPECT_FALSE(server.requests()[1].hasHeader("If-Modified-Since"));
}

TEST_F(NetworkTest, RefusedRedirectionsEndAsErrors)
{
    // Three kinds of bad target: another scheme, a circle of two pages, and a chain without end.
    // In the chain section 2 of "/hop/3" is "3", so it leads to "/hop/4".
    server.setHandler([](const HttpRequest &request) {
        const QString path = request.path();
        if (path == QLatin1String("/file"))
            return HttpResponse::redirect("file:///etc/passwd");
        if (path == QLatin1String("/ping"))
            return HttpResponse::redirect("/pong");
        if (path == QLatin1String("/pong"))
            return HttpResponse::redirect("/ping");
        // /hop/N leads on to /hop/N+1 for ever.
        return HttpResponse::redirect("/hop/" + QByteArray::number(path.section('/', 2).toInt() + 1));
    });
    struct Case
    {
        const char *path;
        QNetworkReply::NetworkError error;
        int requests;
    };
    // The counts show that a refused target is never asked for. "/file" stops after its own
    // request; "/ping" asks for "/pong" and is stopped on the way back, making 2; the chain makes
    // its first request plus one for each redirection allowed.
    for (const Case &c : {Case {"/file", QNetworkReply::InsecureRedirectError, 1},
             Case {"/ping", QNetworkReply::TooManyRedirectsError, 2},
             Case {"/hop/0", QNetworkReply::TooManyRedirectsError, NetworkManager::MaximumRedirections + 1}}) {
        // Forgets the requests of the case before, so the count below belongs to this path alone.
        server.clearRequests();
        RecordingClient client;
        network->get(server.url(QString::fromLatin1(c.path)), &client);
        ASSERT_TRUE(processEventsUntil([&] { return !client.calls.isEmpty(); })) << c.path;
        processEventsUntil([] { return false; }, 20);
        ASSERT_EQ(client.calls.size(), 1) << c.path;
        EXPECT_TRUE(client.calls[0].error) << c.path;
        EXPECT_EQ(client.calls[0].code, c.error) << c.path;
        EXPECT_EQ(server.requests().size(), c.requests) << c.path;
    }
    EXPECT_EQ(network->runningRequests(), 0);
}

TEST(NetworkRedirection, OnlyToHttpAndNeverDownFromHttps)
{
    // NoError stands for a redirection that may be followed. The last row leads back to its own
    // address.
    const QList<std::tuple<const char *, const char *, QNetworkReply::NetworkError>> cases {
        {"https://a.example/x", "https://b.example/y", QNetworkReply::NoError},
        {"http://a.example/x", "https://a.example/x", QNetworkReply::NoError},
        {"http://a.example/x", "http://b.example/y", QNetworkReply::NoError},
        {"https://a.example/x", "http://a.example/x", QNetworkReply::InsecureRedirectError},
        {"http://a.example/x", "file:///etc/passwd", QNetworkReply::InsecureRedirectError},
        {"https://a.example/x", "ftp://a.example/x", QNetworkReply::InsecureRedirectError},
        {"https://a.example/x", "https://a.example/x", QNetworkReply::TooManyRedirectsError},
    };
    // The check is a static function and needs neither server nor event loop. The third argument
    // stays empty, so the refusal of the last row rests on the two addresses alone.
    for (const auto &[from, to, refusal] : cases)
        EXPECT_EQ(NetworkManager::redirectionRefusal(QUrl(from), QUrl(to), {}), refusal) << from << " -> " << to;
}

TEST_F(NetworkTest, CancelledRequestsCallNobodyAndOthersRunOn)
{
    server.route("/stall", HttpResponse::stall());
    server.route("/quick", HttpResponse::text("quick"));
    RecordingClient cancelled;
    RecordingClient other;
    network->get(server.url("/stall"), &cancelled);
    network->get(server.url("/stall"), &cancelled);
    // Both requests must have reached the server before the cancel, or it would not be tried on
    // transfers under way.
    ASSERT_TRUE(waitForRequests(2));
    network->cancel(&cancelled);
    network->get(server.url("/quick"), &other);
    ASSERT_TRUE(processEventsUntil([&] { return other.calls.size() == 1; }));
    // The held answers are let go only after the cancel, which gives them a chance to reach the
    // cancelled client if it were still known.
    server.releaseStalled();
    processEventsUntil([] { return false; }, 20);
    EXPECT_TRUE(cancelled.calls.isEmpty());
    EXPECT_EQ(network->runningRequests(), 0);

    // cancelAll tells a live client of its request, once, as cancelled.
    RecordingClient live;
    network->get(server.url("/stall"), &live);
    // The count runs over the whole test: two stalled requests, the quick one and this one.
    ASSERT_TRUE(waitForRequests(4));
    network->cancelAll();
    ASSERT_TRUE(processEventsUntil([&] { return live.calls.size() == 1; }));
    processEventsUntil([] { return false; }, 20);
    ASSERT_EQ(live.calls.size(), 1);
    EXPECT_EQ(live.calls[0].code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(network->runningRequests(), 0);
}

TEST_F(NetworkTest, ADestroyedClientIsNeverCalled)
{
    server.route("/stall", HttpResponse::stall());
    auto *client = new RecordingClient;
    network->get(server.url("/stall"), client);
    ASSERT_TRUE(waitForRequests(1));
    // Deleted while its request is open. There is no call list left to check afterwards, so the
    // test rests on the late answer being handled without touching the client, and on the request
    // leaving the running count.
    delete client;
    // The toolkit sends a GET again on a connection closed without an answer: answer that one.
    server.route("/stall", HttpResponse::text("late"));
    server.releaseStalled();
    ASSERT_TRUE(processEventsUntil([&] { return network->runningRequests() == 0; }));
}

TEST_F(NetworkTest, ReplacingTheAccessManagerEndsItsRequestsAsCancelled)
{
    server.route("/stall", HttpResponse::stall());
    server.route("/after", HttpResponse::text("after"));
    RecordingClient client;
    network->get(server.url("/stall"), &client);
    ASSERT_TRUE(waitForRequests(1));
    // Done while the request is open; the client must hear of its end, unlike after cancel() with
    // that client.
    network->configureNetwork();
    ASSERT_TRUE(processEventsUntil([&] { return client.calls.size() == 1; }));
    EXPECT_EQ(client.calls[0].code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(network->runningRequests(), 0);

    // The same client can go on using the manager, and its new request is not hit by the earlier
    // cancellation.
    network->get(server.url("/after"), &client);
    ASSERT_TRUE(processEventsUntil([&] { return client.calls.size() == 2; }));
    EXPECT_EQ(client.calls[1].body, "after");
}

TEST_F(NetworkTest, ATransferWithoutDataEndsAfterTheTimeOut)
{
    server.route("/stall", HttpResponse::stall());
    // Set before the request is started. The server never answers, so only this limit can end the
    // transfer. The test asks for an error but leaves its kind open.
    network->setTransferTimeout(30);
    RecordingClient client;
    network->get(server.url("/stall"), &client);
    ASSERT_TRUE(processEventsUntil([&] { return client.calls.size() == 1; }));
    EXPECT_TRUE(client.calls[0].error);
}

// ---- Downloader

namespace {

// Adds a downloader and two signal spies to the network fixture. The spies are declared after the
// downloader because they connect to it when they are built.
class DownloaderTest : public NetworkTest
{
protected:
    // Found as a child of the downloader, and null when no download is running; tests rely on
    // both.
    ProgressOperation *progress() const { return downloader.findChild<ProgressOperation *>(); }

    // Built together with the fixture, before SetUp() registers the network manager, so its
    // constructor cannot count on finding one.
    Downloader downloader;
    QSignalSpy finished {&downloader, &Downloader::finished};
    QSignalSpy failed {&downloader, &Downloader::failed};

    // Counts both signals since the start of the test, so callers pass a running total and not the
    // number still to come.
    bool waitForEnd(int ends) { return processEventsUntil([&] { return finished.size() + failed.size() >= ends; }); }
};

} // namespace

TEST_F(DownloaderTest, ReloadsAskIfModifiedWithTheServersDate)
{
    const QByteArray date = "Wed, 03 Jan 2024 08:30:00 GMT";
    int served = 0;
    // The first request gets a game, later ones a 304 without a body. Both carry the same date.
    server.setHandler([&](const HttpRequest &) {
        return ++served == 1 ? HttpResponse::text("[Event \"Live\"]\n\n1. e4 *\n").withHeader("Date", date)
                             : HttpResponse::text("", 304).withHeader("Date", date);
    });
    const QDateTime made = downloader.lastUpdated();
    EXPECT_TRUE(made.isValid());

    downloader.download(server.url("/relay/round1.pgn"));
    // The operation exists as soon as download() returns, before the event loop has run. Its text
    // uses the file name without folder and suffix.
    EXPECT_EQ(progress()->description(), QStringLiteral("Downloading round1"));
    ASSERT_TRUE(waitForEnd(1));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(downloader.isSuccessful());
    EXPECT_TRUE(downloader.content().contains(QStringLiteral("1. e4")));
    EXPECT_GE(downloader.lastUpdated(), made);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_FALSE(server.requests()[0].hasHeader("If-Modified-Since"));

    downloader.reload();
    ASSERT_TRUE(waitForEnd(2));
    // The date sent back is the one from the server's first reply, so a local clock that is wrong
    // does no harm.
    EXPECT_EQ(server.requests()[1].header("If-Modified-Since"), date);
    ASSERT_EQ(failed.size(), 1);
    // An unchanged file ends with failed() too, but with an empty text, which tells it from a real
    // failure. The old content is gone by then.
    EXPECT_EQ(failed[0][0].toString(), QString());
    EXPECT_TRUE(downloader.content().isEmpty());
}

TEST_F(DownloaderTest, ErrorStatusesEmptyBodiesAndNetworkErrorsFail)
{
    server.route("/missing.pgn", HttpResponse::text("<html><body>Not found</body></html>", 404));
    server.route("/broken.pgn", HttpResponse::text("", 500));
    server.route("/empty.pgn", HttpResponse::text(""));
    server.route("/closed.pgn", HttpResponse::close());
    int ends = 0;
    // The first has a body that must not pass for games, the second an error status without a
    // body, the third a success with nothing in it, and the last no HTTP answer at all. All end
    // with the same text.
    for (const char *path : {"/missing.pgn", "/broken.pgn", "/empty.pgn", "/closed.pgn"}) {
        downloader.download(server.url(QString::fromLatin1(path)));
        ASSERT_TRUE(waitForEnd(++ends)) << path;
        EXPECT_EQ(failed.last()[0].toString(), QStringLiteral("Download failed")) << path;
        EXPECT_FALSE(downloader.isSuccessful()) << path;
        EXPECT_FALSE(downloader.isRunning()) << path;
    }
    EXPECT_TRUE(finished.isEmpty());

    // reload() without an address asks nothing.
    const qsizetype asked = server.requests().size();
    Downloader fresh;
    fresh.reload();
    processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(DownloaderTest, ANewDownloadAbandonsTheRunningOneSilently)
{
    server.route("/slow.pgn", HttpResponse::stall());
    server.route("/fast.pgn", HttpResponse::text("1. d4 *"));
    downloader.download(server.url("/slow.pgn"));
    ASSERT_TRUE(waitForRequests(1));
    downloader.download(server.url("/fast.pgn"));
    ASSERT_TRUE(waitForEnd(1));
    // The abandoned answer may arrive only now, after the new content is in place, and must
    // neither signal nor replace it.
    server.releaseStalled();
    processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(downloader.content(), QStringLiteral("1. d4 *"));
}

TEST_F(DownloaderTest, ProgressAndCancellation)
{
    server.route("/slow.pgn", HttpResponse::stall());
    downloader.download(server.url("/slow.pgn"));
    ASSERT_TRUE(waitForRequests(1));

    struct Case
    {
        qint64 received, total, step, steps;
    };
    // Without a length the total is an estimate that grows with the data.
    for (const Case &c : {Case {50000, -1, 50000, 100000}, Case {200000, -1, 200000, 210000},
             Case {250000, 400000, 250000, 400000}}) {
        // Called directly in place of a progress report from the network, as the stalled server
        // sends nothing.
        downloader.bytesDownloaded(c.received, c.total);
        EXPECT_EQ(progress()->step(), c.step);
        EXPECT_EQ(progress()->steps(), c.steps);
    }

    downloader.cancel();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Download failed"));
    // The first cancel() signalled at once, without the event loop; with nothing running, a second
    // one must not signal again.
    downloader.cancel();
    EXPECT_EQ(failed.size(), 1);

    // Cancelled by the user in the status bar: the next progress ends it with nothing to say.
    downloader.download(server.url("/slow.pgn"));
    ASSERT_TRUE(waitForRequests(2));
    // This only marks the operation as cancelled. The downloader notices at its next progress
    // report, which is why one is made by hand below.
    ProgressOperation::manager()->cancel(progress()->id());
    downloader.bytesDownloaded(10, 20);
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[1][0].toString(), QString());
    EXPECT_EQ(progress(), nullptr);
    EXPECT_EQ(network->runningRequests(), 0);
}
