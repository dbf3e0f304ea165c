// Finding the games of a database that are stored twice. Two searches run one after the
// other: the header search groups games by players, year, result and opening number and
// accepts pairs whose moves agree as far as the shorter game goes; the signature search
// groups games by a hash of their whole signature and accepts only the same moves with
// matching headers. Only games of one key are compared, at most 30 at a time, and a cheap
// signature test runs before any game is read.
#pragma once

#include "duplicatelist.h"
#include "keyedgames.h"

#include <databasequery.h>
#include <game.h>
#include <simplegame.h>

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

class Database;
class ProgressOperation;

class AbstractDuplicate
{
public:
    // Games of one key compared with each other at most.
    static constexpr int GroupLimit = 30;

    AbstractDuplicate(Database *database, ProgressOperation *progress, const DuplicateList &skip);
    virtual ~AbstractDuplicate();

    // The pairs found; an empty list when the operation was cancelled.
    DuplicateList search();
    // Finds a group's pairs that the signatures allow; they are checked with those of other
    // groups once enough games wait to be read.
    void checkGroup(const QList<int> &games);
    void checkPending();
    // The accepted pair, possibly exchanged so that the original comes first, or the
    // invalid pair.
    DuplicateGame check(DuplicateGame pair);
    void add(DuplicateGame pair);
    bool matchHeader(DuplicateGame pair) const;
    DuplicateGame compareAnnotated(DuplicateGame pair) const;
    bool isAnnotated(int game) const;
    bool isSkipped(int game) const { return m_skipped.contains(game); }
    bool isCancelled() const;
    void nextStep(int steps = 1);
    void prepareCache(const QList<int> &games);
    void clearCache();
    SimpleGame move(int game) const;
    Game game(int game) const;

protected:
    virtual void index() = 0;
    virtual void findDuplicates() = 0;
    virtual bool canMatch(int, int) { return true; }
    virtual bool exactMoves() const { return false; }

    // Walks the games key by key, newest game first within a key, in groups of at most 30.
    template<class Key>
    void checkGroups(const std::vector<KeyedGame<Key>> &games);
    // Moves the progress past the games the keys left out: both passes of each.
    template<class Key>
    void countLeftOut(const std::vector<KeyedGame<Key>> &games);

    Database *m_database;
    DuplicateList m_found;
    QSet<int> m_skipped;
    ProgressOperation *m_progress;
    QHash<int, SimpleGame> m_moves;
    QHash<int, Game> m_games;
    // The stored moves and annotations of the annotated games among m_games.
    QHash<int, DatabaseQuery::StoredMoves> m_stored;

private:
    // Games read at once for the groups that wait (a game is in one group of a search).
    static constexpr int PendingGames = 2048;
    struct Pending
    {
        QList<DuplicateGame> pairs;
        QList<int> involved;
    };
    QList<Pending> m_pending;
    int m_pendingGames = 0;
};

struct HeaderKey
{
    qint32 whiteId = 0;
    qint32 blackId = 0;
    qint32 year = 0;
    qint32 result = 0;
    quint32 opening = 0;

    bool operator==(const HeaderKey &other) const
    {
        return whiteId == other.whiteId && blackId == other.blackId && year == other.year
            && result == other.result && opening == other.opening;
    }
    bool operator<(const HeaderKey &other) const;
};

size_t qHash(const HeaderKey &key, size_t seed = 0);

class HeaderDuplicate : public AbstractDuplicate
{
public:
    using AbstractDuplicate::AbstractDuplicate;
    static DuplicateList candidates(Database *database, ProgressOperation *progress, const DuplicateList &skip);

protected:
    void index() override;
    void findDuplicates() override;
    bool canMatch(int a, int b) override;

private:
    // Without the in-memory player columns the keys come from the rows.
    void indexRows();

    std::vector<KeyedGame<HeaderKey>> m_keyed;
};

class SignatureDuplicate : public AbstractDuplicate
{
public:
    using AbstractDuplicate::AbstractDuplicate;
    static DuplicateList candidates(Database *database, ProgressOperation *progress, const DuplicateList &skip);

protected:
    void index() override;
    void findDuplicates() override;
    bool canMatch(int a, int b) override;
    bool exactMoves() const override { return true; }

private:
    std::vector<KeyedGame<quint64>> m_keyed;
};

// Runs both searches over a database, meant for a thread of the global pool.
class DuplicateFinder : public QObject
{
    Q_OBJECT

public:
    explicit DuplicateFinder(Database *database, QObject *parent = nullptr);
    ~DuplicateFinder() override;

    void find();
    DuplicateList duplicates() const { return m_duplicates; }
    Database *database() const { return m_database; }
    ProgressOperation *progress() const { return m_progress.get(); }

signals:
    void finished();

private:
    bool run();
    // A copy of a game that is itself a copy names the game kept instead.
    static void pointToKeptGames(DuplicateList &pairs);

    Database *m_database;
    DuplicateList m_duplicates;
    std::unique_ptr<ProgressOperation> m_progress;
};
