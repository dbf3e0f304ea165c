/*
 * Checks the PGN writer by comparing its text with literal expectations and by reading that text
 * back. Games are built move by move or read from PGN, written with FormatPgn, and parsed again
 * with PgnImport; a second writing must then give the same text. The helpers readAll(), pgnOf()
 * and expectRoundTrip() carry this cycle, and the castling test also hands the text to an outside
 * program when it is found. The last part saves game sources to files in a temporary folder and
 * checks that a failed save reports an error or leaves existing content as it was.
 */
#include "formatpgn.h"
#include "gamesource.h"
#include "pgnimport.h"
#include "printers.h"
#include "writer_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using writertest::gameFromMoves;

namespace {

// Returns the games in file order and appends error messages to the list if one is given; the list
// is not cleared first. The classifier is static state of PgnImport, so the default one is set
// again before returning, or later reads in the same process would go without it.
QList<Game> readAll(const QByteArray &pgn, QStringList *errors = nullptr)
{
    // Written games are compared with the games they came from, so the reader must not
    // add the ECO tags of its opening classification.
    PgnImport::setEcoClassifier({});
    PgnImport importer;
    importer.setVerbose(false);
    // The connection is made before setData(), so that errors raised from the first bytes on are
    // collected too. It ends with the importer, which is local to this function, so the captured
    // pointer is not used after the return.
    if (errors)
        QObject::connect(&importer, &AbstractImport::error, [errors](const QString &e) { *errors << e; });
    importer.setData(pgn);
    QList<Game> games;
    while (importer.hasNext())
        games << importer.next();
    PgnImport::setEcoClassifier(PgnImport::defaultEcoClassifier());
    return games;
}

QString pgnOf(const Game &game)
{
    FormatPgn writer;
    return writer.saveGame(game);
}

// The first blank line ends the tag section. Later blank lines, such as those inside a comment,
// stay part of the returned text.
QString movesOf(const Game &game)
{
    const QString pgn = pgnOf(game);
    return pgn.mid(pgn.indexOf(QStringLiteral("\n\n")) + 2);
}

// The example game of the writing rules: a comment, an alternative, a NAG.
Game exampleGame()
{
    Game game = gameFromMoves({QStringLiteral("e4")});
    // Without a node number the comment goes to the current move, so it has to be set before e5 is
    // added.
    game.setComment(QStringLiteral("Best"));
    game.addMove(QStringLiteral("e5"));
    // Going back to the position after e4 makes c5 an alternative to e5 instead of a reply to it.
    game.backward(1);
    game.addVariation(QStringLiteral("c5"));
    game.addMove(QStringLiteral("Nf3"));
    // The cursor is still inside the variation. Node 1 is e4, and one step forward from it follows
    // the main line to e5, so the next Nf3 continues the main line.
    game.goToNode(1);
    game.forward(1);
    game.addMove(QStringLiteral("Nf3"));
    // The NAG belongs to the move just added, so it must come before Nc6.
    game.addNag(Nag(1));
    game.addMove(QStringLiteral("Nc6"));
    game.addMove(QStringLiteral("Bb5"));
    game.setResult(WhiteWins);
    return game;
}

// Tags and counts are compared directly; comments, NAGs and the order of variations are covered by
// writing the game read a second time and comparing the texts. A failed ASSERT leaves only this
// function, so the calling test goes on with its next game.
void expectRoundTrip(const Game &original, const std::string &what)
{
    const QString written = pgnOf(original);
    QStringList errors;
    const QList<Game> read = readAll(written.toUtf8(), &errors);
    ASSERT_EQ(read.size(), 1) << what << "\n" << written.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << what << ": " << errors.join(QLatin1Char('\n')).toStdString() << "\n"
                                  << written.toStdString();
    const Game &again = read.first();
    EXPECT_EQ(again.tags(), original.tags()) << what;
    EXPECT_EQ(again.nodeCount(), original.nodeCount()) << what;
    EXPECT_EQ(again.plyCount(), original.plyCount()) << what;
    EXPECT_EQ(pgnOf(again), written) << what;
}

} // namespace

TEST(PgnWriter, WritesTheExampleMovetext)
{
    EXPECT_EQ(movesOf(exampleGame()),
        QStringLiteral("1.e4 {Best} 1...e5 ( 1...c5 2.Nf3 ) 2.Nf3 $1 Nc6 3.Bb5 1-0\n\n"));
}

