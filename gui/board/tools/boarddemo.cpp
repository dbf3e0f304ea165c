// The game board as the application shows it: the shipped themes, coordinates, material
// balance, the last-move marks, the user's squares and arrows and the engine's best move.
//   board-demo [--flipped] [--grab FILE.png] [--size WIDTHxHEIGHT] [--pieces SET] [--effect 0|1|2]
//              [--squares TEXTURE]
// With --grab the window paints itself into the file and the program ends.
#include "demoboard.h"

#include <QApplication>
#include <QCommandLineParser>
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
    const QCommandLineOption pieces(
        QStringLiteral("pieces"), QStringLiteral("Piece set."), QStringLiteral("set"));
    const QCommandLineOption effect(QStringLiteral("effect"), QStringLiteral("0 plain, 1 outline, 2 shadow."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption squares(
        QStringLiteral("squares"), QStringLiteral("Board texture."), QStringLiteral("texture"));
    parser.addOptions({flipped, grab, size, pieces, effect, squares});
    parser.process(application);

    QTemporaryDir settings;
    const bool shipped = demoboard::useShippedThemes(settings);
    if (parser.isSet(pieces) || parser.isSet(effect))
        PieceTheme::defaultTheme()->load(
            parser.isSet(pieces) ? parser.value(pieces) : PieceTheme::defaultTheme()->name(),
            PieceTheme::Effect(parser.value(effect).toInt()));
    if (parser.isSet(squares))
        SquareTheme::defaultTheme()->load(parser.value(squares));
    if (!shipped)
        std::fprintf(stderr, "board-demo: no shipped themes below %s; plain squares\n", qPrintable(Paths::dataRoot()));
    GameBoardView view;
    view.setWindowTitle(QStringLiteral("Board demo"));
    demoboard::showPosition(view);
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
