// The ZerezBase reader: record accessors and text decoding, the game decoder against
// bytes written by hand from the format description, a database made by the test
// writer imported through its working copy, and damaged files.
#include "databasetestsupport.h"

#include <bytelist.h>
#include <zerezbasedatabase.h>
#include <zerezbasedecoder.h>
#include <zerezbaseimport.h>
#include <zerezbaserecord.h>
#include <zerezbasewriter.h>

#include <configuration.h>
#include <formatpgn.h>
#include <services.h>

#include <test_paths.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>

namespace {

using namespace databasetest;
using zerezbasetest::Header;
using zerezbasetest::packDate;

// The moves with their annotations, without the result.
QString movesOf(const Game &game)
{
    // The game is copied because setResult would change it. An unknown result is saved as '*',
    // which remove then takes out, along with asterisks inside comments. Expected texts must
    // therefore hold no '*', or pass through this function too, as the comparisons with m_games
    // do.
    Game moves = game;
    moves.setResult(ResultUnknown);
    FormatPgn format;
    return format.saveMoves(moves).remove(QLatin1Char('*')).trimmed();
}

bool anyLineContains(const QStringList &lines, const QString &text)
{
    // An empty list gives false, so a check for a message also fails when nothing at all was
    // logged.
    return std::any_of(lines.cbegin(), lines.cend(), [&text](const QString &line) { return line.contains(text); });
}

TEST(ZerezBaseRecord, AccessorsStayInsideTheRecord)
{
    // Five bytes, so index 5 is the first one outside. Reads before or behind the record give 0
    // instead of failing, and reads across the end use what is left: leValue(3, 4) finds only 0x78
    // and 0x9A and makes 0x9A78 of them, low byte first.
    const ZerezBaseRecord record(bytes({0x12, 0x34, 0x56, 0x78, 0x9A}));
    EXPECT_EQ(record.byte(-1), 0);
    EXPECT_EQ(record.byte(5), 0);
    EXPECT_EQ(record.value2(0), 0x1234u);
    EXPECT_EQ(record.value3(3), 0x789Au); // shortened to the bytes that exist
    EXPECT_EQ(record.value(0, 5), 0x3456789Au); // only the last four count
    EXPECT_EQ(record.value(7, 2), 0u);
    EXPECT_EQ(record.leValue(3, 4), 0x9A78u);
    EXPECT_EQ(record.leValue(5, 2), 0u);
    // 2024-03-15: year in bits 9 to 20, month in 5 to 8, day in 0 to 4.
    const quint32 date = packDate(2024, 3, 15);
    // The same date in both byte orders: 2024 * 512 + 3 * 32 + 15 is 0x0FD06F, stored as 0F D0 6F
    // for date(0) and as 6F D0 0F for leDate(3).
    const ZerezBaseRecord dated(bytes({int(date >> 16), int((date >> 8) & 0xFF), int(date & 0xFF),
        int(date & 0xFF), int((date >> 8) & 0xFF), int(date >> 16)}));
    EXPECT_EQ(dated.date(0).toString(), PartialDate(2024, 3, 15).toString());
    EXPECT_EQ(dated.leDate(3).toString(), PartialDate(2024, 3, 15).toString());
    // The explicit length 9 keeps the zero byte and "rest" in the array; text has to stop at the
    // zero. The next line asks for 10 characters where two are left and gets those two.
    EXPECT_EQ(ZerezBaseRecord(QByteArray("name\0rest", 9)).text(0), QStringLiteral("name"));
    EXPECT_EQ(ZerezBaseRecord(QByteArray("name")).text(2, 10), QStringLiteral("me"));
    EXPECT_EQ(ZerezBaseRecord(QByteArray("name")).text(-1), QString());
    EXPECT_EQ(ZerezBaseRecord(QByteArray("name")).text(1, 0), QString());
}

TEST(ZerezBaseRecord, TextsByCodePage)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    // No code page is passed in, so decodeText must choose from the bytes alone. Only the third
    // case is valid UTF-8: 0xA2 or 0xA3 cannot start a character there, and 0xCA would need a
    // continuation byte where 0xE0 follows.
    const Case cases[] = {
        // Latin-1 figurines and the diagram mark.
        {bytes({'K', 0xA2, ' ', 'B', 0xA7, ' ', 0x9E}), QStringLiteral("K\u2654 B\u2657 [diagram]")},
        {bytes({0xA3, 0xA6, 0xA5, 0xA4, 0x85, 0xB5, 0xB9}), QStringLiteral("\u2655\u2656\u2657\u2658\u25B3\u2A71\u2313")},
        // UTF-8 with the private-use figurines.
        {QByteArray("M\xC3\xBCller \xEE\x80\xA4"), QStringLiteral("M\u00FCller \u2654")},
        // CP1251: Karpov.
        {bytes({0xCA, 0xE0, 0xF0, 0xEF, 0xEE, 0xE2}), QStringLiteral("\u041A\u0430\u0440\u043F\u043E\u0432")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZerezBaseRecord::decodeText(c.bytes), c.text);
}

TEST(ZerezBaseDecoder, MovesWrittenByHand)
{
    servicestest::TemporaryRoots roots;
    struct Case
    {
        const char *what;
        QByteArray moves;
        bool decoded;
        const char *pgn;
    };
    // A stored byte is the code plus the number of moves decoded so far, modulo 256. In the
    // variation case 221 - 1 = 220 opens a variation, 0 - 1 = 255 is 1...e5 and 14 - 2 = 12 ends
    // that line. Decoding then returns to the position after 1.e4, where 220 - 2 = 218 is 1...c5
    // and 15 - 3 = 12 ends the game. The counter runs on through variations and is not set back.
    const Case cases[] = {
        // 1.e4 is code 255; 1...e5 is the same code, stored after one move as byte 0.
        {"first and second move", bytes({255, 0, 14}), true, "1.e4 e5"},
        // Code 159 after one move is byte 160; the counter does not move.
        {"ignored code", bytes({255, 160, 0, 14}), true, "1.e4 e5"},
        {"variation", bytes({255, 221, 0, 14, 220, 15}), true, "1.e4 e5 ( 1...c5 )"},
        {"end code only", bytes({12}), true, ""},
        {"bytes after the end are ignored", bytes({12, 99, 99}), true, ""},
        {"empty record", QByteArray(), false, ""},
        {"no end code", bytes({255}), false, "1.e4"},
        {"a piece that is not there", bytes({0}), false, ""},
        {"an illegal move", bytes({255, 0, 255 + 2 - 256}), false, "1.e4 e5"},
    };
    for (const Case &c : cases) {
        // Drops the lines logged by earlier cases, so that a message found below belongs to this
        // one.
        takeLogLines();
        Game game;
        ZerezBaseDecoder decoder;
        EXPECT_EQ(decoder.decodeGame(ZerezBaseRecord(c.moves), &game, 7), c.decoded) << c.what;
        // Checked for failures too: the moves decoded before the bad byte must stay in the game.
        // In the last case byte 1 - 2 gives code 255 again, but the e-pawn has already left e2, so
        // 1.e4 e5 remains.
        EXPECT_EQ(movesOf(game), QString::fromLatin1(c.pgn)) << c.what;
        // The third argument of decodeGame turns up as the game number in the message; the
        // question marks stand for the player tags this game does not have.
        if (!c.decoded) {
            EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral(" game 7. ? - ? ("))) << c.what;
        }
    }
    Game game;
    ZerezBaseDecoder decoder;
    decoder.decodeGame(ZerezBaseRecord(QByteArray()), &game, 3);
    EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral("failed to find end of file in game 3. ? - ? (1., ")));
    // With no move decoded yet the byte is the code itself: 0 asks for the piece at index 0, a
    // second queen missing from the initial position, and 3 is an index that belongs to no piece
    // at all.
    decoder.decodeGame(ZerezBaseRecord(bytes({0})), &game, 3);
    EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral("could not find piece Queen2 (index 0) in game 3.")));
    decoder.decodeGame(ZerezBaseRecord(bytes({3})), &game, 3);
    EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral("could not find piece Unused (index 3) in game 3.")));
}

