// The opening tree over native databases imported from PGN, searched in a thread of its own: the
// rows and found games of a position with the shipped index and without one, the cancellation of
// outdated searches, and the same outcome for generated games that open along the index's lines,
// leave them and come back by other move orders.
#include "indexlinegames.h"
#include "openingindex.h"
#include "openingindexfile.h"
#include "openingtestsupport.h"
#include "openingtree.h"

#include <database.h>
#include <importer.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

Board treePositionAfter(const QString &line)
{
    Board board = Board::p_standardBoard;
    for (const QString &san : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const Move move = board.parseMove(san);
        EXPECT_TRUE(move.isLegal()) << san.toStdString();
        board.doMove(move);
    }
    return board;
}

// A native database in a temporary folder, made by importing PGN text with the opening
// numbers of the shipped index.
class ImportedDatabase
{
public:
    explicit ImportedDatabase(const QString &pgn)
    {
        const QString file = m_folder.filePath(QStringLiteral("games.pgn"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pgn.toUtf8());
        out.close();
        importFile(file);
    }
    explicit ImportedDatabase(const QList<indexlinegames::GeneratedGame> &games)
    {
        const QString file = m_folder.filePath(QStringLiteral("games.pgn"));
        EXPECT_TRUE(indexlinegames::writePgn(games, file));
        importFile(file);
    }
    Database *get() const { return m_database.get(); }

private:
    void importFile(const QString &file)
    {
        EXPECT_TRUE(OpeningIndexFile::install());
        m_database = std::make_unique<Database>(m_folder.filePath(QStringLiteral("games.tqp")));
        EXPECT_TRUE(bool(m_database->create()));
        Importer importer;
        EXPECT_TRUE(bool(importer.import(m_database.get(), file, QStringLiteral("test games"))));
        EXPECT_TRUE(m_database->isIndexAvailable());
    }

    QTemporaryDir m_folder;
    std::unique_ptr<Database> m_database;
};

// A tree living in a thread of its own, as the tree panel keeps it. The searches are handed to
// the thread under a standard mutex rather than as queued calls, so that the thread sanitizer sees
// every hand-over (it cannot see into Qt's own event queue).
class TreeThread : public QThread
{
public:
    explicit TreeThread(const GameSet &filter)
        : m_tree(new OpeningTree(filter))
    {
        QObject::connect(
            m_tree, &OpeningTree::searchDone, m_tree, [this] { ++m_done; }, Qt::DirectConnection);
        m_tree->moveToThread(this);
        start();
    }
    ~TreeThread() override
    {
        {
            std::unique_lock lock(m_mutex);
            m_quit = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_ended; });
        }
        wait();
        delete m_tree;
    }
    OpeningTree *operator->() const { return m_tree; }

    // Runs the search of a number in the tree's thread and returns once it has ended; true when
    // it reported its end.
    bool runSearch(int id, const Board &board)
    {
        std::unique_lock lock(m_mutex);
        const int before = m_done;
        m_id = id;
        m_board = board;
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_pending; });
        return m_done > before;
    }
    bool search(const Board &board) { return runSearch(m_tree->prepareNewSearch(), board); }

protected:
    void run() override
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_pending || m_quit; });
            if (!m_pending)
                break;
            const int id = m_id;
            const Board board = m_board;
            lock.unlock();
            m_tree->setPosition(id, board);
            lock.lock();
            m_pending = false;
            m_changed.notify_all();
        }
        m_ended = true;
        m_changed.notify_all();
    }

private:
    OpeningTree *m_tree;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_quit = false;
    bool m_ended = false;
    int m_id = 0;
    Board m_board;
    std::atomic<int> m_done {0};
};

