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
#include <QTimer>

#include <cstdio>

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
    parser.addOption(verbose);
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString path = parser.positionalArguments().constFirst();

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

    QObject::connect(manager, &EboardDiscovery::listUpdated, [manager] {
        say(QStringLiteral("listUpdated %1")
                .arg(manager->name().isEmpty() ? QStringLiteral("(no board)") : manager->name()));
    });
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
    QObject::connect(manager, &EboardDiscovery::disconnected, [] { say(QStringLiteral("disconnected")); });

    manager->discover();
    if (!manager->isDetected()) {
        say(QStringLiteral("no board answered on %1").arg(path));
        return 1;
    }
    // The board tells its version during the opening sequence.
    QTimer version;
    version.setInterval(20);
    QObject::connect(&version, &QTimer::timeout, [&] {
        if (manager->driver()->version() == 0)
            return;
        version.stop();
        say(QStringLiteral("version %1").arg(manager->driver()->version()));
    });
    version.start();
    manager->setReceiver(&tab);
    manager->setPosition(game, Move());
    return application.exec();
}
