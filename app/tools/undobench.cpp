// The cost of one undo snapshot: a database tab copies its game on every edit and position
// change. Builds a 300-ply game with a variation every tenth ply and a comment every seventh,
// then times copies of it.
#include <game.h>

#include <QElapsedTimer>
#include <QList>

#include <cstdio>

int main()
{
    Game game;
    const char *cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    for (int ply = 0; ply < 300; ++ply) {
        game.addMove(QString::fromLatin1(cycle[ply % 4]));
        if (ply % 10 == 5) {
            game.backward();
            game.addVariation(QStringLiteral("Nc6"));
            game.addMove(QStringLiteral("Nc3"));
            game.exitVariation();
            game.forward();
        }
        if (ply % 7 == 0)
            game.setComment(QStringLiteral("a note on move %1").arg(ply));
    }
    std::printf("undo-snapshot: game of %d plies, %d nodes\n", game.plyCount(), game.nodeCount());
    constexpr int copies = 2000;
    QList<Game> snapshots;
    snapshots.reserve(copies);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < copies; ++i) {
        snapshots.append(game);
        // A snapshot is overwritten on every position change, so each copy must really be made.
        snapshots.last().setComment(QStringLiteral("x"));
    }
    const double perCopy = double(timer.nsecsElapsed()) / copies / 1000.0;
    std::printf("undo-snapshot: %.2f us per snapshot (target under 1000 us)\n", perCopy);
    return 0;
}