TEST(PgnWriter, EmptyTagListWritesTheSevenRosterTagsAndAnUnknownResult)
{
    Game game;
    // With an empty result text the writer still has to put the asterisk in both places, the
    // Result tag and the end of the movetext.
    game.setTag(TagResult, QString());
    EXPECT_EQ(pgnOf(game),
        QStringLiteral("[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                       "[White \"?\"]\n[Black \"?\"]\n[Result \"*\"]\n\n*\n\n"));
}

TEST(PgnWriter, HeaderOrderEscapesAndSetUp)
{
    Game game;
    Board board;
    // Black is to move at number 40, so the first move written has to be 40...Kd7.
    ASSERT_TRUE(board.fromFen(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 b - - 0 40")));
    game.setStartingBoard(board);
    game.setTag(TagWhite, QStringLiteral("Say \"hi\" \\ bye"));
    game.setTag(TagWhiteElo, QStringLiteral("2700"));
    game.setTag(QStringLiteral("Annotator"), QStringLiteral("Me"));
    game.addMove(QStringLiteral("Kd7"));
    const QString pgn = pgnOf(game);
    EXPECT_TRUE(pgn.contains(QStringLiteral("[White \"Say \\\"hi\\\" \\\\ bye\"]\n"))) << pgn.toStdString();
    const qsizetype fen = pgn.indexOf(QStringLiteral("[FEN \""));
    const qsizetype setUp = pgn.indexOf(QStringLiteral("[SetUp \"1\"]"));
    const qsizetype extra = pgn.indexOf(QStringLiteral("[Annotator \"Me\"]"));
    // A missing tag gives the position -1. Once FEN is known to be present, the comparisons that
    // follow also fail if SetUp or Annotator is missing.
    ASSERT_GT(fen, 0);
    EXPECT_GT(setUp, fen);
    EXPECT_GT(extra, setUp);
    EXPECT_GT(fen, pgn.indexOf(QStringLiteral("[WhiteElo")));
    // A start with Black to move carries the number and three dots.
    EXPECT_TRUE(pgn.endsWith(QStringLiteral("\n\n40...Kd7 *\n\n"))) << pgn.toStdString();
    expectRoundTrip(game, "set-up game");
}

// A backslash that escapes nothing is part of the value, in a file and on a round trip.
TEST(PgnWriter, TagValuesKeepTheirBackslashes)
{
    // The values put a backslash before a letter, before digits, before a quote and at the very
    // end. The last is the hard one: written unescaped, it would stand before the closing quote
    // and turn it into part of the value.
    const QString values[] = {QStringLiteral("Schiffers E\\Steinitz W"), QStringLiteral("88\\09"),
        QStringLiteral("ends in \\"), QStringLiteral("\\\""), QStringLiteral("two \\\\ of them")};
    for (const QString &value : values) {
        Game game;
        game.setTag(TagSite, value);
        game.setTag(QStringLiteral("Annotator"), value);
        expectRoundTrip(game, value.toStdString());
    }
    // As other programs write them: a lone backslash, unescaped.
    const QList<Game> read = readAll("[White \"Schiffers E\\Steinitz W\"]\n[Round \"88\\09\"]\n\n*\n");
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().tag(TagWhite), QStringLiteral("Schiffers E\\Steinitz W"));
    EXPECT_EQ(read.first().tag(TagRound), QStringLiteral("88\\09"));
}

TEST(PgnWriter, DrawTextsAreWrittenAsTheStandardDrawAndOtherResultsAsUnknown)
{
    struct Case
    {
        QString stored;
        QString written;
    };
    // Both the single half sign and the pair joined by a hyphen become 1/2-1/2. A text that is no
    // known result, such as 2-0, and an empty one become an asterisk. The tag and the end of the
    // movetext must agree.
    const Case cases[] = {
        {QStringLiteral("1-0"), QStringLiteral("1-0")},
        {QStringLiteral("0-1"), QStringLiteral("0-1")},
        {QStringLiteral("\u00bd-\u00bd"), QStringLiteral("1/2-1/2")},
        {QStringLiteral("*"), QStringLiteral("*")},
        {QStringLiteral("\u00bd"), QStringLiteral("1/2-1/2")},
        {QStringLiteral("2-0"), QStringLiteral("*")},
        {QString(), QStringLiteral("*")},
    };
    for (const Case &c : cases) {
        Game game = gameFromMoves({QStringLiteral("d4")});
        game.setTag(TagResult, c.stored);
        const QString pgn = pgnOf(game);
        EXPECT_TRUE(pgn.contains(QStringLiteral("[Result \"%1\"]").arg(c.written))) << pgn.toStdString();
        EXPECT_TRUE(pgn.endsWith(QStringLiteral("1.d4 %1\n\n").arg(c.written))) << pgn.toStdString();
    }
}

// What other readers need of a written game: standard castling letters where the rooks
// stand in the corners, the move number of a set-up start, a number after every comment,
// and the variant word of a Zerez960 game.
TEST(PgnWriter, WritesWhatOtherReadersNeed)
{
    // With rooks in the corners the file letters HAha become KQkq, while rooks on the b and h
    // files keep HBhb and get the variant word. After the comment on e4 the reply needs its
    // number, 1...e5; the empty comment after Nf3 is dropped, so Nc6 follows without one.
    const struct
    {
        const char *input;
        QStringList written;
    } cases[] = {
        {"[FEN \"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1\"]\n1. O-O O-O *",
            {QStringLiteral("[FEN \"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1\"]\n[SetUp"),
                QStringLiteral("\n\n1.O-O O-O *")}},
        {"[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5\"]\n5. e4 e5 *",
            {QStringLiteral("w KQkq - 0 5\"]"), QStringLiteral("\n\n5.e4 e5 *")}},
        {"[Event \"c\"]\n1. e4 {[%csl Ga4]} e5 2. Nf3 {} Nc6 *",
            {QStringLiteral("1.e4 {[%csl Ga4]} 1...e5 2.Nf3 Nc6 *")}},
        {"[FEN \"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1\"]\n1. O-O O-O *",
            {QStringLiteral(
                 "[Variant \"Chess960\"]\n[FEN \"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1\"]"),
                QStringLiteral("1.O-O O-O *")}},
    };
    for (const auto &c : cases) {
        QStringList errors;
        const QList<Game> games = readAll(c.input, &errors);
        ASSERT_EQ(games.size(), 1) << c.input;
        EXPECT_TRUE(errors.isEmpty()) << c.input << errors.join(QLatin1Char(' ')).toStdString();
        const QString pgn = pgnOf(games.first());
        for (const QString &expected : c.written)
            EXPECT_TRUE(pgn.contains(expected)) << c.input << "\n" << pgn.toStdString();
        // The written form is a normal form: read back, it is written the same.
        const QList<Game> again = readAll(pgn.toUtf8(), &errors);
        ASSERT_EQ(again.size(), 1) << c.input;
        EXPECT_TRUE(errors.isEmpty()) << c.input;
        EXPECT_EQ(again.first().plyCount(), games.first().plyCount()) << c.input;
        EXPECT_EQ(pgnOf(again.first()), pgn) << c.input;
    }
    // A game that names its variant keeps its own tag.
    const QList<Game> named = readAll(
        "[Variant \"Fischerandom\"]\n[FEN \"1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1\"]\n*");
    ASSERT_EQ(named.size(), 1);
    EXPECT_FALSE(pgnOf(named.first()).contains(QStringLiteral("Chess960")));
}

// The castling letters of a set-up start: a standard game is written with KQkq, also when
// its text kept a right that its king or rook has lost (that right is dropped, as standard
// readers do); rook files only for Zerez960 games. pgn-extract, reading what is written,
// plays the same moves to the same position.
TEST(PgnWriter, CastlingLettersOfStandardAndZerez960Starts)
{
    // A right is kept only where king and rook still stand on their home squares. With Black's
    // king on g8, KQkq is written as KQ; with White's king on d1 it is written as kq. With the
    // variant tag the letters name rook files instead: for rooks on b and h, KQkq becomes HBhb,
    // and for rooks on a and h it becomes HAha.
    const struct
    {
        const char *name;
        const char *variant;
        const char *fen;
        const char *moves;
        const char *written; // the castling field written
        bool zerez960; // written with the variant word
    } cases[] = {
        {"standard", "", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQq - 0 1", "1. O-O O-O-O", "KQq", false},
        {"standard, Black has castled", "", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "1. O-O-O Kh8",
            "KQ", false},
        {"standard, the king has left e1", "Standard", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R2K3R b KQkq - 0 1",
            "1... O-O 2. Kc1", "kq", false},
        {"Zerez960, inner rooks", "Chess960", "1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBhb - 0 1", "1. O-O O-O",
            "HBhb", true},
        {"Zerez960, inner rooks in X-FEN", "Chess960", "1r4kr/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w KQkq - 0 1",
            "1. O-O-O O-O", "HBhb", true},
        {"Zerez960, corner rooks", "Chess960", "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1",
            "1. O-O O-O-O", "HAha", true},
    };
    QByteArray written;
    QStringList positions;
    for (const auto &c : cases) {
        QByteArray text = QByteArrayLiteral("[Event \"") + c.name + "\"]\n";
        // An empty variant text means that no Variant tag is written into the input at all, which
        // is the plain standard game.
        if (*c.variant)
            text += QByteArrayLiteral("[Variant \"") + c.variant + "\"]\n";
        text += QByteArrayLiteral("[FEN \"") + c.fen + "\"]\n[SetUp \"1\"]\n\n" + c.moves + " *\n";
        QStringList errors;
        const QList<Game> games = readAll(text, &errors);
        ASSERT_EQ(games.size(), 1) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(QLatin1Char(' ')).toStdString();
        const QString pgn = pgnOf(games.first());
        // Cuts out the text between the opening quote of the FEN tag and the next quote. Counted
        // from zero, field 2 of a FEN is the castling field.
        const QString fen = pgn.section(QStringLiteral("[FEN \""), 1).section(QLatin1Char('"'), 0, 0);
        EXPECT_EQ(fen.section(QLatin1Char(' '), 2, 2), QLatin1String(c.written)) << c.name << "\n" << pgn.toStdString();
        EXPECT_EQ(pgn.contains(QStringLiteral("[Variant \"Chess960\"]")), c.zerez960) << c.name;
        // Moving to the end changes the game's cursor, and the list is constant, so a copy is
        // played through.
        Game played = games.first();
        played.goToEnd();
        EXPECT_EQ(played.plyCount(), 2) << c.name;
        // Only the placement and the side to move are kept, the same two fields that are taken
        // from the other program's output further down. Castling letters and counters play no part
        // in that comparison.
        positions << played.position().toFen().section(QLatin1Char(' '), 0, 1);
        written += pgn.toUtf8();
    }

    // Given a list of folders, findExecutable() searches those and not the PATH. The checks on the
    // written text above have already run by then, so skipping gives up only the comparison with
    // the other program.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pgn-extract"), {QStringLiteral("/usr/games")});
    if (program.isEmpty())
        GTEST_SKIP() << "pgn-extract is not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("written.pgn")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(written);
    // Closing writes out the buffered bytes; the other program could otherwise read a file that is
    // cut short.
    file.close();
    QProcess extract;
    extract.start(program, {QStringLiteral("--fencomments"), QStringLiteral("-s"), file.fileName()});
    // Gives false when the program could not be started or is still running after 30 seconds.
    ASSERT_TRUE(extract.waitForFinished(30000));
    const QString refused = QString::fromUtf8(extract.readAllStandardError());
    EXPECT_FALSE(refused.contains(QStringLiteral("Failed to make move"))) << refused.toStdString();
    // The FEN comment after each game's last move: its placement and side to move.
    QStringList theirs;
    // Each piece after the first holds one game, because its tags start with Event. What stands
    // before the first game has no brace, so lastIndexOf() gives -1 and the piece is left out.
    for (const QString &game : QString::fromUtf8(extract.readAllStandardOutput()).split(QStringLiteral("[Event "))) {
        const qsizetype open = game.lastIndexOf(QLatin1Char('{'));
        if (open >= 0)
            theirs << game.mid(open + 1).simplified().section(QLatin1Char(' '), 0, 1);
    }
    // Comparing whole lists also finds a game that the other program dropped.
    EXPECT_EQ(theirs, positions);
}

TEST(PgnWriter, CommentsKeepLinesAndBraces)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5")});
    game.setComment(1, QStringLiteral("first   \nsecond"));
    game.setComment(2, QStringLiteral("a } and { b"));
    game.addMove(QStringLiteral("Nf3"));
    const QString moves = movesOf(game);
    // Blanks before a line feed are removed, and the line feed is doubled, because the reader
    // takes a single one inside braces for a blank. The second comment holds a closing brace,
    // which would end a brace comment early, so it is written after a semicolon and closed by a
    // line feed.
    EXPECT_TRUE(moves.startsWith(QStringLiteral("1.e4 {first\n\nsecond} 1...e5 ;a } and { b\n")))
        << moves.toStdString();
    const QList<Game> read = readAll(pgnOf(game).toUtf8());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().comment(2), QStringLiteral("a } and { b"));
    // The reader keeps a blank before the line feed; the text reads the same.
    EXPECT_EQ(read.first().comment(1).replace(QStringLiteral(" \n"), QStringLiteral("\n")),
        QStringLiteral("first\nsecond"));
    EXPECT_EQ(read.first().plyCount(), 3);
}

TEST(PgnWriter, PrecommentsAreWrittenOnEveryNode)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    // Node 0 is the start of the game, so this text comes before the first move. Any comment in
    // front of a Black move makes it carry its number, as in {Now} 1...e5.
    game.setPrecomment(0, QStringLiteral("Start"));
    game.setPrecomment(2, QStringLiteral("Now"));
    game.setPrecomment(3, QStringLiteral("Then"));
    EXPECT_EQ(movesOf(game), QStringLiteral("{Start} 1.e4 {Now} 1...e5 {Then} 2.Nf3 *\n\n"));
}

