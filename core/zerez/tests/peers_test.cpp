// The rules core beside two independent programs: the legal move trees of many positions, and
// the moves made from two squares, against stockfish's "go perft"; and the move text of many
// games against pgn-extract, which reads our SAN, writes its own for the same moves, and whose
// SAN we read back, over random games and the real collections.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "boardfixture.h"
#include "perftcount.h"
#include "randomgames.h"

#include <test_paths.h>

#include <random>
#include <vector>

namespace {

QString findProgram(const char *name)
{
    return QStandardPaths::findExecutable(
        QString::fromLatin1(name), {QStringLiteral("/usr/games"), QStringLiteral("/usr/bin")});
}

using randomgames::Style;
using randomgames::styledMove;

Board playedOut(Board board, int plies, Style style, std::mt19937 &rng)
{
    for (const Move &m : randomgames::styledGame(board, plies, style, rng))
        board.doMove(m);
    return board;
}

// A Zerez960 start with some of the men between and beside king and rooks taken off, so
// that castling paths of every shape open early.
Board openedZerez960(int n, std::mt19937 &rng)
{
    Board board;
    board.zerez960toFen(n);
    for (int back : {0, 56}) {
        for (int s = back; s < back + 8; ++s) {
            const PieceType type = board.pieceTypeAt(s);
            if (type != King && type != Rook && rng() % 2)
                board.removeFrom(s);
        }
    }
    return board;
}

struct Position
{
    Board board;
    bool zerez960;
};

std::vector<Position> samplePositions()
{
    std::mt19937 rng(60311);
    std::vector<Position> positions;
    const Board open(QStringLiteral("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"));
    for (int i = 0; i < 150; ++i)
        positions.push_back({playedOut(Board::p_standardBoard, int(rng() % 120), Style::Random, rng), false});
    for (int i = 0; i < 150; ++i)
        positions.push_back(
            {playedOut(Board::p_standardBoard, 20 + int(rng() % 100), Style::Forcing, rng), false});
    for (int i = 0; i < 200; ++i)
        positions.push_back(
            {playedOut(Board::p_standardBoard, 4 + int(rng() % 40), Style::Pawns, rng), false});
    for (int i = 0; i < 50; ++i)
        positions.push_back({playedOut(open, int(rng() % 12), Style::Random, rng), false});
    for (int i = 0; i < 100; ++i) {
        const Board start = openedZerez960(int(rng() % 960), rng);
        positions.push_back({playedOut(start, int(rng() % 10), Style::Random, rng), true});
    }
    for (int i = 0; i < 100; ++i) {
        Board start;
        start.zerez960toFen(int(rng() % 960));
        positions.push_back(
            {playedOut(start, int(rng() % 60), i % 2 ? Style::Forcing : Style::Pawns, rng), true});
    }
    return positions;
}

// Each root move in coordinate notation with the leaf count of the tree below it.
QMap<QString, quint64> ourDivide(const Board &board, int depth)
{
    QMap<QString, quint64> counts;
    MoveBuffer moves;
    board.generateLegalMoves(moves);
    for (const Move &m : moves)
        counts[m.toAlgebraic()] = perftCount(board.after(m), depth - 1);
    return counts;
}

class Stockfish
{
public:
    explicit Stockfish(const QString &program)
    {
        m_process.start(program, {});
        m_started = m_process.waitForStarted(10000);
    }
    ~Stockfish()
    {
        if (m_started) {
            m_process.write("quit\n");
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    bool started() const { return m_started; }

    // Sends the lines, then collects the divide lines up to "Nodes searched:".
    bool divide(const QString &fen, bool zerez960, int depth, QMap<QString, quint64> &counts)
    {
        m_process.write(QStringLiteral("setoption name UCI_Chess960 value %1\nposition fen %2\ngo perft %3\n")
                            .arg(zerez960 ? QStringLiteral("true") : QStringLiteral("false"), fen)
                            .arg(depth)
                            .toLatin1());
        static const QRegularExpression divideLine(QStringLiteral("^([a-h][1-8][a-h][1-8][qrbn]?): (\\d+)$"));
        for (;;) {
            while (!m_process.canReadLine()) {
                if (!m_process.waitForReadyRead(30000))
                    return false;
            }
            const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("Nodes searched:")))
                return true;
            const QRegularExpressionMatch match = divideLine.match(line);
            if (match.hasMatch())
                counts[match.captured(1)] = match.captured(2).toULongLong();
        }
    }

private:
    QProcess m_process;
    bool m_started = false;
};

using ZerezPeers = BoardTest;

TEST_F(ZerezPeers, MoveTreesMatchStockfishPerft)
{
    const QString program = findProgram("stockfish");
    if (program.isEmpty())
        GTEST_SKIP() << "stockfish is not installed";
    Stockfish stockfish(program);
    ASSERT_TRUE(stockfish.started());

    int castlingPositions = 0, enPassantPositions = 0, promotionPositions = 0;
    for (const Position &p : samplePositions()) {
        ASSERT_EQ(bool(p.board.zerez960), p.zerez960) << qPrintable(p.board.toFen());
        const QString fen = p.board.toFen();
        QMap<QString, quint64> theirs;
        ASSERT_TRUE(stockfish.divide(fen, p.zerez960, 3, theirs)) << qPrintable(fen);
        EXPECT_EQ(ourDivide(p.board, 3), theirs) << qPrintable(fen);

        // Completing a move from two squares, as the board and the readers do, gives exactly
        // the moves stockfish knows (the null move aside), and a piece is movable when one of
        // them starts from its square.
        QSet<QString> squarePairs;
        QSet<int> movable;
        for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
            squarePairs.insert(it.key().left(4));
            movable.insert(Move::fromAlgebraic(it.key()).from());
        }
        for (int from = 0; from < 64; ++from) {
            for (int to = 0; to < 64; ++to) {
                const Move m = p.board.createMove(from, to);
                if (m.isNullMove())
                    continue;
                ASSERT_EQ(m.isLegal(), squarePairs.contains(Move(from, to).toAlgebraic()))
                    << qPrintable(fen) << " " << from << "-" << to;
            }
            // In Zerez960 any man counts as movable while a castling is possible.
            if (!p.zerez960) {
                ASSERT_EQ(p.board.isMovable(from), movable.contains(from)) << qPrintable(fen) << " " << from;
            }
        }

        MoveBuffer moves;
        p.board.generateLegalMoves(moves);
        bool castles = false, enPassant = false, promotes = false;
        for (const Move &m : moves) {
            castles |= m.isCastle();
            enPassant |= m.isEnPassant();
            promotes |= m.isPromotion();
        }
        castlingPositions += castles;
        enPassantPositions += enPassant;
        promotionPositions += promotes;
    }
    // The sample reaches the rare moves at the root, not only deeper in the trees.
    EXPECT_GT(castlingPositions, 50);
    EXPECT_GT(enPassantPositions, 3);
    EXPECT_GT(promotionPositions, 20);
}

