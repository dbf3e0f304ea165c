/*
 * Runs the PGN reader over fixture files and byte strings and compares the games and the reported
 * errors with exact expectations. readFile() and readBytes() gather both in a ReadResult:
 * hasNext() and next() take turns, while the error signal fills the list in the order of
 * reporting. Games are then checked by node number, by their main line or as a one-line summary,
 * and the real-file cases are also written with FormatPgn and read again. The ECO classifier is
 * static and so shared by all importers, which is why EcoHook puts the default back at the end of
 * its scope.
 */
#include "formatpgn.h"
#include "memorygamesink.h"
#include "pgnimport.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    // The macro must expand to a quoted string, since the compiler joins it with the "/" next to
    // it.
    return QStringLiteral(FORMATS_FIXTURES "/") + QLatin1String(name);
}

// Errors of all games share one list and carry no game number, so a test can match them by text
// and order alone.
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
    // Connected before open(), so that errors raised while opening would be caught too. The lambda
    // writes to result by reference, which works because result is declared before the importer
    // and outlives it.
    QObject::connect(&importer, &AbstractImport::error, [&result](const QString &e) { result.errors << e; });
    EXPECT_TRUE(static_cast<bool>(importer.open(path, QString())));
    while (importer.hasNext())
        result.games << importer.next();
    return result;
}

// Same as readFile() for bytes in memory; setData() takes the place of open(), and there is no
// status to check.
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
QStringList importedMainLine(const Game &game)
{
    QStringList moves;
    // Follows nextMove() alone, so moves in variations do not appear in the list.
    for (quint16 node = game.nextMove(0); node != PgnImport::noNode; node = game.nextMove(node))
        moves << game.nodeToSan(node);
    return moves;
}

// Replaces the ECO classifier for one scope with one that gives a fixed answer, held as a copy in
// the lambda. The destructor restores the default and not the previous classifier, so hooks must
// not be nested: the inner one would end the outer one early.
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
    EXPECT_EQ(importedMainLine(first).join(QLatin1Char(' ')),
        QStringLiteral("e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6 d3 d6 c3 O-O b4 Bb6 a4 a6 Nbd2 Ba7 h3"));
    EXPECT_EQ(first.result(), WhiteWins);
    // Node numbers follow the plies of this main line: 8 is Black's fourth move, Nf6, and 14 his
    // seventh, Bb6.
    EXPECT_EQ(first.nags(8).contains(Nag(5)), true); // Nf6!?
    // The brace inside a rest-of-line remark is plain text and opens no new comment.
    EXPECT_EQ(first.comment(14), QStringLiteral("a rest-of-line remark { no brace"));

    EXPECT_EQ(read.games[1].plyCount(), 16);
    EXPECT_EQ(read.games[1].result(), Draw);
    EXPECT_EQ(read.games[2].plyCount(), 16);
    EXPECT_EQ(read.games[2].result(), BlackWins);
    // The index counts from 0, so 4 is the fifth ply, White's third move.
    EXPECT_EQ(importedMainLine(read.games[2]).at(4), QStringLiteral("exd6"));
}

TEST(PgnImport, DecodesTheCharacterSetOfEachFile)
{
    // Tags and a comment before the first move are both compared, so the decoding is checked in
    // the header and in the move text.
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
    // A game whose FEN is refused is kept with its tags but gets no moves.
    EXPECT_EQ(read.games[1].plyCount(), 0);
    EXPECT_EQ(read.games[2].tag(TagEvent), QStringLiteral("Complete"));
    EXPECT_EQ(read.games[2].plyCount(), 4);
    EXPECT_EQ(read.games[2].result(), BlackWins);
    EXPECT_EQ(read.games[3].plyCount(), 2);
    EXPECT_EQ(read.games[4].tag(TagWhite), QStringLiteral("Pat"));
    EXPECT_EQ(read.games[4].plyCount(), 1);
    // The errors of the whole file in the order they occur, so a change in how the reader recovers
    // shows up here even when the games stay the same.
    EXPECT_EQ(read.errors,
        QStringList({QStringLiteral("illegal move 'Ke3'"),
            QStringLiteral("incorrect FEN 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1'"),
            QStringLiteral("unexpected token ["), QStringLiteral("expected tag"),
            QStringLiteral("expected tag value"), QStringLiteral("missing closing tag bracket")}));
}