TEST(PgnWriter, MoveNumbersAfterInterruptions)
{
    // 1.e4 (1.d4 d5) 1...e5: the reply carries its number after the variation; inside
    // a variation that starts with a Black move, the next White move carries its number.
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    // At the start position d4 becomes an alternative to e4. From node 1, which is e4, c5 then
    // becomes an alternative to e5.
    game.goToStart();
    game.addVariation(QStringLiteral("d4"));
    game.addMove(QStringLiteral("d5"));
    game.goToNode(1);
    game.addVariation(QStringLiteral("c5"));
    game.addMove(QStringLiteral("Nf3"));
    // A clock shows its time, so Black's reply carries its number.
    game.goToNode(3);
    game.setComment(3, QStringLiteral("[%clk 0:10:00]"));
    game.addMove(QStringLiteral("Nc6"));
    EXPECT_EQ(movesOf(game),
        QStringLiteral("1.e4 ( 1.d4 d5 ) 1...e5 ( 1...c5 2.Nf3 ) 2.Nf3 {[%clk 0:10:00]} 2...Nc6 *\n\n"));
}

TEST(PgnWriter, WrapsAtEightyColumnsKeepingTheBlank)
{
    Game game;
    for (int i = 0; i < 20; ++i) {
        game.addMove(i % 2 ? QStringLiteral("Nc6") : QStringLiteral("Nf3"));
        game.addMove(i % 2 ? QStringLiteral("Nb8") : QStringLiteral("Ng1"));
        game.addMove(i % 2 ? QStringLiteral("Ng1") : QStringLiteral("Nc3"));
        game.addMove(i % 2 ? QStringLiteral("Nf3") : QStringLiteral("Nb1"));
    }
    const QString moves = movesOf(game);
    // The two line feeds that end the movetext leave two empty entries at the end of the list.
    // More than three entries therefore means at least two lines of text, so the loop below runs
    // at least once.
    const QStringList lines = moves.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 3);
    // The bound leaves out the two empty entries and the last line of text, which has no following
    // line and need not be full.
    for (int i = 0; i + 3 < lines.size(); ++i) {
        EXPECT_LE(lines.at(i).size(), 80) << lines.at(i).toStdString();
        EXPECT_TRUE(lines.at(i).endsWith(QLatin1Char(' '))) << "line " << i;
        // The next word would have reached 80 columns.
        const QString next = lines.at(i + 1).section(QLatin1Char(' '), 0, 0);
        // Shows that lines are not broken too early. The line's size includes its closing blank,
        // so a line of 76 characters may be followed by a word of 4 or more, but not by one of 3.
        EXPECT_GE(lines.at(i).size() + next.size(), 80);
    }
}