TEST(ZerezBaseDecoder, SetUpPosition)
{
    // White: Ke1, Ra1, Rh1, pawn a7; Black: Ke8; White to move, both White castlings,
    // move 40. Squares run a1, a2, ..., a8, b1, ...: one bit for an empty square, five
    // (1, colour, piece) for a piece.
    QByteArray position = bytes({1, 0x00, 0x03, 40});
    // The board is first spelled out as a string of '0' and '1', since its fields of one and five
    // bits do not end on byte borders.
    QString bits;
    for (int square = 0; square < 64; ++square) {
        // Turns the file-by-file order of the format into the board's numbering by ranks, a1 = 0,
        // b1 = 1. For a7 the loop has square 6, which gives 6 * 8 + 0 = 48; for e8 it has 39,
        // which gives 7 * 8 + 4 = 60.
        const int app = (square % 8) * 8 + square / 8;
        switch (app) {
        case 0:
        case 7:
            bits += QStringLiteral("10101");
            break;
        case 4:
            bits += QStringLiteral("10001");
            break;
        case 48:
            bits += QStringLiteral("10110");
            break;
        case 60:
            bits += QStringLiteral("11001");
            break;
        default:
            bits += QLatin1Char('0');
        }
    }
    // Five pieces and 59 empty squares take 5 * 5 + 59 = 84 bits. The zeros must be added at the
    // end, up to 192 bits: in front they would shift all the squares. With the four head bytes the
    // record then has its 28 bytes.
    bits = bits.leftJustified(24 * 8, QLatin1Char('0'));
    // The first bit of a group is the highest of its byte: the rook on a1 and empty a2 to a4 give
    // 10101000, or 0xA8.
    for (int i = 0; i < 24; ++i)
        position.append(char(bits.mid(i * 8, 8).toInt(nullptr, 2)));
    Game game;
    ZerezBaseDecoder decoder;
    // The position has to be decoded first, and with the same decoder and game, since the moves
    // below start from this board and its pieces.
    ASSERT_TRUE(decoder.decodePosition(ZerezBaseRecord(position), &game));
    EXPECT_EQ(game.startingPosition().toFen(), QStringLiteral("4k3/P7/8/8/8/8/8/R3K2R w KQ - 0 40"));
    // Rook1 is a1, Rook2 h1: code 118 castles king side and the rook's number follows it.
    EXPECT_TRUE(decoder.decodeGame(ZerezBaseRecord(bytes({118, 13})), &game, 1));
    // Byte 13 was the end code 12 plus the one move made. Castling takes away both White rights
    // and leaves the move number at 40, because Black has not replied yet.
    EXPECT_EQ(game.position().toFen(), QStringLiteral("4k3/P7/8/8/8/8/8/R4RK1 b - - 1 40"));

    // A single byte, far short of 28, and with 2 where the good record starts with 1.
    EXPECT_FALSE(ZerezBaseDecoder().decodePosition(ZerezBaseRecord(bytes({2})), &game));
    // No kings at all: not a position to start from.
    EXPECT_FALSE(ZerezBaseDecoder().decodePosition(ZerezBaseRecord(QByteArray(28, '\0').replace(0, 1, "\x01")), &game));
}

