// The opening tree: for one position, every move the games of a database (or of its filter) play
// there, with their results, ratings, years and performance, and the set of those games.
//
// The tree panel owns the tree and moves it to a thread of its own. A search is named by a
// number: the panel takes a new number with prepareNewSearch() on the GUI thread and hands it
// with the position to setPosition() in the tree's thread; a newer number (or a new filter) makes
// the running search stop before its next game, without results. Most games are decided from the
// opening number in their stored signature; only those the index cannot tell and whose signature
// can contain the position are loaded and replayed. A large search is split into parts of the
// games that run in threads of the tree's own pool beside the tree's thread; their outcomes are
// joined as one pass over the games would have gathered them. Each part reads the signatures and
// the main lines in one pass over what the database keeps in memory (MemoryPass), and its rows
// after that pass, so that the database's writes meanwhile wait at most for the pass.
#pragma once

#include "movedata.h"
#include "movedatastatistics.h"

#include <gameset.h>

#include <board.h>

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

class Database;
class OpeningIndexFile;

class OpeningTree : public QObject
{
    Q_OBJECT

public:
    enum Scope : qint32 { AllGames = 0, FilterGames = 1 };

    struct Statistics
    {
        qint64 openings = 0; // games decided by the opening index
        qint64 indexed = 0; // games excluded by their search signature
        qint64 loaded = 0; // games loaded and replayed
        qint64 found = 0;
        qint64 milliseconds = 0;
    };

    explicit OpeningTree(const GameSet &filter, QObject *parent = nullptr);

    void setSearchScope(Scope scope);
    Scope searchScope() const;
    // Stops a running search, takes the set as the filter and empties the found games.
    void setFilter(const GameSet &filter);

    // The number of a new search, which stops any older one.
    int prepareNewSearch();
    bool isCancelled(int id) const { return id != m_searchId.load(); }
    // A search was asked for and has not finished yet.
    bool isBusy() const { return m_finishedId.load() < m_searchId.load(); }
    // The number of the search whose outcome moves() and games() hold (0: none yet).
    int finishedSearch() const { return m_finishedId.load(); }

    // The outcome of the last finished search.
    MoveDataList moves() const;
    GameSet games() const;
    Statistics statistics() const;
    Database *database() const;

    // The index the searches ask; the shipped one unless a test names another (an empty one
    // behaves as a missing file).
    void setOpeningIndex(const OpeningIndexFile *index);
    // Test hook: called in a thread of the search before each candidate game with the number of
    // games looked at so far.
    void setGameObserver(std::function<void(qint64)> observer) { m_observer = std::move(observer); }
    // How many threads a large search may use (at least 1); the processor count by default.
    void setSearchThreads(int threads);

    // The move rows of the gathered statistics, in the order of their moves.
    static MoveDataList calculateTree(const QMap<Move, MoveDataStatistics> &statistics, const Board &board);

public slots:
    // The search, in the tree's thread; nothing when id is no longer the newest search number.
    void setPosition(int id, const Board &board);

signals:
    void searchDone();

private:
    mutable QMutex m_mutex; // guards the filter, scope, index and the published outcome
    Scope m_scope = AllGames;
    GameSet m_filter;
    GameSet m_games;
    MoveDataList m_moves;
    Statistics m_statistics;
    const OpeningIndexFile *m_index;
    std::atomic<int> m_searchId {0};
    std::atomic<int> m_finishedId {0};
    std::function<void(qint64)> m_observer;
    int m_threads;
    // Declared last, so that its threads have ended before the rest goes.
    QThreadPool m_pool;
};
