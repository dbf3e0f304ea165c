/*
 * Sets up the process-wide state the writer tests need and builds the games they write. A global
 * test environment creates a temporary folder, the application object, the settings and a drawn
 * piece sheet before the first test, and takes the application and the folder down after the last.
 * One builder plays a given list of moves; the other passes a single seeded generator through a
 * recursive line player, so adding or moving a draw changes what follows it for that seed. The
 * settings helpers act on the one shared Configuration, so a changed value outlives the call that
 * set it.
 */
#include "writer_support.h"

#include <configuration.h>
#include <paths.h>
#include <piecetheme.h>
#include <services.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include <sys/stat.h>

namespace writertest {

namespace {

class WriterEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_root = std::make_unique<QTemporaryDir>();
        const QString runtime = m_root->path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        // The XDG rules want a runtime folder open to its owner alone, and the variable has to be
        // set before the application object is built, as platform code may read it from then on.
        chmod(runtime.toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // QGuiApplication keeps references to argc and argv, so they are static and outlive this
        // method.
        static int argc = 1;
        static char name[] = "formats_tests";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QGuiApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonProFormats"));
        const QString settings = m_root->path() + QStringLiteral("/settings");
        // setPath does not affect QSettings objects that already exist, so both formats are
        // redirected before Configuration is created.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        Services::add(new Configuration);
        installPieceSheet(m_root->path() + QStringLiteral("/data"));
    }