TEST(ZerezBaseDecoder, Annotations)
{
    servicestest::TemporaryRoots roots;
    Game game;
    ZerezBaseDecoder decoder;
    // Gives the annotations their targets: node 1 is 1.e4 and node 2 is 1...e5. The decoder is
    // kept for decodeAnnotations, whose warning names the game by the number passed here.
    ASSERT_TRUE(decoder.decodeGame(ZerezBaseRecord(bytes({255, 0, 14})), &game, 1));
    using zerezbasetest::annotationEntry;
    // The entries are deliberately not in move order. Comment texts start after two zero bytes, so
    // the arrays need explicit lengths or they would end at the first zero. Position 0xFFFF means
    // before the first move and lands at node 0, and the last entry stops after one byte so that
    // reading a second symbol would run off the record.
    const QByteArray entries = annotationEntry(0xFFFF, ZerezBaseDecoder::CommentAfter, QByteArray("\0\0before all", 12))
        + annotationEntry(0, ZerezBaseDecoder::CommentAfter, QByteArray("\0\0a\nline", 8))
        + annotationEntry(1, ZerezBaseDecoder::Symbols, bytes({1, 0}))
        + annotationEntry(1, ZerezBaseDecoder::CommentBefore, QByteArray("\0\0before e5", 11))
        + annotationEntry(0, 0x55, QByteArray("\0\0unknown type", 14))
        // Node 9 does not exist: skipped with a warning.
        + annotationEntry(8, ZerezBaseDecoder::CommentAfter, QByteArray("\0\0lost", 6))
        + annotationEntry(0, ZerezBaseDecoder::Symbols, bytes({2}));
    takeLogLines();
    // Neither the unknown type 0x55 nor the missing node makes the call fail; the other entries
    // are still applied.
    EXPECT_TRUE(decoder.decodeAnnotations(ZerezBaseRecord(entries), &game));
    EXPECT_EQ(game.precomment(0), QStringLiteral("before all"));
    EXPECT_EQ(game.comment(1), QStringLiteral("a line"));
    // The entry holds the bytes 1 and 0, but 0 means no symbol and must not be added as a NAG.
    EXPECT_EQ(game.nags(2).nagCount(), 1);
    EXPECT_EQ(game.nags(2).nag(0), Nag(1));
    EXPECT_EQ(game.precomment(2), QStringLiteral("before e5"));
    EXPECT_EQ(game.nags(1).nag(0), Nag(2)); // the second byte lies outside the record
    // Only the entry for node 9 counts as skipped; the unknown type sits on an existing move and
    // is left out of the number.
    EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral("1 annotations for missing moves skipped in game 1.")));
}

