// The game annotator with real engines (stockfish and our single-threaded build) and the real
// helper, and with a scripted helper and a crashing engine for the ways a run can fail; the games
// lie in a native database in a temporary folder.
#include "analysiscache.h"
#include "annotator.h"
#include "enginetestsupport.h"
#include "torvexhelper.h"

#include "database.h"
#include "gameset.h"

#include "log.h"
#include "paths.h"
#include "progressmanager.h"
#include "progressoperation.h"
#include "services.h"
#include "test_paths.h"

#include "game.h"
#include "nagset.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

using enginetest::waitUntil;

namespace {

// 40 plies of an Italian game in which White's 14th move, Nxe5, loses a piece.
const char *const plantedBlunder
    = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 a2a4 a7a6 b2b4 c5a7 a4a5 e8g8 c1e3 a7e3 f2e3 c8e6 "
      "c4e6 f7e6 e1g1 d8e8 b1d2 e8g6 f3e5 c6e5 d3d4 e5f7 d1e2 f7g5 h2h4 g5e4 d2e4 g6e4 f1f4 e4c6 h4h5 c6b5";
// White's 14th move is ply 2 * 14 - 1 = 27. nodeOfPly(game, 27) is the node after the blunder and
// carries its marks; ply 26 is the position before it, where the better line branches off.
constexpr int blunderPly = 27;

// The helper's book for these games: the first ten plies with their games, and castling as the
// theory after 5...d6, where the game leaves the book with 6.a4.
const char *const bookTable = "date 2022-11-17\n"
                              "startpos | e2e4 6 40 30 30 2020 2500 2450\n"
                              "startpos moves e2e4 | e7e5 6 30 30 20 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 | g1f3 6 30 30 20 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 | b8c6 6 30 30 20 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 | f1c4 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 | f8c5 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 | c2c3 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 | g8f6 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 | d2d3 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 | d7d6 6 20 20 10 2020 2500 2450\n"
                              "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 | e1g1 7 9 5 5 2020 2500 2450\n";

// Plays the moves from the given position, or from the usual start when fen is empty. The starting
// board has to be set before the first move, since each move is read in the position reached so
// far. An illegal move is reported as a test failure, but the game is still returned.
Game gameOf(const QString &moves, const QString &fen = QString())
{
    Game game;
    if (!fen.isEmpty())
        game.setStartingBoard(Board(fen));
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_NE(game.addMove(move), Game::NoNode) << move.toStdString();
    game.setTag(TagWhite, QStringLiteral("White"));
    game.setTag(TagBlack, QStringLiteral("Black"));
    game.setModified(false);
    return game;
}

// A native database of its own holding the games, named "Test games".
class TestDatabase
{
public:
    // Games are numbered from 1 in the order of the list, so the first one is game(1).
    explicit TestDatabase(const QList<Game> &games)
        : m_database(std::make_unique<Database>(m_folder.filePath(QStringLiteral("games.tqp"))))
    {
        EXPECT_TRUE(m_database->create());
        m_database->setName(QStringLiteral("Test games"));
        for (const Game &game : games)
            EXPECT_TRUE(m_database->appendGame(game));
    }

    Database &database() { return *m_database; }
    Game game(int number) { return m_database->game(number); }
    // Built on a plain pointer to the database owned here, so this object has to outlive the use
    // of the set.
    GameSet set(const QList<int> &numbers) { return GameSet(m_database.get(), numbers); }

private:
    // Declared before the database: the folder exists when the file path is made, and it is
    // deleted only after the database has been destroyed.
    QTemporaryDir m_folder;
    std::unique_ptr<Database> m_database;
};

// Follows the main line from the start; ply 0 is the start node and ply n the node after the n-th
// half move. The game must have at least that many.
unsigned short nodeOfPly(const Game &game, int ply)
{
    unsigned short node = game.start();
    for (int i = 0; i < ply; ++i)
        node = game.nextMove(node);
    return node;
}

// One run of an annotator: what it reports.
struct AnnotationRun
{
    // The slots write into this object through a captured this, so it must stay where it is and
    // disconnect when it goes. It records one run: message stays filled after the end, so waiting
    // for another run needs a new object. An older object on the same annotator keeps listening,
    // so its values have to be checked before the next run starts.
    explicit AnnotationRun(Annotator &annotator)
    {
        connections = {
            QObject::connect(&annotator, &Annotator::gameAnnotated, [this](int number) { annotated.append(number); }),
            QObject::connect(&annotator, &Annotator::finished, [this](const QString &text) { message = text; }),
        };
    }
    ~AnnotationRun()
    {
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
    }
    // The end is recognised by the text of finished(), so it returns at once if a message has
    // already arrived. The default limit is two minutes.
    bool waitForEnd(int ms = 120000) { return waitUntil([&] { return !message.isEmpty(); }, ms); }

