// eboard-monitor: the board driver and its manager on a serial line that no system list shows
// (a pseudo-terminal), printing what they report. It plays the receiving tab: it starts from
// the initial position and follows every move made on the board.
#include "eboard.h"
#include "eboarddiscovery.h"
#include "eboardplatform.h"
#include "log.h"
#include "services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuillonPro"));
    QCoreApplication::setApplicationName(QStringLiteral("eboard-monitor"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Connects to a board on a serial line and prints its signals."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("The serial line, e.g. /dev/pts/4."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print the driver's log too."));
    const QCommandLineOption wait(QStringLiteral("wait"),
        QStringLiteral("Seconds to wait for a board to answer; 0 waits without limit."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({verbose, wait});
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString path = parser.positionalArguments().constFirst();
    bool waitValid = false;
    const int waitSeconds = parser.value(wait).toInt(&waitValid);
    if (!waitValid || waitSeconds < 0) {
        std::fprintf(stderr, "eboard-monitor: --wait takes a number of seconds\n");
        return 2;
    }

    if (parser.isSet(verbose)) {
        auto *log = new Log;
        QObject::connect(log, &AbstractLog::messageLogged,
            [](const QString &line) { say(QStringLiteral("log: ") + line.trimmed()); });
        Services::add(static_cast<AbstractLog *>(log));
    }
    // The line stands for a board behind an FTDI bridge, as the system would describe one.
    EboardPlatform::setPortLister([path] {
        UsbBoardInfo port;
        port.portName = path;
        port.systemLocation = path;
        port.description = QStringLiteral("serial line given on the command line");
        port.hasVendorIdentifier = true;
        port.vendorIdentifier = 0x0403;
        return QList<UsbBoardInfo> {port};
    });

    EboardDiscovery *manager = EboardDiscovery::instance();
    QObject tab;
    Board game = Board::p_standardBoard;

    QObject::connect(manager, &EboardDiscovery::moveMade, &tab, [&](Move move) {
        say(QStringLiteral("moveMade %1").arg(move.toAlgebraic()));
        game.doMove(move);
        manager->setPosition(game, move);
    });
    QObject::connect(manager, &EboardDiscovery::takeback, &tab, [] { say(QStringLiteral("takeback")); });
    QObject::connect(manager, &EboardDiscovery::positionChanged, &tab, [manager](const Board &board) {
        say(QStringLiteral("positionChanged %1").arg(board.toFen()));
        manager->sync();
    });
    QObject::connect(manager, &EboardDiscovery::resultSet, &tab,
        [](Result result) { say(QStringLiteral("resultSet %1").arg(int(result))); });
    QObject::connect(manager, &EboardDiscovery::inSync, [] { say(QStringLiteral("inSync")); });
    bool linked = false;
    QObject::connect(manager, &EboardDiscovery::disconnected, [&linked] {
        // Every discovery closes the port first; only a lost link is news.
        if (linked)
            say(QStringLiteral("disconnected"));
    });

    // The board tells its version during the opening sequence.
    QTimer version;
    version.setInterval(20);
    QObject::connect(&version, &QTimer::timeout, [&] {
        if (manager->driver()->version() == 0)
            return;
        version.stop();
        say(QStringLiteral("version %1").arg(manager->driver()->version()));
    });

    // Like the application's board manager, a discovery ends with listUpdated (at once for a
    // serial line, after the scan when Bluetooth is searched too). A board not answering yet
    // is asked again each second, as one plugged in or started later is still to come.
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(1000);
    QObject::connect(&retry, &QTimer::timeout, manager, [manager] { manager->discover(); });
    QElapsedTimer waiting;
    waiting.start();
    bool toldWaiting = false;
    QObject::connect(manager, &EboardDiscovery::listUpdated, &tab, [&] {
        if (linked || manager->isDetected())
            say(QStringLiteral("listUpdated %1")
                    .arg(manager->name().isEmpty() ? QStringLiteral("(no board)") : manager->name()));
        if (linked)
            return;
        if (manager->isDetected()) {
            // A board found by the serial probe is reported while discover() still runs.
            linked = true;
            QTimer::singleShot(0, &tab, [&] {
                version.start();
                manager->setReceiver(&tab);
                manager->setPosition(game, Move());
            });
            return;
        }
        if (manager->inDiscovery())
            return;
        if (waitSeconds > 0 && waiting.elapsed() >= waitSeconds * 1000LL) {
            say(QStringLiteral("no board answered on %1").arg(path));
            QCoreApplication::exit(1);
            return;
        }
        if (!std::exchange(toldWaiting, true))
            say(QStringLiteral("waiting for a board on %1").arg(path));
        retry.start();
    });
    QTimer::singleShot(0, manager, [manager] { manager->discover(); });
    return application.exec();
}
