/*
 * Exercises the hand-over of messages from a later start to a running instance over a local
 * socket, and the choices made around it. The first tests run a HandOverServer in the same thread
 * as the client, so nothing arrives until waitFor turns the event loop; send delivers one message
 * per connection and signal spies count what was received or dropped. The later tests call
 * SingleApplication directly: which arguments are accepted, which window comes forward and which
 * folder may hold the socket.
 */
#include "handoverserver.h"
#include "shelltestsupport.h"
#include "singleapplication.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <functional>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// The condition is tested before the deadline, so one that already holds succeeds without any
// event being processed. Between tests events run for at most about 20 ms, which is what lets a
// server in this thread accept and read.
bool waitFor(const std::function<bool()> &test, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!test()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class HandOverTest : public ShellTest
{
protected:
    // Sends the bytes on one connection and closes it, as a later start does.
    void send(const QByteArray &bytes)
    {
        // The connection can be made before the server accepts it, because the system queues it on
        // the listening socket. A failed assertion in here leaves only this helper, and the
        // calling test goes on.
        QLocalSocket socket;
        socket.connectToServer(name);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        // One write may not take the whole buffer, so this goes on until nothing is left, and only
        // then is the connection closed to mark the end of the message.
        while (socket.bytesToWrite() > 0) {
            ASSERT_TRUE(socket.waitForBytesWritten(5000));
        }
        socket.disconnectFromServer();
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        name = path(QStringLiteral("QuillonPro-test"));
    }

    // Full path of the socket file in the test's own folder; the stale socket test also binds to
    // it directly.
    QString name;
};

TEST_F(HandOverTest, MessagesArriveWholeWithoutBlocking)
{
    HandOverServer server;
    ASSERT_TRUE(server.listen(name));
    QSignalSpy received(&server, &HandOverServer::received);
    // An empty message, one with separators and letters outside ASCII, and one of 40000 bytes that
    // need not arrive in a single read.
    const QStringList messages = {QString(), QStringLiteral("/tmp/Échecs партия.pgn;;https://x.example/a.pgn;"),
        QString(40000, QLatin1Char('a'))};
    for (const QString &message : messages) {
        send(message.toUtf8());
        ASSERT_TRUE(waitFor([&] { return received.count() > 0; }));
        // Taking the entry out empties the spy, so the wait for the next message starts again from
        // a count of zero.
        EXPECT_EQ(received.takeFirst().at(0).toString(), message);
    }
}

TEST_F(HandOverTest, OversizedSlowAndForeignMessagesAreDropped)
{
    HandOverServer server;
    ASSERT_TRUE(server.listen(name));
    QSignalSpy received(&server, &HandOverServer::received);
    QSignalSpy dropped(&server, &HandOverServer::dropped);

    // One byte over the limit, the smallest message that has to be refused for its size.
    send(QByteArray(HandOverServer::maxMessage + 1, 'x'));
    ASSERT_TRUE(waitFor([&] { return dropped.count() == 1; }));

    // A messenger that never closes its end is given up after the time-out.
    QLocalSocket idle;
    idle.connectToServer(name);
    ASSERT_TRUE(idle.waitForConnected(5000));
    idle.write("half");
    idle.flush();
    // The wait has to outlast the server's own read time-out, hence that time plus 20 seconds of
    // slack.
    ASSERT_TRUE(waitFor([&] { return dropped.count() == 2; }, HandOverServer::readTimeoutMs + 20000));

    // Only the owner's processes are heard; here the owner is some other user.
    server.setOwner(::getuid() + 1);
    send("/etc/passwd");
    ASSERT_TRUE(waitFor([&] { return dropped.count() == 3; }));
    // Entry 2 is the third drop, after the oversized and the idle one; its reason shows that the
    // owner check caused it and not size or time.
    EXPECT_TRUE(dropped.at(2).at(0).toString().contains(QStringLiteral("another user")));
    EXPECT_EQ(received.count(), 0);
}

TEST_F(HandOverTest, AStaleSocketIsTakenOverButALiveOneIsNot)
{
    // A socket file left behind by an instance that ended without closing it.
    {
        // A plain socket is used because closing its descriptor leaves the file in place, as
        // happens when a process ends without cleaning up.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(name);
        // Strictly smaller, so that the zeroed structure still holds a terminating null after the
        // copied path.
        ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(name));
    // The file exists but nobody listens behind it, so its existence alone must not count as a
    // running server.
    EXPECT_FALSE(HandOverServer::isServing(name, 500));

    HandOverServer first;
    ASSERT_TRUE(first.listen(name));
    EXPECT_TRUE(HandOverServer::isServing(name, 5000));

    HandOverServer second;
    EXPECT_FALSE(second.listen(name)) << "never two servers";
    QSignalSpy received(&first, &HandOverServer::received);
    send("still the first");
    // (The probe of the refused listen reached the first as an empty message.)
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(received.cbegin(), received.cend(),
            [](const QList<QVariant> &signal) { return signal.at(0).toString() == QStringLiteral("still the first"); });
    }));
}