// One game of pgn-extract's output: its FEN tag, when it has one, and its move tokens.
struct GameText
{
    QString fen;
    QStringList moves;
};

// The games of pgn-extract's output in their order; each begins at its Event tag.
QList<GameText> gamesOf(const QByteArray &output)
{
    QList<GameText> games;
    static const QRegularExpression moveNumber(QStringLiteral("^\\d+\\.+$"));
    static const QSet<QString> results {"*", "1-0", "0-1", "1/2-1/2"};
    for (const QByteArray &raw : output.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1String("[Event "))) {
            games.append(GameText());
            continue;
        }
        if (games.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("[FEN ")))
            games.last().fen = line.section(QLatin1Char('"'), 1, 1);
        if (line.startsWith(QLatin1Char('[')))
            continue;
        for (const QString &token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!moveNumber.match(token).hasMatch() && !results.contains(token))
                games.last().moves.append(token);
        }
    }
    return games;
}

// Empty when the lists are equal, else where and how they first differ.
QString firstDifference(const QStringList &theirs, const QStringList &ours)
{
    for (int i = 0; i < qMax(theirs.size(), ours.size()); ++i) {
        if (theirs.value(i) != ours.value(i))
            return QStringLiteral("ply %1: theirs %2, ours %3").arg(i).arg(theirs.value(i), ours.value(i));
    }
    return QString();
}

QByteArray runPgnExtract(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QByteArray();
    return process.readAllStandardOutput();
}

