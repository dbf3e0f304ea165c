// Builds a game of 60,000 nodes (a long main line with many variations),
// compacts it and walks every node, printing the time of each step.
#include <QElapsedTimer>
#include <QTextStream>

#include "game.h"

namespace {

constexpr int TargetNodes = 60000;
constexpr int VariationLength = 8;

QTextStream out(stdout);

void report(const char *step, const QElapsedTimer &timer, const QString &detail = QString())
{
    out << QStringLiteral("%1 %2 ms")
               .arg(QString::fromLatin1(step), -28)
               .arg(timer.nsecsElapsed() / 1e6, 8, 'f', 2);
    if (!detail.isEmpty())
        out << "  " << detail;
    out << Qt::endl;
}

// The main line shuffles the knights; every fourth node (the start position again) gets
// a variation that shuffles the other knights.
Game buildGame()
{
    Game game;
    const QStringList cycle {"Nf3", "Nf6", "Ng1", "Ng8"};
    const int mainPlies = TargetNodes / (1 + VariationLength / 4);
    for (int i = 0; i < mainPlies; ++i)
        game.addMove(cycle.at(i % 4));

    const Board start = Board::p_standardBoard;
    MoveList variation;
    Board board = start;
    const QStringList other {"Nc3", "Nc6", "Nb1", "Nb8"};
    for (int i = 0; i < VariationLength; ++i) {
        const Move m = board.parseMove(other.at(i % 4));
        variation.append(m);
        board.doMove(m);
    }

    game.goToStart();
    while (game.nodeCount() + VariationLength <= TargetNodes && !game.atLineEnd()) {
        if (game.current() % 4 == 0) {
            game.addVariation(variation.first());
            for (int i = 1; i < VariationLength; ++i)
                game.addMove(variation.at(i));
            game.exitVariation();
        }
        game.forward(1);
    }
    return game;
}

// Visits every node the way the notation writers do: the main line first, each variation
// entered from its branch node, with the position kept current throughout.
int walk(Game &game, bool san, int &sanChars)
{
    int visited = 1;
    QList<std::pair<unsigned short, int>> pending; // branch node, next variation index
    game.goToStart();
    while (true) {
        const QList<unsigned short> variations = game.variations();
        if (!variations.isEmpty())
            pending.append({game.current(), 0});
        if (game.forward(1) == 1) {
            ++visited;
            if (san)
                sanChars += game.previousMoveToSan().size();
            continue;
        }
        // End of a line: resume at the innermost branch node with a variation left.
        bool resumed = false;
        while (!pending.isEmpty()) {
            auto &[branch, index] = pending.last();
            const QList<unsigned short> list = game.variations(branch);
            if (index >= list.size()) {
                pending.removeLast();
                continue;
            }
            const unsigned short first = list.at(index++);
            while (game.current() != branch)
                game.backward(1);
            game.enterVariation(first);
            ++visited;
            if (san)
                sanChars += game.previousMoveToSan().size();
            resumed = true;
            break;
        }
        if (!resumed)
            return visited;
    }
}

} // namespace

int main()
{
    Board::initialize();
    QElapsedTimer total;
    total.start();

    QElapsedTimer timer;
    timer.start();
    Game game = buildGame();
    report("build", timer,
        QStringLiteral("%1 nodes, %2 main-line plies").arg(game.nodeCount()).arg(game.plyCount()));

    timer.restart();
    game.compact();
    report("compact", timer);

    timer.restart();
    game.goToNode(game.lastMove(game.variations(game.plyCount() / 2 / 4 * 4).value(0)));
    const int encoderId = game.currentEncoderId();
    report("encoder id", timer, QStringLiteral("%1").arg(encoderId));

    timer.restart();
    int sanChars = 0;
    const int visited = walk(game, false, sanChars);
    report("walk positions", timer, QStringLiteral("%1 nodes").arg(visited));

    timer.restart();
    const int named = walk(game, true, sanChars);
    report("walk with SAN", timer, QStringLiteral("%1 nodes, %2 characters").arg(named).arg(sanChars));

    timer.restart();
    Game copy = game;
    copy.goToNode(copy.variations(0).value(0));
    copy.removeVariations();
    report("remove variations", timer, QStringLiteral("%1 nodes left").arg(copy.nodeCount()));

    report("total", total);
    return visited == game.nodeCount() ? 0 : 1;
}
