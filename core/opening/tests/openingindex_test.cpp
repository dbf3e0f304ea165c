// The opening index: its bitmaps, the walk that numbers games over small indexes written by the
// generator's writer, the checks that turn a damaged file into a missing one, and the guarantees
// of the shipped index over generated games.
#include "compressor.h"
#include "game.h"
#include "openingindex.h"
#include "openingindexfile.h"
#include "openingindexwriter.h"
#include "openingtestsupport.h"
#include "paths.h"
#include "simplegame.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using Signature = OpeningIndex::OpeningIndexSignature;

// The moves of a SAN line from the start, each as the position plays it.
QList<Move> movesOf(const QString &line)
{
    QList<Move> moves;
    Board board = Board::p_standardBoard;
    for (const QString &san : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const Move move = board.parseMove(san);
        EXPECT_TRUE(move.isLegal()) << san.toStdString();
        moves.append(move);
        board.doMove(move);
    }
    return moves;
}

Board positionAfter(const QString &line)
{
    Board board = Board::p_standardBoard;
    for (const Move &move : movesOf(line))
        board.doMove(move);
    return board;
}

Game gameOf(const QString &line)
{
    Game game;
    for (const QString &san : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        game.addMove(san);
    return game;
}

SimpleGame simpleGameOf(const QList<Move> &moves, bool withCaptureFlags = true)
{
    QByteArray bytes;
    for (const Move &move : moves) {
        quint16 stored = move.getSmallMove();
        if (!withCaptureFlags)
            stored &= ~quint16(Move::CaptureFlag);
        bytes.append(char(stored >> 8));
        bytes.append(char(stored & 0xFF));
    }
    return SimpleGame(bytes);
}

QByteArray indexOf(const QStringList &lines)
{
    OpeningIndexWriter writer;
    for (const QString &line : lines)
        writer.addLine(movesOf(line));
    return writer.build();
}

// Lines with a transposition (the Queen's Gambit by two move orders) and a capture.
const QStringList FixtureLines {
    QStringLiteral("e4 e5 Nf3 Nc6 Bb5"),
    QStringLiteral("e4 c5 Nf3 d6"),
    QStringLiteral("e4 d5 exd5 Qxd5"),
    QStringLiteral("d4 d5 c4 e6 Nc3"),
    QStringLiteral("c4 e6 d4 d5"),
};

const OpeningIndexFile *s_installed = nullptr;

quint32 fixtureChild(quint32 parent, quint64 key, quint16 move)
{
    return s_installed->indexOfPosition(key, move, parent);
}

// Numbers games with a fixture index for the life of the test.
class OpeningIndexFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_file = OpeningIndexFile::fromData(indexOf(FixtureLines));
        ASSERT_FALSE(m_file.isEmpty());
        m_previous = OpeningIndex::childLookup();
        s_installed = &m_file;
        OpeningIndex::setChildLookup(&fixtureChild);
    }
    void TearDown() override { OpeningIndex::setChildLookup(m_previous); }

    // The number of a game as a Game, checked against the same game as a SimpleGame.
    quint32 numberOf(const QString &line) const
    {
        const quint32 number = OpeningIndex::signature(gameOf(line));
        EXPECT_EQ(OpeningIndex::signature(simpleGameOf(movesOf(line))), number) << line.toStdString();
        return number;
    }

    Signature signatureAfter(const QString &line) const
    {
        return m_file.positionSignature(positionAfter(line).storedKey());
    }

    OpeningIndexFile m_file;
    OpeningIndex::ChildLookup m_previous = nullptr;
};

bool cannotTell(const Move &move)
{
    return !move.moveIsZero() && move.from() == move.to();
}

} // namespace