TEST(PgnWriter, WithoutWrappingTheHooksJoinUnchanged)
{
    FormatPgn writer;
    // A length of 0 turns wrapping off. The double blanks after the comment and after the
    // variation then remain, where the wrapped form of the same game has one, and saveMoves() adds
    // no line feeds at the end.
    writer.setMaxLineLength(0);
    EXPECT_EQ(writer.saveMoves(exampleGame()),
        QStringLiteral("1.e4 {Best}  1...e5 ( 1...c5 2.Nf3 )  2.Nf3 $1 Nc6 3.Bb5 1-0"));
}

TEST(PgnWriter, DeepVariationsPassTheirDepth)
{
    // Records the depth passed to each variation hook and hands the call on, so the output stays
    // as it is. The hooks are const, hence the cast; it is valid because the recorder used below
    // is not a const object.
    class DepthRecorder : public FormatPgn
    {
    public:
        QList<int> starts;
        QList<int> ends;
        QString formatVariationStart(int depth, int flags) const override
        {
            const_cast<DepthRecorder *>(this)->starts << depth;
            return FormatPgn::formatVariationStart(depth, flags);
        }
        QString formatVariationEnd(int depth) const override
        {
            const_cast<DepthRecorder *>(this)->ends << depth;
            return FormatPgn::formatVariationEnd(depth);
        }
    };
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5")});
    game.goToStart();
    const unsigned short d4 = game.addVariation(QStringLiteral("d4"));
    game.addMove(QStringLiteral("d5"));
    // Back on d4, so that Nf6 becomes an alternative to d5 and opens a variation inside the
    // variation.
    game.backward(1);
    game.addVariation(QStringLiteral("Nf6"));
    game.goToNode(d4);
    DepthRecorder writer;
    writer.saveGame(game);
    // The main line is depth 0 and does not call the hooks. The inner variation opens second and
    // closes first, which gives 1, 2 for the starts and 2, 1 for the ends.
    EXPECT_EQ(writer.starts, (QList<int> {1, 2}));
    EXPECT_EQ(writer.ends, (QList<int> {2, 1}));
}

