#include "memorygamesink.h"
#include "pgnimport.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(FORMATS_FIXTURES "/") + QLatin1String(name);
}

struct ReadResult
{
    QList<Game> games;
    QStringList errors;
};

ReadResult readFile(const QString &path)
{
    ReadResult result;
    PgnImport importer;
    importer.setVerbose(false);
    QObject::connect(&importer, &AbstractImport::error, [&result](const QString &e) { result.errors << e; });
    EXPECT_TRUE(static_cast<bool>(importer.open(path, QString())));
    while (importer.hasNext())
        result.games << importer.next();
    return result;
}

ReadResult readBytes(const QByteArray &bytes)
{
    ReadResult result;
    PgnImport importer;
    importer.setVerbose(false);
    QObject::connect(&importer, &AbstractImport::error, [&result](const QString &e) { result.errors << e; });
    importer.setData(bytes);
    while (importer.hasNext())
        result.games << importer.next();
    return result;
}

// The main line as SAN, from the start.
QStringList mainLine(const Game &game)
{
    QStringList moves;
    for (quint16 node = game.nextMove(0); node != PgnImport::noNode; node = game.nextMove(node))
        moves << game.nodeToSan(node);
    return moves;
}

class EcoHook
{
public:
    explicit EcoHook(const QString &answer)
    {
        PgnImport::setEcoClassifier([answer](const Game &) { return answer; });
    }
    ~EcoHook() { PgnImport::setEcoClassifier(PgnImport::defaultEcoClassifier()); }
};

} // namespace

TEST(PgnImport, ReadsTheLenientFormsOfRealFiles)
{
    const ReadResult read = readFile(fixture("lenient.pgn"));
    EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(read.games.size(), 3);

    const Game &first = read.games[0];
    EXPECT_EQ(mainLine(first).join(QLatin1Char(' ')),
        QStringLiteral("e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3 d6 c3 O-O b4 Bb6 a4 a6 Nbd2 Ba7 h3"));
    EXPECT_EQ(first.result(), WhiteWins);
    EXPECT_EQ(first.nags(8).contains(Nag(5)), true); // Nf6!?
    EXPECT_EQ(first.comment(14), QStringLiteral("a rest-of-line remark { no brace"));

    EXPECT_EQ(read.games[1].plyCount(), 16);
    EXPECT_EQ(read.games[1].result(), Draw);
    EXPECT_EQ(read.games[2].plyCount(), 16);
    EXPECT_EQ(read.games[2].result(), BlackWins);
    EXPECT_EQ(mainLine(read.games[2]).at(4), QStringLiteral("exd6"));
}

TEST(PgnImport, DecodesTheCharacterSetOfEachFile)
{
    struct Case
    {
        const char *file;
        QString white;
        QString black;
        QString precomment;
    } cases[] = {
        {"latin1.pgn", QStringLiteral("Müller, Jürgen"), QStringLiteral("Renée, François"),
            QStringLiteral("Eröffnung")},
        {"cp1251.pgn", QStringLiteral("Иванов, Пётр"), QStringLiteral("Сидоров, Ёжик"),
            QStringLiteral("Хороший ход")},
        {"utf8.pgn", QStringLiteral("Müller, Jürgen"), QStringLiteral("Иванов, Пётр"),
            QStringLiteral("Eröffnung – ход")},
    };
    for (const Case &c : cases) {
        const ReadResult read = readFile(fixture(c.file));
        ASSERT_EQ(read.games.size(), 1) << c.file;
        EXPECT_EQ(read.games[0].tag(TagWhite), c.white) << c.file;
        EXPECT_EQ(read.games[0].tag(TagBlack), c.black) << c.file;
        EXPECT_EQ(read.games[0].precomment(0), c.precomment) << c.file;
        EXPECT_EQ(read.games[0].plyCount(), 2) << c.file;
    }
}

