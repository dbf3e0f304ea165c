#include "openingtree.h"

#include "openingindexfile.h"

#include <database.h>
#include <databasequery.h>
#include <filterdescription.h>
#include <indexfile.h>

#include <log.h>
#include <services.h>

#include <gamesignature.h>
#include <openingindex.h>
#include <simplegame.h>

#include <QElapsedTimer>

#include <vector>

namespace {

// Games the index cannot decide are replayed from their id, start position and main line; games
// not yet in the search index also bring the header fields their statistics need.
constexpr int ReplayColumns = DatabaseQuery::column(DatabaseQuery::GameIdIndex)
    | DatabaseQuery::column(DatabaseQuery::FenIndex) | DatabaseQuery::column(DatabaseQuery::MainlineIndex);
constexpr int HeaderColumns = DatabaseQuery::column(DatabaseQuery::ResultIndex)
    | DatabaseQuery::column(DatabaseQuery::DateIndex) | DatabaseQuery::column(DatabaseQuery::WhiteEloIndex)
    | DatabaseQuery::column(DatabaseQuery::BlackEloIndex);

// The index groups games whose move it cannot tell under a move from a square to itself.
bool indexTellsMove(Move move)
{
    return move.moveIsZero() || move.from() != move.to();
}

// What the index says of each opening number in the searched position, worked out once per
// number: near the start most games share a few thousand numbers, and each would otherwise test
// the position's bitmap and then every group's.
class OpeningMoves
{
public:
    enum : qint16 { NotHere = -1, Untold = -2, Unknown = -3 };

    explicit OpeningMoves(const OpeningIndex::OpeningIndexSignature &openings)
        : m_openings(openings)
    {
        if (!openings.isValid())
            return;
        m_known.assign(size_t(openings.bitmap.size()) * 8, Unknown);
        // Groups that play the same move share one slot, so that its games are added in order.
        for (const auto &group : openings.groups)
            m_groupSlots.append(slotOf(group.first));
        m_endSlot = slotOf(Move());
    }

    // NotHere when the position is not on the number's line, Untold when the index cannot tell
    // the move played from it, else the slot of that move.
    qint16 find(quint32 opening)
    {
        if (opening >= m_known.size())
            return NotHere;
        qint16 &known = m_known[opening];
        if (known == Unknown)
            known = lookUp(opening);
        return known;
    }
    int slotCount() const { return int(m_moves.size()); }
    Move move(int slot) const { return m_moves.at(slot); }

private:
    qint16 lookUp(quint32 opening) const
    {
        if (!OpeningIndex::containsPosition(m_openings, opening))
            return NotHere;
        for (qsizetype i = 0; i < m_openings.groups.size(); ++i) {
            if (OpeningIndex::isIndexMatched(m_openings.groups.at(i).second, opening))
                return indexTellsMove(m_openings.groups.at(i).first) ? m_groupSlots.at(i) : qint16(Untold);
        }
        return m_endSlot;
    }
    qint16 slotOf(Move move)
    {
        for (qsizetype i = 0; i < m_moves.size(); ++i) {
            if (!(m_moves.at(i) < move) && !(move < m_moves.at(i)))
                return qint16(i);
        }
        m_moves.append(move);
        return qint16(m_moves.size() - 1);
    }

    const OpeningIndex::OpeningIndexSignature &m_openings;
    std::vector<qint16> m_known;
    QList<qint16> m_groupSlots;
    QList<Move> m_moves;
    qint16 m_endSlot = NotHere;
};

void logCancel(int id, const QString &fen, const QElapsedTimer &timer)
{
    Services::log()->debug(LogArea::Tree,
        QStringLiteral("cancel search %1 (%2) after %3 ms.").arg(id).arg(fen).arg(timer.elapsed()));
}

} // namespace

OpeningTree::OpeningTree(const GameSet &filter, QObject *parent)
    : QObject(parent)
    , m_filter(filter)
    , m_games(filter.database())
    , m_index(&OpeningIndex::data())
{ }

void OpeningTree::setSearchScope(Scope scope)
{
    QMutexLocker lock(&m_mutex);
    m_scope = scope;
}

OpeningTree::Scope OpeningTree::searchScope() const
{
    QMutexLocker lock(&m_mutex);
    return m_scope;
}

void OpeningTree::setFilter(const GameSet &filter)
{
    QMutexLocker lock(&m_mutex);
    ++m_searchId;
    m_filter = filter;
    m_games = GameSet(filter.database());
}

int OpeningTree::prepareNewSearch()
{
    QMutexLocker lock(&m_mutex);
    return ++m_searchId;
}

void OpeningTree::setOpeningIndex(const OpeningIndexFile *index)
{
    QMutexLocker lock(&m_mutex);
    m_index = index;
}

MoveDataList OpeningTree::moves() const
{
    QMutexLocker lock(&m_mutex);
    return m_moves;
}

GameSet OpeningTree::games() const
{
    QMutexLocker lock(&m_mutex);
    return m_games;
}

OpeningTree::Statistics OpeningTree::statistics() const
{
    QMutexLocker lock(&m_mutex);
    return m_statistics;
}

Database *OpeningTree::database() const
{
    QMutexLocker lock(&m_mutex);
    return m_filter.database();
}

