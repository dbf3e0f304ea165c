/*
 * Checks how a Board is set up and written: reading and writing FEN, validation, position keys,
 * Zerez960 start positions, and editing single squares, castling rights and en passant. After most
 * changes the key that the board maintains is compared with one rebuilt from its squares, rights
 * and en-passant square, so an update that forgets one part shows up at once. Reading and
 * validation are separate stages: fromFen() refuses text it can't represent, while validate()
 * names what is illegal in a position that could be read.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>

#include "boardfixture.h"
#include "positionkeys.h"
#include "test_paths.h"

namespace {

// The key computed from scratch, as the definition says.
quint64 keyFromScratch(const Board &b)
{
    // XOR undoes itself, so a board may update its key piece by piece in any order and must still
    // arrive at this value.
    quint64 key = 0;
    for (int s = 0; s < 64; ++s)
        if (b.squares[s])
            key ^= g_positionKeys[b.squares[s]][s];
    // The mask keeps the index inside the 16 combinations of rights.
    key ^= g_castlingKeys[b.castling & 15];
    // Square 0 means no en-passant square. Nothing is lost by that, as a real one lies on rank 3
    // or 6. Row 0 of the table is free for these keys because the loop above skips empty squares.
    if (b.epSquare)
        key ^= g_positionKeys[0][b.epSquare];
    return key;
}

} // namespace

using ZerezFen = BoardTest;

TEST_F(ZerezFen, WrittenAsRead)
{
    // Texts already in the form toFen() writes. They include usable en-passant squares for both
    // sides, rook files as castling letters, partial rights and the largest counters, 255 and
    // 65535.
    const char *cases[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkbnr/ppp1pppp/8/8/2Pp4/8/PP1PPPPP/RNBQKBNR b KQkq c3 0 2",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
        "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 99 60",
        "4k3/8/8/8/8/8/8/4K3 w - - 255 65535",
    };
    for (const char *text : cases) {
        Board b;
        ASSERT_TRUE(b.fromFen(QString::fromLatin1(text))) << text;
        EXPECT_EQ(b.toFen(), QString::fromLatin1(text));
        EXPECT_EQ(b.key, keyFromScratch(b)) << text;
    }
}

// Input that is accepted but comes back in a different form. Writing must give the normalized
// text, and the key must belong to the normalized position, not to the text as given.
TEST_F(ZerezFen, ReadingNormalizes)
{
    // The counters wrap at their width: a half-move clock of 300 becomes 300 - 256 = 44, and move
    // 65537 becomes 1. Move 0 is written as 1. In the RK2R1R1 rows K picks the rook on g1, the
    // outermost, so the inner rook on e1 has to be named by its file letter E.
    struct Case
    {
        const char *input;
        const char *written;
    } cases[] = {
        // Fields may be missing from the end.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7", "4k3/8/8/8/8/8/8/4K3 w - - 7 1"},
        // Spaces, tabs and number ranges.
        {" \t4k3/8/8/8/8/8/8/4K3  b \t-  -  3  40", "4k3/8/8/8/8/8/8/4K3 b - - 3 40"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 300 0", "4k3/8/8/8/8/8/8/4K3 w - - 44 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 65537", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 12abc", "4k3/8/8/8/8/8/8/4K3 w - - 0 12"},
        // An en-passant square no pawn can use is dropped.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq F6 0 3",
            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        // Castling letters: repeats, rights without a rook, other characters.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqKQ - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qz - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w q - 0 1"},
        // Zerez960: K/Q name the outermost rook when the king is not on its standard square.
        {"1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w KQkq - 0 1",
            "1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w GBgb - 0 1"},
        {"4k3/8/8/8/8/8/8/RK2R1R1 w KQ - 0 1", "4k3/8/8/8/8/8/8/RK2R1R1 w GA - 0 1"},
        {"4k3/8/8/8/8/8/8/RK2R1R1 w E - 0 1", "4k3/8/8/8/8/8/8/RK2R1R1 w E - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"},
        // With the king on e1 too: a letter whose rook is not in the corner names the
        // outermost rook on its side, and the position is Zerez960.
        {"4k3/8/8/8/8/8/8/R3K1R1 w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K1R1 w GA - 0 1"},
        {"1r2k3/8/8/8/8/8/8/4K3 b q - 0 1", "1r2k3/8/8/8/8/8/8/4K3 b b - 0 1"},
        {"bnrbkrqn/pppppppp/8/8/8/8/PPPPPPPP/BNRBKRQN w KQkq - 0 1",
            "bnrbkrqn/pppppppp/8/8/8/8/PPPPPPPP/BNRBKRQN w FCfc - 0 1"},
        // A castling letter for a king off its first rank is ignored.
        {"8/8/8/8/8/4k3/8/R3K2R w KQk - 0 1", "8/8/8/8/8/4k3/8/R3K2R w KQ - 0 1"},
    };
    for (const Case &c : cases) {
        Board b;
        ASSERT_TRUE(b.fromFen(QString::fromLatin1(c.input))) << c.input;
        EXPECT_EQ(b.toFen(), QString::fromLatin1(c.written)) << c.input;
        // A dropped right or en-passant square that stayed in the key would make equal positions
        // look different.
        EXPECT_EQ(b.key, keyFromScratch(b)) << c.input;
    }
}

TEST_F(ZerezFen, InvalidTexts)
{
    // The rank cases matter even where the total is right: nine knights followed by a rank of 7
    // still add up to 64 squares. The piece limits are looser than the rules of chess, so nine
    // pawns or two white kings can be read and are left to validate().
    const char *cases[] = {
        "",
        "   ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", // nine squares on rank 1
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", // ends before h1
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", // nine on rank 8
        "8/nnnnnnnnn/7/8/8/8/8/4K2k w - - 0 1", // long rank made up by a short one
        "8/8/8/8/8/8/8/8/8 w - - 0 1", // nine ranks
        "8/8/8/8/8/8/8 w - - 0 1", // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/4x3/8/PPPPPPPP/RNBQKBNR w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", // pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1", // pawn on rank 1
        "4k3/8/8/8/8/8/8/K3K2K w - - 0 1", // third king
        "4k3/8/8/QQQQQQQQ/QQQ5/8/8/4K3 w - - 0 1", // eleventh queen
        "4k3/8/8/RRRRRRRR/RRRR4/8/8/4K3 w - - 0 1", // twelfth rook
        "4k3/8/8/8/8/PP6/PPPPPPPP/4K3 w - - 0 1", // tenth pawn
        "QQQQQQQQ/RRRRRRRR/8/8/8/8/8/4K2k w - - 0 1", // 16 men besides the king
        "4k3/8/8/8/8/8/8/4K3 W - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 b - e6 0 1", // Black to move needs rank 3
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - j6 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 x",
    };
    for (const char *text : cases) {
        Board b;
        EXPECT_FALSE(b.fromFen(QString::fromLatin1(text))) << text;
    }
    // Fifteen men besides the king still fit into the material word.
    Board b;
    // Eight queens and seven rooks make fifteen.
    EXPECT_TRUE(b.fromFen(QStringLiteral("QQQQQQQQ/RRRRRRR1/8/8/8/8/8/4K2k w - - 0 1")));
    // Bits 8 to 11 count the side's men without the king. Four bits end at 15, which is why a
    // sixteenth man is refused in the list above.
    EXPECT_EQ((b.material[White] >> 8) & 15, 15u);
}

TEST_F(ZerezFen, ValidationCodes)
{
    // Extra pieces must be paid for with missing pawns, so three knights are too many beside eight
    // pawns. Of the check codes, DoubleCheck has both kings attacked, OppositeCheck has the side
    // that isn't to move in check, and MultiCheck needs three attackers: rook, knight and pawn on
    // e4. The same position without the pawn is valid.
    struct Case
    {
        const char *fen;
        int code;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Board::Valid},
        {"8/8/8/8/8/8/8/8 w - - 0 1", Board::NoWhiteKing},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", Board::NoWhiteKing},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", Board::NoBlackKing},
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", Board::TooManyKings},
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", Board::TooManyKings},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", Board::TooManyWhitePawns},
        {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", Board::TooManyBlackPawns},
        {"4k3/8/8/8/8/NNN5/PPPPPPPP/4K3 w - - 0 1", Board::TooManyWhiteKnights},
        {"4k3/pppppppp/nnn5/8/8/8/8/4K3 w - - 0 1", Board::TooManyBlackKnights},
        {"4k3/8/8/8/8/BBB5/PPPPPPPP/4K3 w - - 0 1", Board::TooManyWhiteBishops},
        {"4k3/pppppppp/bbb5/8/8/8/8/4K3 w - - 0 1", Board::TooManyBlackBishops},
        {"4k3/8/8/8/8/RRR5/PPPPPPPP/4K3 w - - 0 1", Board::TooManyWhiteRooks},
        {"4k3/pppppppp/rrr5/8/8/8/8/4K3 w - - 0 1", Board::TooManyBlackRooks},
        {"4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w - - 0 1", Board::TooManyWhiteQueens},
        {"4k3/pppppppp/qq6/8/8/8/8/4K3 w - - 0 1", Board::TooManyBlackQueens},
        {"4k3/8/8/8/8/8/4R3/r3K3 w - - 0 1", Board::DoubleCheck},
        {"4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", Board::OppositeCheck},
        {"k3r3/8/5n2/3p4/4K3/8/8/8 w - - 0 1", Board::MultiCheck},
        {"k3r3/8/5n2/8/4K3/8/8/8 w - - 0 1", Board::Valid},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", Board::BadEnPassant},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Board::Valid},
    };
    for (const Case &c : cases) {
        Board b = fen(c.fen);
        EXPECT_EQ(b.validate(), c.code) << c.fen;
    }

    Board pawnOnEighth = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // fromFen() refuses a pawn on the last rank, so the position is built with setAt(), which
    // allows it.
    pawnOnEighth.setAt(sq("a8"), WhitePawn);
    EXPECT_EQ(pawnOnEighth.validate(), Board::PawnsOnBackRank);

    Board rightWithoutRook = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Written straight into the field, because setCastlingRights() would drop a right that has no
    // rook.
    rightWithoutRook.castling = Board::WhiteKingSide;
    EXPECT_EQ(rightWithoutRook.validate(), Board::BadCastlingRights);

    Board empty = fen("8/8/8/8/8/8/8/8 w - - 0 1");
    // Reading leaves 0 here, which is also the number of a1. validate() changes the board and puts
    // 255, meaning no king, in its place.
    EXPECT_EQ(empty.kingSquare[White], 0);
    empty.validate();
    EXPECT_EQ(empty.kingSquare[White], 255);
    EXPECT_EQ(empty.kingSquare[Black], 255);
}

TEST_F(ZerezFen, PositionKeyValues)
{
    // Fixed values, so that a change to the tables can't go unnoticed: it would change every key
    // computed from them.
    EXPECT_EQ(g_positionKeys[0][0], 0xe300a976342d6c3aULL);
    EXPECT_EQ(g_positionKeys[0][1], 0xaf2a16d3be6a0936ULL);
    EXPECT_EQ(g_positionKeys[0][2], 0x4759f776646c0018ULL);
    EXPECT_EQ(g_positionKeys[WhiteKing][0], 0x864d1881301609b6ULL);
    EXPECT_EQ(g_castlingKeys[Board::WhiteKingSide], 0x5d8ea4a91faf7411ULL);
    EXPECT_EQ(g_castlingKeys[Board::BlackKingSide], 0xdd0ff47c88d87583ULL);
    // The same number as g_positionKeys[0][0]. The two never meet in a key, since en-passant
    // square 0 means none and is not hashed.
    EXPECT_EQ(g_castlingKeys[Board::WhiteQueenSide], 0xe300a976342d6c3aULL);
    EXPECT_EQ(g_castlingKeys[Board::BlackQueenSide], 0xd8e0fc1de56facc9ULL);
    EXPECT_EQ(g_castlingKeys[0], 0u);
    // Every combination must be the XOR of its single rights, so rights 5 is the key of 1 XOR the
    // key of 4. A board can then remove one right without knowing the others.
    for (int rights = 0; rights < 16; ++rights) {
        quint64 key = 0;
        for (int bit : {1, 2, 4, 8})
            if (rights & bit)
                key ^= g_castlingKeys[bit];
        EXPECT_EQ(g_castlingKeys[rights], key);
    }

    const Board start = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start.key, keyFromScratch(start));
    const Board noRights = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
    // Both boards have the same pieces, whose keys cancel out, and what is left is the key of all
    // four rights.
    EXPECT_EQ(start.key ^ noRights.key, g_castlingKeys[15]);
    EXPECT_EQ(start.key, Board::p_standardBoard.key);
    // The side to move is not part of the key; the stored form carries it in bit 0.
    const Board blackToMove = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(blackToMove.key, start.key);
    // The key alone is equal for both sides to move, so only the stored form tells these two
    // boards apart.
    EXPECT_EQ(blackToMove.storedKey() & 1, 1u);
    EXPECT_EQ(start.storedKey() & 1, 0u);
    const Board withEp = fen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    const Board withoutEp = fen("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    // The boards differ in nothing but the en-passant square, so only its key remains.
    EXPECT_EQ(withEp.key ^ withoutEp.key, g_positionKeys[0][sq("f6")]);
}

// Runs the generator script into a temporary file and compares the result with the
// positionkeys.cpp in the source tree. Editing either one without the other fails here.
TEST_F(ZerezFen, PositionKeysComeFromTheirGenerator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = QString::fromStdString(testpaths::sourceDir()) + QStringLiteral("/core/zerez");
    const QString output = dir.filePath(QStringLiteral("positionkeys.cpp"));
    QProcess python;
    python.start(
        QStringLiteral("python3"), {source + QStringLiteral("/tools/generate_position_keys.py"), output});
    // Without an interpreter the test is skipped, not failed; once the script has started, an
    // error or more than 30 seconds is a failure.
    if (!python.waitForStarted())
        GTEST_SKIP() << "python3 is not available";
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile generated(output), checkedIn(source + QStringLiteral("/positionkeys.cpp"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    ASSERT_TRUE(checkedIn.open(QIODevice::ReadOnly));
    // Opened without text mode, so the comparison is byte for byte and line endings count as well.
    EXPECT_EQ(generated.readAll(), checkedIn.readAll());
}

TEST_F(ZerezFen, Zerez960StartPositions)
{
    // zerez960toFen() sets up the board it is called on, so the flags checked below are those of
    // the latest number.
    Board b;
    // Number 518 is the usual array, but the board is marked Zerez960 and so writes rook files,
    // HAha, where standard chess has KQkq.
    EXPECT_EQ(b.zerez960toFen(518).toFen(),
        QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"));
    EXPECT_TRUE(b.zerez960);
    EXPECT_EQ(b.castling, 15);
    EXPECT_EQ(b.zerez960toFen(0).toFen(),
        QStringLiteral("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"));
    EXPECT_EQ(b.zerez960toFen(959).toFen(),
        QStringLiteral("rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1"));
    // Numbers outside 0 to 959 give an empty board, even though b held a full position before.
    EXPECT_EQ(b.zerez960toFen(960).toFen(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    EXPECT_EQ(b.zerez960toFen(-1).toFen(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));

    QSet<QString> backRanks;
    for (int n = 0; n < 960; ++n) {
        Board p;
        p.zerez960toFen(n);
        // The eighth part between slashes is rank 1 with the remaining fields attached; cutting at
        // the first space leaves White's back rank.
        const QString placement = p.toFen().section(QLatin1Char('/'), 7, 7).section(QLatin1Char(' '), 0, 0);
        backRanks.insert(placement);
        EXPECT_EQ(p.validate(), Board::Valid) << n;
        EXPECT_EQ(p.castling, 15) << n;
        // One bishop on the squares of the mask and one off it, so they stand on opposite colours.
        EXPECT_TRUE(p.pieces(White, Bishop) & Board::g_bbSqCol) << n;
        EXPECT_TRUE(p.pieces(White, Bishop) & ~Board::g_bbSqCol) << n;
        // The king must start between its rooks.
        EXPECT_LT(p.queenRookOrigin[White], p.kingOrigin[White]) << n;
        EXPECT_LT(p.kingOrigin[White], p.kingRookOrigin[White]) << n;
        // Two ways of counting legal moves have to agree in every start position.
        EXPECT_EQ(p.legalMoveCount(), filteredMoveCount(p)) << n;
    }
    // A set drops duplicates, so 960 entries prove that no two numbers give the same back rank.
    EXPECT_EQ(backRanks.size(), 960);
}

TEST_F(ZerezFen, SetAtAndRemoveFrom)
{
    Board b = fen("4k3/8/8/8/8/8/8/R5KR w - - 0 1");
    b.setAt(sq("e1"), WhiteKing);
    EXPECT_EQ(b.pieceAt(sq("g1")), Empty) << "a second king moves the king";
    EXPECT_EQ(b.kingPosition(White), sq("e1"));
    // The board was read without rights. Once the king stands on e1 with rooks on a1 and h1,
    // setAt() grants both.
    EXPECT_EQ(b.castling, Board::WhiteKingSide | Board::WhiteQueenSide);
    EXPECT_EQ(b.key, keyFromScratch(b));
    EXPECT_EQ(b.toFen(), QStringLiteral("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));

    b.removeFrom(sq("h1"));
    // Rights follow the pieces: the king side goes with the h1 rook, comes back when the rook is
    // put back, and both go with the king.
    EXPECT_EQ(b.castling, Board::WhiteQueenSide);
    EXPECT_EQ(b.key, keyFromScratch(b));
    b.setAt(sq("h1"), WhiteRook);
    EXPECT_EQ(b.castling, Board::WhiteKingSide | Board::WhiteQueenSide);
    b.removeFrom(sq("e1"));
    EXPECT_EQ(b.castling, 0);
    EXPECT_EQ(b.kingPosition(White), 255);
    EXPECT_EQ(b.key, keyFromScratch(b));
    // Nothing stands on e4, and clearing an empty square must leave the key as it is.
    b.removeFrom(sq("e4"));
    EXPECT_EQ(b.key, keyFromScratch(b));

    // Limits: 15 men besides the king, and per kind.
    Board full = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (int s = 8; s < 16; ++s)
        full.setAt(s, WhitePawn);
    // A piece over the limit is ignored without an error, so the square has to be looked at to see
    // the refusal.
    full.setAt(16, WhitePawn);
    EXPECT_EQ(full.pieceAt(16), Empty) << "ninth pawn";
    // Eight pawns leave room for seven men. The queens fill squares 16 to 22, and from 23 on they
    // are refused.
    for (int s = 16; s < 26; ++s)
        full.setAt(s, WhiteQueen);
    EXPECT_EQ(full.pieceCount(WhiteQueen), 7);
    EXPECT_EQ(full.pieceAt(23), Empty) << "sixteenth man";
    // Two kings, eight pawns and seven queens occupy 17 squares.
    EXPECT_EQ(full.pieceCount(Empty), 64 - 17);
    Board queens = fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // Ten attempts with no pawns on the board: the limit per kind stops at nine, the first queen
    // and eight promoted ones.
    for (int s = 16; s < 26; ++s)
        queens.setAt(s, BlackQueen);
    EXPECT_EQ(queens.pieceCount(BlackQueen), 9);
    EXPECT_EQ(queens.key, keyFromScratch(queens));

    b.setAt(sq("d4"), Empty);
    b.setAt(sq("c3"), BlackKnight);
    EXPECT_EQ(b.pieceTypeAt(sq("c3")), Knight);
    EXPECT_EQ(b.pieceColorAt(sq("c3")), Black);
    EXPECT_EQ(b.pieceColorAt(sq("a1")), White);
    EXPECT_EQ(b.pieceColorAt(sq("d4")), NoColor);
    // Squares count from a1 = 0 along the ranks, so c3 is 2 * 8 + 2 = 18.
    EXPECT_EQ(Board::setBit(sq("c3")), 1ULL << 18);
}

TEST_F(ZerezFen, CastlingRightsAndEnPassantSetUp)
{
    Board b = fen("r3k3/8/8/8/8/8/8/R3K2R w - - 0 1");
    // Asks for all four rights. Black has no rook on h8, so that one is dropped and the other
    // three stay.
    b.setCastlingRights(15);
    EXPECT_EQ(b.castling, Board::WhiteKingSide | Board::WhiteQueenSide | Board::BlackQueenSide);
    EXPECT_EQ(b.key, keyFromScratch(b));
    // The mask holds for each square the rights that depend on it: both of White's on e1, none on
    // h8 where no rook stands.
    EXPECT_EQ(b.castlingMask[sq("e1")], Board::WhiteKingSide | Board::WhiteQueenSide);
    EXPECT_EQ(b.castlingMask[sq("h8")], 0);
    b.setCastlingRights(0);
    EXPECT_EQ(b.castling, 0);
    EXPECT_EQ(b.key, keyFromScratch(b));

    // White to move: the pawn on e5 can take on d6 because a black pawn stands on d5. There is
    // none on f5, so f6 doesn't qualify.
    Board ep = fen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(ep.canBeEnPassantSquare(sq("d6")));
    EXPECT_FALSE(ep.canBeEnPassantSquare(sq("f6")));
    ep.setEnPassantSquare(sq("d6"));
    EXPECT_EQ(ep.epSquare, sq("d6"));
    EXPECT_EQ(ep.key, keyFromScratch(ep));
    // An unusable square isn't just ignored; it also clears the d6 set before, and its part of the
    // key with it.
    ep.setEnPassantSquare(sq("f6"));
    EXPECT_EQ(ep.epSquare, 0);
    EXPECT_EQ(ep.key, keyFromScratch(ep));
    // The square behind must be empty too.
    Board blocked = fen("3nk3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(blocked.canBeEnPassantSquare(sq("d6")));
    // A knight on d7 stands where the pawn would have started its double step, so that step can't
    // have been the last move. On d8, as in the board before, it doesn't matter.
    Board blocked2 = fen("4k3/3n4/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(blocked2.canBeEnPassantSquare(sq("d6")));
    // With Black to move the square must be on rank 3, so d6 fails whatever stands around it.
    Board blackSide = fen("4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(blackSide.canBeEnPassantSquare(sq("d3")));
    EXPECT_FALSE(blackSide.canBeEnPassantSquare(sq("d6")));
}

TEST_F(ZerezFen, ComparisonAndDebugText)
{
    const Board a = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Same placement as the first board, but with another side to move, no castling rights and
    // other counters. Only the placement comparison may call them equal.
    const Board b = fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 5 9");
    EXPECT_TRUE(a.isPositionSame(b, ComparePlacement));
    EXPECT_FALSE(a.isPositionSame(b));
    EXPECT_FALSE(a.isPositionRightsSame(b));
    EXPECT_TRUE(a.isPositionSame(Board::p_standardBoard));

    QString text;
    // The temporary QDebug ends with this statement, so the text is complete before it is
    // examined.
    QDebug(&text) << a;
    EXPECT_TRUE(text.startsWith(a.toFen() + QLatin1Char(' '))) << text.toStdString();
    // The round trips need Board and Move to be known to Qt's meta-type system.
    const QVariant variant = QVariant::fromValue(a);
    EXPECT_TRUE(variant.value<Board>().isPositionSame(a));
    EXPECT_EQ(QVariant::fromValue(Move(12, 28)).value<Move>(), Move(12, 28));

    Board cleared;
    // A new board holds move number 0, yet toFen() writes 1, as it does for a text that gives 0.
    EXPECT_EQ(cleared.moveNumber, 0);
    EXPECT_EQ(cleared.toFen(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    // The castling origins start on the standard squares even while the board has no kings or
    // rooks.
    EXPECT_EQ(cleared.kingOrigin[Black], sq("e8"));
    EXPECT_EQ(cleared.kingRookOrigin[White], sq("h1"));
}
