#include "openingtree.h"

#include "openingindexfile.h"

#include <database.h>
#include <databasequery.h>
#include <filterdescription.h>
#include <gamecolumns.h>
#include <indexfile.h>

#include <log.h>
#include <services.h>

#include <gamesignature.h>
#include <openingindex.h>
#include <simplegame.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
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
    enum : qint16 { NotHere = -1, Untold = -2 };

    explicit OpeningMoves(const OpeningIndex::OpeningIndexSignature &openings)
        : m_openings(openings)
    {
        if (!openings.isValid())
            return;
        m_known.assign(size_t(openings.bitmap.size()) * 8, 0);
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
        // Stored shifted by Shift, so that the zeros of a new table mean "not worked out yet".
        qint16 &known = m_known[opening];
        if (known == 0)
            known = qint16(lookUp(opening) + Shift);
        return qint16(known - Shift);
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

    static constexpr qint16 Shift = 3;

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

// Large searches are split into parts of at least this many candidate games, one per thread.
constexpr qint64 MinPartGames = 8192;
constexpr int MaxParts = 4;
// A part with fewer games to replay leaves them to the search's own thread.
constexpr qint64 MinPartReplays = 128;

// What every part of one search shares; read-only but for the count of games looked at.
struct SharedSearch
{
    const OpeningTree *tree;
    int id;
    const GameSet &candidates;
    const Board &board;
    GameSignature position;
    const OpeningIndex::OpeningIndexSignature &openings;
    bool useIndex;
    Color side;
    Database *database;
    int parts;
    const std::function<void(qint64)> &observer;
    std::atomic<qint64> seen {0};
};

// What one part reads of the database in memory, steady while it lives: the signatures (of no
// game while the index worker reads or extends them, as they are not settled then: every game
// is then replayed) and the columns, whose main lines are replayed without a read (null while
// the database has none). Without a database, neither.
class PartMemory
{
public:
    explicit PartMemory(Database *database)
    {
        if (!database)
            return;
        m_pass.emplace(database->memoryPass());
        m_signatures = &m_pass->index();
        m_signedGames = database->isLockedBy(DatabaseProtection::Indexing) ? 0 : m_signatures->size();
        m_columns = m_pass->columns();
    }
    // Games 1 to signedGames() have a signature.
    qint64 signedGames() const { return m_signedGames; }
    const GameSignature &signature(int game) const { return (*m_signatures)[game]; }
    const GameColumns *columns() const { return m_columns; }

private:
    std::optional<MemoryPass> m_pass;
    const IndexFile *m_signatures = nullptr;
    qint64 m_signedGames = 0;
    const GameColumns *m_columns = nullptr;
};

// The parts of one search, taken in turn by the threads that search them. A standard mutex
// hands them over and reports their end, which the thread sanitizer follows.
class PartQueue
{
public:
    explicit PartQueue(int parts)
    {
        const std::lock_guard lock(m_mutex);
        m_parts = parts;
    }
    // The next part to search; -1 when every part is taken.
    int take()
    {
        const std::lock_guard lock(m_mutex);
        return m_next < m_parts ? m_next++ : -1;
    }
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        ++m_finished;
        m_ended.notify_all();
    }
    void waitForAll()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_finished == m_parts; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_parts = 0;
    int m_next = 0;
    int m_finished = 0;
};

// A game the index could not decide whose replay reached the position.
struct ReplayedGame
{
    int game;
    Move move;
    Result result;
    int year;
    int whiteElo;
    int blackElo;
};

// The outcome of one part of the candidate games.
struct PartOutcome
{
    QList<Move> slotMoves;
    std::vector<MoveDataStatistics> decided; // per slot of the index's moves
    std::vector<bool> decidedAny;
    QList<int> decidedGames; // in the order the games are met
    std::vector<ReplayedGame> replayed; // in the order the database returns them
    QList<int> deferred; // games to replay left to the search's thread
    bool deferredUnsigned = false;
    qint64 openings = 0;
    qint64 indexed = 0;
    bool cancelled = false;
};