TEST_F(HandOverTest, OnlyFilesAndWebAddressesAreOpened)
{
    const QString file = path(QStringLiteral("partie; zwei.pgn"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString plain = path(QStringLiteral("Шахматы.pgn"));
    QFile(plain).open(QIODevice::WriteOnly);
    // Empty parts, the option and the address with the upper-case scheme are left out; the two
    // halves of the split path name no existing file. What is accepted keeps its order.
    EXPECT_EQ(SingleApplication::acceptedArguments(
                  QStringLiteral("%1;%2;;HTTPS://x.example/a;https://x.example/b;-n;").arg(file, plain)),
        QStringList({plain, QStringLiteral("https://x.example/b")}))
        << "a path holding the separator arrives in two parts";
}

// What a hand-over brings forward: a dialog open over the window, else the window itself,
// restored when it was minimised.
TEST_F(HandOverTest, ActivationRaisesTheOpenDialogElseTheRestoredWindow)
{
    EXPECT_EQ(SingleApplication::topLevelWindow(), nullptr);
    EXPECT_FALSE(SingleApplication::activate()) << "no main window yet";

    QWidget plain;
    plain.show();
    QMainWindow window;
    EXPECT_EQ(SingleApplication::topLevelWindow(), &window) << "the main window, not the first widget";
    window.showMinimized();
    QDialog dialog(&window);
    dialog.show();
    ASSERT_TRUE(window.isMinimized());
    // True because there was a window to bring forward, although the main window itself stays
    // minimised.
    EXPECT_TRUE(SingleApplication::activate());
    EXPECT_TRUE(window.isMinimized()) << "the dialog stays in front, the window is left as it is";

    dialog.hide();
    // A hidden dialog no longer counts, so the same call now falls through to the main window and
    // restores it.
    EXPECT_TRUE(SingleApplication::activate());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

} // namespace

// The channel's folder is used only when nobody else can reach into it.
TEST_F(HandOverTest, OnlyAPrivateFolderOfTheUserHoldsTheChannel)
{
    const QString own = path(QStringLiteral("own"));
    const QString open = path(QStringLiteral("open"));
    const QString link = path(QStringLiteral("link"));
    const QString file = path(QStringLiteral("file"));
    for (const QString &folder : {own, open})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther));
    // The link leads to the folder that passes by itself, so only the check on the link can refuse
    // it.
    ASSERT_TRUE(QFile::link(own, link));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An empty problem text stands for a folder that is accepted; otherwise it is a part of the
    // expected explanation.
    struct Case
    {
        QString folder;
        uid_t owner;
        const char *problem;
    } cases[] = {
        {own, ::getuid(), ""},
        // The same folder as another user would see it: it is not theirs.
        {own, ::getuid() + 1, "belongs to another user"},
        {open, ::getuid(), "is open to other users"},
        {link, ::getuid(), "is a symbolic link"},
        {file, ::getuid(), "is not a folder"},
        {path(QStringLiteral("missing")), ::getuid(), "cannot be read"},
    };
    for (const Case &c : cases) {
        const QString problem = SingleApplication::privateFolderProblem(c.folder, c.owner);
        // Every string contains the empty string, so the accepted case needs its own test for an
        // empty answer.
        if (*c.problem == '\0')
            EXPECT_TRUE(problem.isEmpty()) << qPrintable(problem);
        else
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << c.problem << ": " << qPrintable(problem);
    }
}