// The rows as (text, games) in the tree's order, and the found games in number order.
using Rows = std::vector<std::pair<QString, int>>;
Rows rowsOf(const MoveDataList &moves)
{
    Rows rows;
    for (const MoveData &row : moves)
        rows.emplace_back(row.moveText(), row.games());
    return rows;
}
QList<int> sorted(const GameSet &games)
{
    QList<int> numbers = games.toList();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

const char *const FixturePgn
    = R"([White "Adams"][Black "Brown"][Result "1-0"][Date "1998.01.01"][WhiteElo "2500"][BlackElo "2400"]
1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O 9.h3 Nb8 10.d4 Nbd7 1-0

[White "Clark"][Black "Adams"][Result "0-1"][Date "2004.05.05"][WhiteElo "2300"][BlackElo "2500"]
1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 a6 6.Be3 e5 7.Nb3 Be6 8.f3 h5 9.Qd2 Nbd7 0-1

[White "Brown"][Black "Clark"][Result "1/2-1/2"][Date "2010.03.03"]
1.e4 e5 1/2-1/2

[White "Davis"][Black "Evans"][Result "1-0"][Date "2015.07.07"][WhiteElo "2600"][BlackElo "2550"]
1.c4 e6 2.d4 d5 3.Nc3 Nf6 4.Bg5 Be7 5.e3 O-O 6.Nf3 h6 7.Bh4 b6 1-0

[White "Evans"][Black "Davis"][Result "0-1"][Date "2016.07.07"]
1.d4 d5 2.c4 e6 3.Nc3 Nf6 4.cxd5 exd5 5.Bg5 c6 6.e3 Bf5 0-1

[White "Frank"][Black "Green"][Result "*"][FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"][SetUp "1"]
1.e4 Kd7 *

[White "Green"][Black "Frank"][Result "1-0"][Date "2020.01.01"]
1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Bxc6 dxc6 5.O-O f6 6.d4 exd4 7.Nxd4 c5 8.Nb3 Qxd1 9.Rxd1 Bg4 1-0
)";

class OpeningTreeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OpeningIndexFile::install()); }
    void TearDown() override { openingtest::takeLogLines(); }
};

// Over a small database, with the shipped index and with none: each position's rows, their
// results, ratings and years, and the games found; the index decides games the other run loads.
TEST_F(OpeningTreeTest, RowsAndGamesOfPositionsWithAndWithoutTheIndex)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    ASSERT_EQ(database.get()->size(), 7);
    struct Case
    {
        const char *line;
        Rows rows;
        QList<int> games;
    };
    const Case cases[] = {
        {"", {{"1.c4", 1}, {"1.d4", 1}, {"1.e4", 4}}, {1, 2, 3, 4, 5, 7}},
        {"e4 e5", {{"[end]", 1}, {"2.Nf3", 2}}, {1, 3, 7}},
        {"e4 e5 Nf3 Nc6 Bb5 a6", {{"4.Ba4", 1}, {"4.Bxc6", 1}}, {1, 7}},
        {"e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6", {{"6.Be3", 1}}, {2}},
        // Reached by two move orders.
        {"d4 d5 c4 e6", {{"3.Nc3", 2}}, {4, 5}},
        // Outside every line of the index.
        {"e4 e5 Nf3 Nc6 Bb5 a6 Bxc6 dxc6 O-O f6 d4 exd4 Nxd4 c5 Nb3 Qxd1", {{"9.Rxd1", 1}}, {7}},
        {"h4 h5", {}, {}},
    };
    const OpeningIndexFile missing;
    for (const bool withIndex : {true, false}) {
        TreeThread tree(GameSet::allGames(database.get()));
        if (!withIndex)
            tree->setOpeningIndex(&missing);
        qint64 decided = 0;
        for (const Case &c : cases) {
            const Board board = treePositionAfter(QString::fromLatin1(c.line));
            ASSERT_TRUE(tree.search(board)) << c.line;
            EXPECT_FALSE(tree->isBusy());
            EXPECT_EQ(rowsOf(tree->moves()), c.rows) << c.line << " index " << withIndex;
            EXPECT_EQ(sorted(tree->games()), c.games) << c.line << " index " << withIndex;
            EXPECT_EQ(tree->games().description().type(), FilterDescription::Position);
            EXPECT_EQ(tree->games().description().description(), board.toFen());
            EXPECT_EQ(tree->statistics().found, c.games.size());
            decided += tree->statistics().openings;
        }
        if (withIndex) {
            EXPECT_GT(decided, 0);
        } else {
            EXPECT_EQ(decided, 0);
        }
    }

    // The statistics of a row: results, the mover's ratings and performance, the last year.
    TreeThread tree(GameSet::allGames(database.get()));
    ASSERT_TRUE(tree.search(treePositionAfter(QStringLiteral("e4 e5"))));
    const MoveDataList moves = tree->moves();
    ASSERT_EQ(moves.size(), 2);
    EXPECT_FALSE(moves[0].move().isLegal());
    EXPECT_EQ(moves[0].result(Draw), 1);
    EXPECT_EQ(moves[0].averageRating(), 0);
    EXPECT_EQ(moves[0].lastYear(), 2010);
    const MoveData &knight = moves[1];
    EXPECT_EQ(knight.result(WhiteWins), 2);
    EXPECT_EQ(knight.averageRating(), 2500); // one rated game
    EXPECT_EQ(knight.lastYear(), 2020);
    EXPECT_EQ(knight.move(), treePositionAfter(QStringLiteral("e4 e5")).parseMove(QStringLiteral("Nf3")));
}