// Replays the games and keeps those that reach the position, in the order the database returns
// them; false when the search was cancelled meanwhile. Those with a signature then take its
// result, year and ratings, as the games the index decides do.
bool replayGames(SharedSearch &search, const GameSet &toLoad, bool anyUnsigned, std::vector<ReplayedGame> &replayed)
{
    if (toLoad.isEmpty() || !search.database)
        return true;
    const bool observed = bool(search.observer);
    const size_t first = replayed.size();
    {
        DatabaseQuery query = search.database->gameList(
            ReplayColumns | (anyUnsigned ? HeaderColumns : 0), toLoad, DatabaseQuery::StorageOrder);
        while (query.next()) {
            if (observed)
                search.observer(search.seen++);
            if (search.tree->isCancelled(search.id))
                return false;
            Move move;
            if (query.gameMoves().find(search.board, &move) == SimpleGame::NotFound)
                continue;
            replayed.push_back({query.id(), move, query.result(), query.date().year(), query.whiteElo(), query.blackElo()});
        }
    }
    const PartMemory memory(search.database);
    for (size_t i = first; i < replayed.size(); ++i) {
        ReplayedGame &r = replayed[i];
        if (r.game < 1 || r.game > memory.signedGames())
            continue;
        const GameSignature &s = memory.signature(r.game);
        r.result = s.result();
        r.year = s.year();
        r.whiteElo = s.whiteElo();
        r.blackElo = s.blackElo();
    }
    return true;
}

// Replays the games whose main line the database keeps in memory and that have a signature,
// in their order; returns the others, which are to be read.
GameSet replayHeld(SharedSearch &search, const PartMemory &memory, const GameSet &toLoad, std::vector<ReplayedGame> &replayed)
{
    const GameColumns *columns = memory.columns();
    if (!columns)
        return toLoad;
    GameSet rest(search.database);
    const bool observed = bool(search.observer);
    const qint64 held = std::min<qint64>(memory.signedGames(), columns->size());
    QByteArray line;
    for (const int g : toLoad) {
        if (g < 1 || g > held || !columns->mainline(g, line)) {
            rest.append(g);
            continue;
        }
        if (observed)
            search.observer(search.seen++);
        if (search.tree->isCancelled(search.id))
            return GameSet(search.database);
        Move move;
        if (SimpleGame(line).find(search.board, &move) == SimpleGame::NotFound)
            continue;
        const GameSignature &s = memory.signature(g);
        replayed.push_back({g, move, s.result(), s.year(), s.whiteElo(), s.blackElo()});
    }
    return rest;
}

// The candidates from index begin to end that what the database keeps in memory decides, in one
// pass over it: the games the index decides at once, those whose signature cannot contain the
// position, and the replays of the main lines held in memory. The games left to be read go to
// toLoad; false when the search was cancelled meanwhile.
bool searchInMemory(SharedSearch &search, qint64 begin, qint64 end, PartOutcome &outcome, GameSet &toLoad, bool &anyUnsigned)
{
    OpeningMoves openingMoves(search.openings);
    for (int slot = 0; slot < openingMoves.slotCount(); ++slot)
        outcome.slotMoves.append(openingMoves.move(slot));
    outcome.decided.resize(size_t(openingMoves.slotCount()));
    outcome.decidedAny.assign(size_t(openingMoves.slotCount()), false);
    outcome.decidedGames.resize(end - begin);
    int *nextFound = outcome.decidedGames.data();
    const bool observed = bool(search.observer);
    const PartMemory memory(search.database);

    for (qint64 i = begin; i < end; ++i) {
        const int g = search.candidates[i];
        if (observed)
            search.observer(search.seen++);
        if (search.tree->isCancelled(search.id))
            return false;
        // A game the index worker has not reached yet has no signature: only its moves tell.
        if (g < 1 || g > memory.signedGames()) {
            toLoad.append(g);
            anyUnsigned = true;
            continue;
        }
        const GameSignature &s = memory.signature(g);
        const quint32 opening = s.opening();
        if (search.useIndex && opening != 0) {
            const qint16 slot = openingMoves.find(opening);
            if (slot == OpeningMoves::NotHere) {
                ++outcome.openings;
                continue;
            }
            if (slot >= 0) {
                ++outcome.openings;
                outcome.decided[size_t(slot)].addGame(g, openingMoves.move(slot), search.side, s.result(), s.year(),
                    s.whiteElo(), s.blackElo());
                outcome.decidedAny[size_t(slot)] = true;
                *nextFound++ = g;
                continue;
            }
        }
        if (s.canContain(search.position))
            toLoad.append(g);
        else
            ++outcome.indexed;
    }
    outcome.decidedGames.resize(nextFound - outcome.decidedGames.constData());
    toLoad = replayHeld(search, memory, toLoad, outcome.replayed);
    return !search.tree->isCancelled(search.id);
}

