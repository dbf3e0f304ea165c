#include "liverelay.h"

#include "database.h"
#include "gameset.h"
#include "nativeencoder.h"

#include "delayedconnection.h"
#include "log.h"
#include "services.h"
#include "sqldatabase.h"

#include "memorygamesink.h"
#include "pgnimport.h"

#include "game.h"
#include "mergegame.h"
#include "simplegame.h"

#include <QHash>

#include <algorithm>

namespace {

// The moves from the start to a node, in order.
QList<Move> pathTo(const Game &game, unsigned short node)
{
    QList<Move> moves;
    for (unsigned short n = node; n != 0 && game.hasMove(n); n = game.previousMove(n))
        moves.prepend(game.move(n));
    return moves;
}

// Plays the moves from the start along whichever line holds each; stops where none does.
void follow(Game &game, const QList<Move> &moves)
{
    game.goToStart();
    for (const Move &move : moves) {
        const unsigned short next = game.nextMove();
        if (next != Game::NoNode && game.move(next) == move) {
            game.forward(1);
            continue;
        }
        const unsigned short variation = game.findVariation(move);
        if (variation == Game::NoNode)
            return;
        game.enterVariation(variation);
    }
}

// The current node as numbered once the game is stored. The main line is stored first, so there
// it is the ply; a node in a variation needs the encoder's numbering.
quint16 storedCurrentNode(const Game &game)
{
    if (game.isMainline()) {
        quint16 ply = 0;
        for (unsigned short n = game.current(); n != 0 && game.hasMove(n); n = game.previousMove(n))
            ++ply;
        return ply;
    }
    const quint16 node = NativeEncoder(game).remapped(game.current());
    return node == NativeEncoder::NotEncoded ? 0 : node;
}

} // namespace

