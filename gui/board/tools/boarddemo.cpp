// The game board as the application shows it: the shipped themes, coordinates, material
// balance, the last-move marks, the user's squares and arrows and the engine's best move.
//   board-demo [--flipped] [--grab FILE.png] [--size WIDTHxHEIGHT]
// With --grab the window paints itself into the file and the program ends.
#include <gameboardview.h>

#include <configuration.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>
#include <squaretheme.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption flipped(QStringLiteral("flipped"), QStringLiteral("Black at the bottom."));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Paint into FILE and quit."), QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
        QStringLiteral("760x680"));
    parser.addOptions({flipped, grab, size});
    parser.process(application);

    // Settings of its own, so that the demo looks the same on every machine.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    Paths::setDataRoot(Paths::dataRootFor(QCoreApplication::applicationDirPath()));
    Configuration *configuration = Services::configuration();
    configuration->setValue(Configuration::boardShowLastMove, true);
    PieceTheme::defaultTheme()->restoreConfiguration();
    SquareTheme::defaultTheme()->restoreConfiguration();

    GameBoardView view;
    view.setWindowTitle(QStringLiteral("Board demo"));
    view.setCurrentMode(InteractiveBoardView::DatabaseMode);
    view.configure();
    // White has a knight more, Black two pawns; White's bishop has just come to g5.
    const Board position(QStringLiteral("r1bq1rk1/ppp1bppp/2np4/4p1B1/2B5/2N2N2/PPP2PPP/R2Q1RK1 b - - 3 9"));
    view.setBoard(position);
    view.setLastMove(Move::fromAlgebraic(QStringLiteral("c1g5")));
    view.setHighligths(QStringLiteral("[%csl Gd5,Rf7,Yd4] [%cal Gc4f7,Rc3d5]"));
    view.setBestMove(position.parseMove(QStringLiteral("Be6")));
    view.setFlipped(parser.isSet(flipped));

    const QStringList dimensions = parser.value(size).split(QLatin1Char('x'));
    view.resize(dimensions.value(0).toInt(), dimensions.value(1).toInt());
    view.show();

    if (parser.isSet(grab)) {
        const QString file = parser.value(grab);
        QTimer::singleShot(300, &view, [&view, file] {
            const bool saved = view.grab().save(file);
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "cannot write", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return application.exec();
}