namespace {

// A game as the tags a case names and its move text in one line.
QString summary(const Game &game)
{
    QStringList tags;
    for (const Tag tag : {TagEvent, TagWhite, TagBlack, TagResult})
        tags << game.tag(tag);
    FormatPgn writer;
    writer.setMaxLineLength(0);
    // simplified() turns each run of white space, line ends included, into one space, so a case
    // can give the moves as one literal.
    return tags.join(QLatin1Char('/')) + QStringLiteral(" | ") + writer.saveMoves(game).simplified();
}

QStringList summaries(const QList<Game> &games)
{
    QStringList out;
    for (const Game &game : games)
        out << summary(game);
    return out;
}

} // namespace

// Real collections as a new user opens them: no game dropped or merged, no moves lost,
// and what is dropped is reported. Each game read is also written and read back alike.
TEST(PgnImport, ReadsRealFilesFaithfully)
{
    // Games are given as summary() lines and errors in the order of reporting; an empty error list
    // means that nothing may be reported. A drawn game shows both forms of its result, "½-½" from
    // the tag and "1/2-1/2" from the move text. A broken tag keeps what was read up to the break:
    // the second quote in "The "Best" Open" ends the value, which leaves "The ".
    const struct
    {
        const char *what;
        QByteArray input;
        QStringList games;
        QStringList errors;
    } cases[] = {
        {"brace comments do not nest", "[Event \"b\"]\n1. e4 {a { b} e5 2. Nf3 Nc6 *",
            {"b///* | 1.e4 {a { b} 1...e5 2.Nf3 Nc6 *"}, {}},
        {"a game without tags", "[Event \"a\"]\n1. d4 d5 1-0\n\ne4 e5 Nf3 Nc6 Bb5 *\n",
            {"a///1-0 | 1.d4 d5 1-0", "///* | 1.e4 e5 2.Nf3 Nc6 3.Bb5 *"}, {}},
        {"a file of games without tags", "{Start} 1. e4 e5 1/2-1/2\n1. d4 0-1\n",
            {"///\u00bd-\u00bd | {Start} 1.e4 e5 1/2-1/2", "///0-1 | 1.d4 0-1"}, {}},
        {"a NAG before the game's first move", "[Event \"n\"]\n$10 1. e4 e5 2. Nf3 *",
            {"n///* | 1.e4 e5 2.Nf3 *"}, {"NAG $10 before the first move dropped"}},
        {"a NAG before a variation's first move", "[Event \"n\"]\n1. e4 e5 ($10 1... c5) 2. Nf3 *",
            {"n///* | 1.e4 e5 ( 1...c5 ) 2.Nf3 *"}, {"NAG $10 before the first move dropped"}},
        {"the NAG table's symbols",
            "[Event \"s\"]\n1. e4 N e5 RR 2. Nf3 inf Nc6 +/= 3. Bb5 += a6 =/+ 4. Ba4 =+ Nf6 +/- "
            "5. O-O -/+ Be7 +- 6. Re1 -+ \xE2\x88\x9E *",
            {"s///* | 1.e4 $146 e5 $145 2.Nf3 $13 Nc6 $14 3.Bb5 $14 a6 $15 4.Ba4 $15 Nf6 $16 5.O-O $17 Be7 "
             "$18 "
             "6.Re1 $13 *"},
            {}},
        {"a tag without its closing bracket",
            "[Event \"a\"\n[White \"w\"]\n\n1. e4 1-0\n\n[Event \"b\"]\n1. d4 *\n",
            {"a/w//1-0 | 1.e4 1-0", "b///* | 1.d4 *"}, {"missing closing tag bracket"}},
        {"a broken last tag of a header",
            "[Event \"a\"]\n[Result \"1-0\"\n\n1. e4 1-0\n\n[Event \"b\"]\n[White \"x\"]\n1. d4 *\n",
            {"a///1-0 | 1.e4 1-0", "b/x//* | 1.d4 *"}, {"missing closing tag bracket"}},
        {"an unterminated tag value", "[Event \"a\"]\n[White \"Kasparov, G]\n[Black \"b\"]\n1. e4 *\n",
            {"a/Kasparov, G/b/* | 1.e4 *"}, {"unterminated tag value"}},
        {"inner quotes of a tag value", "[Event \"The \"Best\" Open\"]\n[White \"w\"]\n1. e4 *\n",
            {"The /w//* | 1.e4 *"}, {"missing closing tag bracket"}},
        {"a byte order mark", "\xEF\xBB\xBF[Event \"bom\"]\n1. e4 *\n", {"bom///* | 1.e4 *"}, {}},
    };
    for (const auto &c : cases) {
        const ReadResult read = readBytes(c.input);
        EXPECT_EQ(summaries(read.games), c.games) << c.what;
        EXPECT_EQ(read.errors, c.errors) << c.what;
        for (const Game &game : read.games) {
            FormatPgn writer;
            // Whatever errors the source had, the written form must be clean PGN: one game, no
            // errors and the same summary.
            const ReadResult again = readBytes(writer.saveGame(game).toUtf8());
            ASSERT_EQ(again.games.size(), 1) << c.what;
            EXPECT_TRUE(again.errors.isEmpty()) << c.what;
            EXPECT_EQ(summary(again.games.first()), summary(game)) << c.what;
        }
    }
}