TEST(ZerezBaseDecoder, IntroductionAndHtml)
{
    servicestest::TemporaryRoots roots;
    // A paragraph end becomes a line break between texts, but none is left at the end of the
    // result.
    EXPECT_EQ(ZerezBaseDecoder::removeHtml(QStringLiteral("<p>one</p><p>two</p>")), QStringLiteral("one\ntwo"));
    EXPECT_EQ(ZerezBaseDecoder::removeHtml(QStringLiteral("a\nb")), QStringLiteral("a\nb"));
    // The head, the link and the script vanish together with their contents, whereas the bold tag
    // goes and its text stays. The non-breaking space comes out as an ordinary one, and tag names
    // match in capitals too.
    EXPECT_EQ(ZerezBaseDecoder::removeHtml(QStringLiteral(
                  "<HEAD><title>x</title></HEAD><b>bold</b>&nbsp;<a href=\"u\">link</a><script>s()</script>end")),
        QStringLiteral("bold end"));

    zerezbasetest::Writer writer;
    // The title is empty in the first language and the text in the second, so the decoder must
    // look for the first non-empty one of each separately.
    writer.addIntroduction({QByteArray(), QByteArray("Welcome")}, {QByteArray("<p>Hello</p>"), QByteArray()});
    writer.addIntroduction({QByteArray("Wide")}, {QByteArray("text")}, true);
    const QByteArray data = writer.gameFile();
    // Returns a record without its 4-byte head, as decodeIntroduction expects it. The three length
    // bytes after the first one count the head as well, hence length - 4.
    const auto body = [&data](qsizetype offset) {
        const qsizetype length = ZerezBaseRecord(data).value3(offset + 1);
        return ZerezBaseRecord(data.mid(offset + 4, length - 4));
    };
    takeLogLines();
    Game game;
    ASSERT_TRUE(ZerezBaseDecoder().decodeIntroduction(body(26), &game, 4));
    EXPECT_EQ(game.tag(TagWhite), QStringLiteral("Welcome"));
    EXPECT_EQ(game.precomment(0), QStringLiteral("Hello"));
    EXPECT_TRUE(anyLineContains(takeLogLines(), QStringLiteral("expected 2 languages but found 1 in game 4. Welcome")));
    // The first record starts behind the 26-byte file head; its own 4-byte head and its body lead
    // to the second one. The second record has 4-byte text prefixes.
    const qsizetype second = 26 + 4 + body(26).size();
    ASSERT_TRUE(ZerezBaseDecoder().decodeIntroduction(body(second), &game, 5));
    EXPECT_EQ(game.tag(TagWhite), QStringLiteral("Wide"));
    EXPECT_EQ(game.precomment(0), QStringLiteral("text"));
}

// Fixture for the tests that need database files on disk. sampleWriter builds the database in
// memory and writeSample stores it. The introduction is written between the second and third entry
// of m_games, so m_games.at(2) comes back as database game 4.
class ZerezBaseTest : public DatabaseTest
{
protected:
    // A database of several games: a set-up position with a promotion and castling,
    // nested variations with comments and symbols, captured rooks, an introduction,
    // a deleted player record, Cyrillic and UTF-8 names.
    zerezbasetest::Writer sampleWriter()
    {
        zerezbasetest::Writer writer;
        writer.setWriterByte('$');
        // Players get the numbers 0 (this one), 1 (the deleted record), 2 and 3. If the reader
        // dropped deleted records when counting, Black of the first game would become "Magnus".
        const int karpov = writer.addPlayer(bytes({0xCA, 0xE0, 0xF0, 0xEF, 0xEE, 0xE2}),
            bytes({0xC0, 0xED, 0xE0, 0xF2, 0xEE, 0xEB, 0xE8, 0xE9}));
        writer.addPlayer("Deleted", "Player", true);
        const int mueller = writer.addPlayer("M\xC3\xBCller", "J\xC3\xBCrgen");
        const int onlyFirst = writer.addPlayer("", "Magnus");
        const int event = writer.addTournament("Candidates", "Zurich", packDate(1953, 8, 30));
        const int annotator = writer.addAnnotator("Bronstein");

        Header first;
        first.white = karpov;
        first.black = mueller;
        first.tournament = event;
        first.annotator = annotator;
        first.date = packDate(1953, 9, 2);
        first.result = 1;
        first.round = 5;
        first.subRound = 2;
        // Too large on purpose: the import is expected to return 4095. A value cut to 12 bits
        // would wrap round to 5000 - 4096 = 904 instead.
        first.whiteElo = 5000;
        first.blackElo = 2500;
        EXPECT_TRUE(writer.addGame(first, m_games.at(0)));

        // Fields not set keep their defaults. An Elo of 0 must give no tag and a sub-round of 0
        // must give round "5" without a point, while tournament and annotator 0 refer to the same
        // records as in the first game.
        Header second;
        second.white = onlyFirst;
        second.black = 99; // beyond the list
        second.result = 2;
        second.round = 5;
        EXPECT_TRUE(writer.addGame(second, m_games.at(1)));
        writer.addIntroduction({QByteArray("About")}, {QByteArray("<p>Read</p><p>me</p>")});
        Header third;
        third.white = mueller;
        third.black = karpov;
        third.result = 0;
        EXPECT_TRUE(writer.addGame(third, m_games.at(2)));
        return writer;
    }

