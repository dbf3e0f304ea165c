// eboard-sim: a simulated Millennium board on one end of a serial line (a pseudo-terminal of
// "socat -d -d pty,raw,echo=0 pty,raw,echo=0"). With --play it makes the given moves on the
// board, one after the other, once the application has opened its link.
#include "serialboard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // Standard output into a pipe is buffered in blocks, so without the flush a program reading
    // these lines would get them late.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated Millennium-family board on a serial line."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("The serial line, e.g. /dev/pts/3."));
    parser.addPositionalArgument(QStringLiteral("moves"), QStringLiteral("With --play: moves such as e2e4."),
        QStringLiteral("[moves...]"));
    const QCommandLineOption play(
        QStringLiteral("play"), QStringLiteral("Play the moves that follow the port."));
    const QCommandLineOption identity(QStringLiteral("identity"),
        QStringLiteral("The board's identity text."), QStringLiteral("text"), QStringLiteral("55mm"));
    const QCommandLineOption version(QStringLiteral("board-version"),
        QStringLiteral("The four characters of the version reply."), QStringLiteral("text"),
        QStringLiteral("0210"));
    const QCommandLineOption turned(
        QStringLiteral("turned"), QStringLiteral("The board stands turned by 180 degrees."));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Milliseconds between moves."),
        QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print every message received."));
    parser.addOptions({play, identity, version, turned, delay, verbose});
    parser.process(application);

    QStringList arguments = parser.positionalArguments();
    // showHelp() ends the process with code 2, so takeFirst() below is not reached with an empty
    // list.
    if (arguments.isEmpty())
        parser.showHelp(2);
    const QString path = arguments.takeFirst();
    // Without --play, words after the port are dropped and the move list stays empty, so the timer
    // below is not started.
    const QStringList moves = parser.isSet(play) ? arguments : QStringList();
    // toInt() gives 0 for text that is no number, so "abc", "-5" and "20" alike become 100 ms,
    // while "1500" stays.
    const int pause = qMax(100, parser.value(delay).toInt());

    SerialBoard serial;
    BoardSimulator &board = serial.board();
    // Identity, version and orientation are set before the port opens, so that the first reply can
    // already use them.
    board.setIdentity(parser.value(identity).toLatin1());
    // The version is brought to exactly four characters: "21" becomes "2100" and "02105" is cut to
    // "0210".
    board.setVersion(parser.value(version).toLatin1().leftJustified(4, '0', true));
    board.setTurned(parser.isSet(turned));
    if (!serial.open(path)) {
        std::fprintf(
            stderr, "eboard-sim: cannot open %s: %s\n", qPrintable(path), qPrintable(serial.errorString()));
        return 1;
    }
    say(QStringLiteral("sim: board on %1").arg(path));

    // The lambdas below hold these locals by reference, which works because they run from the
    // event loop inside exec(), before main() returns.
    int next = 0;
    bool started = false;
    QTimer player;
    player.setInterval(pause);
    QObject::connect(&player, &QTimer::timeout, [&] {
        // The end is noticed on the tick after the last move: with two moves and 1500 ms, they are
        // played at 1500 and 3000 ms and the closing line comes at 4500 ms.
        if (next >= moves.size()) {
            player.stop();
            say(QStringLiteral("sim: all moves played"));
            return;
        }
        const QString move = moves.at(next++);
        say(QStringLiteral("sim: playing %1").arg(move));
        board.playMove(move);
    });
    QObject::connect(&board, &BoardSimulator::commandHandled, [&](char letter) {
        if (parser.isSet(verbose))
            say(QStringLiteral("sim: received %1").arg(QLatin1Char(letter)));
        // The first reread after the board was asked for its changes ends the opening.
        if (letter == 'S' && board.reportsChanges() && !started) {
            // Later 'S' commands find this set, so a further reread does not start the moves
            // again.
            started = true;
            say(QStringLiteral("sim: link opened"));
            if (!moves.isEmpty())
                player.start();
        }
    });
    return application.exec();
}