TEST(OpeningIndexBitmaps, BitsAndRanges)
{
    struct Case
    {
        quint32 a, b;
        QByteArray bytes;
    };
    const Case cases[] = {
        {9, 9, QByteArray::fromHex("000200")},
        {3, 17, QByteArray::fromHex("f8ff03")},
        {5, 5, QByteArray::fromHex("200000")},
        {0, 23, QByteArray::fromHex("ffffff")},
        {8, 15, QByteArray::fromHex("00ff00")},
        {20, 100, QByteArray::fromHex("0000f0")}, // cut at the end of the bitmap
        {7, 6, QByteArray::fromHex("000000")},
    };
    for (const Case &c : cases) {
        QByteArray bitmap(3, '\0');
        if (c.a == c.b)
            OpeningIndex::setBitInstance(bitmap, c.a);
        else
            OpeningIndex::setBitRange(bitmap, c.a, c.b);
        EXPECT_EQ(bitmap.toHex(), c.bytes.toHex()) << c.a << "-" << c.b;
        for (quint32 n = 0; n < 40; ++n) {
            const bool set = n >= c.a && n <= c.b && n < 24;
            EXPECT_EQ(OpeningIndex::isIndexMatched(bitmap, n), set) << n;
        }
    }
}

TEST_F(OpeningIndexFixture, GamesAreNumberedByWhereTheyLeaveTheIndex)
{
    struct Case
    {
        const char *line;
        const char *lastPosition; // the position of the game's last node
        quint16 move; // that node's move: 0 the game ends there, else "cannot tell"
    };
    const Case cases[] = {
        {"e4 e5 Nf3", "e4 e5 Nf3", 0}, // ends inside the index
        {"e4 e5 Nf3 Nc6 Bb5", "e4 e5 Nf3 Nc6 Bb5", 0}, // ends at the end of a line
        {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4", "e4 e5 Nf3 Nc6 Bb5", OpeningIndexWriter::CannotTell},
        {"e4 e5 Qh5 Nc6", "e4 e5", OpeningIndexWriter::CannotTell}, // an unlisted move
        {"c4 e6 d4 d5 Nc3 Nf6", "c4 e6 d4 d5", OpeningIndexWriter::CannotTell},
    };
    for (const Case &c : cases) {
        const quint32 number = numberOf(QString::fromLatin1(c.line));
        ASSERT_GT(number, 0u) << c.line;
        const OpeningIndexFile::Node &node = m_file.tree(int(number));
        EXPECT_EQ(node.key, positionAfter(QString::fromLatin1(c.lastPosition)).storedKey()) << c.line;
        EXPECT_EQ(node.move, c.move) << c.line;
    }
    // A game without moves leaves at once: it gets node 1, the start's "cannot tell".
    EXPECT_EQ(numberOf(QString()), 1u);
    // A set-up game has no opening number.
    Game setUp;
    setUp.setStartingBoard(Board(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")));
    setUp.addMove(QStringLiteral("e4"));
    EXPECT_EQ(OpeningIndex::signature(setUp), 0u);
}

TEST_F(OpeningIndexFixture, AnUnlistedMoveIsAnsweredByTheLastChild)
{
    const quint32 afterE4E5 = numberOf(QStringLiteral("e4 e5"));
    const Board position = positionAfter(QStringLiteral("e4 e5"));
    const quint32 parent = [&] {
        // The node whose children hold the position after 1.e4 e5: the one of 1...e5.
        quint32 n = m_file.indexOfPosition(
            Board::p_standardBoard.storedKey(), movesOf(QStringLiteral("e4"))[0].getSmallMove(), 0);
        return m_file.indexOfPosition(positionAfter(QStringLiteral("e4")).storedKey(),
            movesOf(QStringLiteral("e4 e5"))[1].getSmallMove(), n);
    }();
    const Move qh5 = position.parseMove(QStringLiteral("Qh5"));
    const quint32 unlisted = m_file.indexOfPosition(position.storedKey(), qh5.getSmallMove(), parent);
    quint32 last = m_file.tree(int(parent)).firstChild;
    while (m_file.tree(int(last)).nextSibling)
        last = m_file.tree(int(last)).nextSibling;
    EXPECT_EQ(unlisted, m_file.tree(int(last)).opening);
    EXPECT_TRUE(cannotTell(Move(unsigned(m_file.tree(int(last)).move))));
    // The walk stops there: "cannot tell" has no children.
    EXPECT_EQ(m_file.indexOfPosition(position.after(qh5).storedKey(), 0, unlisted), 0u);
    // The end of the game has its own child.
    EXPECT_NE(afterE4E5, unlisted);
    // Another position's key is not answered by the last child.
    EXPECT_EQ(m_file.indexOfPosition(Board::p_standardBoard.storedKey(), qh5.getSmallMove(), parent), 0u);
}

TEST_F(OpeningIndexFixture, MovesAreComparedWithoutTheCaptureBit)
{
    const QList<Move> moves = movesOf(QStringLiteral("e4 d5 exd5 Qxd5 Nc3"));
    ASSERT_TRUE(moves[2].isCapture());
    const quint32 number = OpeningIndex::signature(simpleGameOf(moves));
    EXPECT_EQ(OpeningIndex::signature(simpleGameOf(moves, false)), number);
    // The walk went through both captures to the end of the line.
    EXPECT_EQ(m_file.tree(int(number)).key, positionAfter(QStringLiteral("e4 d5 exd5 Qxd5")).storedKey());
}

TEST_F(OpeningIndexFixture, PositionsTellTheMovesOfTheirGames)
{
    const Signature start = signatureAfter(QString());
    ASSERT_TRUE(start.isValid());
    struct Case
    {
        const char *game;
        const char *position;
        const char *move; // the move the index tells there; "" the game ends there; "?" it cannot tell
        bool sure = true; // the index knows the game passed there, not only that it may come there
    };
    const Case cases[] = {
        {"e4 e5 Nf3 Nc6 Bb5 a6", "", "e4"}, {"d4 d5 c4 e6 Nc3 Nf6", "", "d4"}, {"e4 e5 Nf3", "e4 e5", "Nf3"},
        {"e4 e5 Nf3", "e4 e5 Nf3", ""}, {"d4 d5 c4 e6 Nc3 Nf6", "d4 d5 c4 e6", "Nc3"},
        {"c4 e6 d4 d5 Nc3", "d4 d5 c4 e6", "?"}, // by the other listed order, left there
        // Left the index at 1...e6 and can still reach the Queen's Gambit position.
        {"d4 e6 c4 d5", "d4 d5 c4 e6", "?", false}, {"e4 e6 d4 d5", "e4", "?"}, // 1...e6 is not listed
        {"e4 e6 d4 d5", "e4 e5", "?", false}, // ...but might come there later
        {"e4 e6 d4 d5", "d4 d5 c4 e6", nullptr}, // the e-pawn cannot go back
        {"e4 e5 Nf3 Nc6 Bb5", "d4 d5 c4 e6", nullptr}, // cannot get there
    };
    for (const Case &c : cases) {
        const quint32 number = numberOf(QString::fromLatin1(c.game));
        const Signature signature = signatureAfter(QString::fromLatin1(c.position));
        ASSERT_TRUE(signature.isValid()) << c.position;
        if (!c.move) {
            EXPECT_FALSE(OpeningIndex::containsPosition(signature, number)) << c.game << " / " << c.position;
            continue;
        }
        ASSERT_TRUE(OpeningIndex::containsPosition(signature, number)) << c.game << " / " << c.position;
        EXPECT_EQ(OpeningIndex::surelyReached(signature, number), c.sure) << c.game << " / " << c.position;
        const Move told = OpeningIndex::movePlayed(signature, number);
        const QString expected = QString::fromLatin1(c.move);
        if (expected == QLatin1String("?"))
            EXPECT_TRUE(cannotTell(told)) << c.game << " / " << c.position;
        else if (expected.isEmpty())
            EXPECT_TRUE(told.moveIsZero()) << c.game << " / " << c.position;
        else
            EXPECT_EQ(told, positionAfter(QString::fromLatin1(c.position)).parseMove(expected))
                << c.game << " / " << c.position;
    }
    EXPECT_FALSE(signatureAfter(QStringLiteral("a3")).isValid());
}

TEST(OpeningIndexFile, DamagedContentsGiveTheEmptyIndex)
{
    const QByteArray good = indexOf(FixtureLines);
    ASSERT_FALSE(OpeningIndexFile::fromData(good).isEmpty());
    const int hashBits = good[4];
    const int nodesAt = OpeningIndexFile::HeaderSize + OpeningIndexFile::HashEntrySize * (1 << hashBits) + 4;
    const quint32 count = qFromLittleEndian<quint32>(good.constData() + nodesAt - 4);
    auto nodeField = [&](QByteArray &bytes, quint32 node, int offset, quint32 value) {
        qToLittleEndian(value, bytes.data() + nodesAt + OpeningIndexFile::NodeSize * node + offset);
    };
    const OpeningIndexFile file = OpeningIndexFile::fromData(good);
    // The start's first group: a chain of one node.
    const quint32 startFirst = file.tree(0).firstChild;
    struct Case
    {
        const char *damage;
        std::function<void(QByteArray &)> apply;
    };
    const Case cases[] = {
        {"truncated", [](QByteArray &b) { b.chop(1); }},
        {"a byte too many", [](QByteArray &b) { b.append('\0'); }},
        {"too short for the header", [](QByteArray &b) { b.truncate(7); }},
        {"hash bits beyond the file", [](QByteArray &b) { b[4] = char(40); }},
        {"node count too high", [&](QByteArray &b) { qToLittleEndian(count + 1, b.data() + nodesAt - 4); }},
        {"a child outside", [&](QByteArray &b) { nodeField(b, 1, 24, count); }},
        {"an opening number outside", [&](QByteArray &b) { nodeField(b, 2, 16, count + 7); }},
        {"a range beyond the nodes", [&](QByteArray &b) { nodeField(b, 2, 12, count); }},
        {"a range backwards",
            [&](QByteArray &b) {
                nodeField(b, 2, 8, 9);
                nodeField(b, 2, 12, 8);
            }},
        {"children in a circle",
            [&](QByteArray &b) { nodeField(b, file.tree(0).firstChild, 28, startFirst); }},
        {"two lists sharing a node", [&](QByteArray &b) { nodeField(b, 1, 24, startFirst); }},
        {"groups in a circle", [&](QByteArray &b) { nodeField(b, 1, 36, 1); }},
        {"a group in a circle", [&](QByteArray &b) { nodeField(b, 1, 32, 1); }},
        {"a hash slot naming no node",
            [&](QByteArray &b) {
                const quint64 mask = (quint64(1) << b[0]) - 1;
                ASSERT_LE(count, mask);
                for (int at = OpeningIndexFile::HeaderSize; at < nodesAt - 4; at += 8) {
                    const quint64 slot = qFromLittleEndian<quint64>(b.constData() + at);
                    if (slot) {
                        qToLittleEndian((slot & ~mask) | count, b.data() + at);
                        return;
                    }
                }
            }},
    };
    for (const Case &c : cases) {
        QByteArray damaged = good;
        c.apply(damaged);
        QString reason;
        const OpeningIndexFile broken = OpeningIndexFile::fromData(damaged, &reason);
        EXPECT_TRUE(broken.isEmpty()) << c.damage;
        EXPECT_FALSE(reason.isEmpty()) << c.damage;
    }
}

// A sound file without a node of the start position: every game is numbered 0.
TEST(OpeningIndexFile, AnIndexWithoutTheStartNumbersNothing)
{
    QByteArray bytes(OpeningIndexFile::HeaderSize, '\0');
    bytes[0] = char(20);
    bytes.append(OpeningIndexFile::HashEntrySize, '\0'); // a hash of one empty entry
    bytes.append(QByteArray::fromHex("01000000")); // the root alone
    bytes.append(OpeningIndexFile::NodeSize, '\0');
    QString reason;
    const OpeningIndexFile rootOnly = OpeningIndexFile::fromData(bytes, &reason);
    ASSERT_EQ(rootOnly.treeSize(), 1u) << reason.toStdString();

    const OpeningIndex::ChildLookup previous = OpeningIndex::childLookup();
    s_installed = &rootOnly;
    OpeningIndex::setChildLookup(&fixtureChild);
    EXPECT_EQ(OpeningIndex::signature(gameOf(QStringLiteral("e4 e5 Nf3"))), 0u);
    EXPECT_EQ(OpeningIndex::signature(simpleGameOf(movesOf(QStringLiteral("d4 d5")))), 0u);
    EXPECT_EQ(OpeningIndex::signature(Game()), 0u);
    OpeningIndex::setChildLookup(previous);
    EXPECT_FALSE(rootOnly.positionSignature(Board::p_standardBoard.storedKey()).isValid());
}

TEST(OpeningIndexFile, AMissingOrDamagedFileIsLoggedAndAnswersNothing)
{
    QTemporaryDir folder;
    const QString compressed = folder.filePath(QStringLiteral("good.idx"));
    const QByteArray contents = indexOf(FixtureLines);
    {
        QFile file(compressed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qCompress(contents));
    }
    openingtest::takeLogLines();
    EXPECT_FALSE(OpeningIndexFile::load(compressed).isEmpty());
    EXPECT_TRUE(openingtest::takeLogLines().isEmpty());

    QByteArray announcedWrong = qCompress(contents);
    qToBigEndian(quint32(contents.size() + 1), announcedWrong.data());
    QByteArray cut = qCompress(contents);
    cut.chop(10);
    const QList<std::pair<const char *, QByteArray>> files {
        {"not compressed", contents},
        {"a wrong length", announcedWrong},
        {"a cut stream", cut},
        {"empty", QByteArray()},
    };
    const Board position = positionAfter(QStringLiteral("e4 e5"));
    for (const auto &[name, bytes] : files) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const OpeningIndexFile index = OpeningIndexFile::load(path);
        EXPECT_TRUE(index.isEmpty()) << name;
        const QStringList lines = openingtest::takeLogLines();
        ASSERT_EQ(lines.size(), 1) << name;
        EXPECT_TRUE(lines[0].contains(QLatin1String("Opening index missing."))) << name;
        EXPECT_FALSE(index.positionSignature(position.storedKey()).isValid());
        EXPECT_EQ(index.indexOfPosition(Board::p_standardBoard.storedKey(), 0, 0), 0u);
    }
    const OpeningIndexFile missing = OpeningIndexFile::load(folder.filePath(QStringLiteral("none.idx")));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(openingtest::takeLogLines().size(), 1);
    EXPECT_FALSE(missing.positionSignature(Board::p_standardBoard.storedKey()).isValid());
}

TEST(Compressor, FilesRoundTrip)
{
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text = QByteArray("opening index ").repeated(1000);
    file.write(text);
    file.close();
    ASSERT_TRUE(Compressor::compress(plain, folder.filePath(QStringLiteral("packed"))));
    EXPECT_EQ(Compressor::decompress(folder.filePath(QStringLiteral("packed"))), text);
    ASSERT_TRUE(Compressor::decompress(
        folder.filePath(QStringLiteral("packed")), folder.filePath(QStringLiteral("back"))));
    QFile back(folder.filePath(QStringLiteral("back")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), text);
    EXPECT_FALSE(Compressor::decompress(
        folder.filePath(QStringLiteral("none")), folder.filePath(QStringLiteral("x"))));
    EXPECT_FALSE(
        Compressor::compress(folder.filePath(QStringLiteral("none")), folder.filePath(QStringLiteral("x"))));
}

// The shipped index of this build, over games that follow its lines, leave them and come back
// by other move orders: every position of the index that a game reaches holds the game's
// number, and where the index tells the move, it is the move the game played there first.
TEST(ShippedOpeningIndex, PositionsHoldEveryGameThatReachesThem)
{
    ASSERT_TRUE(OpeningIndexFile::install());
    const OpeningIndexFile &index = OpeningIndex::data();
    EXPECT_EQ(index.treeSize() > 1000, true);

    std::mt19937 random(27);
    int decided = 0;
    int transposed = 0;
    for (int g = 0; g < 150; ++g) {
        QList<Move> moves;
        QList<Board> positions {Board::p_standardBoard};
        const int length = 4 + int(random() % 36);
        for (int ply = 0; ply < length; ++ply) {
            const Board &board = positions.last();
            MoveBuffer legal;
            if (board.generateLegalMoves(legal) == 0)
                break;
            // Mostly moves that stay in (or come back to) positions of the index.
            QList<Move> known;
            for (const Move &move : legal) {
                if (index.positionSignature(board.after(move).storedKey()).isValid())
                    known.append(move);
            }
            const bool stay = !known.isEmpty() && random() % 10 < 8;
            const Move move
                = stay ? known[int(random() % known.size())] : legal.moves[random() % legal.count];
            moves.append(move);
            positions.append(board.after(move));
        }
        const quint32 number = OpeningIndex::signature(simpleGameOf(moves));
        Game game;
        for (const Move &move : moves)
            game.addMove(move);
        ASSERT_EQ(OpeningIndex::signature(game), number);
        for (int ply = 0; ply < positions.size(); ++ply) {
            const Signature signature = index.positionSignature(positions[ply].storedKey());
            if (!signature.isValid())
                continue;
            int first = 0;
            while (positions[first].storedKey() != positions[ply].storedKey())
                ++first;
            if (first != ply)
                continue;
            ASSERT_TRUE(OpeningIndex::containsPosition(signature, number)) << "game " << g << " ply " << ply;
            const Move told = OpeningIndex::movePlayed(signature, number);
            if (cannotTell(told)) {
                ++transposed;
                continue;
            }
            ++decided;
            const Move played = ply < moves.size() ? moves[ply] : Move();
            EXPECT_EQ(told.getSmallMove() & 0x7FFF, played.getSmallMove() & 0x7FFF)
                << "game " << g << " ply " << ply;
        }
    }
    // Both kinds occur, or the games test too little.
    EXPECT_GT(decided, 300) << transposed;
    EXPECT_GT(transposed, 50) << decided;
}

// The usual move orders of common openings stay in the shipped index to their end: every
// position on the way knows the game passed there, so position searches decide such games unread.
TEST(ShippedOpeningIndex, CommonLinesEndAtTheirOwnNodes)
{
    ASSERT_TRUE(OpeningIndexFile::install());
    const char *const lines[] = {
        "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6", // the Najdorf
        "e4 c5 Nf3 Nc6 d4 cxd4 Nxd4 Nf6 Nc3 d6",
        "e4 e5 Nf3 Nc6 Bb5 a6 Ba4",
        "e4 e5 Nf3 Nc6 Bc4 Bc5 c3",
        "e4 e6 d4 d5 Nc3 Nf6",
        "e4 c6 d4 d5 Nc3 dxe4 Nxe4",
        "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7",
        "d4 Nf6 c4 g6 Nc3 Bg7 e4 d6",
        "d4 Nf6 c4 e6 Nf3 b6",
        "c4 e5 Nc3 Nf6",
    };
    for (const char *line : lines) {
        const QList<Move> moves = movesOf(QString::fromLatin1(line));
        const quint32 number = OpeningIndex::signature(simpleGameOf(moves));
        Board board = Board::p_standardBoard;
        for (int ply = 0; ply <= moves.size(); ++ply) {
            const Signature signature = OpeningIndex::positionSignature(board.storedKey());
            EXPECT_TRUE(OpeningIndex::surelyReached(signature, number)) << line << " ply " << ply;
            if (ply < moves.size())
                board.doMove(moves[ply]);
        }
    }
}

// What the installation check compares: the data folder holds the index this build wrote.
TEST(ShippedOpeningIndex, TheDataFolderHoldsTheFileOfThisBuild)
{
    const QFileInfo file(Paths::openingIndex());
    ASSERT_TRUE(file.exists()) << file.filePath().toStdString();
    EXPECT_EQ(file.size(), OpeningIndexFile::shippedSize());
    EXPECT_GT(OpeningIndexFile::shippedSize(), 0);
}