    // Returns the path of the header file, which is what the reader is opened with; the other
    // files share its base name and the case of its extension.
    QString writeSample(const QString &base = QStringLiteral("club"), bool capitals = false)
    {
        const QString basePath = path(base);
        EXPECT_TRUE(sampleWriter().write(basePath, capitals));
        return basePath + (capitals ? QStringLiteral(".CBH") : QStringLiteral(".cbh"));
    }

    // The moves are picked to strain the numbering of pieces. In the second game 41. Qb8 is played
    // by the promoted queen while the old one still stands on a1; in the third 6. Rg1 is played by
    // the rook that remains after 4...Rxa7 captured the other.
    const QList<Game> m_games = gamesFromPgn(QStringLiteral(
        "1. e4 $1 {best by test} ( {or} 1. d4 d5 (1... Nf6 2. c4 {Indian} (2. Nf3 g6)) 2. c4) 1... c5 "
        "2. Nf3 $14 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *\n\n"
        "[FEN \"4k3/P7/8/8/8/8/8/Q3K2R w K - 0 40\"]\n\n40. a8=Q+ Ke7 41. Qb8 Kd7 42. O-O Kc6 *\n\n"
        "1. e4 b5 2. a4 bxa4 3. Rxa4 Bb7 4. Rxa7 Rxa7 5. Nf3 Ra8 6. Rg1 Bxe4 *\n"));
};

TEST_F(ZerezBaseTest, ImportsEveryGameWithItsHeader)
{
    const QString cbh = writeSample();
    // Checksums by file name, taken before the database is opened, so that they cover the source
    // files as written.
    QMap<QString, QByteArray> before;
    for (const QFileInfo &file : QDir(m_roots.root()).entryInfoList({QStringLiteral("club.*")}, QDir::Files)) {
        QFile f(file.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before.insert(file.fileName(), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5));
    }
    // Keeps the import from working out ECO codes from the moves. The sample records carry none,
    // so the ECO tag has to stay empty below.
    Services::configuration()->setValue(Configuration::advancedOverwriteEco, false);
    ZerezBaseDatabase database(cbh);
    ASSERT_TRUE(database.open());
    ASSERT_EQ(database.size(), 4);
    const Game first = database.game(1);
    const Game second = database.game(2);
    const Game introduction = database.game(3);
    const Game third = database.game(4);
    EXPECT_EQ(movesOf(first), movesOf(m_games.at(0)));
    EXPECT_EQ(movesOf(second), movesOf(m_games.at(1)));
    EXPECT_EQ(second.startingPosition().toFen(), m_games.at(1).startingPosition().toFen());
    EXPECT_EQ(movesOf(third), movesOf(m_games.at(2)));

    EXPECT_EQ(first.tag(TagWhite), QStringLiteral("\u041A\u0430\u0440\u043F\u043E\u0432, \u0410\u043D\u0430\u0442\u043E\u043B\u0438\u0439"));
    // The deleted record keeps its place: record 2 is still Mueller.
    EXPECT_EQ(first.tag(TagBlack), QStringLiteral("M\u00FCller, J\u00FCrgen"));
    EXPECT_EQ(first.tag(TagEvent), QStringLiteral("Candidates"));
    EXPECT_EQ(first.tag(TagSite), QStringLiteral("Zurich"));
    EXPECT_EQ(first.tag(TagEventDate), PartialDate(1953, 8, 30).toString());
    EXPECT_EQ(first.tag(TagDate), PartialDate(1953, 9, 2).toString());
    EXPECT_EQ(first.tag(TagRound), QStringLiteral("5.2"));
    EXPECT_EQ(first.tag(TagWhiteElo), QStringLiteral("4095"));
    EXPECT_EQ(first.tag(TagBlackElo), QStringLiteral("2500"));
    EXPECT_EQ(first.result(), Draw);
    EXPECT_EQ(first.tag(QStringLiteral("Annotator")), QStringLiteral("Bronstein"));
    EXPECT_EQ(first.tag(TagECO), QString());

    // This record has only a first name, so no comma may appear. Black's number 99 lies beyond the
    // four player records and gives an empty name, not a failed import.
    EXPECT_EQ(second.tag(TagWhite), QStringLiteral("Magnus"));
    EXPECT_EQ(second.tag(TagBlack), QString());
    EXPECT_EQ(second.tag(TagRound), QStringLiteral("5"));
    EXPECT_EQ(second.tag(TagWhiteElo), QString());
    EXPECT_EQ(second.result(), WhiteWins);
    EXPECT_EQ(third.result(), BlackWins);

    EXPECT_EQ(introduction.tag(TagWhite), QStringLiteral("About"));
    EXPECT_EQ(introduction.precomment(0), QStringLiteral("Read\nme"));

    // The source files are read, never written.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile f(path(it.key()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5), it.value()) << qPrintable(it.key());
    }
}