// Searches the candidates from index begin to end: in memory first, then the replay of those the
// index cannot tell and whose signature can contain the position.
void searchPart(SharedSearch &search, qint64 begin, qint64 end, PartOutcome &outcome)
{
    GameSet toLoad(search.database);
    bool anyUnsigned = false;
    if (!searchInMemory(search, begin, end, outcome, toLoad, anyUnsigned)) {
        outcome.cancelled = true;
        return;
    }

    // A few games are left to the search's own thread, which replays those of every part in one
    // query: a query of a thread of the pool opens a connection of its own first. So are many:
    // a part's statement names its games (up to the inline limit) where a temporary table would
    // take long, while the whole database's games, in order, need no names at all.
    if (search.parts > 1 && (toLoad.size() < MinPartReplays || toLoad.size() > DatabaseQuery::InlineLimit)) {
        outcome.deferred = toLoad.toList();
        outcome.deferredUnsigned = anyUnsigned;
        return;
    }
    outcome.cancelled = !replayGames(search, toLoad, anyUnsigned, outcome.replayed);
}

} // namespace

OpeningTree::OpeningTree(const GameSet &filter, QObject *parent)
    : QObject(parent)
    , m_filter(filter)
    , m_games(filter.database())
    , m_index(&OpeningIndex::data())
    , m_threads(std::max(1, QThread::idealThreadCount()))
{
    m_pool.setMaxThreadCount(MaxParts - 1);
}

