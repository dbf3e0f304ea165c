// The two stored records of a game: their exact bytes, the compression rule, the
// round trip of whole games (a table of annotated games and a slice of the seeded
// corpus), and records from outside that are damaged or crafted.
#include "databasetestsupport.h"

#include <bytelist.h>
#include <nativedecoder.h>
#include <nativeencoder.h>
#include <nativerecord.h>

#include <scratchsignature.h>
#include <simplegame.h>
#include <test_paths.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <vector>

namespace {

using namespace databasetest;

class NativeRecords : public DatabaseTest
{
protected:
    // Encodes the game and decodes it into a copy of its header.
    static Game roundTrip(const Game &game)
    {
        const NativeEncoder encoder(game);
        Game decoded = headerOf(game);
        NativeDecoder::decodeGame(decoded, encoder.mainline(), encoder.annotations());
        return decoded;
    }
    // The signature the decoder builds on the way.
    static GameSignature decodedSignature(const Game &game)
    {
        const NativeEncoder encoder(game);
        Game decoded = headerOf(game);
        GameSignature signature;
        NativeDecoder::decodeGame(decoded, encoder.mainline(), encoder.annotations(), &signature);
        return signature;
    }

    static Game decoded(
        const QByteArray &mainline, const QByteArray &annotations, const Game &header = Game())
    {
        Game game = header;
        NativeDecoder::decodeGame(game, mainline, annotations);
        return game;
    }
};

QByteArray mainlineOf(const QString &pgn)
{
    return NativeEncoder(gameFromPgn(pgn)).mainline();
}

bool logHas(const QStringList &lines, const QString &text)
{
    return std::any_of(
        lines.cbegin(), lines.cend(), [&text](const QString &line) { return line.contains(text); });
}

TEST_F(NativeRecords, WorkedExample)
{
    const Game game = gameFromPgn(QStringLiteral("1. e4 {Good} *"));
    const NativeEncoder encoder(game);
    EXPECT_EQ(encoder.mainline(), bytes({0x03, 0x1C}));
    const QByteArray annotations = bytes({0x43, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x47, 0x00, 0x6F,
        0x00, 0x6F, 0x00, 0x64, 0xFF, 0xFF});
    EXPECT_EQ(encoder.annotations(), annotations);
    EXPECT_EQ(encoder.remapped(1), 1);
    EXPECT_EQ(encoder.remapped(7), NativeEncoder::NotEncoded);

    // One NAG on ply 1: "N", node 1, the NAG, the end.
    Game nag = gameFromPgn(QStringLiteral("1. e4 $1 *"));
    EXPECT_EQ(NativeEncoder(nag).annotations(), bytes({0x4E, 0x00, 0x01, 0x01, 0xFF, 0xFF}));

    // A game without anything but a header gives two empty records, and decoding them
    // leaves the modified flag as it was.
    const NativeEncoder empty(Game {});
    EXPECT_TRUE(empty.mainline().isEmpty());
    EXPECT_TRUE(empty.annotations().isEmpty());
    Game target;
    target.setModified(true);
    NativeDecoder::decodeGame(target, {}, {});
    EXPECT_EQ(target.plyCount(), 0);
    EXPECT_TRUE(target.isModified());
}

TEST_F(NativeRecords, MainlineRecord)
{
    // An odd last byte is ignored.
    QByteArray moves = mainlineOf(QStringLiteral("1. e4 e5 2. Nf3 *"));
    moves.append('\x01');
    EXPECT_EQ(decoded(moves, {}).plyCount(), 3);

    // A main line longer than the tree holds ends at the limit.
    const QByteArray shuffle = mainlineOf(QStringLiteral("1. Nf3 Nf6 2. Ng1 Ng8 *"));
    ASSERT_EQ(shuffle.size(), 8);
    QByteArray endless;
    while (endless.size() < 2 * 70000)
        endless += shuffle;
    takeLogLines();
    const Game longest = decoded(endless, {});
    EXPECT_EQ(longest.plyCount(), Game::MaxNodes - 1);
    EXPECT_EQ(longest.nodeCount(), Game::MaxNodes);
    EXPECT_TRUE(logHas(takeLogLines(), QStringLiteral("ends at the limit")));

    // Plies beyond the signed 16-bit count of the format still decode.
    QByteArray many;
    while (many.size() < 2 * 20000)
        many += shuffle;
    EXPECT_EQ(decoded(many, {}).plyCount(), 20000);
}

TEST_F(NativeRecords, CompressedOnlyWhenItSavesMoreThanFiveBytes)
{
    // A long repetitive comment compresses well; a short one of varied letters does not.
    const Game repetitive = gameFromPgn(QStringLiteral("1. e4 {%1} *").arg(QString(200, QLatin1Char('x'))));
    // The compressed form is what qUncompress reads: the raw size, then a zlib stream.
    const NativeEncoder packed(repetitive);
    ASSERT_EQ(packed.annotations().at(0), NativeRecord::Compressed);
    EXPECT_EQ(qUncompress(packed.annotations().mid(1)), packed.rawAnnotations());
    EXPECT_LT(packed.annotations().size(), 40);
    EXPECT_EQ(pgnOf(roundTrip(repetitive)), pgnOf(repetitive));
    const Game varied = gameFromPgn(QStringLiteral("1. e4 {Qz7#kP!} *"));
    EXPECT_EQ(NativeEncoder(varied).annotations(), NativeEncoder(varied).rawAnnotations());

    // At the edge: the compressed form wins only when it is at least six bytes shorter.
    bool sawEqualFive = false;
    bool sawSix = false;
    for (int length = 1; length < 200 && !(sawEqualFive && sawSix); ++length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QLatin1Char(char('a' + (i * 7 + i / 3) % 26));
        const NativeEncoder encoder(gameFromPgn(QStringLiteral("1. e4 {%1} *").arg(text)));
        const qsizetype raw = encoder.rawAnnotations().size();
        const QByteArray compressed = NativeEncoder::compressed(encoder.rawAnnotations());
        if (compressed.size() == raw - 5) {
            sawEqualFive = true;
            EXPECT_EQ(encoder.annotations(), encoder.rawAnnotations()) << length;
        } else if (compressed.size() <= raw - 6) {
            sawSix = true;
            EXPECT_EQ(encoder.annotations(), compressed) << length;
        }
    }
    EXPECT_TRUE(sawEqualFive);
    EXPECT_TRUE(sawSix);
}

// The decoder inflates records into a buffer its thread keeps, and gives back one grown for
// a record of more than a mebibyte: records of either size decode in any order.
TEST_F(NativeRecords, LargeAndSmallCompressedRecordsInTurn)
{
    const Game large = gameFromPgn(QStringLiteral("1. e4 {%1} e5 {b} *").arg(QString(700000, QLatin1Char('a'))));
    const Game small = gameFromPgn(QStringLiteral("1. d4 {%1} *").arg(QString(300, QLatin1Char('c'))));
    ASSERT_GT(NativeEncoder(large).rawAnnotations().size(), 1024 * 1024);
    ASSERT_EQ(NativeEncoder(large).annotations().at(0), NativeRecord::Compressed);
    ASSERT_EQ(NativeEncoder(small).annotations().at(0), NativeRecord::Compressed);
    for (const Game *game : {&small, &large, &small, &large, &small})
        EXPECT_EQ(pgnOf(roundTrip(*game)), pgnOf(*game));
}

// Games with every kind of annotation decode to the same tree, and encode again to the
// same main-line record.
TEST_F(NativeRecords, AnnotatedGamesDecodeToTheSameTree)
{
    const char *const games[] = {
        // A variation at the start (branching node 0) and one with a sub-variation.
        "1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) 1... e5 2. Nf3 (2. f4 exf4 (2... d5)) 2... Nc6 *",
        // Precomments, comments, several NAGs on one move, a NAG on a variation move.
        "1. e4 {best by test} e5 $1 $14 2. {before} Nf3 $2 (2. Bc4 $5 {Italian}) Nc6 1-0",
        // Extra tags of both sections, a set-up start and a promotion.
        "[Annotator \"Someone\"]\n[WhiteClock \"0:05:00\"]\n[Opening \"Endgame\"]\n[SetUp \"1\"]\n"
        "[FEN \"8/P7/8/8/8/8/8/k6K w - - 0 1\"]\n\n1. a8=N (1. a8=Q+ Kb2) Kb2 *",
        // Comments in a deep variation and texts outside Latin-1.
        "1. e4 e5 (1... c5 2. Nf3 (2. c3 {Alapin} d5 (2... Nf6 {\u043c\u0430\u0442} 3. e5))) 2. Nf3 {\u265e} "
        "*",
        // Texts read eight units a step, the last step overlapping the one before: all
        // ASCII at lengths 7, 8, 9 and 35, and one letter beyond ASCII first, in the middle
        // and last (inside the overlap).
        "1. e4 {a comment of thirty-five letters} e5 {seven!!} 2. Nf3 {eight!!!} Nc6 {nine!!!!!} "
        "3. Bb5 {\u00e9 and more letters after it} a6 {sixteen letters\u00e9 and more} "
        "4. Ba4 {eight then \u00e9} Nf6 {eight!!\u00e9} *",
    };
    for (const char *text : games) {
        const Game game = gameFromPgn(QString::fromUtf8(text));
        const Game back = roundTrip(game);
        EXPECT_EQ(pgnOf(back), pgnOf(game)) << text;
        EXPECT_EQ(back.tags().extraTags(), game.tags().extraTags()) << text;
        EXPECT_EQ(back.signature(), game.signature()) << text;
        EXPECT_EQ(decodedSignature(game), game.signature()) << text;
        EXPECT_FALSE(back.isModified()) << text;
        EXPECT_EQ(NativeEncoder(back).mainline(), NativeEncoder(game).mainline()) << text;
        EXPECT_EQ(pgnOf(roundTrip(back)), pgnOf(game)) << text;
    }

    // Extra tags go to "S" with their code or "T" by name, sorted by name.
    const NativeEncoder tags(gameFromPgn(QString::fromUtf8(games[2])));
    const QByteArray raw = tags.rawAnnotations();
    const qsizetype standard = raw.indexOf(NativeRecord::StandardTags);
    ASSERT_GE(standard, 0);
    EXPECT_EQ(int(raw.at(standard + 1)), 1); // Annotator
    EXPECT_GT(raw.indexOf(NativeRecord::ExtraTags), standard);

    // A sub-variation branches from a node after the main line.
    const NativeEncoder nested(gameFromPgn(QString::fromUtf8(games[0])));
    NativeRecord::Reader reader(nested.rawAnnotations());
    ASSERT_EQ(reader.int8(), NativeRecord::Variations);
    EXPECT_EQ(reader.int16(), 0);
}

// A slice of the seeded corpus that the benchmark encodes: every game survives encode,
// decode and encode again, and its signature is the one the index worker would compute
// from the stored records.
TEST_F(NativeRecords, CorpusSliceRoundTrip)
{
    const QString corpus = path(QStringLiteral("corpus.pgn"));
    const QString program = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/pgn-corpus");
    ASSERT_EQ(QProcess::execute(program, {QStringLiteral("300"), QStringLiteral("20240601"), corpus}), 0);
    QFile file(corpus);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<Game> games = gamesFromPgn(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(games.size(), 300);
    int annotated = 0;
    for (int i = 0; i < games.size(); ++i) {
        const Game &game = games.at(i);
        const NativeEncoder first(game);
        const Game back = roundTrip(game);
        ASSERT_EQ(pgnOf(back), pgnOf(game)) << "game " << i + 1;
        const NativeEncoder second(back);
        EXPECT_EQ(second.mainline(), first.mainline()) << "game " << i + 1;
        Game again = headerOf(back);
        NativeDecoder::decodeGame(again, second.mainline(), second.annotations());
        EXPECT_EQ(pgnOf(again), pgnOf(game)) << "game " << i + 1;
        EXPECT_EQ(back.signature(), game.signature()) << "game " << i + 1;
        EXPECT_EQ(decodedSignature(game), game.signature()) << "game " << i + 1;
        if (!first.annotations().isEmpty()) {
            ++annotated;
            continue;
        }
        const SimpleGame moves(first.mainline());
        const GameSignature stored = game.signature();
        EXPECT_EQ(moves.signature(game.result(), stored.whiteElo(), stored.blackElo(), stored.year()), stored)
            << "game " << i + 1;
    }
    EXPECT_GT(annotated, 0);
    EXPECT_TRUE(takeLogLines().filter(QStringLiteral("Database")).isEmpty());
}

// The signatures the decoder builds for the first 5,000 games of the seeded corpus, move
// part for move part, are those of every main-line position's own signature merged.
TEST_F(NativeRecords, CorpusSignaturesAsMergedPositions)
{
    const QString corpus = path(QStringLiteral("corpus.pgn"));
    const QString program = QString::fromStdString(testpaths::binDir()) + QStringLiteral("/pgn-corpus");
    ASSERT_EQ(QProcess::execute(program, {QStringLiteral("5000"), QStringLiteral("20240601"), corpus}), 0);
    QFile file(corpus);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<Game> games = gamesFromPgn(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(games.size(), 5000);
    // The header's words and the annotation attributes come from the header and the tree.
    constexpr quint64 AttributeBits = 0x3F00000000000000ull;
    for (int i = 0; i < games.size(); ++i) {
        const Game &game = games.at(i);
        const GameSignature decoded = decodedSignature(game);
        Board board = game.startingPosition();
        ScratchSignature scratch(board);
        for (unsigned short node = game.nextMove(0); node != Game::NoNode; node = game.nextMove(node)) {
            board.doMove(game.move(node));
            scratch.add(board, game.move(node));
        }
        GameSignature expected = scratch.signature();
        expected.setWhitePawns(expected.whitePawns() | (decoded.whitePawns() & AttributeBits));
        for (const GameSignature::Offset word : {GameSignature::OpeningWord, GameSignature::RatingYearWord})
            expected.setData32(word, decoded.data32(word));
        ASSERT_EQ(decoded, expected) << "game " << i + 1;
    }
}

// Records from outside keep what was sound before the fault, log a warning and never
// crash.
TEST_F(NativeRecords, DamagedAndCraftedRecords)
{
    const QByteArray moves = mainlineOf(QStringLiteral("1. e4 e5 2. Nf3 *"));
    QByteArray comment;
    NativeRecord::Writer writer(comment);
    writer.int8(NativeRecord::Comments);
    writer.int16(2);
    writer.string(QStringLiteral("sound"));
    writer.int16(-1);

    const auto withSection = [&comment](const QByteArray &more) { return comment + more; };
    QByteArray badNodes;
    {
        NativeRecord::Writer w(badNodes);
        w.int8(NativeRecord::Comments);
        w.int16(500);
        w.string(QStringLiteral("nowhere"));
        w.int16(-1);
        w.int8(NativeRecord::Nags);
        w.int16(9);
        w.int8(1);
        w.int16(3);
        w.int8(2);
        w.int16(-1);
        w.int8(NativeRecord::Variations);
        w.int16(77);
        w.int32(int(Move(11, 27).getMove()));
        w.int32(0);
        w.int16(-1);
    }
    // At node 1 (after 1. e4), Black's alternatives: 1... d5 then an illegal 2. Qd1-d3; `more`
    // writes what follows in the same section.
    const auto illegalVariationThen = [](const std::function<void(NativeRecord::Writer &)> &more) {
        QByteArray record;
        NativeRecord::Writer w(record);
        w.int8(NativeRecord::Variations);
        w.int16(1);
        w.int32(int(Move(51, 35).getMove()));
        w.int32(int(Move(3, 19).getMove()));
        w.int32(int(Move(6, 21).getMove()));
        w.int32(0);
        more(w);
        w.int16(-1);
        return record;
    };
    const QByteArray illegalVariation = illegalVariationThen([](NativeRecord::Writer &) {});
    // The same, then a sound variation at node 2 (2. Nc3) and the comments: what follows
    // the refused move is passed over, and the rest of the record read as written.
    QByteArray illegalThenSound = illegalVariationThen([](NativeRecord::Writer &w) {
        w.int16(2);
        w.int32(int(Move(1, 18).getMove()));
        w.int32(0);
    });
    illegalThenSound += comment;
    QByteArray bomb = bytes({'Z', 0x7F, 0xFF, 0xFF, 0xFF});
    bomb += QByteArray(64, '\x78');
    QByteArray broken = bytes({'Z', 0x00, 0x00, 0x10, 0x00});
    broken += QByteArray(40, '\x33');

    struct Case
    {
        const char *name;
        QByteArray annotations;
        const char *warning;
        int nodes;
        bool keepsComment;
    };
    const Case cases[] = {
        {"unknown section", bytes({'X', 1, 2, 3}),
            "cannot decode unknown annotation type X (3 bytes to read)", 4, false},
        {"unknown section after a sound one", withSection(bytes({'Q', 9})),
            "unknown annotation type Q (1 bytes", 4, true},
        {"cut in a string", withSection(comment.left(9)), "cut short", 4, true},
        {"cut in a node id", withSection(bytes({'N', 0})), "cut short", 4, true},
        {"nodes the game lacks", withSection(badNodes), "naming nodes the game lacks", 4, true},
        {"illegal move in a variation", illegalVariation, "the variation ends there", 5, false},
        {"size bomb", bomb, "claim 2147483647 bytes", 4, false},
        {"broken compression", broken, "cannot be decompressed", 4, false},
        // Apart from the first illegal move: the log folds a repeated warning.
        {"illegal move, then more", illegalThenSound, "the variation ends there", 6, true},
    };
    for (const Case &c : cases) {
        takeLogLines();
        const Game game = decoded(moves, c.annotations);
        EXPECT_EQ(game.plyCount(), 3) << c.name;
        EXPECT_EQ(game.nodeCount(), c.nodes) << c.name;
        EXPECT_EQ(game.comment(2), c.keepsComment ? QStringLiteral("sound") : QString()) << c.name;
        EXPECT_TRUE(logHas(takeLogLines(), QString::fromUtf8(c.warning))) << c.name;
        EXPECT_FALSE(pgnOf(game).isEmpty()) << c.name;
    }
    EXPECT_TRUE(decoded(moves, withSection(badNodes)).nags(3).contains(Nag(2)));

    // An illegal main-line move ends the main line there: 1. e4 then a Black pawn
    // moving for White.
    QByteArray illegal = mainlineOf(QStringLiteral("1. e4 *"));
    illegal += mainlineOf(QStringLiteral("1. e4 e5 *")).right(2);
    illegal += mainlineOf(QStringLiteral("1. e4 e5 *")).right(2);
    takeLogLines();
    EXPECT_EQ(decoded(illegal, {}).plyCount(), 2);
    EXPECT_EQ(decoded(illegal + mainlineOf(QStringLiteral("1. Nf3 *")), {}).plyCount(), 2);
    EXPECT_TRUE(logHas(takeLogLines(), QStringLiteral("the main line ends there")));
}

} // namespace

// Comments are stored in the order of the tree, so a variation's comments interrupt the
// rising main-line nodes; a crafted record may repeat a node or give an empty text, in one
// "C" section or a second one. Whatever the order, the texts are those of adding them one
// by one: the first text of a node is added, a later one replaces it, an empty one removes it.
TEST_F(NativeRecords, CommentsInAnyNodeOrder)
{
    using Texts = std::vector<std::pair<int, const char *>>;
    const QByteArray moves = mainlineOf(QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 *"));
    struct Case
    {
        const char *name;
        std::vector<Texts> sections;
    };
    const Case cases[] = {
        {"rising", {{{1, "a"}, {3, "b"}, {5, "c"}}}},
        {"two interleaved runs", {{{1, "a"}, {4, "x"}, {2, "b"}, {5, "y"}, {3, "c"}}}},
        {"three runs", {{{5, "a"}, {3, "b"}, {1, "c"}, {2, "d"}, {4, "e"}}}},
        {"nodes again after three runs", {{{3, "a"}, {2, "b"}, {1, "c"}, {3, "d"}, {2, ""}, {1, ""}, {1, "e"}}}},
        {"a node again", {{{2, "first"}, {4, "x"}, {2, "second"}, {1, "y"}}}},
        {"removed by an empty text", {{{2, "gone"}, {3, "kept"}, {2, ""}}}},
        {"removed and added again", {{{2, "one"}, {2, ""}, {1, "x"}, {2, "three"}}}},
        {"an empty text first", {{{2, ""}, {2, "then"}, {1, "x"}}}},
        {"an empty text replaced from the second run", {{{2, ""}, {1, "x"}, {2, "then"}, {4, "y"}}}},
        {"a second section", {{{3, "a"}, {1, "b"}}, {{1, "c"}, {5, "d"}, {3, ""}}}},
    };
    for (const Case &c : cases) {
        QByteArray record;
        NativeRecord::Writer writer(record);
        std::map<int, QString> expected;
        for (const Texts &section : c.sections) {
            writer.int8(NativeRecord::Comments);
            for (const auto &[node, text] : section) {
                writer.int16(qint16(node));
                writer.string(QString::fromLatin1(text));
                const auto it = expected.find(node);
                if (it == expected.end())
                    expected[node] = QString::fromLatin1(text);
                else if (*text)
                    it->second = QString::fromLatin1(text);
                else
                    expected.erase(it);
            }
            writer.int16(NativeRecord::EndOfSection);
        }
        const Game game = decoded(moves, record);
        for (int node = 0; node < 6; ++node) {
            const auto it = expected.find(node);
            EXPECT_EQ(game.comment(quint16(node)), it == expected.end() ? QString() : it->second)
                << c.name << ", node " << node;
        }
    }
}

// Short ASCII texts are narrowed sixteen units at a time, any other text unit by unit: texts
// of every length around that width, with a letter outside ASCII first or last, and empty
// ones, read back as written, with and without more of the record behind them.
TEST_F(NativeRecords, TextsOfEveryLengthAndAlphabet)
{
    const QByteArray moves = mainlineOf(QStringLiteral("1. e4 e5 2. Nf3 Nc6 *"));
    const QString filler(40, QLatin1Char('f'));
    for (int length = 0; length <= 34; ++length) {
        QString ascii;
        for (int i = 0; i < length; ++i)
            ascii += QLatin1Char(char('!' + (i * 5) % 94));
        QStringList texts {ascii};
        if (length > 0) {
            texts << QString(ascii).replace(0, 1, QChar(0x00E9));
            texts << QString(ascii).replace(length - 1, 1, QChar(0x20AC));
        }
        for (const QString &text : texts) {
            QByteArray record;
            NativeRecord::Writer writer(record);
            writer.int8(NativeRecord::Comments);
            for (int node = 1; node <= 3; ++node) {
                writer.int16(qint16(node));
                writer.string(node == 3 ? filler : text);
            }
            writer.int16(NativeRecord::EndOfSection);
            const Game game = decoded(moves, record);
            EXPECT_EQ(game.comment(1), text.isEmpty() ? QString() : text) << length;
            EXPECT_EQ(game.comment(2), text.isEmpty() ? QString() : text) << length;
            EXPECT_EQ(game.comment(3), filler) << length;
        }
    }
}

// NAGs come in the order of the tree too. Whatever the order, the sets are those of adding
// the NAGs one by one (a later assessment of a node replacing an earlier one, an unknown
// NAG giving the node an empty set), in one "N" section or a second one.
TEST_F(NativeRecords, NagsInAnyNodeOrder)
{
    using Nags = std::vector<std::pair<int, int>>;
    const QByteArray moves = mainlineOf(QStringLiteral("1. e4 e5 2. Nf3 Nc6 3. Bb5 *"));
    Nags many;
    for (int i = 0; i < 100; ++i)
        many.push_back({5 - i % 6, 1 + i % 20});
    struct Case
    {
        const char *name;
        std::vector<Nags> sections;
    };
    const Case cases[] = {
        {"rising", {{{1, 1}, {3, 2}, {5, 14}}}},
        {"two interleaved runs", {{{1, 1}, {4, 3}, {2, 2}, {5, 4}, {3, 146}}}},
        {"a node again", {{{2, 1}, {4, 13}, {2, 7}, {1, 2}, {2, 2}}}},
        {"assessments replaced", {{{3, 14}, {3, 16}, {1, 1}, {3, 44}}}},
        {"an unknown NAG", {{{2, 200}, {1, 1}}}},
        {"a second section", {{{3, 1}, {1, 2}}, {{1, 3}, {5, 4}, {3, 7}}}},
        {"many, falling", {many}},
    };
    for (const Case &c : cases) {
        QByteArray record;
        NativeRecord::Writer writer(record);
        Game expected;
        for (const Nags &section : c.sections) {
            writer.int8(NativeRecord::Nags);
            for (const auto &[node, nag] : section) {
                writer.int16(qint16(node));
                writer.int8(qint8(nag));
                expected.addNag(quint16(node), Nag(nag));
            }
            writer.int16(NativeRecord::EndOfSection);
        }
        const Game game = decoded(moves, record);
        for (int node = 0; node < 6; ++node) {
            EXPECT_EQ(game.nags(quint16(node)), expected.nags(quint16(node))) << c.name << ", node " << node;
            EXPECT_EQ(game.nags(quint16(node)).toPgn(), expected.nags(quint16(node)).toPgn())
                << c.name << ", node " << node;
        }
    }
}