TEST_F(ZerezBaseTest, EcoFromTheRecordOrFromTheMoves)
{
    zerezbasetest::Writer writer;
    Header header;
    // The low 7 bits are not part of the index: 0x0401 is 1025, and 1025 / 128 gives 8. Index 1 is
    // A00, so 8 is A07 and 207 is C06.
    header.eco = 0x0401; // index 8: A07
    writer.addGame(header, m_games.at(0));
    header.eco = 207 << 7; // C06
    writer.addGame(header, m_games.at(0));
    header.eco = 100; // below 128: none
    writer.addGame(header, m_games.at(0));
    ASSERT_TRUE(writer.write(path(QStringLiteral("eco"))));
    // The same files are read under both settings. With overwriting on, the three games get the
    // code of their common moves, even the one whose record has none.
    for (const bool overwrite : {false, true}) {
        Services::configuration()->setValue(Configuration::advancedOverwriteEco, overwrite);
        ZerezBaseImport importer;
        ASSERT_TRUE(importer.open(path(QStringLiteral("eco.cbh")), QString()));
        QStringList codes;
        while (importer.hasNext())
            codes << importer.next().tag(TagECO);
        if (overwrite)
            EXPECT_EQ(codes, QStringList(3, m_games.at(0).eco()));
        else
            EXPECT_EQ(codes, (QStringList {QStringLiteral("A07"), QStringLiteral("C06"), QString()}));
    }
}

TEST_F(ZerezBaseTest, ReadOnlyUnderItsLockAndReopenedWithoutReading)
{
    const QString cbh = writeSample(QStringLiteral("GAMES"), true);
    {
        // The inner scope closes this database before the companion files are removed and a second
        // one is opened on the same path.
        ZerezBaseDatabase database(cbh);
        ASSERT_TRUE(database.open());
        EXPECT_EQ(database.size(), 4);
        EXPECT_TRUE(database.isReadOnly());
        EXPECT_FALSE(database.appendGame(m_games.at(0)));
        EXPECT_FALSE(database.replace(1, m_games.at(0)));
        EXPECT_EQ(database.writeLockReason(), DatabaseProtection::lockMessage(DatabaseProtection::ZerezBase));
        // Saving reports success although the database is read-only, as there is never a change to
        // write.
        EXPECT_EQ(database.save().result(), IOStatus::Ok);
        EXPECT_FALSE(database.setNewFilename(path(QStringLiteral("elsewhere.pgn"))));
        EXPECT_FALSE(database.canBeMoved());
        // Kept, as at a quit of the application.
        database.setAutoDelete(false);
    }
    // A new run: the companion files are gone, the copy still serves the games.
    for (const char *extension : {".CBG", ".CBA", ".CBP", ".CBT", ".CBC"})
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("GAMES") + QLatin1String(extension))));
    // Opening can only work through the copy kept above, because an import fails without the
    // player file, as DamagedFiles shows. The lock must hold on this way in too, which the last
    // two checks confirm.
    ZerezBaseDatabase again(cbh);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.size(), 4);
    EXPECT_EQ(movesOf(again.game(4)), movesOf(m_games.at(2)));
    EXPECT_FALSE(again.appendGame(m_games.at(0)));
    EXPECT_TRUE(again.isLockedBy(DatabaseProtection::ZerezBase));
}