TEST_F(ZerezPeers, SanAgreesWithPgnExtract)
{
    const QString program = findProgram("pgn-extract");
    if (program.isEmpty())
        GTEST_SKIP() << "pgn-extract is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Random games, half of them played for captures and promotions: many pieces of one kind
    // reach the same square, which is what disambiguation is about.
    std::mt19937 rng(1104);
    std::vector<std::vector<Move>> games;
    std::vector<QStringList> ourSan;
    QByteArray pgn;
    int disambiguated = 0, mates = 0;
    for (int g = 0; g < 300; ++g) {
        Board board = Board::p_standardBoard;
        std::vector<Move> moves;
        QStringList sans;
        const Style style = g % 3 == 0 ? Style::Random : g % 3 == 1 ? Style::Forcing : Style::Pawns;
        for (int ply = 0; ply < 250; ++ply) {
            const Move m = styledMove(board, style, rng);
            if (m.moveIsZero())
                break;
            const QString san = board.moveToSan(m);
            static const QRegularExpression fromPart(
                QStringLiteral("^[KQRBN]([a-h]|[1-8]|[a-h][1-8])x?[a-h][1-8]"));
            disambiguated += fromPart.match(san).hasMatch();
            mates += san.endsWith(QLatin1Char('#'));
            sans << san;
            moves.push_back(m);
            board.doMove(m);
        }
        pgn += QStringLiteral("[Event \"g%1\"]\n[Result \"*\"]\n\n%2 *\n\n")
                   .arg(g)
                   .arg(sans.join(' '))
                   .toLatin1();
        games.push_back(moves);
        ourSan.push_back(sans);
    }
    EXPECT_GT(mates, 20);
    const QString file = dir.filePath(QStringLiteral("games.pgn"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pgn);
    out.close();

    const QList<GameText> uci = gamesOf(runPgnExtract(program, {"-s", "-Wuci", "-w5000", file}));
    const QList<GameText> san
        = gamesOf(runPgnExtract(program, {"-s", "-Wsan", "--nomovenumbers", "-w5000", file}));
    ASSERT_EQ(uci.size(), int(games.size())) << "pgn-extract refused games";
    ASSERT_EQ(san.size(), int(games.size()));
    int checked = 0;
    for (int g = 0; g < int(games.size()); ++g) {
        QStringList coordinates;
        for (const Move &m : games[std::size_t(g)])
            coordinates << m.toAlgebraic();
        // Castling: pgn-extract's UCI text is the king's two-square move, like ours.
        // pgn-extract writes the promotion piece in capitals.
        QStringList theirCoordinates;
        for (const QString &move : uci.value(g).moves)
            theirCoordinates << move.toLower();
        EXPECT_EQ(firstDifference(theirCoordinates, coordinates).toStdString(), "") << "game " << g;
        EXPECT_EQ(firstDifference(san.value(g).moves, ourSan[std::size_t(g)]).toStdString(), "")
            << "game " << g;

        Board board = Board::p_standardBoard;
        const QStringList theirs = san.value(g).moves;
        for (int ply = 0; ply < theirs.size() && ply < int(games[std::size_t(g)].size()); ++ply) {
            const Move expected = games[std::size_t(g)][std::size_t(ply)];
            const Move read = board.parseMove(theirs[ply]);
            ASSERT_EQ(read.toAlgebraic(), expected.toAlgebraic())
                << qPrintable(theirs[ply]) << " in " << qPrintable(board.toFen());
            board.doMove(read);
            ++checked;
        }
    }
    EXPECT_GT(checked, 20000);
    EXPECT_GT(disambiguated, 100);
}

// Real games, annotated studies from set-up positions among them: every move pgn-extract reads
// from their text we read as the same move, and write as pgn-extract writes it.
TEST_F(ZerezPeers, RealGamesReadAndWrittenLikePgnExtract)
{
    const QString program = findProgram("pgn-extract");
    if (program.isEmpty())
        GTEST_SKIP() << "pgn-extract is not installed";
    int moves = 0;
    for (const char *name : testpaths::pgnCollections) {
        const QString file = QString::fromStdString(testpaths::pgnCollection(name));
        ASSERT_TRUE(QFile::exists(file)) << qPrintable(file);
        const QStringList plain {"-s", "--nocomments", "--novars", "--nonags", "-w5000"};
        const QList<GameText> uci = gamesOf(runPgnExtract(program, plain + QStringList {"-Wuci", file}));
        const QList<GameText> san
            = gamesOf(runPgnExtract(program, plain + QStringList {"-Wsan", "--nomovenumbers", file}));
        ASSERT_GT(san.size(), 30) << name;
        ASSERT_EQ(uci.size(), san.size()) << name;
        for (int g = 0; g < san.size(); ++g) {
            Board board = san[g].fen.isEmpty() ? Board::p_standardBoard : Board(san[g].fen);
            ASSERT_EQ(uci[g].moves.size(), san[g].moves.size()) << name << " game " << g;
            for (int ply = 0; ply < san[g].moves.size(); ++ply) {
                const Move m = board.parseMove(san[g].moves[ply]);
                ASSERT_EQ(m.toAlgebraic(), uci[g].moves[ply].toLower())
                    << name << " game " << g << ": " << qPrintable(san[g].moves[ply]) << " in "
                    << qPrintable(board.toFen());
                ASSERT_EQ(board.moveToSan(m), san[g].moves[ply]) << qPrintable(board.toFen());
                board.doMove(m);
                ++moves;
            }
        }
    }
    EXPECT_GT(moves, 60000);
}

} // namespace