TEST(PgnImport, RecoversFromErrorsAndReadsEveryGame)
{
    const ReadResult read = readFile(fixture("errors.pgn"));
    ASSERT_EQ(read.games.size(), 5);
    EXPECT_EQ(read.games[0].plyCount(), 2);
    EXPECT_EQ(read.games[1].tag(TagEvent), QStringLiteral("Incorrect FEN"));
    EXPECT_EQ(read.games[1].plyCount(), 0);
    EXPECT_EQ(read.games[2].tag(TagEvent), QStringLiteral("Complete"));
    EXPECT_EQ(read.games[2].plyCount(), 4);
    EXPECT_EQ(read.games[2].result(), BlackWins);
    EXPECT_EQ(read.games[3].plyCount(), 2);
    EXPECT_EQ(read.games[4].tag(TagWhite), QStringLiteral("Pat"));
    EXPECT_EQ(read.games[4].plyCount(), 1);
    EXPECT_EQ(read.errors,
        QStringList({QStringLiteral("illegal move 'Ke3'"),
            QStringLiteral("incorrect FEN 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1'"),
            QStringLiteral("unexpected token ["), QStringLiteral("expected tag"),
            QStringLiteral("expected tag value"), QStringLiteral("missing closing tag bracket")}));
}

TEST(PgnImport, FileWithoutFinalNewlineKeepsItsLastMove)
{
    ReadResult read = readFile(fixture("nofinalnewline.pgn"));
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_TRUE(read.errors.isEmpty());
    EXPECT_EQ(read.games[0].plyCount(), 3);
    EXPECT_EQ(read.games[0].result(), WhiteWins);

    read = readFile(fixture("nofinalnewline-noresult.pgn"));
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_EQ(read.games[0].plyCount(), 3);
    EXPECT_EQ(read.errors, QStringList(QStringLiteral("unexpected token error")));
}