TEST_F(ZerezBaseTest, DamagedFiles)
{
    const zerezbasetest::Writer writer = sampleWriter();
    struct Case
    {
        const char *what;
        const char *extension; // the file changed
        std::function<QByteArray(QByteArray)> damage;
        QString error; // the import error recorded; empty when the import goes on
        int games; // games stored; -1 when the opening fails
        int skipped;
    };
    // Makes a damage function that keeps the first size bytes. The size is captured by value
    // because the returned function outlives the call.
    const auto cut = [](qsizetype size) { return [size](QByteArray b) { return b.left(size); }; };
    // Header file records are 46 bytes long: 46 * 3 leaves the file's own record and two games.
    // Offset 46 + 1 is the game data offset of the first game, and 26 + 1 in the game data is the
    // length of that game. The first five cases make opening fail; the others must go on with what
    // can be read.
    const Case cases[] = {
        {"header cut", "cbh", cut(30), QStringLiteral("Cannot decode CBH file"), -1, 0},
        {"players missing", "cbp", nullptr, QStringLiteral("Cannot decode CBP file"), -1, 0},
        {"annotators cut", "cbc", cut(40), QStringLiteral("Cannot decode CBC file"), -1, 0},
        {"tournament records absurdly large", "cbt",
            [](QByteArray b) { return b.replace(12, 4, QByteArray("\xFF\xFF\xFF\x7F", 4)); },
            QStringLiteral("Cannot decode CBT file"), -1, 0},
        {"annotations missing", "cba", nullptr, QStringLiteral("Cannot decode CBA file"), -1, 0},
        // Fewer records than announced: the games read are kept, the shortfall reported.
        {"records missing", "cbh", cut(46 * 3), QStringLiteral("'club.cbh' announces 4 games but holds 2"), 2, 0},
        // Game data cut: the last game keeps its header and counts as skipped.
        {"game data cut", "cbg", [](QByteArray b) { return b.left(b.size() - 3); }, QString(), 4, 1},
        // A game offset beyond the end of the game data.
        {"offset beyond the end", "cbh", [](QByteArray b) { return b.replace(46 + 1, 4, QByteArray("\x7F\0\0\0", 4)); },
            QString(), 4, 1},
        // A move length far beyond the data.
        {"length beyond the end", "cbg", [](QByteArray b) { return b.replace(26 + 1, 3, QByteArray("\xFF\xFF\xFF", 3)); },
            QString(), 4, 1},
    };
    for (const Case &c : cases) {
        const QString base = path(QStringLiteral("club"));
        // Writes a fresh set of files for each case, so damage does not add up and a deleted file
        // is back.
        ASSERT_TRUE(writer.write(base));
        const QString changed = base + QLatin1Char('.') + QLatin1String(c.extension);
        // An empty function stands for a missing file, not for one left unchanged.
        if (!c.damage) {
            QFile::remove(changed);
        } else {
            QFile file(changed);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray damaged = c.damage(file.readAll());
            file.close();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
        }
        {
            ZerezBaseImport importer;
            const IOStatus opened = importer.open(base + QStringLiteral(".cbh"), QString());
            // A database that cannot be imported must be refused by both classes, and the importer
            // has to name the file at fault. There are no games to count, so the case ends here.
            if (c.games < 0) {
                EXPECT_TRUE(opened.isError()) << c.what;
                EXPECT_EQ(importer.lastError(), c.error) << c.what;
                ZerezBaseDatabase database(base + QStringLiteral(".cbh"));
                EXPECT_TRUE(database.open().isError()) << c.what;
                continue;
            }
            ASSERT_TRUE(opened) << c.what;
        }
        ZerezBaseDatabase database(base + QStringLiteral(".cbh"));
        const IOStatus status = database.open();
        EXPECT_TRUE(status) << c.what << " " << qPrintable(status.errorMessage());
        // Skipped games are included: they keep their place and header, so later game numbers do
        // not shift.
        EXPECT_EQ(database.size(), c.games) << c.what;
        ZerezBaseImport importer;
        ASSERT_TRUE(importer.open(base + QStringLiteral(".cbh"), QString()));
        // Games are decoded as next is called, so the number of skipped ones is complete only
        // after the whole run.
        while (importer.hasNext())
            importer.next();
        EXPECT_EQ(importer.skippedGames(), c.skipped) << c.what;
        EXPECT_EQ(importer.lastError(), c.error) << c.what;
    }
}