// A capture the index decides carries its capture flag in the row, as a replayed one does.
TEST_F(OpeningTreeTest, RowsHoldTheBoardsWholeMoves)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    TreeThread tree(GameSet::allGames(database.get()));
    const Board board = treePositionAfter(QStringLiteral("e4 c5 Nf3 d6 d4"));
    ASSERT_TRUE(tree.search(board));
    ASSERT_EQ(tree->moves().size(), 1);
    EXPECT_EQ(tree->moves()[0].moveText(), QStringLiteral("3...cxd4"));
    EXPECT_TRUE(tree->moves()[0].move().isCapture());
}

// Games the index worker has not signed yet are replayed, with their header's statistics.
TEST_F(OpeningTreeTest, GamesWithoutASignatureAreReplayed)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    const Board board = treePositionAfter(QStringLiteral("e4 e5"));
    TreeThread tree(GameSet::allGames(database.get()));
    ASSERT_TRUE(tree.search(board));
    const MoveDataList complete = tree->moves();
    database.get()->indexFile()->truncate(2);
    ASSERT_TRUE(tree.search(board));
    EXPECT_EQ(rowsOf(tree->moves()), rowsOf(complete));
    EXPECT_EQ(sorted(tree->games()), (QList<int> {1, 3, 7}));
    EXPECT_EQ(tree->moves()[1].averageRating(), complete[1].averageRating());
    EXPECT_EQ(tree->moves()[1].lastYear(), 2020);
    EXPECT_EQ(tree->moves()[0].result(Draw), 1);
}

TEST_F(OpeningTreeTest, ScopeOfAnEmptyFilterFindsNothingAndEnds)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    TreeThread tree(GameSet(database.get()));
    tree->setSearchScope(OpeningTree::FilterGames);
    EXPECT_EQ(tree->searchScope(), OpeningTree::FilterGames);
    ASSERT_TRUE(tree.search(Board::p_standardBoard));
    EXPECT_TRUE(tree->moves().isEmpty());
    EXPECT_TRUE(tree->games().isEmpty());
    EXPECT_EQ(tree->database(), database.get());

    // The filter's games only.
    tree->setFilter(GameSet(database.get(), {3, 4}));
    ASSERT_TRUE(tree.search(Board::p_standardBoard));
    EXPECT_EQ(rowsOf(tree->moves()), (Rows {{"1.c4", 1}, {"1.e4", 1}}));
}