TEST(PgnImport, VariationsCommentsAndNags)
{
    ReadResult read
        = readBytes("[Event \"v\"]\n{start} 1. e4 (1. d4 {first} d5 $1) (1. c4) 1... e5 () 2. Nf3 "
                    "({before} 2. Nc3) * {after}");
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(QLatin1Char('\n')).toStdString();
    Game game = read.games[0];
    EXPECT_EQ(
        mainLine(game), QStringList({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")}));
    EXPECT_EQ(game.precomment(0), QStringLiteral("start"));
    EXPECT_EQ(game.variationCount(0), 2);
    const quint16 d4 = game.variations(0).at(0);
    EXPECT_EQ(game.comment(d4), QStringLiteral("first"));
    const quint16 d5 = game.nextMove(d4);
    EXPECT_TRUE(game.nags(d5).contains(Nag(1)));
    game.goToStart();
    game.forward(2);
    ASSERT_EQ(game.variationCount(), 1);
    EXPECT_EQ(game.precomment(game.variations().at(0)), QStringLiteral("before"));
    game.forward();
    EXPECT_EQ(game.comment(), QStringLiteral("after"));
}

// NAG numbers as written: leading zeros read, a number past int is NAG 0 as an empty "$".
TEST(PgnImport, NagNumbers)
{
    ReadResult read = readBytes("[Event \"n\"]\n1. e4 $0012 e5 $4294967308 2. d4 $ d5 $0 *");
    ASSERT_EQ(read.games.size(), 1);
    const Game &game = read.games[0];
    EXPECT_TRUE(game.nags(1).contains(Nag(12)));
    EXPECT_EQ(game.nags(2), game.nags(4)) << "an overlong number";
    EXPECT_EQ(game.nags(3), game.nags(4)) << "no number";
}

TEST(PgnImport, TagRules)
{
    const ReadResult read
        = readBytes("[Date \"1999.5.1\"]\n[WhiteElo \"2900\"]\n[BlackElo \"5000\"]\n"
                    "[Site \"https://lichess.org/abcd1234\"]\n[PlyCount \"7\"]\n[Result \"1-0\"]\n"
                    "1. e4 *\n\n"
                    "[WhiteElo \"abc\"]\n[BlackElo \"0\"]\n[Result \"1-0\"]\n1. e4 1-0\n");
    ASSERT_EQ(read.games.size(), 2);
    const Game &first = read.games[0];
    EXPECT_EQ(first.tag(TagDate), QStringLiteral("1999.05.01"));
    EXPECT_EQ(first.tag(TagWhiteElo), QStringLiteral("2900"));
    EXPECT_EQ(first.tag(TagBlackElo), QStringLiteral("4095"));
    EXPECT_EQ(first.tag(TagSite), QStringLiteral("Lichess"));
    EXPECT_EQ(first.tag(QStringLiteral("Source")), QStringLiteral("https://lichess.org/abcd1234"));
    EXPECT_NE(first.tag(QStringLiteral("PlyCount")), QStringLiteral("7")); // follows from the moves, not read
    EXPECT_EQ(first.result(), ResultUnknown); // the move text's "*" overrides the tag
    EXPECT_TRUE(read.games[1].tag(TagWhiteElo).isEmpty());
    EXPECT_TRUE(read.games[1].tag(TagBlackElo).isEmpty());
    EXPECT_EQ(read.games[1].result(), WhiteWins);
}

// Plain Elo texts are kept as they are, any other form goes through the number.
TEST(PgnImport, EloTexts)
{
    const struct
    {
        const char *text;
        const char *stored;
    } cases[] = {
        {"2400", "2400"},
        {"4095", "4095"},
        {"4096", "4095"},
        {"0999", "999"},
        {"+2500", "2500"},
        {"1", "1"},
        {"0", ""},
        {"-5", ""},
        {"24OO", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const ReadResult read = readBytes(QByteArray("[WhiteElo \"") + c.text + "\"]\n1. e4 *\n");
        ASSERT_EQ(read.games.size(), 1) << c.text;
        EXPECT_EQ(read.games[0].tag(TagWhiteElo), QString::fromLatin1(c.stored)) << c.text;
    }
}

TEST(PgnImport, EcoTagIsOnlyOverwrittenWithAClassification)
{
    const QByteArray pgn = "[ECO \"B00\"]\n1. e4 e5 *\n";
    struct Case
    {
        const char *classification;
        bool overwrite;
        const char *eco;
    } cases[] = {{"", true, "B00"}, {"C20", true, "C20"}, {"C20", false, "B00"}};
    for (const Case &c : cases) {
        const EcoHook hook(QString::fromLatin1(c.classification));
        PgnImport importer;
        importer.setOverwriteEco(c.overwrite);
        importer.setData(pgn);
        ASSERT_TRUE(importer.hasNext());
        EXPECT_EQ(importer.next().tag(TagECO), QString::fromLatin1(c.eco)) << c.classification << c.overwrite;
    }
    const EcoHook hook(QStringLiteral("C20"));
    PgnImport importer;
    importer.setOverwriteEco(false);
    importer.setData("[Event \"no eco\"]\n1. e4 e5 *\n");
    ASSERT_TRUE(importer.hasNext());
    EXPECT_EQ(importer.next().tag(TagECO), QStringLiteral("C20"));
}

TEST(PgnImport, ParsesTextsHeldInMemory)
{
    PgnImport importer;
    importer.setVerbose(false);
    Game game;
    EXPECT_TRUE(importer.parseGame(&game, QStringLiteral("1. e4 e5")));
    EXPECT_EQ(game.plyCount(), 2);
    Game empty;
    EXPECT_FALSE(importer.parseGame(&empty, QString()));

    Game withHeader;
    EXPECT_TRUE(
        importer.parseGame(&withHeader, QStringLiteral("[White \"A\"]\n[Result \"1-0\"]\n1. d4 d5 2. c4")));
    EXPECT_EQ(withHeader.plyCount(), 3);
    EXPECT_EQ(withHeader.result(), WhiteWins);

    EXPECT_TRUE(importer.appendMoves(&withHeader, QStringLiteral("2... e6 3. Nc3")));
    EXPECT_EQ(withHeader.plyCount(), 5);

    MemoryGameSink sink;
    EXPECT_TRUE(importer.parseText(&sink, QStringLiteral("[Event \"1\"]\n1. e4 *\n[Event \"2\"]\n1. d4 *")));
    ASSERT_EQ(sink.size(), 2);
    EXPECT_EQ(sink.games()[1].tag(TagEvent), QStringLiteral("2"));
    MemoryGameSink none;
    EXPECT_FALSE(importer.parseText(&none, QStringLiteral("no games here")));
}

TEST(PgnImport, NestingOfVariationsIsCapped)
{
    QByteArray deep = "[Event \"deep\"]\n1. e4 ";
    for (int i = 0; i < 1000; ++i)
        deep += "( 1. d4 ";
    deep += QByteArray(1000, ')') + " *\n[Event \"next\"]\n1. c4 *\n";
    const ReadResult read = readBytes(deep);
    ASSERT_EQ(read.games.size(), 2);
    EXPECT_EQ(read.errors, QStringList(QStringLiteral("variation deeper than 100 levels dropped")));
    EXPECT_EQ(read.games[0].plyCount(), 1);
    EXPECT_EQ(read.games[0].nodeCount(), 2 + PgnImport::maxVariationDepth) << "the levels up to the limit";
    EXPECT_EQ(read.games[1].tag(TagEvent), QStringLiteral("next"));
}

// A zero byte as the first byte of a refilled window, and a two-byte character across the
// window's edge, inside a file of many games.
TEST(PgnImport, RefillBoundaryKeepsZeroBytesAndCharactersApart)
{
    const QByteArray game = "[Event \"x\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    for (int shift : {0, 1}) {
        QByteArray bytes;
        while (bytes.size() + game.size() < 1048576 - 40)
            bytes += game;
        const QByteArray name = "[White \"Jos\xC3\xA9\"]";
        if (shift == 0) {
            // the first byte of "é" is the last byte of the first window
            bytes += QByteArray(1048575 - name.indexOf('\xC3') - bytes.size(), ' ');
        } else {
            // the zero byte is the first byte of the refilled part
            bytes += QByteArray(1048576 - bytes.size(), ' ');
            bytes += '\0';
        }
        bytes += name + "\n[Result \"*\"]\n\n1. d4 d5 *\n\n" + game;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.pgn"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const ReadResult read = readFile(path);
        EXPECT_TRUE(read.errors.isEmpty()) << shift;
        ASSERT_EQ(read.games.size(), bytes.count("[Result")) << shift;
        const Game &marked = read.games.at(read.games.size() - 2);
        EXPECT_EQ(marked.tag(TagWhite), QStringLiteral("José")) << shift;
        EXPECT_EQ(marked.plyCount(), 2) << shift;
    }
}

TEST(PgnImport, BadInputGivesErrorsNotCrashes)
{
    QByteArray junk;
    quint32 state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        junk += static_cast<char>(state >> 24);
    }
    ReadResult read = readBytes(junk);
    EXPECT_FALSE(read.errors.isEmpty());

    // A truncated game, invalid UTF-8 in tags and comments, and a stray closing bracket.
    read = readBytes("[White \"\xC3\x28\xFF\"]\n{\xE2\x82} 1. e4 ) e5 [Event \"t\"]\n1. e4 (1. d4");
    ASSERT_EQ(read.games.size(), 2);
    EXPECT_FALSE(read.errors.isEmpty());

    // One line of 64 MiB without a break.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.pgn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Event \"long\"]\n{");
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i)
        file.write(chunk);
    file.write("} 1. e4 *\n");
    file.close();
    read = readFile(path);
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_EQ(read.games[0].plyCount(), 1);
}

TEST(PgnImport, PrepareReportsAFileThatCannotBeOpened)
{
    PgnImport importer;
    const IOStatus status = importer.open(QStringLiteral("/nonexistent/games.pgn"), QString());
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("Error: cannot open the database 'games'."));
    EXPECT_FALSE(importer.hasNext());
}
