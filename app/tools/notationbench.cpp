// The time to render a long annotated game in the notation panel's browser: a generated game
// of about 5,000 nodes with a comment, a symbol or a variation every few plies.
#include <zerezbrowser.h>

#include <formatnotation.h>
#include <game.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Game game;
    const char *cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int ply = 0; game.nodeCount() < 5000; ++ply) {
        game.addMove(QString::fromLatin1(cycle[ply % 4]));
        if (ply % 10 == 5) {
            game.backward();
            game.addVariation(QStringLiteral("Nc6"));
            game.addMove(QStringLiteral("Nc3"));
            game.setComment(QStringLiteral("a side line"));
            game.exitVariation();
            game.forward();
        }
        if (ply % 7 == 0)
            game.setComment(QStringLiteral("a note on move %1").arg(ply));
        if (ply % 9 == 0)
            game.addNag(Nag(1 + ply % 6));
    }
    game.goToStart();
    ZerezBrowser browser;
    browser.resize(500, 800);
    browser.setGame(&game);
    QList<qint64> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        browser.updateGame();
        times.append(timer.elapsed());
    }
    std::sort(times.begin(), times.end());
    std::printf("notation render: %d nodes in %lld ms (median of 5; target under 200 ms)\n", game.nodeCount(),
        static_cast<long long>(times.at(2)));
    QElapsedTimer writing;
    writing.start();
    browser.writer()->saveMoves(game);
    std::printf("notation render: writing the HTML takes %lld ms of it\n", static_cast<long long>(writing.elapsed()));
    // NOTATION_DUMP=file keeps the document as the browser holds it (and the written HTML in
    // file.source), so that a change to the writer or the browser can be checked for an
    // unchanged document.
    if (!qEnvironmentVariableIsEmpty("NOTATION_DUMP")) {
        QFile out(qEnvironmentVariable("NOTATION_DUMP"));
        if (out.open(QIODevice::WriteOnly))
            out.write(browser.toHtml().toUtf8());
        QFile source(qEnvironmentVariable("NOTATION_DUMP") + QStringLiteral(".source"));
        if (source.open(QIODevice::WriteOnly))
            source.write(browser.writer()->saveMoves(game).toUtf8());
    }
    return 0;
}