TEST_F(OpeningTreeTest, AnOutdatedSearchDoesNothing)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    TreeThread tree(GameSet::allGames(database.get()));
    ASSERT_TRUE(tree.search(Board::p_standardBoard));
    const Rows before = rowsOf(tree->moves());
    const int outdated = tree->prepareNewSearch();
    const int newest = tree->prepareNewSearch();
    EXPECT_TRUE(tree->isCancelled(outdated));
    EXPECT_FALSE(tree->isCancelled(newest));
    EXPECT_FALSE(tree.runSearch(outdated, treePositionAfter(QStringLiteral("e4"))));
    EXPECT_TRUE(tree->isBusy());
    EXPECT_EQ(rowsOf(tree->moves()), before);
    ASSERT_TRUE(tree.runSearch(newest, treePositionAfter(QStringLiteral("e4"))));
    EXPECT_FALSE(tree->isBusy());
    EXPECT_EQ(rowsOf(tree->moves()), (Rows {{"1...c5", 1}, {"1...e5", 3}}));
}

// A new filter stops the running search before its next game, in the index's pass and while
// games are replayed; the tree stays busy until a newer search ends.
TEST_F(OpeningTreeTest, ANewFilterStopsTheRunningSearch)
{
    const ImportedDatabase database(QString::fromUtf8(FixturePgn));
    const OpeningIndexFile missing;
    for (const bool withIndex : {true, false}) {
        TreeThread tree(GameSet::allGames(database.get()));
        if (!withIndex)
            tree->setOpeningIndex(&missing);
        ASSERT_TRUE(tree.search(Board::p_standardBoard));
        const Rows before = rowsOf(tree->moves());
        // Without the index, game 9 is the third game replayed.
        const qint64 stopAt = withIndex ? 3 : 9;
        qint64 looked = 0;
        OpeningTree *raw = tree.operator->();
        tree->setGameObserver([&, raw](qint64 seen) {
            looked = seen;
            if (seen == stopAt)
                raw->setFilter(GameSet(database.get(), {1, 2}));
        });
        EXPECT_FALSE(tree.search(treePositionAfter(QStringLiteral("e4"))));
        EXPECT_EQ(looked, stopAt);
        EXPECT_TRUE(tree->isBusy());
        EXPECT_EQ(rowsOf(tree->moves()), before);
        EXPECT_TRUE(tree->games().isEmpty());
        tree->setGameObserver({});
        tree->setSearchScope(OpeningTree::FilterGames);
        ASSERT_TRUE(tree.search(treePositionAfter(QStringLiteral("e4"))));
        EXPECT_FALSE(tree->isBusy());
        EXPECT_EQ(rowsOf(tree->moves()), (Rows {{"1...c5", 1}, {"1...e5", 1}}));
    }
}

// 20,000 generated games that open along the index's lines, some by other move orders, then
// leave them: for positions in and out of the index the outcome with the index is the one
// without it, and the index decides games.
TEST_F(OpeningTreeTest, TheIndexChangesNothingButTheWork)
{
    const QList<indexlinegames::GeneratedGame> games
        = indexlinegames::generate(OpeningIndex::data(), 20000, 27);
    const ImportedDatabase database(games);
    ASSERT_EQ(database.get()->size(), 20000);

    // A position of a generated game that the index does not know.
    Board outside;
    for (qsizetype g = 0; g < games.size() && outside.storedKey() == Board().storedKey(); ++g) {
        Board board = Board::p_standardBoard;
        for (const Move &move : games[g].moves) {
            board.doMove(move);
            if (!OpeningIndex::positionSignature(board.storedKey()).isValid())
                outside = board;
        }
    }
    ASSERT_NE(outside.storedKey(), Board().storedKey());

    const Board positions[] = {
        Board::p_standardBoard,
        treePositionAfter(QStringLiteral("e4")),
        treePositionAfter(QStringLiteral("e4 c5 Nf3 d6 d4 cxd4")),
        treePositionAfter(QStringLiteral("c4 e6 d4 d5")),
        outside,
    };
    const OpeningIndexFile missing;
    TreeThread indexed(GameSet::allGames(database.get()));
    TreeThread plain(GameSet::allGames(database.get()));
    plain->setOpeningIndex(&missing);
    for (const Board &board : positions) {
        ASSERT_TRUE(indexed.search(board));
        ASSERT_TRUE(plain.search(board));
        const std::string fen = board.toFen().toStdString();
        EXPECT_EQ(rowsOf(indexed->moves()), rowsOf(plain->moves())) << fen;
        EXPECT_EQ(sorted(indexed->games()), sorted(plain->games())) << fen;
        EXPECT_FALSE(indexed->games().isEmpty()) << fen;
        const MoveDataList a = indexed->moves();
        const MoveDataList b = plain->moves();
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].results(), b[i].results()) << fen;
            EXPECT_EQ(a[i].averageRating(), b[i].averageRating()) << fen;
            EXPECT_EQ(a[i].ratingPerformance(), b[i].ratingPerformance()) << fen;
            EXPECT_EQ(a[i].lastYear(), b[i].lastYear()) << fen;
        }
        EXPECT_EQ(plain->statistics().openings, 0);
        if (&board != &positions[4]) {
            EXPECT_GT(indexed->statistics().openings, 0) << fen;
        }
    }
    // At the start the index decides most games.
    ASSERT_TRUE(indexed.search(Board::p_standardBoard));
    EXPECT_GT(indexed->statistics().openings, 10 * indexed->statistics().loaded);
}