void OpeningTree::setPosition(int id, const Board &board)
{
    if (isCancelled(id))
        return;
    QElapsedTimer timer;
    timer.start();

    // The search works on a copy of what the GUI thread may change meanwhile.
    GameSet candidates(nullptr);
    const OpeningIndexFile *index;
    {
        QMutexLocker lock(&m_mutex);
        candidates = m_scope == FilterGames ? m_filter : GameSet::allGames(m_filter.database());
        index = m_index;
    }
    Database *database = candidates.database();
    const QString fen = board.toFen();
    Statistics statistics;

    const GameSignature position = board.buildSignatures();
    const OpeningIndex::OpeningIndexSignature openings = index->positionSignature(board.storedKey());
    const bool useIndex = openings.isValid();
    const Color side = Color(board.toMove);
    // While the index worker reads or extends the signatures they are not settled: every game is
    // then replayed.
    const IndexFile *signatures = database ? database->indexFile() : nullptr;
    const qint64 signedGames
        = signatures && !database->isLockedBy(DatabaseProtection::Indexing) ? signatures->size() : 0;
    OpeningMoves openingMoves(openings);
    // The games the index decides, per slot of their move, and every game found, in the order
    // the games are met.
    std::vector<MoveDataStatistics> decided(openingMoves.slotCount());
    std::vector<bool> decidedAny(openingMoves.slotCount(), false);
    QList<int> foundGames;
    foundGames.reserve(candidates.size());
    GameSet toLoad(database);
    bool anyUnsigned = false;
    qint64 seen = 0;

    for (const int g : candidates) {
        if (m_observer)
            m_observer(seen);
        ++seen;
        if (isCancelled(id)) {
            logCancel(id, fen, timer);
            return;
        }
        // A game the index worker has not reached yet has no signature: only its moves tell.
        if (g < 1 || g > signedGames) {
            toLoad.append(g);
            anyUnsigned = true;
            continue;
        }
        const GameSignature &s = (*signatures)[g];
        const quint32 opening = s.opening();
        if (useIndex && opening != 0) {
            const qint16 slot = openingMoves.find(opening);
            if (slot == OpeningMoves::NotHere) {
                ++statistics.openings;
                continue;
            }
            if (slot >= 0) {
                ++statistics.openings;
                decided[slot].addGame(
                    g, openingMoves.move(slot), side, s.result(), s.year(), s.whiteElo(), s.blackElo());
                decidedAny[slot] = true;
                foundGames.append(g);
                continue;
            }
        }
        if (s.canContain(position))
            toLoad.append(g);
        else
            ++statistics.indexed;
    }
    QMap<Move, MoveDataStatistics> moves;
    for (int slot = 0; slot < openingMoves.slotCount(); ++slot) {
        if (decidedAny[slot])
            moves.insert(openingMoves.move(slot), decided[slot]);
    }
    GameSet found(database, foundGames);
    found.setDescription(FilterDescription(FilterDescription::Position, fen));

    if (!toLoad.isEmpty() && database) {
        DatabaseQuery query = database->gameList(
            ReplayColumns | (anyUnsigned ? HeaderColumns : 0), toLoad, DatabaseQuery::StorageOrder);
        while (query.next()) {
            if (m_observer)
                m_observer(seen);
            ++seen;
            if (isCancelled(id)) {
                logCancel(id, fen, timer);
                return;
            }
            Move move;
            if (query.gameMoves().find(board, &move) == SimpleGame::NotFound)
                continue;
            const int g = query.id();
            found.append(g);
            if (g >= 1 && g <= signedGames) {
                const GameSignature &s = (*signatures)[g];
                moves[move].addGame(g, move, side, s.result(), s.year(), s.whiteElo(), s.blackElo());
            } else {
                moves[move].addGame(
                    g, move, side, query.result(), query.date().year(), query.whiteElo(), query.blackElo());
            }
        }
    }

    const MoveDataList rows = rowsOf(moves, board);
    statistics.loaded = candidates.size() - statistics.openings - statistics.indexed;
    statistics.found = found.size();
    statistics.milliseconds = timer.elapsed();
    {
        // Published whole, and only while no newer search or filter has come.
        QMutexLocker lock(&m_mutex);
        if (isCancelled(id)) {
            logCancel(id, fen, timer);
            return;
        }
        m_moves = rows;
        m_games = found;
        m_statistics = statistics;
        m_finishedId = id;
    }
    Services::log()->debug(LogArea::Tree,
        QStringLiteral("finished search %1 (%2) %3/%4 games in %5 ms. (%6 openings, %7 indexed, %8 loaded)")
            .arg(id)
            .arg(fen)
            .arg(rows.totalGames())
            .arg(candidates.size())
            .arg(statistics.milliseconds)
            .arg(statistics.openings)
            .arg(statistics.indexed)
            .arg(statistics.loaded));
    emit searchDone();
}

void OpeningTree::calculateTree(const QMap<Move, MoveDataStatistics> &statistics, const Board &board)
{
    const MoveDataList rows = rowsOf(statistics, board);
    QMutexLocker lock(&m_mutex);
    m_moves = rows;
}

MoveDataList OpeningTree::rowsOf(const QMap<Move, MoveDataStatistics> &statistics, const Board &board)
{
    MoveDataList rows;
    rows.reserve(statistics.size());
    for (auto it = statistics.cbegin(); it != statistics.cend(); ++it) {
        MoveData row = it.value().moveData();
        if (it.key().isLegal()) {
            // The index keeps moves without their capture flag: the row gets the board's whole move.
            const Move whole = board.checkedMove(it.key());
            if (whole.isLegal())
                row.setMove(whole);
            row.setMoveText(board.moveToFullSan(row.move()));
        } else {
            row.setMoveText(tr("[end]", "end of the game (no further moves)"));
        }
        rows.append(row);
    }
    return rows;
}