// What is cut at a limit counts as an error that says what was cut.
TEST(PgnImport, CutsAreReported)
{
    // Both texts are one byte over their limit. The messages below spell the limits out, so
    // changing a constant means changing these texts too.
    ReadResult read = readBytes("[Event \"" + QByteArray(PgnTokenizer::maxTagValueLength + 1, 'v') + "\"]\n{"
        + QByteArray(PgnTokenizer::maxCommentLength + 1, 'c') + "} 1. e4 *\n");
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_EQ(read.games.first().tag(TagEvent).size(), PgnTokenizer::maxTagValueLength);
    EXPECT_EQ(read.errors,
        QStringList({QStringLiteral("tag value cut at 65536 bytes"),
            QStringLiteral("comment cut at 1048576 bytes")}));

    // Knights go out and back, so the game can be legal at any length. Each pass adds four plies:
    // the first writes moves 1 and 2, the second 3 and 4. With MaxNodes / 4 + 1 passes there are
    // more plies than MaxNodes, even after the integer division rounds down.
    QByteArray shuffle = "[Event \"long\"]\n";
    for (int move = 1; move <= Game::MaxNodes / 4 + 1; ++move)
        shuffle
            += QByteArray::number(2 * move - 1) + ". Nf3 Nf6 " + QByteArray::number(2 * move) + ". Ng1 Ng8 ";
    read = readBytes(shuffle + "*\n[Event \"next\"]\n1. e4 *\n");
    ASSERT_EQ(read.games.size(), 2);
    // nodeCount() includes the start position, while the message below counts moves.
    EXPECT_EQ(read.games.first().nodeCount(), Game::MaxNodes);
    ASSERT_EQ(read.errors.size(), 1);
    // The message goes on to name the place of the cut, so only its beginning is compared.
    EXPECT_TRUE(read.errors.first().startsWith(QStringLiteral("game cut at the limit of 64534 moves before")))
        << read.errors.first().toStdString();
    // After the cut, the rest of the long game is skipped and the next header is found again.
    EXPECT_EQ(read.games.last().tag(TagEvent), QStringLiteral("next"));
}