// A large search runs in parts on several threads: over all games and over a filter that holds
// every game twice (first in descending, then in ascending order), with the index and without,
// its rows with every figure and the game they name, the found games in their order and the
// counters are those of one pass.
TEST_F(OpeningTreeTest, ASearchInPartsGathersWhatOnePassGathers)
{
    const ImportedDatabase database(indexlinegames::generate(OpeningIndex::data(), 20000, 31));
    ASSERT_EQ(database.get()->size(), 20000);
    GameSet twice(database.get());
    for (int g = 20000; g >= 1; --g)
        twice.append(g);
    for (int g = 1; g <= 20000; ++g)
        twice.append(g);

    TreeThread onePass(GameSet::allGames(database.get()));
    TreeThread inParts(GameSet::allGames(database.get()));
    onePass->setSearchThreads(1);
    const auto figures = [](const MoveDataList &moves) {
        QStringList lines;
        for (const MoveData &row : moves) {
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(row.moveText())
                         .arg(row.games())
                         .arg(row.results())
                         .arg(row.averageRating())
                         .arg(row.ratingPerformance())
                         .arg(row.lastYear())
                         .arg(row.game());
        }
        return lines;
    };
    // Without the index most games are replayed, in the parts' own threads.
    const OpeningIndexFile missing;
    for (const auto &[filtered, withIndex] : {std::pair(false, true), std::pair(false, false),
             std::pair(true, true), std::pair(true, false)}) {
        for (TreeThread *tree : {&onePass, &inParts}) {
            (*tree)->setFilter(filtered ? twice : GameSet::allGames(database.get()));
            (*tree)->setSearchScope(filtered ? OpeningTree::FilterGames : OpeningTree::AllGames);
            (*tree)->setOpeningIndex(withIndex ? &OpeningIndex::data() : &missing);
        }
        // Two parts of the filter's 40,000 games: without the index, one holds more games to
        // replay than a statement names, and the search's own thread replays them.
        inParts->setSearchThreads(filtered ? 2 : 4);
        for (const QString &line : {QString(), QStringLiteral("e4"), QStringLiteral("d4 Nf6 c4 e6"),
                 QStringLiteral("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6")}) {
            const Board board = treePositionAfter(line);
            ASSERT_TRUE(onePass.search(board));
            ASSERT_TRUE(inParts.search(board));
            const std::string what
                = (filtered ? "filter, " : "all, ") + std::string(withIndex ? "index, " : "") + line.toStdString();
            EXPECT_FALSE(onePass->moves().isEmpty()) << what;
            EXPECT_EQ(figures(inParts->moves()), figures(onePass->moves())) << what;
            EXPECT_EQ(inParts->games().toList(), onePass->games().toList()) << what;
            const OpeningTree::Statistics a = inParts->statistics();
            const OpeningTree::Statistics b = onePass->statistics();
            EXPECT_EQ(std::tuple(a.openings, a.indexed, a.loaded, a.found),
                std::tuple(b.openings, b.indexed, b.loaded, b.found))
                << what;
        }
    }
}

} // namespace