    void TearDown() override
    {
        // The application goes first, while the folder that holds its runtime directory still
        // exists.
        m_application.reset();
        m_root.reset();
    }

private:
    // Diagrams draw the application's piece set: a plain sheet of dark discs will do.
    static void installPieceSheet(const QString &dataRoot)
    {
        QDir().mkpath(dataRoot + QStringLiteral("/themes"));
        QImage sheet(600, 200, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter painter(&sheet);
        painter.setBrush(Qt::black);
        // Cells are 100 by 100 pixels, six to a row in two rows: cell 7 is column 1, row 1, so its
        // disc starts at (120, 120).
        for (int cell = 0; cell < 12; ++cell)
            painter.drawEllipse((cell % 6) * 100 + 20, (cell / 6) * 100 + 20, 60, 60);
        painter.end();
        sheet.save(dataRoot + QStringLiteral("/themes/Alpha.png"));
        Paths::setDataRoot(dataRoot);
        PieceTheme::defaultTheme()->restoreConfiguration();
    }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QGuiApplication> m_application;
};

// Initialising this static registers the environment before main runs the tests; GoogleTest owns
// and deletes the object.
[[maybe_unused]] testing::Environment *const environment
    = testing::AddGlobalTestEnvironment(new WriterEnvironment);

using Random = std::mt19937;

// Gives 0 to count - 1, so count must be above zero: a raw draw of 17 with a count of 5 gives 2.
int pick(Random &random, int count)
{
    return int(random() % unsigned(count));
}

QString randomComment(Random &random)
{
    static const QStringList words = {QStringLiteral("Strong"), QStringLiteral("a & b < c"),
        QStringLiteral("plan: f4-f5"), QStringLiteral("\"quoted\""), QStringLiteral("Sch\u00e4fer"),
        QStringLiteral("line\ntwo"), QStringLiteral("brace } inside"), QStringLiteral("=SUM(A1)")};
    static const QStringList commands
        = {QStringLiteral("[%clk 1:23:45]"), QStringLiteral("[%eval 0.35]"), QStringLiteral("[%eval #-3]"),
            QStringLiteral("[%csl Ge4,Rd5]"), QStringLiteral("[%cal Ge2e4,Rd7d5]")};
    // Draws limited to 3 stay within the first three words, so the quoted, multi-line, brace and
    // formula words appear only alone or at the end of a comment.
    switch (pick(random, 4)) {
    case 0:
        return words.at(pick(random, int(words.size())));
    case 1:
        return commands.at(pick(random, int(commands.size())));
    case 2:
        return commands.at(pick(random, int(commands.size()))) + QLatin1Char(' ') + words.at(pick(random, 3));
    default:
        return words.at(pick(random, 3)) + QStringLiteral(", ") + words.at(pick(random, int(words.size())));
    }
}

MoveList legalMoves(const Board &board)
{
    MoveBuffer buffer;
    board.generateLegalMoves(buffer);
    MoveList moves;
    for (const Move &move : buffer)
        moves << move;
    return moves;
}

// The two draws are independent, so a node can get a NAG from 1 to 6, a comment, both or neither.
void annotate(Game &game, unsigned short node, Random &random)
{
    if (pick(random, 5) == 0)
        game.addNag(node, Nag(1 + pick(random, 6)));
    if (pick(random, 6) == 0)
        game.setComment(node, randomComment(random));
}

// Plays up to `plies` moves from the game's current position and stops early at mate or stalemate.
// Lines at depth 0, 1 and 2 may branch; those at depth 3 may not, which bounds the recursion.
void playRandomLine(Game &game, Random &random, int plies, int depth)
{
    for (int i = 0; i < plies; ++i) {
        const MoveList moves = legalMoves(game.position());
        if (moves.isEmpty())
            return;
        const Move move = moves.at(pick(random, int(moves.size())));
        const unsigned short node = game.addMove(move);
        if (node == Game::NoNode)
            return;
        annotate(game, node, random);
        if (depth < 3 && pick(random, 8) == 0) {
            // Alternatives to the move just played: go back, branch, come back.
            const int alternatives = 1 + pick(random, 2);
            for (int a = 0; a < alternatives; ++a) {
                game.backward(1);
                // This list cannot be empty, since the move just taken back was legal here; the
                // draw may pick that same move again.
                const MoveList others = legalMoves(game.position());
                const Move other = others.at(pick(random, int(others.size())));
                const unsigned short start = game.addVariation(other);
                if (start != Game::NoNode) {
                    annotate(game, start, random);
                    if (pick(random, 3) == 0)
                        game.setPrecomment(start, QStringLiteral("Or"));
                    playRandomLine(game, random, pick(random, 6), depth + 1);
                    // The recursive call leaves the game somewhere inside the variation, so it
                    // returns to the variation's first move before leaving. Both branches then
                    // replay the move that backward(1) took back, so the outer line goes on from
                    // where it was.
                    game.goToNode(start);
                    game.exitVariation();
                    game.forward(1);
                } else {
                    game.forward(1);
                }
            }
        }
    }
}

} // namespace

Game gameFromMoves(const QStringList &sanMoves)
{
    Game game;
    for (const QString &san : sanMoves) {
        const unsigned short node = game.addMove(san);
        // A fatal assertion needs a void function, so the failure is only recorded and the caller
        // gets the moves played so far.
        EXPECT_NE(node, Game::NoNode) << san.toStdString();
        if (node == Game::NoNode)
            break;
    }
    return game;
}

Game randomAnnotatedGame(unsigned seed)
{
    Random random(seed);
    Game game;
    game.setTag(TagEvent, QStringLiteral("Corpus \"%1\"").arg(seed));
    game.setTag(TagWhite, QStringLiteral("White\\%1").arg(seed));
    game.setTag(TagBlack, QStringLiteral("Black, B."));
    // The remainder keeps the day between 01 and 28. Seed 30 gives day 03, a precomment as 30
    // divides by 3, and BlackWins as 30 % 4 is 2.
    game.setTag(TagDate, QStringLiteral("2024.05.%1").arg(1 + seed % 28, 2, 10, QLatin1Char('0')));
    if (seed % 3 == 0)
        game.setPrecomment(0, QStringLiteral("Before the first move"));
    playRandomLine(game, random, 20 + pick(random, 60), 0);
    static const Result results[] = {WhiteWins, Draw, BlackWins, ResultUnknown};
    game.setResult(results[seed % 4]);
    // Playing the moves left the game at the end of its line; callers get it at the start.
    game.goToStart();
    return game;
}

void setSetting(int key, const QVariant &value)
{
    Services::configuration()->setValue(key, value);
}

void resetSettings()
{
    Services::configuration()->resetDefaults();
}

} // namespace writertest
