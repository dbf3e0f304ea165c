// Every board search against a replay of every game, over four corpora imported with the shipped
// opening index: the seeded generated corpus, random legal games of another seed, the lines of
// the public opening list as games (with games that reach them by other move orders), and the
// real collections. The positions are taken from the games themselves at plies 2 to 30.
//
// Position searches are compared with an independent replay of each game's main line (and of its
// variations for positionvar:). Material and pawn searches are compared with themselves run
// without their signature pre-test, the opening lines and the in-memory columns, which reads
// every game: whatever the signatures and the index decide unread must agree with reading.
#include <searchtestsupport.h>

#include <indexlinegames.h>
#include <materialstring.h>
#include <openingindexfile.h>
#include <openinglines.h>
#include <positionsearch.h>

#include <game.h>
#include <paths.h>
#include <test_paths.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <memory>

using namespace searchtest;

namespace {

// The same search with its pre-test answering "read the game" for every game, no game
// decided by the opening line the index knows of it or by the database's in-memory columns,
// and every game read from its row rather than replayed from the main lines kept in memory.
template<class Search>
class Unfiltered : public Search
{
public:
    quint8 checkSignature(const GameSignature &) const override { return IndexBasedSearch::ReadGame; }
    bool decidesByLine() const override { return false; }
    DepartureTest departureTest() const override { return {}; }
    bool decidesByMainLine() const override { return false; }
};

struct Replayed
{
    QSet<quint64> mainLine; // stored keys of every main-line position
    QSet<quint64> anywhere; // and of every position in a variation
    QList<Board> mainBoards; // for taking positions
};

QString shippedPgn(const QString &name)
{
    return QString::fromStdString(testpaths::pgnCollection(name.toStdString()));
}

class PositionOracle : public SearchTest
{
protected:
    static void SetUpTestSuite()
    {
        Board::initialize();
    }

    void SetUp() override
    {
        // The shipped index, so that imported games carry their opening numbers.
        Paths::setDataRoot(Paths::dataRootFor(QString::fromStdString(testpaths::binDir())));
        ASSERT_TRUE(OpeningIndexFile::install());
    }

    static QList<Replayed> replay(Database *database)
    {
        QList<Replayed> games;
        for (int number = 1; number <= database->size(); ++number) {
            const Game game = database->game(number);
            Replayed replayed;
            Board board = game.startingPosition();
            replayed.mainBoards.append(board);
            replayed.mainLine.insert(board.storedKey());
            for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node)) {
                board.doMove(game.move(node));
                replayed.mainBoards.append(board);
                replayed.mainLine.insert(board.storedKey());
            }
            replayed.anywhere = replayed.mainLine;
            for (int node = 1; node < game.nodeCount(); ++node) {
                if (game.hasMove(node) && !game.isMainline(node))
                    replayed.anywhere.insert(game.position(node).storedKey());
            }
            games.append(replayed);
        }
        return games;
    }

    // About `count` distinct positions at plies 2 to 30 of the games from the standard start,
    // spread over the corpus (a few passes where games share their openings).
    static QList<Board> positionsOf(const QList<Replayed> &games, int count)
    {
        QList<Board> positions;
        QSet<quint64> taken;
        const int step = std::max(1, int(games.size()) / count);
        for (int pass = 0; pass < 4 * step && positions.size() < count; ++pass) {
            for (int g = pass % step; g < games.size() && positions.size() < count; g += step) {
                const QList<Board> &boards = games[g].mainBoards;
                if (boards.size() <= 2 || boards.first().storedKey() != Board::p_standardBoard.storedKey())
                    continue;
                const int ply = 2 + (g * 7 + pass * 5) % std::min<int>(29, int(boards.size()) - 2);
                if (!taken.contains(boards[ply].storedKey())) {
                    taken.insert(boards[ply].storedKey());
                    positions.append(boards[ply]);
                }
            }
        }
        return positions;
    }

    static QList<int> expected(const QList<Replayed> &games, const Board &board, bool variations)
    {
        QList<int> numbers;
        for (int g = 0; g < games.size(); ++g) {
            if ((variations ? games[g].anywhere : games[g].mainLine).contains(board.storedKey()))
                numbers.append(g + 1);
        }
        return numbers;
    }

    // Checks every search kind on every position; returns how many positions were checked.
    int checkAll(Database *database, const QList<Board> &extra, int count)
    {
        const QList<Replayed> games = replay(database);
        QList<Board> positions = positionsOf(games, count);
        positions += extra;
        for (const Board &board : std::as_const(positions)) {
            const QString fen = board.toFen();
            PositionSearch mainLine(PositionSearch::MainLine);
            mainLine.setQuery(board);
            EXPECT_EQ(sorted(mainLine.execute(database)), expected(games, board, false)) << qPrintable(fen);
            PositionSearch anywhere(PositionSearch::WithVariations);
            anywhere.setQuery(board);
            EXPECT_EQ(sorted(anywhere.execute(database)), expected(games, board, true)) << qPrintable(fen);

            const QString material = MaterialString(board, {}, SearchQuery::AnyBishops).text();
            expectSameAsReading<MaterialSearch>(database, material);
            const QString pawns = QStringLiteral("fen=") + fen;
            expectSameAsReading<PawnSearch>(database, pawns);
            expectSameAsReading<PawnMaterialSearch>(database, pawns + QStringLiteral(";material=") + material);
        }
        return int(positions.size());
    }

    template<class Search>
    static void expectSameAsReading(Database *database, const QString &query)
    {
        Search search;
        search.setQuery(query);
        Unfiltered<Search> reading;
        reading.setQuery(query);
        const GameSet found = search.execute(database);
        const GameSet read = reading.execute(database);
        ASSERT_EQ(sorted(found), sorted(read)) << typeid(Search).name() << ' ' << qPrintable(query);
        for (const int number : read.toList())
            EXPECT_EQ(found.position(number), read.position(number)) << qPrintable(query);
    }

    std::unique_ptr<Database> importCorpus(int games, int seed, const QString &name)
    {
        const QString pgn = path(name + QStringLiteral(".pgn"));
        const QString program = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/pgn-corpus");
        EXPECT_EQ(QProcess::execute(program, {QString::number(games), QString::number(seed), pgn}), 0);
        return importFile(pgn, name + QStringLiteral(".tqp"));
    }
};

