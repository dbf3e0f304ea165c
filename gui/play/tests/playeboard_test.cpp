// The play tab and a simulated electronic board on a pseudo-terminal pair.
#include "playtestsupport.h"

#include <eboarddiscovery.h>
#include <eboardplatform.h>
#include <usbboardinfo.h>

#include <QProcess>
#include <QRegularExpression>

using namespace playtest;

namespace {

class PlayEboardTest : public PlayTest
{
protected:
    void TearDown() override
    {
        tab.reset();
        EboardDiscovery::instance()->disconnectEboard();
        EboardPlatform::reset();
        for (QProcess *process : {&simulator, &socat}) {
            process->kill();
            process->waitForFinished(3000);
        }
        PlayTest::TearDown();
    }

    // "socat" joins two pseudo-terminals; it names them on its error stream.
    QStringList openLine()
    {
        socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                                                 QStringLiteral("pty,raw,echo=0")});
        QStringList ptys;
        static const QRegularExpression named(QStringLiteral("PTY is (\\S+)"));
        waitFor([&] {
            socat.waitForReadyRead(50);
            const QString text = QString::fromLatin1(socat.readAllStandardError());
            for (auto match = named.globalMatch(text); match.hasNext();)
                ptys << match.next().captured(1);
            return ptys.size() == 2;
        }, 10000);
        return ptys;
    }

    QProcess socat;
    QProcess simulator;
};

} // namespace

TEST_F(PlayEboardTest, ABoardMoveIsTheUsersAndTheEnginesMoveIsLit)
{
    const QStringList line = openLine();
    ASSERT_EQ(line.size(), 2);
    simulator.setProcessChannelMode(QProcess::MergedChannels);
    simulator.start(binDir() + QStringLiteral("/eboard-sim"),
        {line.at(1), QStringLiteral("--verbose"), QStringLiteral("--delay"), QStringLiteral("3000"),
            QStringLiteral("--play"), QStringLiteral("e2e4")});
    ASSERT_TRUE(simulator.waitForStarted());
    EboardPlatform::setPortLister([line] {
        UsbBoardInfo port;
        port.portName = port.systemLocation = line.at(0);
        port.manufacturer = QStringLiteral("FTDI");
        return QList<UsbBoardInfo> {port};
    });
    EboardDiscovery *boards = EboardDiscovery::instance();
    boards->discover();
    ASSERT_TRUE(waitFor([boards] { return boards->isDetected(); }, 20000));

    tab = std::make_unique<PlayZerezTab>();
    ASSERT_TRUE(tab->start(setup(White, QStringLiteral("60")), fakeEngine(QStringLiteral("mute"))));
    ASSERT_TRUE(waitFor([this] { return tab->engine()->state() >= Engine::Ready; }));
    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_EQ(boards->receiver(), tab.get());
    EXPECT_TRUE(boards->isConnected());

    // The simulated user plays e2e4 on the board.
    ASSERT_TRUE(waitFor([this] { return tab->game().plyCount() == 1; }, 20000));
    EXPECT_EQ(tab->game().move().toAlgebraic(), QStringLiteral("e2e4"));
    EXPECT_TRUE(tab->isEngineToMove());

    // The engine's answer goes to the board's lights.
    simulator.readAll();
    emit tab->engine()->bestMove(tab->game().position().parseMove(QStringLiteral("e5")));
    QByteArray heard;
    ASSERT_TRUE(waitFor([&] {
        simulator.waitForReadyRead(20);
        heard += simulator.readAll();
        return heard.contains("received L");
    }, 10000)) << heard.toStdString();
    EXPECT_EQ(tab->game().plyCount(), 2);

    // The action again lets the board go.
    tab->handleAction(Action(ActionKey::ConnectEBoard));
    EXPECT_EQ(boards->receiver(), nullptr);
}