TEST(PgnWriter, RoundTripOfAGeneratedAnnotatedCorpus)
{
    QString corpus;
    QList<Game> games;
    // Each game depends on its seed, and the seed is named in the message, so a failing game can
    // be built again by itself.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        const Game game = writertest::randomAnnotatedGame(seed);
        games << game;
        expectRoundTrip(game, "seed " + std::to_string(seed));
        // Written games can be joined without a separator, as each one ends with a blank line.
        corpus += pgnOf(game);
    }
    // The whole corpus reads back as one file, game for game.
    const QList<Game> read = readAll(corpus.toUtf8());
    // The loop below indexes both lists with one counter, so the sizes have to agree before it
    // starts.
    ASSERT_EQ(read.size(), games.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(pgnOf(read.at(i)), pgnOf(games.at(i))) << "game " << i;
}

// Every PGN fixture, the fuzzer's hard cases included: whatever a game read holds is
// written so that it reads back alike, without an error.
TEST(PgnWriter, RoundTripOfTheFixtures)
{
    // The folder comes from the FORMATS_FIXTURES macro, which the build has to define as a string
    // literal. Subfolders are searched too.
    QDirIterator files(QStringLiteral(FORMATS_FIXTURES), {QStringLiteral("*.pgn")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = files.next();
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Errors of this first reading are not collected, because a fixture may be broken on
        // purpose. Only the text written from what was read has to be free of them.
        const QList<Game> games = readAll(file.readAll());
        for (qsizetype i = 0; i < games.size(); ++i) {
            const QString written = pgnOf(games.at(i));
            QStringList errors;
            const QList<Game> again = readAll(written.toUtf8(), &errors);
            // Ends the whole test at the first game that does not come back as exactly one, since
            // first() needs a list that is not empty.
            ASSERT_EQ(again.size(), 1) << name.toStdString() << " game " << i;
            // A FEN tag that names no position is kept as it was read, and read so again.
            errors.removeIf([](const QString &e) { return e.startsWith(QLatin1String("incorrect FEN")); });
            EXPECT_TRUE(errors.isEmpty())
                << name.toStdString() << " game " << i << ": " << errors.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(again.first().tags(), games.at(i).tags()) << name.toStdString() << " game " << i;
            EXPECT_EQ(pgnOf(again.first()), written) << name.toStdString() << " game " << i;
        }
    }
}

// ---- Saving files

class PgnSave : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // A file that cannot be opened gives the same empty result as an empty file, so a check for
    // kept content needs a text that is not empty.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file is closed, and its bytes written out, when the local object goes away at the end. A
    // failed ASSERT returns from this helper only.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(PgnSave, SavesAGameSetAndReadsItBack)
{
    MemoryGameSource source(QStringLiteral("db"), {exampleGame(), writertest::randomAnnotatedGame(7)});
    FormatPgn writer;
    ASSERT_TRUE(writer.saveFilter(source, path("out.pgn"), QStringLiteral("Exporting")));
    const QList<Game> read = readAll(contents(path("out.pgn")));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(pgnOf(read.at(1)), pgnOf(source.games().at(1)));
    ASSERT_TRUE(writer.saveDatabase(source, path("all.pgn"), QStringLiteral("Saving")));
    // The filter of this source leaves both games in, so saving the filter and saving the database
    // must give the same bytes. That the first file is not empty is known from the two games read
    // above.
    EXPECT_EQ(contents(path("all.pgn")), contents(path("out.pgn")));
}

TEST_F(PgnSave, ReadBlockingLockRefusesAndKeepsTheOldFile)
{
    writeFile(path("old.pgn"), "old content");
    MemoryGameSource source(QStringLiteral("db"), {exampleGame()});
    // A source with a block reason refuses to be read. The writer has to hand on that text as its
    // own error and must not touch the target before it knows the source can be read.
    source.setReadBlockReason(QStringLiteral("The database is being compacted."));
    FormatPgn writer;
    EXPECT_FALSE(writer.saveDatabase(source, path("old.pgn"), QStringLiteral("Saving")));
    EXPECT_EQ(writer.errorString(), QStringLiteral("The database is being compacted."));
    EXPECT_EQ(contents(path("old.pgn")), QByteArray("old content"));
    // The result must be a null string, which a caller can tell from the empty text of a source
    // without games.
    EXPECT_TRUE(writer.filterToString(source, QStringLiteral("Printing")).isNull());
}

TEST_F(PgnSave, UnwritableTargetReportsFailureAndLeavesNoPartialFile)
{
    // The superuser may write into the folder whatever its mode says, so the save would not fail
    // as expected.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString locked = path("locked");
    QDir().mkpath(locked);
    writeFile(locked + QStringLiteral("/games.pgn"), "kept");
    // Mode 0500 lets the folder be listed and entered, but no file can be created or renamed in
    // it. The mode of games.pgn itself is unchanged, so the expected failure depends on the writer
    // making a new file beside the target instead of overwriting it in place.
    chmod(locked.toLocal8Bit().constData(), 0500);
    MemoryGameSource source(QStringLiteral("db"), {exampleGame()});
    FormatPgn writer;
    EXPECT_FALSE(writer.saveFilter(source, locked + QStringLiteral("/games.pgn"), QStringLiteral("x")));
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_EQ(contents(locked + QStringLiteral("/games.pgn")), QByteArray("kept"));
    // The old file must be the only one, so no temporary file has been left beside it.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files).size(), 1);
    // The write permission has to come back before the fixture goes away, or the temporary folder
    // could not be removed. The checks above use EXPECT, so this step is reached even when one of
    // them fails.
    chmod(locked.toLocal8Bit().constData(), 0700);
}

TEST_F(PgnSave, TargetThatIsAFolderReportsFailure)
{
    // The target name is taken by a folder, which cannot be replaced by a file. It must still be a
    // folder after the failed save.
    QDir().mkpath(path("folder.pgn"));
    MemoryGameSource source(QStringLiteral("db"), {exampleGame()});
    FormatPgn writer;
    EXPECT_FALSE(writer.saveFilter(source, path("folder.pgn"), QStringLiteral("x")));
    EXPECT_FALSE(writer.errorString().isEmpty());
    EXPECT_TRUE(QFileInfo(path("folder.pgn")).isDir());
}

TEST_F(PgnSave, MissingFolderReportsFailure)
{
    MemoryGameSource source(QStringLiteral("db"), {exampleGame()});
    FormatPgn writer;
    // The writer does not create the folders that lead to the target; the save fails and nothing
    // appears at that path.
    EXPECT_FALSE(writer.saveFilter(source, path("no/such/folder/x.pgn"), QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(path("no/such/folder/x.pgn")));
}