void OpeningTree::setSearchThreads(int threads)
{
    QMutexLocker lock(&m_mutex);
    m_threads = std::max(1, threads);
}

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
    int threads;
    {
        QMutexLocker lock(&m_mutex);
        candidates = m_scope == FilterGames ? m_filter : GameSet::allGames(m_filter.database());
        index = m_index;
        threads = m_threads;
    }
    Database *database = candidates.database();
    const QString fen = board.toFen();
    const OpeningIndex::OpeningIndexSignature openings = index->positionSignature(board.storedKey());
    // Parts of the candidates in their order, each in a thread; the first in this one.
    const qint64 count = candidates.size();
    const int parts = int(std::clamp<qint64>(count / MinPartGames, 1, std::min(threads, MaxParts)));
    SharedSearch search {this, id, candidates, board, board.buildSignatures(), openings, openings.isValid(),
        Color(board.toMove), database, parts, m_observer};
    std::vector<PartOutcome> outcomes(static_cast<size_t>(parts));
    const auto bound = [count, parts](int part) { return count * part / parts; };
    // Each thread takes parts until none is left: a pool thread that starts late, on a busy
    // machine, finds its part already searched by another. The queue outlives the search for such
    // late threads; a part is only ever taken while this function waits for its end.
    const auto queue = std::make_shared<PartQueue>(parts);
    const auto searchOne = [&search, &outcomes, bound](int part) {
        searchPart(search, bound(part), bound(part + 1), outcomes[size_t(part)]);
    };
    for (int thread = 1; thread < parts; ++thread) {
        m_pool.start([queue, run = &searchOne] {
            for (int part = queue->take(); part >= 0; part = queue->take()) {
                (*run)(part);
                queue->finish();
            }
        });
    }
    for (int part = queue->take(); part >= 0; part = queue->take()) {
        searchOne(part);
        queue->finish();
    }
    queue->waitForAll();
    GameSet deferred(database);
    bool deferredUnsigned = false;
    for (const PartOutcome &outcome : outcomes) {
        for (const int g : outcome.deferred)
            deferred.append(g);
        deferredUnsigned = deferredUnsigned || outcome.deferredUnsigned;
    }
    std::vector<ReplayedGame> replayed;
    bool cancelled
        = std::any_of(outcomes.cbegin(), outcomes.cend(), [](const PartOutcome &o) { return o.cancelled; });
    if (!cancelled)
        cancelled = !replayGames(search, deferred, deferredUnsigned, replayed);
    if (cancelled) {
        logCancel(id, fen, timer);
        return;
    }

    // Joined as one pass over the candidates would have gathered them: the games the index
    // decides in the candidates' order, then the replayed ones in the database's order, which is
    // ascending by number, each game once.
    Statistics statistics;
    QMap<Move, MoveDataStatistics> moves;
    const QList<Move> &slotMoves = outcomes[0].slotMoves;
    qint64 decidedCount = 0;
    for (const PartOutcome &outcome : outcomes) {
        statistics.openings += outcome.openings;
        statistics.indexed += outcome.indexed;
        decidedCount += outcome.decidedGames.size();
        replayed.insert(replayed.end(), outcome.replayed.cbegin(), outcome.replayed.cend());
    }
    for (int slot = 0; slot < slotMoves.size(); ++slot) {
        MoveDataStatistics merged;
        bool any = false;
        for (const PartOutcome &outcome : outcomes) {
            if (!outcome.decidedAny[size_t(slot)])
                continue;
            if (any)
                merged.add(outcome.decided[size_t(slot)]);
            else
                merged = outcome.decided[size_t(slot)];
            any = true;
        }
        if (any)
            moves.insert(slotMoves.at(slot), merged);
    }
    const auto notBefore = [](const ReplayedGame &a, const ReplayedGame &b) { return a.game >= b.game; };
    if (std::adjacent_find(replayed.cbegin(), replayed.cend(), notBefore) != replayed.cend()) {
        std::stable_sort(replayed.begin(), replayed.end(),
            [](const ReplayedGame &a, const ReplayedGame &b) { return a.game < b.game; });
        replayed.erase(std::unique(replayed.begin(), replayed.end(),
                           [](const ReplayedGame &a, const ReplayedGame &b) { return a.game == b.game; }),
            replayed.end());
    }
    QList<int> foundGames;
    foundGames.reserve(decidedCount + qint64(replayed.size()));
    for (const PartOutcome &outcome : outcomes)
        foundGames.append(outcome.decidedGames);
    for (const ReplayedGame &r : replayed) {
        foundGames.append(r.game);
        moves[r.move].addGame(r.game, r.move, search.side, r.result, r.year, r.whiteElo, r.blackElo);
    }
    GameSet found(database, foundGames);
    found.setDescription(FilterDescription(FilterDescription::Position, fen));

    const MoveDataList rows = calculateTree(moves, board);
    statistics.loaded = count - statistics.openings - statistics.indexed;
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
            .arg(count)
            .arg(statistics.milliseconds)
            .arg(statistics.openings)
            .arg(statistics.indexed)
            .arg(statistics.loaded));
    emit searchDone();
}

MoveDataList OpeningTree::calculateTree(const QMap<Move, MoveDataStatistics> &statistics, const Board &board)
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