// Built on use: a board's key needs the key tables, which are set up at run time.
Board afterE4C5()
{
    return Board(QStringLiteral("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
}
Board najdorf()
{
    return Board(QStringLiteral("rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"));
}
Board nimzoIndian()
{
    return Board(QStringLiteral("rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4"));
}

} // namespace

TEST_F(PositionOracle, GeneratedCorpus)
{
    const auto database = importCorpus(400, 20240601, QStringLiteral("generated"));
    EXPECT_GE(checkAll(database.get(), {afterE4C5(), najdorf()}, 90), 80);
}

// 1.e4 c5 is in none of these 500 games: the index once claimed 7 of them.
TEST_F(PositionOracle, RandomLegalGames)
{
    const auto database = importCorpus(500, 7, QStringLiteral("random"));
    PositionSearch search(PositionSearch::MainLine);
    search.setQuery(afterE4C5());
    EXPECT_TRUE(search.execute(database.get()).isEmpty());
    EXPECT_GE(checkAll(database.get(), {afterE4C5()}, 90), 80);
}

// The list's lines as games, and games that follow the index's lines, some by other move orders,
// then leave them.
TEST_F(PositionOracle, OpeningListLines)
{
    OpeningLines lines;
    QString error;
    ASSERT_TRUE(lines.read(QString::fromStdString(testpaths::sourceDir()) + QStringLiteral("/resources/eco/openings.tsv"), &error))
        << qPrintable(error);
    lines.link();
    QList<indexlinegames::GeneratedGame> games;
    const QList<QList<Move>> listed = lines.lines();
    for (int i = 0; i < listed.size(); i += 3)
        games.append(indexlinegames::GeneratedGame {listed[i], WhiteWins, 0, 0, 2000});
    games += indexlinegames::generate(OpeningIndex::data(), 800, 11);
    const QString pgn = path(QStringLiteral("lines.pgn"));
    ASSERT_TRUE(indexlinegames::writePgn(games, pgn));
    const auto database = importFile(pgn, QStringLiteral("lines.tqp"));
    EXPECT_GE(checkAll(database.get(), {afterE4C5(), najdorf(), nimzoIndian()}, 90), 80);
}

TEST_F(PositionOracle, RealCollections)
{
    int checked = 0;
    for (const QString &name : {QStringLiteral("world-championship-1886-1985"), QStringLiteral("annotated-studies-1"),
             QStringLiteral("annotated-studies-2")}) {
        ASSERT_TRUE(QFile::exists(shippedPgn(name + QStringLiteral(".pgn")))) << qPrintable(shippedPgn(name));
        const auto database = importFile(shippedPgn(name + QStringLiteral(".pgn")), name + QStringLiteral(".tqp"));
        checked += checkAll(database.get(), {afterE4C5(), najdorf(), nimzoIndian()}, name.startsWith(QLatin1String("world")) ? 90 : 20);
        if (name.startsWith(QLatin1String("world"))) {
            PositionSearch nimzo(PositionSearch::MainLine);
            nimzo.setQuery(nimzoIndian());
            EXPECT_EQ(nimzo.execute(database.get()).size(), 42);
        }
    }
    EXPECT_GE(checked, 80);
}