    QList<int> annotated;
    QString message;
    QList<QMetaObject::Connection> connections;
};

class AnnotatorTest : public testing::Test
{
protected:
    // Builds the helper's book once per suite, as it does not change between tests. GoogleTest
    // runs this for the derived fixtures as well, each being a suite of its own, so bookHome is
    // filled and deleted several times in one program.
    static void SetUpTestSuite()
    {
        bookHome = new QTemporaryDir;
        const QString books = bookHome->path() + QStringLiteral("/Documents/TORVEX Zerez/Books");
        QDir().mkpath(books);
        QFile table(bookHome->filePath(QStringLiteral("book.txt")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(bookTable);
        // Closed before the external program reads it, otherwise part of the table could still sit
        // in QFile's buffer.
        table.close();
        // Converts the text table into the .qlb book below bookHome, the folder that
        // useRealHelper() passes to the helper as its home.
        ASSERT_EQ(QProcess::execute(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/qlb-write"),
                      {QStringLiteral("table"), table.fileName(), books + QStringLiteral("/TQPPro-UserLocalBook.qlb")}),
            0);
    }
    static void TearDownTestSuite()
    {
        delete bookHome;
        bookHome = nullptr;
    }

    void SetUp() override
    {
        // Lines stored by an earlier test must not be there for this one, so the file goes before
        // the new cache opens it.
        QFile::remove(Paths::cacheDirectory() + QStringLiteral("/engine.cache"));
        Services::add(new AnalysisCache);
        // The log is shared by the whole program; clearing it lets logged() find only messages of
        // the current test.
        Services::log()->clear();
    }
    void TearDown() override
    {
        // The waits are static and the fake engine's mode is set outside the fixture, so both
        // would otherwise carry over from a test that changed them.
        Annotator::setHelperWaits(0, 0, 0);
        enginetest::setFakeMode(QStringLiteral("normal"));
        Services::addAnnotator(static_cast<TorvexHelper *>(nullptr));
        // The cast picks the overload: a bare null pointer would not say which service is meant.
        Services::add(static_cast<AnalysisCache *>(nullptr));
    }

    // The text client: our helper with the book above, or a scripted one in the folder given.
    static void useRealHelper()
    {
        // The variable is changed just while the helper is constructed and gets its earlier value
        // back afterwards, so that code run later does not take the book folder for its home.
        const QByteArray savedHome = qgetenv("TORVEX_TEST_HOME");
        qputenv("TORVEX_TEST_HOME", QFile::encodeName(bookHome->path()));
        Services::addAnnotator(new TorvexHelper(nullptr, TorvexHelper::TextRequests,
            QString::fromStdString(testpaths::binDir()) + QStringLiteral("/torvex-qn2")));
        qputenv("TORVEX_TEST_HOME", savedHome);
    }
    static void useScriptedHelper(const QTemporaryDir &folder)
    {
        // Tells the scripted helper which folder to use: replies are read from there, and
        // received.log, which helperLines() reads, lies there too.
        qputenv("FAKE_HELPER_DIR", QFile::encodeName(folder.path()));
        Services::addAnnotator(new TorvexHelper(nullptr, TorvexHelper::TextRequests, QStringLiteral(FAKE_HELPER_PATH)));
        qunsetenv("FAKE_HELPER_DIR");
    }
    // Truncating lets a test replace the reply that SetUp() wrote for the same request, even
    // though the helper is already running by then. The file is closed, and so written out, when
    // the function returns.
    static void reply(const QTemporaryDir &folder, const char *word, const QByteArray &text)
    {
        QFile file(folder.filePath(QString::fromLatin1(word) + QStringLiteral(".reply")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // The label is the name that appears in comments and log messages. A depth of 0 sets no depth
    // limit, so a test that wants searches must then set a time per move.
    static AnnotatorConfiguration configurationFor(const QString &program, const QString &label, int depth)
    {
        EngineData engine;
        engine.setExecutable(program);
        engine.setLabel(label);
        AnnotatorConfiguration configuration;
        configuration.setEngineData(engine);
        configuration.setDepth(depth);
        return configuration;
    }

    bool logged(const QString &part) const
    {
        for (const QString &line : Services::log()->messages()) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    // Owned by the suite: created in SetUpTestSuite() and deleted, together with the folder on
    // disk, in TearDownTestSuite().
    static inline QTemporaryDir *bookHome = nullptr;
};

// Holds a function instead of a finished path, so the path is looked up when the test runs and not
// when the parameters are registered.
struct RealEngine
{
    const char *label;
    QString (*path)();
};

// GoogleTest finds this function through the namespace of RealEngine and then shows the label in
// its output instead of the raw bytes of the struct.
void PrintTo(const RealEngine &engine, std::ostream *out)
{
    *out << engine.label;
}

class AnnotatorWithEngine : public AnnotatorTest, public testing::WithParamInterface<RealEngine>
{ };

// Runs a whole annotation with each engine and checks its four products: the marks and line at the
// blunder, the book's verdict, the untouched book moves and the summary. Engines differ in detail,
// so the checks ask for "poor or very poor" and for the form of the comments, not for exact
// scores.
TEST_P(AnnotatorWithEngine, MarksThePlantedBlunderAndSumsUpTheGame)
{
    useRealHelper();
    TestDatabase store({gameOf(QString::fromLatin1(plantedBlunder))});
    Annotator annotator;
    AnnotationRun run(annotator);
    const QString label = QString::fromLatin1(GetParam().label);
    annotator.analyze(configurationFor(GetParam().path(), label, 10), store.set({1}));
    // analyze() returns while the run is still going on, so results may be read only after
    // waitForEnd().
    EXPECT_TRUE(annotator.isBusy());
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.message, "1 game analyzed.");
    EXPECT_EQ(run.annotated, (QList<int> {1}));
    EXPECT_FALSE(annotator.isBusy());

    const Game game = store.game(1);
    // The blunder: a question mark or two, the engine's verdict on it, and the better line.
    const unsigned short blunder = nodeOfPly(game, blunderPly);
    const NagSet nags = game.nags(blunder);
    EXPECT_TRUE(nags.contains(PoorMove) || nags.contains(VeryPoorMove)) << nags.toPgn().toStdString();
    // The minus sign is the point here: the score is White's view, and White has just lost a
    // piece.
    EXPECT_TRUE(game.comment(blunder).startsWith(label + QStringLiteral(": -"))) << game.comment(blunder).toStdString();
    // Alternatives to a move hang on the node before it, hence ply 26 for the blunder at ply 27.
    const QList<unsigned short> lines = game.variations(nodeOfPly(game, blunderPly - 1));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(game.comment(lines.first()).startsWith(label + QStringLiteral(": "))) << game.comment(lines.first()).toStdString();
    // The comment ends in score and depth, as in "Stockfish: +0.35/10"; the part after the slash
    // must be the configured depth.
    EXPECT_EQ(game.comment(lines.first()).section(QLatin1Char('/'), 1), "10");

    // The book's verdict where the game leaves it: 6.a4 is new, castling is the theory.
    const unsigned short a4 = nodeOfPly(game, 11);
    // (An engine that also chose it adds "!": the helper found it surprising.)
    EXPECT_TRUE(game.nags(a4).contains(Novelty)) << game.nags(a4).toPgn().toStdString();
    // The engine may add a line of its own at the same node, so the book's line is picked out by
    // the text in front of it.
    QList<unsigned short> theory;
    for (unsigned short node : game.variations(nodeOfPly(game, 10))) {
        if (game.precomment(node) == QStringLiteral("Theoretical move is"))
            theory.append(node);
    }
    ASSERT_EQ(theory.size(), 1);
    EXPECT_EQ(game.nodeToSan(theory.first()), "O-O");
    EXPECT_EQ(game.nags(theory.first()), NagSet(GoodMove));
    // Reliable book moves before it are neither searched nor marked.
    for (int ply = 1; ply <= 10; ++ply)
        EXPECT_TRUE(game.nags(nodeOfPly(game, ply)).isEmpty()) << ply;

    const QString summary = game.comment(game.lastMove());
    EXPECT_TRUE(summary.startsWith(QStringLiteral("White loses "))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral(", Black loses ")));
    // Looks at the part before ", Black" only, so that an error of Black's cannot satisfy the
    // check. The digit 1 to 9 asks for at least one counted error.
    EXPECT_TRUE(summary.section(QStringLiteral(", Black"), 0, 0).contains(QRegularExpression(QStringLiteral("[1-9] (blunders?|mistakes?)"))))
        << summary.toStdString();

    // Annotating again replaces the sentence.
    annotator.analyze(configurationFor(GetParam().path(), label, 10), store.set({1}));
    // A new object is needed because run already holds a message and would report the end at once.
    // Connecting after analyze() is early enough here, as the end is only reported once the wait
    // lets the run go on.
    AnnotationRun again(annotator);
    ASSERT_TRUE(again.waitForEnd());
    EXPECT_EQ(store.game(1).comment(store.game(1).lastMove()).count(QStringLiteral("White loses")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, AnnotatorWithEngine,
    testing::Values(RealEngine {"Stockfish", enginetest::stockfishPath}, RealEngine {"Torvex", enginetest::singleEnginePath}));

// Searches by time, not depth: 1500 ms lies above the 1000 ms a line needs to enter the cache,
// whereas a shallow fixed depth could finish sooner and store nothing.
TEST_F(AnnotatorTest, StoresTheLinesItAcceptsInTheCache)
{
    useRealHelper();
    // Outside the book: three positions, each searched for a few seconds.
    const QString fen = QStringLiteral("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9");
    TestDatabase store({gameOf(QStringLiteral("f1d3 d5c4"), fen)});
    AnnotatorConfiguration configuration = configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 0);
    configuration.setTimePerMove(1500);
    Annotator annotator;
    AnnotationRun run(annotator);
    annotator.analyze(configuration, store.set({1}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.message, "1 game analyzed.");

    // Lines are kept under the name the engine gives itself.
    EngineData probe;
    probe.setExecutable(enginetest::stockfishPath());
    // Fetches the name the engine reports for itself. The cache uses that as its key, so a lookup
    // under the label "SF" would not find these lines.
    ASSERT_TRUE(probe.retrieveOptionList());
    Game game = store.game(1);
    int cached = 0;
    // The end is tested after the lookup, so the final position is included: two moves give three
    // positions.
    for (game.goToStart();; game.forward(1)) {
        const Analysis line = Services::analysisCache()->cached(probe.originalName(), game.position());
        if (!line.isEmpty()) {
            ++cached;
            EXPECT_GE(line.timeElapsed(), AnalysisCache::minimumTime);
            EXPECT_TRUE(game.position().isMoveValid(line.move()));
        }
        if (game.atEnd())
            break;
    }
    // One hit is enough; the test does not demand an accepted line for every position.
    EXPECT_GE(cached, 1);
}


// Failures and the edges of a run, with a scripted helper that answers at once.
class AnnotatorEdgeTest : public AnnotatorTest
{
protected:
    // The replies are written before the helper starts. Empty ones mean no book moves and no
    // surprising moves, so what the tests see comes from the engine unless they write other
    // replies.
    void SetUp() override
    {
        AnnotatorTest::SetUp();
        reply(folder, "bktries", "");
        reply(folder, "anolines", "");
        useScriptedHelper(folder);
    }
    QList<QString> helperLines() const
    {
        return enginetest::readLines(folder.filePath(QStringLiteral("received.log")));
    }

    // A new folder for each test. It is a member, so it is removed only after TearDown() has taken
    // the helper out of the services.
    QTemporaryDir folder;
};

// A cancelled run still writes back what it has: the blunder is marked and the game counts as
// annotated, but the summary is missing.
TEST_F(AnnotatorEdgeTest, CancellingStoresTheGameSoFar)
{
    TestDatabase store({gameOf(QString::fromLatin1(plantedBlunder))});
    Annotator annotator;
    AnnotationRun run(annotator);
    // Cancelled past the blunder: the walk runs from the end, the blunder is judged at 43%.
    QObject::connect(ProgressOperation::manager(), &ProgressManager::progress, &annotator, [&](int id, int percentage) {
        // The progress manager is shared by the program. Using the annotator as the context of the
        // connection ends it together with the annotator, before the captured variables could be
        // used too late.
        if (percentage >= 55)
            ProgressOperation::manager()->cancel(id);
    });
    annotator.analyze(configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 8), store.set({1}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.message, "Annotation was cancelled.");
    EXPECT_EQ(run.annotated, (QList<int> {1}));
    const Game game = store.game(1);
    const NagSet nags = game.nags(nodeOfPly(game, blunderPly));
    EXPECT_TRUE(nags.contains(PoorMove) || nags.contains(VeryPoorMove));
    // No summary: the game was not finished.
    EXPECT_FALSE(game.comment(game.lastMove()).contains(QStringLiteral("loses")));
    EXPECT_FALSE(annotator.isBusy());
}

TEST_F(AnnotatorEdgeTest, ACrashingEngineEndsTheRunAsACancellation)
{
    // Fool's mate: the last move is judged on a line that stands for the mate, the move before it
    // first gets the book's verdict, then the engine crashes on its first search.
    reply(folder, "bktries", "f2f3 games=3\ne7e5 games=3\ng2g4 games=3\nd8h4? games=2 try e5e4\n");
    // Set before analyze(), which is what starts the engine.
    enginetest::setFakeMode(QStringLiteral("crash-on-go"));
    TestDatabase store({gameOf(QStringLiteral("f2f3 e7e5 g2g4 d8h4"))});
    Annotator annotator;
    AnnotationRun run(annotator);
    annotator.analyze(configurationFor(enginetest::fakeEnginePath(), QStringLiteral("Fake"), 8), store.set({1}));
    ASSERT_TRUE(run.waitForEnd());
    // The message is the same as for a cancellation by the user; only the log tells the crash
    // apart.
    EXPECT_EQ(run.message, "Annotation was cancelled.");
    EXPECT_EQ(run.annotated, (QList<int> {1}));
    EXPECT_TRUE(logged(QStringLiteral("The engine Fake ended during the annotation of Test games")));
    const Game game = store.game(1);
    EXPECT_EQ(game.nags(nodeOfPly(game, 4)), NagSet(PoorMove));
    EXPECT_EQ(game.variations(nodeOfPly(game, 3)).size(), 1);

    // An engine that cannot be started ends the run at once.
    AnnotationRun missing(annotator);
    annotator.analyze(configurationFor(QStringLiteral("/nonexistent/engine"), QStringLiteral("None"), 8), store.set({1}));
    ASSERT_TRUE(missing.waitForEnd(5000));
    EXPECT_EQ(missing.message, "Annotation was cancelled.");
    // No game had been started, so nothing is stored, unlike after the crash above.
    EXPECT_TRUE(missing.annotated.isEmpty());
}

// Neither request is answered, so both waits have to run out. The run must then go on with the
// engine alone, log each missing answer and still write the summary.
TEST_F(AnnotatorEdgeTest, GoesOnWithoutAnswersFromASilentHelper)
{
    reply(folder, "bktries", "@silent\n");
    reply(folder, "anolines", "@silent\n");
    // Short waits keep the test quick; they have to be set before the run begins. TearDown()
    // resets them.
    Annotator::setHelperWaits(200, 200, 5);
    TestDatabase store({gameOf(QStringLiteral("e2e4 e7e5 g1f3 f7f6 f3e5 f6e5"))});
    Annotator annotator;
    AnnotationRun run(annotator);
    annotator.analyze(configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 6), store.set({1}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.message, "1 game analyzed.");
    EXPECT_TRUE(logged(QStringLiteral("did not answer the book request for game 1 in time")));
    EXPECT_TRUE(logged(QStringLiteral("did not name the surprising moves of game 1 in time")));
    EXPECT_TRUE(store.game(1).comment(store.game(1).lastMove()).startsWith(QStringLiteral("White loses")));
}

// Numbers shift when a deleted game is removed: with game 1 gone, number 2 no longer means 1.e4 e5
// 2.Nf3 but 1.c4 e5. The annotator has to notice this before writing, drop its result and log it.
TEST_F(AnnotatorEdgeTest, NeverWritesOverAGameThatTookTheNumber)
{
    TestDatabase store(
        {gameOf(QStringLiteral("d2d4")), gameOf(QStringLiteral("e2e4 e7e5 g1f3")), gameOf(QStringLiteral("c2c4 e7e5"))});
    Annotator annotator;
    AnnotationRun run(annotator);
    // Game 1 is removed while game 2 is annotated: number 2 now names the third game.
    bool removed = false;
    QObject::connect(ProgressOperation::manager(), &ProgressManager::started, &annotator,
        [&](int, const QString &, bool) {
            // The flag is set before the work starts, so an operation started by the removal
            // itself, or later, returns here instead of deleting a second game.
            if (std::exchange(removed, true))
                return;
            Database &database = store.database();
            // A failed ASSERT leaves only this lambda, which is allowed because it returns
            // nothing; the checks after the run then decide the test.
            ASSERT_TRUE(database.toggleDeleted(1, true));
            database.removeDeletedGames();
            // The removal goes on after the call returns, so the size is meaningful only once the
            // cleanup lock is gone.
            ASSERT_TRUE(waitUntil([&] { return !database.isLockedBy(DatabaseProtection::Cleanup); }));
            ASSERT_EQ(database.size(), 2);
        });
    annotator.analyze(configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 6), store.set({2}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.annotated.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Game 2 of Test games changed during its annotation")));
    EXPECT_TRUE(store.game(2).comment(store.game(2).lastMove()).isEmpty());
    EXPECT_FALSE(store.game(2).isModified());
}

// Goes through the edges of a run: a move range, a game of one ply, a game without moves, a number
// that does not exist, and a configuration that leaves the engine nothing to do.
TEST_F(AnnotatorEdgeTest, RangesOnePlyGamesAndNoEngineTime)
{
    TestDatabase store(
        {gameOf(QString::fromLatin1(plantedBlunder)), gameOf(QStringLiteral("e2e4")), Game(), gameOf(QStringLiteral("d2d4 d7d5"))});
    Annotator annotator;
    // From move 15 on: the blunder on move 14 is neither searched nor judged.
    AnnotatorConfiguration configuration = configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 6);
    // The range counts full moves, so the blunder on move 14 falls just outside it.
    configuration.setMovesRange(15, 10000);
    AnnotationRun run(annotator);
    // Game 3 has no moves and number 9 does not exist: both are skipped.
    annotator.analyze(configuration, store.set({1, 2, 3, 9}));
    ASSERT_TRUE(run.waitForEnd());
    // The message counts the whole set, including the two skipped numbers, while gameAnnotated()
    // is reported only for games 1 and 2.
    EXPECT_EQ(run.message, "4 games analyzed.");
    EXPECT_EQ(run.annotated, (QList<int> {1, 2}));
    const Game game = store.game(1);
    EXPECT_TRUE(game.nags(nodeOfPly(game, blunderPly)).isEmpty());
    EXPECT_TRUE(game.variations(nodeOfPly(game, blunderPly - 1)).isEmpty());
    // One ply: no surprising moves asked for.
    EXPECT_EQ(helperLines().filter(QStringLiteral("anolines")).size(), 1);

    // No depth and no time: only the summary.
    AnnotatorConfiguration idle = configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 0);
    AnnotationRun second(annotator);
    annotator.analyze(idle, store.set({4}));
    ASSERT_TRUE(second.waitForEnd());
    const Game summarised = store.game(4);
    // Without searches there are no losses to add up, so both sides get 0 and "no errors", but the
    // sentence is still written.
    EXPECT_EQ(summarised.comment(summarised.lastMove()),
        "White loses 0 pawn per move (no errors), Black loses 0 pawn per move (no errors).");
    EXPECT_TRUE(summarised.variations(summarised.start()).isEmpty());
    // The helper's log keeps growing over both runs, so a count still at one means that the second
    // run asked for no surprising moves.
    EXPECT_EQ(helperLines().filter(QStringLiteral("anolines")).size(), 1);
}

// Annotates the same game three times with different settings. Each run gets a fresh copy, so the
// differences in the results come from the settings and not from an earlier run.
TEST_F(AnnotatorEdgeTest, TheColourOverwriteAndStoreAllSettingsDecideWhatIsWritten)
{
    // 3...fxe5 loses to 4.Qh5+: Black's blunder.
    Game played = gameOf(QStringLiteral("e2e4 e7e5 g1f3 f7f6 f3e5 f6e5 d1h5 e8e7"));
    // Black's third move, 3...fxe5, is ply 2 * 3 = 6.
    const int blackBlunder = 6;
    const QString earlier = QStringLiteral("An earlier comment");
    played.setComment(nodeOfPly(played, 1), earlier);
    played.setModified(false);
    // The game is returned by value before the local database disappears. EXPECT is used for the
    // wait because a GoogleTest ASSERT needs a function that returns nothing.
    auto annotate = [&](Color color, bool overwrite, bool storeAll) {
        TestDatabase store({played});
        AnnotatorConfiguration configuration = configurationFor(enginetest::stockfishPath(), QStringLiteral("SF"), 8);
        configuration.setColor(color);
        configuration.setOverwrite(overwrite);
        configuration.setStoreAll(storeAll);
        Annotator annotator;
        AnnotationRun run(annotator);
        annotator.analyze(configuration, store.set({1}));
        EXPECT_TRUE(run.waitForEnd());
        return store.game(1);
    };
    // Counts the positions on the main line that have at least one alternative, not the
    // alternatives themselves, so two lines at one node count once.
    auto linesAdded = [](const Game &game) {
        int nodes = 0;
        for (unsigned short node = game.start(); node != Game::NoNode; node = game.nextMove(node))
            nodes += game.variations(node).isEmpty() ? 0 : 1;
        return nodes;
    };

    const Game white = annotate(White, false, false);
    // With White chosen, Black's blunder stays unmarked and the summary leaves Black out; the
    // earlier comment remains because overwriting is off.
    EXPECT_TRUE(white.nags(nodeOfPly(white, blackBlunder)).isEmpty());
    const QString whiteSummary = white.comment(white.lastMove());
    EXPECT_TRUE(whiteSummary.startsWith(QStringLiteral("White loses "))) << whiteSummary.toStdString();
    EXPECT_FALSE(whiteSummary.contains(QStringLiteral("Black loses")));
    EXPECT_EQ(white.comment(nodeOfPly(white, 1)), earlier);

    const Game black = annotate(Black, false, false);
    const NagSet nags = black.nags(nodeOfPly(black, blackBlunder));
    EXPECT_TRUE(nags.contains(PoorMove) || nags.contains(VeryPoorMove)) << nags.toPgn().toStdString();
    EXPECT_TRUE(black.comment(black.lastMove()).startsWith(QStringLiteral("Black loses ")));

    // Every judged move gets the engine's line, and the earlier comment is gone.
    const Game everything = annotate(AnnotatorConfiguration::bothColors, true, true);
    // Looks only for the old text, because the move may by now carry a comment from the engine.
    EXPECT_FALSE(everything.comment(nodeOfPly(everything, 1)).contains(earlier));
    EXPECT_GE(linesAdded(everything), 4);
    // Without the store-all setting a run adds fewer lines; comparing both runs avoids relying on
    // an exact number, which depends on the engine.
    EXPECT_GT(linesAdded(everything), linesAdded(black));
}

// Tests the command line program as a separate process, from the PGN file to the annotated PGN on
// its standard output.
TEST(EngineProbe, AnnotatesTheGamesOfAPgnFile)
{
    QTemporaryDir scratch;
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program's settings, cache and data at a temporary folder, so the result depends
    // neither on the user's configuration nor on lines cached earlier, and leaves nothing behind.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(variable), scratch.path());
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/engine-probe"),
        {QStringLiteral("--annotate"), QStringLiteral(ENGINE_FIXTURES "/plantedblunder.pgn"), QStringLiteral("--depth"),
            QStringLiteral("10"), enginetest::stockfishPath()});
    ASSERT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // Lines are wrapped: one blank stands for any white space.
    const QString pgn = QString::fromUtf8(probe.readAllStandardOutput()).simplified();
    // The planted blunder, and the mate: each with the engine's verdict and its line.
    EXPECT_TRUE(pgn.contains(QRegularExpression(QStringLiteral("14\\.Nxe5 \\$[24] \\{Stockfish[^}]*: -[0-9.]+/10\\} \\( 14\\."))))
        << pgn.toStdString();
    EXPECT_TRUE(pgn.contains(QRegularExpression(QStringLiteral("2\\.g4 \\$[24] \\{Stockfish[^}]*: #-1/10\\}"))));
    // Each game ends with the summary.
    const QRegularExpression summary(QStringLiteral("\\{White loses [0-9.]+ pawn per move \\([^)]*\\), Black loses "
                                                    "[0-9.]+ pawn per move \\([^)]*\\)\\.\\} 0-1"));
    // The file holds two games, both won by Black, and each must end with one summary directly
    // before its result.
    EXPECT_EQ(pgn.count(summary), 2) << pgn.toStdString();
}

} // namespace