// Many games written by the test writer from the format description and read back through
// the database: the seeded corpus (variations, comments, NAGs, promotions, set-up starts)
// and the real collections of the test data. Every game comes back with its
// moves, variations, annotations and header as they were written.
TEST_F(ZerezBaseTest, EveryWrittenGameComesBackAsItWas)
{
    const QString corpus = path(QStringLiteral("corpus.pgn"));
    const QString program = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/pgn-corpus");
    // Waits for the program to end. One that cannot be started or crashes gives a negative value,
    // so a missing program stops the test here as well.
    ASSERT_EQ(QProcess::execute(program, {QStringLiteral("600"), QStringLiteral("20250119"), corpus}), 0);
    QStringList files = {corpus};
    for (const char *collection : testpaths::pgnCollections)
        files.append(QString::fromStdString(testpaths::pgnCollection(collection)));
    QList<Game> games;
    for (const QString &name : files) {
        QFile pgn(name);
        ASSERT_TRUE(pgn.open(QIODevice::ReadOnly)) << qPrintable(name);
        games += gamesFromPgn(QString::fromUtf8(pgn.readAll()));
    }
    zerezbasetest::Writer writer;
    QHash<QString, int> players;
    // Adds a player once and afterwards returns the same record number. The name is split at the
    // first ", " only: "A, B, C" becomes "A" and "B, C", which the reader joins again to the
    // original. A name without a comma has an empty first name.
    const auto player = [&](const QString &name) {
        if (!players.contains(name)) {
            const QString last = name.section(QStringLiteral(", "), 0, 0);
            const QString first = name.section(QStringLiteral(", "), 1);
            players.insert(name, writer.addPlayer(last.toUtf8(), first.toUtf8()));
        }
        return players.value(name);
    };
    QList<Game> written;
    // Works on a copy, since comments may change below. That changed copy is also what goes into
    // written, so the comparison uses the one-line comments.
    for (Game game : std::as_const(games)) {
        // The format keeps comments on one line.
        for (unsigned short node = 0; node < game.nodeCount(); ++node) {
            if (!game.comment(node).isEmpty())
                game.setComment(node, game.comment(node).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            if (!game.precomment(node).isEmpty())
                game.setPrecomment(node, game.precomment(node).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        // No tournaments or annotators are added to this writer; their numbers stay 0 and refer to
        // empty lists, and the comparison leaves those tags out.
        Header header;
        header.white = player(game.tag(TagWhite));
        header.black = player(game.tag(TagBlack));
        PartialDate date;
        date.fromString(game.tag(TagDate));
        header.date = packDate(date.year(), date.month(), date.day());
        const Result result = game.result();
        header.result = result == WhiteWins ? 2 : result == Draw ? 1 : result == BlackWins ? 0 : 3;
        // A missing Elo gives 0, which is read back as no tag. A value above 4095 would come back
        // as 4095 and fail the comparison.
        header.whiteElo = quint16(game.tag(TagWhiteElo).toInt());
        header.blackElo = quint16(game.tag(TagBlackElo).toInt());
        if (writer.addGame(header, game))
            written.append(game);
    }
    // Fails if addGame refused even one game. Since refused games are not in written, its entry i
    // is always database game i + 1.
    ASSERT_EQ(written.size(), games.size());
    ASSERT_TRUE(writer.write(path(QStringLiteral("corpus"))));
    ZerezBaseDatabase database(path(QStringLiteral("corpus.cbh")));
    ASSERT_TRUE(database.open());
    ASSERT_EQ(database.size(), written.size());
    int annotated = 0, setUp = 0;
    for (int i = 0; i < written.size(); ++i) {
        const Game &original = written.at(i);
        const Game read = database.game(i + 1);
        // A difference in the moves stops the test at that game, while header differences are only
        // noted and the loop goes on.
        ASSERT_EQ(movesOf(read), movesOf(original)) << "game " << i + 1;
        EXPECT_EQ(read.startingPosition().toFen(), original.startingPosition().toFen()) << "game " << i + 1;
        EXPECT_EQ(read.tag(TagWhite), original.tag(TagWhite)) << "game " << i + 1;
        EXPECT_EQ(read.tag(TagBlack), original.tag(TagBlack)) << "game " << i + 1;
        EXPECT_EQ(read.tag(TagDate), original.tag(TagDate)) << "game " << i + 1;
        EXPECT_EQ(read.result(), original.result()) << "game " << i + 1;
        EXPECT_EQ(read.tag(TagWhiteElo), original.tag(TagWhiteElo)) << "game " << i + 1;
        annotated += movesOf(original).contains(QLatin1Char('{')) ? 1 : 0;
        setUp += original.hasNonstandardPosition() ? 1 : 0;
    }
    // Guards against an empty proof: the round trip would also succeed with games that have no
    // comments or set-up positions, so a minimum of both is required.
    EXPECT_GT(annotated, 50);
    EXPECT_GT(setUp, 0);
}

} // namespace
