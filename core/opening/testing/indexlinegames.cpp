/*
 * Builds reproducible chess games from an opening index and turns them into PGN. generate moves
 * through the index's tree and along a board in step: continuations lists the child nodes that fit
 * the board, weight sets how likely each is, and the chosen node's opening number leads to the
 * next list. The line may then be reordered through replayed and lengthened with random legal
 * moves. One generator, seeded once, supplies the draws for all games, so adding, removing or
 * moving a draw changes everything generated after it.
 */
#include "indexlinegames.h"

#include "openingindexfile.h"

#include <QSaveFile>

#include <random>

namespace indexlinegames {

namespace {

// The moves the index knows from the position reached with opening number n, in the index's
// order; a move from a square to itself stands for moves it does not tell.
QList<quint32> continuations(const OpeningIndexFile &index, quint32 n, const Board &board)
{
    // Follows the sibling chain from the first child until number 0 ends it. A child counts only
    // when its key equals the board's stored key, so an n that does not belong to this board gives
    // an empty list rather than moves of another position.
    QList<quint32> children;
    if (n >= index.treeSize())
        return children;
    const quint64 key = board.storedKey();
    for (quint32 child = index.tree(int(n)).firstChild; child; child = index.tree(int(child)).nextSibling) {
        const OpeningIndexFile::Node &node = index.tree(int(child));
        const Move move(unsigned(node.move));
        if (node.key == key && move.isLegal() && move.from() != move.to())
            children.append(child);
    }
    return children;
}

// How often games follow a continuation: the size of the index below it.
quint64 weight(const OpeningIndexFile::Node &node)
{
    // Both ends count, so a range from 10 to 14 weighs 5. A node without a range still weighs 1
    // and can be picked.
    return node.rangeFirst && node.rangeLast ? quint64(node.rangeLast - node.rangeFirst) + 1 : 1;
}

// The moves replayed from the start; empty when one of them is not legal there.
QList<Move> replayed(const QList<Move> &moves)
{
    // Collects the moves as checkedMove returns them on the replayed board, not the stored ones,
    // because a changed order can put a move into a different position.
    QList<Move> legal;
    Board board = Board::p_standardBoard;
    for (const Move &stored : moves) {
        const Move move = board.checkedMove(stored);
        if (!move.isLegal())
            return {};
        legal.append(move);
        board.doMove(move);
    }
    return legal;
}

QList<Move> line(std::initializer_list<const char *> coordinates)
{
    // The text gives only the two squares; createMove completes the move from the board, which
    // therefore has to advance with the line. Legality is not tested here, so the coordinates must
    // form a legal line.
    QList<Move> moves;
    Board board = Board::p_standardBoard;
    for (const char *text : coordinates) {
        const Move coordinate = Move::fromAlgebraic(QString::fromLatin1(text));
        const Move move = board.createMove(coordinate.from(), coordinate.to());
        moves.append(move);
        board.doMove(move);
    }
    return moves;
}

} // namespace

QList<GeneratedGame> generate(const OpeningIndexFile &index, int count, quint32 seed)
{
    std::mt19937 random(seed);
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const QList<Move> gambitOrders[2]
        = {line({"c2c4", "e7e6", "d2d4", "d7d5"}), line({"d2d4", "d7d5", "c2c4", "e7e6"})};

    QList<GeneratedGame> games;
    games.reserve(count);
    for (int g = 0; g < count; ++g) {
        GeneratedGame game;
        if (chance(6))
            game.moves = gambitOrders[random() % 2];
        // Along the index.
        Board board = Board::p_standardBoard;
        quint32 n = 0;
        // Brings n to the node that the preset moves reach. A move the index does not know sets n
        // back to 0, and the key test in continuations then decides whether anything there fits
        // the board.
        for (const Move &move : game.moves) {
            const QList<quint32> children = continuations(index, n, board);
            n = 0;
            for (quint32 child : children) {
                if (Move(unsigned(index.tree(int(child)).move)) == move)
                    n = index.tree(int(child)).opening;
            }
            board.doMove(move);
        }
        // Aims for 2 to 19 plies beyond the preset moves; the loop ends sooner where the index has
        // no continuation.
        const int depth = game.moves.size() + 2 + int(random() % 18);
        while (game.moves.size() < depth) {
            const QList<quint32> children = continuations(index, n, board);
            if (children.isEmpty())
                break;
            // Lines the index knows more of are played more.
            quint64 total = 0;
            for (quint32 child : children)
                total += weight(index.tree(int(child)));
            // With weights 5, 1 and 2 the total is 8. A pick of 6 passes the first child (6 - 5 =
            // 1) and the second (1 - 1 = 0) and stops at the third, since 0 is below 2.
            quint64 pick = random() % total;
            qsizetype c = 0;
            while (pick >= weight(index.tree(int(children[c])))) {
                pick -= weight(index.tree(int(children[c])));
                ++c;
            }
            const OpeningIndexFile::Node &node = index.tree(int(children[c]));
            const Move move = board.checkedMove(Move(unsigned(node.move)));
            if (!move.isLegal())
                break;
            game.moves.append(move);
            board.doMove(move);
            n = node.opening;
        }
        // Another move order to the same position: two moves of one side exchanged.
        if (game.moves.size() >= 4 && chance(25)) {
            QList<Move> swapped = game.moves;
            // The bound keeps first + 2 inside the list: four moves allow only 0 or 1. If the
            // exchanged order is illegal, replayed returns an empty list and the game keeps its
            // old order.
            const int first = int(random() % (swapped.size() - 2));
            swapped.swapItemsAt(first, first + 2);
            swapped = replayed(swapped);
            if (!swapped.isEmpty())
                game.moves = swapped;
        }
        // Then out of the book, except for a few games that end inside it.
        if (!chance(5)) {
            // The board is set up anew because the exchange above may have changed the moves it
            // was played through.
            board = Board::p_standardBoard;
            for (const Move &move : game.moves)
                board.doMove(move);
            const int more = 6 + int(random() % 50);
            for (int ply = 0; ply < more; ++ply) {
                MoveBuffer legal;
                // Mate or stalemate ends the game here, which also keeps the modulo below from
                // dividing by zero.
                if (board.generateLegalMoves(legal) == 0)
                    break;
                const Move move = legal.moves[random() % unsigned(legal.count)];
                game.moves.append(move);
                board.doMove(move);
            }
        }
        // toPgn uses this value as an index into its four result strings, so their order has to
        // match the values of Result.
        game.result = Result(random() % 4);
        if (!chance(10)) {
            game.whiteElo = 1800 + int(random() % 900);
            game.blackElo = 1800 + int(random() % 900);
        }
        game.year = chance(5) ? 0 : 1970 + int(random() % 55);
        games.append(game);
    }
    return games;
}

QString toPgn(const GeneratedGame &game, int number)
{
    static const char *const results[] = {"*", "1-0", "1/2-1/2", "0-1"};
    const QString result = QString::fromLatin1(results[game.result]);
    QString text;
    text += QStringLiteral("[Event \"Index lines\"]\n[Site \"Here\"]\n");
    text += QStringLiteral("[Date \"%1.??.??\"]\n")
                .arg(game.year ? QString::number(game.year) : QStringLiteral("????"));
    text += QStringLiteral("[Round \"%1\"]\n").arg(number);
    // 97 and 89 share no factor, so the same pair of names comes back only after 97 * 89 = 8633
    // games.
    text
        += QStringLiteral("[White \"Player %1\"]\n[Black \"Player %2\"]\n").arg(number % 97).arg(number % 89);
    text += QStringLiteral("[Result \"%1\"]\n").arg(result);
    if (game.whiteElo)
        text
            += QStringLiteral("[WhiteElo \"%1\"]\n[BlackElo \"%2\"]\n").arg(game.whiteElo).arg(game.blackElo);
    text += QLatin1Char('\n');
    Board board = Board::p_standardBoard;
    QString moves;
    for (const Move &move : game.moves) {
        if (board.toMove == White)
            moves += QString::number(board.moveNumber) + QLatin1Char('.');
        // The SAN text depends on the position before the move, so it is made before doMove.
        moves += board.moveToSan(move) + QLatin1Char(' ');
        board.doMove(move);
    }
    text += moves + result + QStringLiteral("\n\n");
    return text;
}

bool writePgn(const QList<GeneratedGame> &games, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int g = 0; g < games.size(); ++g)
        file.write(toPgn(games[g], g + 1).toUtf8());
    // QSaveFile replaces the target only on commit, which also fails if an earlier write did; that
    // is why the single writes are not checked.
    return file.commit();
}

} // namespace indexlinegames