TEST(PgnImport, FileWithoutFinalNewlineKeepsItsLastMove)
{
    ReadResult read = readFile(fixture("nofinalnewline.pgn"));
    ASSERT_EQ(read.games.size(), 1);
    EXPECT_TRUE(read.errors.isEmpty());
    EXPECT_EQ(read.games[0].plyCount(), 3);
    EXPECT_EQ(read.games[0].result(), WhiteWins);

    // This file ends without a result too. The last move still counts, but the missing end of the
    // game is reported.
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
    // A copy that is not const, because goToStart() and forward() below move the position held
    // inside the game.
    Game game = read.games[0];
    EXPECT_EQ(
        importedMainLine(game), QStringList({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")}));
    EXPECT_EQ(game.precomment(0), QStringLiteral("start"));
    // 1. d4 and 1. c4 both replace 1. e4, so they hang on the start node. The main move is not
    // counted, and the empty "()" later on adds neither a variation nor an error.
    EXPECT_EQ(game.variationCount(0), 2);
    const quint16 d4 = game.variations(0).at(0);
    EXPECT_EQ(game.comment(d4), QStringLiteral("first"));
    const quint16 d5 = game.nextMove(d4);
    EXPECT_TRUE(game.nags(d5).contains(Nag(1)));
    game.goToStart();
    // Two plies forward is the position after 1... e5, where 2. Nc3 branches off.
    game.forward(2);
    ASSERT_EQ(game.variationCount(), 1);
    // A comment ahead of a variation's first move is the precomment of that move, not a comment on
    // the move before the bracket.
    EXPECT_EQ(game.precomment(game.variations().at(0)), QStringLiteral("before"));
    game.forward();
    // The comment stands after the result in the text and goes to the last move of the main line,
    // Nf3.
    EXPECT_EQ(game.comment(), QStringLiteral("after"));
}

// NAG numbers as written: leading zeros read, a number past int is NAG 0 as an empty "$".
TEST(PgnImport, NagNumbers)
{
    // 4294967308 is 2^32 + 12, so a number that wrapped at 32 bits would pass as NAG 12. Nodes 1
    // to 4 are e4, e5, d4 and d5, and the "$0" on d5 serves as the reference for the two before
    // it.
    ReadResult read = readBytes("[Event \"n\"]\n1. e4 $0012 e5 $4294967308 2. d4 $ d5 $0 *");
    ASSERT_EQ(read.games.size(), 1);
    const Game &game = read.games[0];
    EXPECT_TRUE(game.nags(1).contains(Nag(12)));
    EXPECT_EQ(game.nags(2), game.nags(4)) << "an overlong number";
    EXPECT_EQ(game.nags(3), game.nags(4)) << "no number";
}

TEST(PgnImport, TagRules)
{
    const ReadResult read = readBytes(
        "[Date \"1999.5.1\"]\n[WhiteElo \"2900\"]\n[BlackElo \"5000\"]\n"
        "[Site \"https://lichess.org/abcd1234\"]\n[PlyCount \"7\"]\n[Result \"1-0\"]\n"
        "1. e4 *\n\n"
        "[WhiteElo \"abc\"]\n[BlackElo \"0\"]\n[Date \"2013.30.4\"]\n[Result \"1-0\"]\n1. e4 1-0\n");
    ASSERT_EQ(read.games.size(), 2);
    const Game &first = read.games[0];
    EXPECT_EQ(first.tag(TagDate), QStringLiteral("1999.05.01"));
    // With an impossible month the day is dropped as well, and just the year is kept.
    EXPECT_EQ(read.games[1].tag(TagDate), QStringLiteral("2013.??.??")) << "no 30th month";
    EXPECT_EQ(first.tag(TagWhiteElo), QStringLiteral("2900"));
    // Ratings above 4095 are stored as 4095.
    EXPECT_EQ(first.tag(TagBlackElo), QStringLiteral("4095"));
    // The address is replaced by the name of the site and kept whole in the Source tag.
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
    // A leading zero or plus sign is lost on the way through the number: "0999" gives "999". Zero,
    // negative and unreadable texts store no rating at all; "24OO" has two letters O in place of
    // zeros.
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
    // An empty classification leaves the tag alone even when overwriting is on, and with
    // overwriting off the file's own code wins over a found one.
    struct Case
    {
        const char *classification;
        bool overwrite;
        const char *eco;
    } cases[] = {{"", true, "B00"}, {"C20", true, "C20"}, {"C20", false, "B00"}};
    for (const Case &c : cases) {
        // Lives for one pass of the loop, so the default is back before the next hook is set.
        const EcoHook hook(QString::fromLatin1(c.classification));
        PgnImport importer;
        importer.setOverwriteEco(c.overwrite);
        importer.setData(pgn);
        ASSERT_TRUE(importer.hasNext());
        EXPECT_EQ(importer.next().tag(TagECO), QString::fromLatin1(c.eco)) << c.classification << c.overwrite;
    }
    // Overwriting is off here too, but a game without an ECO tag still gets the classification:
    // the setting protects existing codes and does not switch classifying off.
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
    // Bare moves are enough; neither a header nor a result is needed.
    EXPECT_TRUE(importer.parseGame(&game, QStringLiteral("1. e4 e5")));
    EXPECT_EQ(game.plyCount(), 2);
    Game empty;
    // A null text holds no game, which is reported as false.
    EXPECT_FALSE(importer.parseGame(&empty, QString()));

    Game withHeader;
    EXPECT_TRUE(
        importer.parseGame(&withHeader, QStringLiteral("[White \"A\"]\n[Result \"1-0\"]\n1. d4 d5 2. c4")));
    EXPECT_EQ(withHeader.plyCount(), 3);
    // The moves end without a result, so the tag's "1-0" stands; a "*" in the move text would have
    // overridden it.
    EXPECT_EQ(withHeader.result(), WhiteWins);

    // The moves go on from the end of the game: it stands after 2. c4 with Black to move, and 2...
    // e6 3. Nc3 takes it from 3 to 5 plies.
    EXPECT_TRUE(importer.appendMoves(&withHeader, QStringLiteral("2... e6 3. Nc3")));
    EXPECT_EQ(withHeader.plyCount(), 5);

    MemoryGameSink sink;
    EXPECT_TRUE(importer.parseText(&sink, QStringLiteral("[Event \"1\"]\n1. e4 *\n[Event \"2\"]\n1. d4 *")));
    ASSERT_EQ(sink.size(), 2);
    EXPECT_EQ(sink.games()[1].tag(TagEvent), QStringLiteral("2"));
    // Text in which no game is found gives false, so a caller need not count the games in the
    // sink.
    MemoryGameSink none;
    EXPECT_FALSE(importer.parseText(&none, QStringLiteral("no games here")));
}

TEST(PgnImport, NestingOfVariationsIsCapped)
{
    // Each "( 1. d4" opens a variation inside the one before it, a thousand levels deep, and all
    // of them are closed again afterwards.
    QByteArray deep = "[Event \"deep\"]\n1. e4 ";
    for (int i = 0; i < 1000; ++i)
        deep += "( 1. d4 ";
    deep += QByteArray(1000, ')') + " *\n[Event \"next\"]\n1. c4 *\n";
    const ReadResult read = readBytes(deep);
    ASSERT_EQ(read.games.size(), 2);
    // One error covers all 900 levels beyond the limit. The dropped part must be skipped bracket
    // by bracket, or the rest of the text would spoil the next game.
    EXPECT_EQ(read.errors, QStringList(QStringLiteral("variation deeper than 100 levels dropped")));
    EXPECT_EQ(read.games[0].plyCount(), 1);
    // The start position, 1. e4 and one move for each of the 100 levels kept: 102 nodes.
    EXPECT_EQ(read.games[0].nodeCount(), 2 + PgnImport::maxVariationDepth) << "the levels up to the limit";
    EXPECT_EQ(read.games[1].tag(TagEvent), QStringLiteral("next"));

    // Variations the text leaves open: one error for the level that cannot be skipped,
    // none more for the levels around it.
    QByteArray open = "[Event \"open\"]\n1. e4 ";
    for (int i = 0; i < 150; ++i)
        open += "( 1. d4 {c} ";
    // Qxh7 is illegal after 1. Nf3, with three variations open and no closing bracket before the
    // text ends.
    const QByteArray shallow = "[Event \"open\"]\n1. e4 ( 1. d4 ( 1. c4 ( 1. Nf3 Qxh7 ";
    const struct
    {
        const char *what;
        QByteArray bytes;
        QStringList errors;
    } cases[] = {
        {"deeper than the cap", open,
            {QStringLiteral("variation deeper than 100 levels dropped"), QStringLiteral("cannot parse variation")}},
        {"an illegal move three levels down", shallow,
            {QStringLiteral("illegal move 'Qxh7'"), QStringLiteral("cannot parse variation")}},
    };
    for (const auto &c : cases) {
        const ReadResult unclosed = readBytes(c.bytes);
        EXPECT_EQ(unclosed.errors, c.errors) << c.what;
        ASSERT_EQ(unclosed.games.size(), 1) << c.what;
        // The move before the open variations survives in both cases.
        EXPECT_EQ(unclosed.games[0].plyCount(), 1) << c.what;
    }
}

// A zero byte as the first byte of a refilled window, and a two-byte character across the
// window's edge, inside a file of many games.
TEST(PgnImport, RefillBoundaryKeepsZeroBytesAndCharactersApart)
{
    const QByteArray game = "[Event \"x\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n";
    for (int shift : {0, 1}) {
        QByteArray bytes;
        // Fills the file to just below 1048576 bytes and leaves at least 40 free, so that the
        // padding needed below is never negative.
        while (bytes.size() + game.size() < 1048576 - 40)
            bytes += game;
        // The byte 0xC3 is at index 11 of this tag, so padding up to 1048564 puts it at offset
        // 1048575 and its second byte, 0xA9, at 1048576.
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
        // Closing flushes the buffered end of the file; without it readFile() could miss the last
        // bytes.
        file.close();
        const ReadResult read = readFile(path);
        EXPECT_TRUE(read.errors.isEmpty()) << shift;
        // Each game has one Result tag, so counting them in the bytes gives the number of games,
        // the marked one included.
        ASSERT_EQ(read.games.size(), bytes.count("[Result")) << shift;
        // One ordinary game follows the marked game, which makes it the last but one.
        const Game &marked = read.games.at(read.games.size() - 2);
        EXPECT_EQ(marked.tag(TagWhite), QStringLiteral("José")) << shift;
        EXPECT_EQ(marked.plyCount(), 2) << shift;
    }
}

TEST(PgnImport, BadInputGivesErrorsNotCrashes)
{
    QByteArray junk;
    // A fixed start value gives the same junk on each run, so a failure can be repeated. The sum
    // wraps at 32 bits, and the top byte is used because the low bits of such a generator repeat
    // after short periods.
    quint32 state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        junk += static_cast<char>(state >> 24);
    }
    ReadResult read = readBytes(junk);
    EXPECT_FALSE(read.errors.isEmpty());

    // A truncated game, invalid UTF-8 in tags and comments, and a stray closing bracket.
    read = readBytes("[White \"\xC3\x28\xFF\"]\n{\xE2\x82} 1. e4 ) e5 [Event \"t\"]\n1. e4 (1. d4");
    // The "[Event" in the middle of the first game's moves starts a second game, which then ends
    // inside an open variation.
    ASSERT_EQ(read.games.size(), 2);
    EXPECT_FALSE(read.errors.isEmpty());

    // One line of 64 MiB without a break.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.pgn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Event \"long\"]\n{");
    // One MiB at a time, so the test itself does not hold the 64 MiB line in memory.
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 64; ++i)
        file.write(chunk);
    file.write("} 1. e4 *\n");
    file.close();
    read = readFile(path);
    ASSERT_EQ(read.games.size(), 1);
    // The comment is far beyond the length limit, yet the reader finds its closing brace and the
    // move after it.
    EXPECT_EQ(read.games[0].plyCount(), 1);
}

TEST(PgnImport, PrepareReportsAFileThatCannotBeOpened)
{
    PgnImport importer;
    const IOStatus status = importer.open(QStringLiteral("/nonexistent/games.pgn"), QString());
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("Error: cannot open the database 'games'."));
    // After a failed open() the usual loop is still allowed and simply finds no games; readFile()
    // relies on this when its file is missing.
    EXPECT_FALSE(importer.hasNext());
}