LiveRelay::LiveRelay(Database *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_plyCounts {0}
    , m_currentMoves {0}
{
    DatabaseQuery rows = m_database->gameList(DatabaseQuery::AllColumns);
    while (rows.next())
        addGame(rows.game());
}

void LiveRelay::addGame(const Game &game)
{
    m_plyCounts.append(game.plyCount());
    m_currentMoves.append(game.lastMove());
}

void LiveRelay::setCurrentMove(int game, quint16 node)
{
    if (game > 0 && game < m_currentMoves.size())
        m_currentMoves[game] = node;
}

void LiveRelay::recalculateCurrentMove(int game, const Game &current)
{
    setCurrentMove(game, storedCurrentNode(current));
}

void LiveRelay::update(const QString &pgnText)
{
    const bool modified = m_database->isModified();
    // The download is read into memory, not into a temporary database: only the games that
    // changed are merged, and storing every game of a large relay first would cost more than
    // the whole merge.
    MemoryGameSink downloaded;
    PgnImport importer;
    importer.setVerbose(false);
    importer.parseText(&downloaded, pgnText);

    // One SQL transaction for the whole refresh: a commit per game would cost a sync each.
    DelayedConnection connection = m_database->connection();
    SqlDatabase *sql = connection.database();
    const bool ownTransaction = sql->isAutoCommitting();
    if (ownTransaction)
        sql->setAutoCommitting(false);
    m_database->beginTransaction();
    m_updatedGames.clear();
    updateExistingGames(downloaded.games());
    addExtraGames(downloaded.games());
    // A relay's refresh is not a change of the user's.
    m_database->setModified(modified);
    if (ownTransaction && !sql->setAutoCommitting(true))
        Services::log()->warning(LogArea::Database,
            QStringLiteral("The live relay '%1' could not store its update").arg(m_database->name()));
    m_database->endTransaction();
}

QList<int> LiveRelay::changedGames(const QList<Game> &games)
{
    QList<int> changed;
    const qsizetype count = std::min<qsizetype>(m_database->size(), games.size());
    if (count == 0)
        return changed;
    // The stored main lines row by row: far cheaper than reading whole games.
    DatabaseQuery rows = m_database->gameList(DatabaseQuery::column(DatabaseQuery::GameIdIndex)
        | DatabaseQuery::column(DatabaseQuery::ResultIndex) | DatabaseQuery::column(DatabaseQuery::LengthIndex)
        | DatabaseQuery::column(DatabaseQuery::FenIndex) | DatabaseQuery::column(DatabaseQuery::MainlineIndex));
    while (rows.next()) {
        const int number = rows.id();
        if (number < 1 || number > count)
            continue;
        const Game &fresh = games.at(number - 1);
        if (fresh.plyCount() != rows.plyCount() || fresh.result() != rows.result()
            || !hasMainLine(fresh, rows.gameMoves()))
            changed.append(number);
    }
    return changed;
}

void LiveRelay::updateExistingGames(const QList<Game> &games)
{
    const QList<int> changed = changedGames(games);
    if (changed.isEmpty())
        return;
    // The stored games in one query, all read before the first is written back.
    QHash<int, Game> storedGames;
    {
        DatabaseQuery rows = m_database->gameList(DatabaseQuery::AllColumns, GameSet(m_database, changed));
        while (rows.next())
            storedGames.insert(rows.id(), rows.game());
    }
    for (const int number : changed) {
        // A game that could not be read is left as it is rather than replaced by the download.
        const auto found = storedGames.constFind(number);
        if (found == storedGames.constEnd())
            continue;
        const Game &fresh = games.at(number - 1);
        Game stored = found.value();
        stored.goToNode(currentMove(number));
        stored = promoteLastVariation(stored);
        const bool followsLive = stored.atEnd();
        Game merged = MergeGame::merge(fresh, stored, MergeGame::SourceCurrentMove);

        // Moves stored beyond the new end stay, as a variation that repeats the new last move,
        // so that the relayed main line ends where the relay ends. A new version without moves
        // has no last move to repeat.
        if (fresh.plyCount() > 0 && merged.plyCount() > fresh.plyCount()) {
            const unsigned short followed = merged.current();
            merged.goToStart();
            merged.forward(fresh.plyCount() - 1);
            merged.addVariation(merged.move(merged.nextMove()));
            merged.promoteVariation();
            merged.goToNode(followed);
        }
        if (followsLive)
            merged.goToEnd();

        if (!m_database->replace(number, merged))
            continue;
        m_updatedGames.insert(number);
        while (m_plyCounts.size() <= number) {
            m_plyCounts.append(0);
            m_currentMoves.append(0);
        }
        m_plyCounts[number] = merged.plyCount();
        m_currentMoves[number] = storedCurrentNode(merged);
    }
}

void LiveRelay::addExtraGames(const QList<Game> &games)
{
    for (qint64 number = m_database->size() + 1; number <= games.size(); ++number) {
        // Numbered as it will be stored, so that its last node is the stored one.
        Game game = games.at(number - 1);
        game.compact();
        if (!m_database->appendGame(game))
            return;
        addGame(game);
        m_updatedGames.insert(int(number));
    }
}

bool LiveRelay::isGameDifferent(const Game &a, const Game &b)
{
    if (a.plyCount() != b.plyCount() || a.result() != b.result())
        return true;
    unsigned short x = a.nextMove(0);
    unsigned short y = b.nextMove(0);
    for (; x != Game::NoNode && y != Game::NoNode; x = a.nextMove(x), y = b.nextMove(y)) {
        if (a.move(x) != b.move(y))
            return true;
    }
    return x != y;
}

bool LiveRelay::hasMainLine(const Game &game, const SimpleGame &moves)
{
    unsigned short node = game.nextMove(0);
    for (const Move move : moves) {
        if (node == Game::NoNode || game.move(node) != move)
            return false;
        node = game.nextMove(node);
    }
    return node == Game::NoNode;
}

Game LiveRelay::promoteLastVariation(const Game &game)
{
    Game result(game);
    const unsigned short last = game.lastMove();
    if (last == 0 || last == Game::NoNode)
        return result;
    const unsigned short previous = game.previousMove(last);
    const Move move = game.move(last);
    unsigned short repeated = Game::NoNode;
    for (const unsigned short variation : game.variations(previous)) {
        if (game.move(variation) != move)
            continue;
        if (repeated != Game::NoNode)
            return result;
        repeated = variation;
    }
    if (repeated == Game::NoNode)
        return result;

    // Where the user stands, to find again once the tree is renumbered.
    const bool atEnd = game.current() == last;
    const QList<Move> path = pathTo(game, game.current());

    result.goToNode(repeated);
    result.appendComment(game.comment(last));
    result.promoteVariation(repeated);
    result.goToNode(previous);
    result.removeVariation(last);
    if (atEnd)
        result.goToEnd();
    else
        follow(result, path);
    return result;
}
