/*
 * Checks the CTG opening-book encoding against fixed bytes and hashes, then against itself. A
 * position is first brought to canonical form, with White to move and perhaps its files mirrored,
 * and that form is encoded and hashed. The mirror tests settle which flip is chosen and how a
 * canonical move is carried back to the real board. The round trip packs records into pages,
 * writes a book to a temporary folder and reads the positions back in the same order.
 */
#include "ctgboard.h"
#include "ctgbook.h"
#include "ctgindex.h"
#include "openingtestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using openingtest::move;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(CtgEncoding, ReferenceVectors)
{
    struct Case {
        const char *fen;
        CtgBook::FlipBoard mode;
        const char *bytes; // empty: checked by header and last byte below
        quint32 hash;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", CtgBook::NoFlip,
            "56 B6 0F 79 60 F3 A6 0F 58 B0 78 E0 C1 E1 A6 0F 59 60 F3 B6 0F 7F", 0xEB7ED3D7},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", CtgBook::FlipRanks,
            "56 B6 0F 79 60 F3 A6 0F 58 B0 78 E0 C7 21 A6 0F 59 60 F3 B6 0F 7F", 0x8C978593},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", CtgBook::NoFlip, "", 0xBB3EBDD9},
        {"8/8/8/8/8/8/8/K6k w - - 0 1", CtgBook::FlipFiles, "0B 84 00 00 00 00 00 00 04 00 00", 0},
        {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", CtgBook::NoFlip, "0C 60 18 06 00 02 00 21 00 00 00 00", 0xEDA7602A},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        const Board board(QString::fromLatin1(c.fen));
        EXPECT_EQ(CtgBook::transposeMethod(board), c.mode);
        const Board canonical = CtgBook::normalizedBoard(board);
        const QByteArray encoded = CtgBoard(canonical).encoded();
        if (*c.bytes) {
            EXPECT_EQ(encoded.toHex(' ').toUpper(), hex(c.bytes).toHex(' ').toUpper());
        }
        // A zero hash means the case has no reference value: the two-king position is checked by
        // its bytes alone.
        if (c.hash) {
            EXPECT_EQ(CtgIndex::hash(canonical), c.hash);
        }
    }
    // En passant and castling share the last byte: file f above the four rights.
    const QByteArray both
        = CtgBoard(Board(QStringLiteral("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"))).encoded();
    EXPECT_EQ(both.size(), 23);
    EXPECT_EQ((unsigned char)both.at(0), 0x77);
    // Files count from zero, so f gives 5 in the high half, and KQkq sets all four low bits: 0x5F.
    EXPECT_EQ((unsigned char)both.at(22), 0x5F);
}

TEST(CtgEncoding, MirrorModes)
{
    struct Case {
        const char *fen;
        CtgBook::FlipBoard mode;
    };
    // The side to move decides the rank flip. Its king on the queen side adds the file flip, but
    // only without castling rights: a white king on d1 alone gives FlipFiles, while the same king
    // with the Q right gives NoFlip.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", CtgBook::NoFlip},
        {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", CtgBook::FlipFiles},
        {"4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", CtgBook::NoFlip},
        {"4k3/8/8/8/8/8/8/3K4 b - - 0 1", CtgBook::FlipRanks},
        {"3k4/8/8/8/8/8/8/4K3 b - - 0 1", CtgBook::FlipRanksAndFiles},
        {"r2k4/8/8/8/8/8/8/4K3 b q - 0 1", CtgBook::FlipRanks},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CtgBook::transposeMethod(Board(QString::fromLatin1(c.fen))), c.mode) << c.fen;

    // Each flip undoes itself, so the same function maps real squares to canonical ones and back.
    for (int mode = 0; mode < 4; ++mode)
        for (unsigned char square = 0; square < 64; ++square)
            EXPECT_EQ(CtgBook::oppositeSquare(CtgBook::FlipBoard(mode),
                          CtgBook::oppositeSquare(CtgBook::FlipBoard(mode), square)),
                square);
    EXPECT_EQ(CtgBook::oppositeSquare(CtgBook::FlipRanksAndFiles, 255), 255);
    // With a1 as 0 and h8 as 63, e1 is 4: flipping ranks gives e8, 60, and flipping files gives
    // d1, 3.
    EXPECT_EQ(CtgBook::oppositeSquare(CtgBook::FlipRanks, 4), 60);
    EXPECT_EQ(CtgBook::oppositeSquare(CtgBook::FlipFiles, 4), 3);

    // Black to move, no rights, king on the queen side: ranks and files reversed, so the
    // canonical g1-f3 is b8-c6 on the real board.
    const Board black(QStringLiteral("1nk5/8/8/8/8/8/8/4K3 b - - 0 1"));
    const Board canonical = CtgBook::normalizedBoard(black);
    // b8 is square 57, and reversing both ranks and files gives 63 - 57 = 6, which is g1. Colours
    // swap too, so Black's knight turns white.
    EXPECT_EQ(canonical.pieceAt(6), WhiteKnight);
    EXPECT_EQ(canonical.sideToMove(), White);
    EXPECT_EQ(CtgBook::normalizedMove(black, move(canonical, "g1f3")), move(black, "b8c6"));

    // Black's rights become White's, and a usable en-passant square is kept, mirrored.
    const Board rights(QStringLiteral("r3k3/8/8/8/3Pp3/8/8/4K2R b Kq d3 0 1"));
    const Board mirrored = CtgBook::normalizedBoard(rights);
    EXPECT_EQ(mirrored.castling, Board::WhiteQueenSide | Board::BlackKingSide);
    // d3 is square 19; only the ranks flip, so it becomes 19 + 24 = 43, which is d6.
    EXPECT_EQ(mirrored.epSquare, 43);
}

TEST(CtgEncoding, DecodingInvertsEncoding)
{
    // Random positions of random games, and hand-made ones with rights and en passant, as
    // consecutive records of one page: each decodes to the same position.
    CtgWriter sink;
    QList<Board> boards = addRandomGames(sink, 400, 7);
    for (const char *fen : {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
             "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
             "8/8/8/8/8/8/8/K6k w - - 0 1"})
        boards.append(Board(QString::fromLatin1(fen)));
    QList<Board> canonicals;
    QList<QByteArray> pages(1);
    for (const Board &board : std::as_const(boards)) {
        canonicals.append(CtgBook::normalizedBoard(board));
        const QByteArray record = CtgBoard(canonicals.last()).encoded();
        // A record is kept whole: one that would cross the page end starts a new page.
        if (pages.last().size() + record.size() > CtgWriter::PageSize)
            pages.append(QByteArray());
        pages.last().append(record);
    }
    for (QByteArray &page : pages)
        page.append(CtgWriter::PageSize - page.size(), '\0');

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/raw.ctg");
    ASSERT_TRUE(CtgWriter::writeBook(path, 0, pages));
    ASSERT_TRUE(CtgWriter::writeIndex(CtgWriter::companion(path, QStringLiteral("cto")), {}));
    ASSERT_TRUE(CtgWriter::writeBounds(CtgWriter::companion(path, QStringLiteral("ctb")), 0, 0));
    CtgBook book;
    book.open(path);
    ASSERT_TRUE(book.isOpen());
    qint64 page = 0;
    // A full count makes the first record trigger readPage(1), the first page of the book.
    int used = CtgWriter::PageSize;
    for (const Board &expected : std::as_const(canonicals)) {
        const int size = int(CtgBoard(expected).encoded().size());
        // Must repeat the packing rule used above, or the reader would change pages at a different
        // record from the writer.
        if (used + size > CtgWriter::PageSize) {
            ASSERT_TRUE(book.readPage(++page));
            used = 0;
        }
        used += size;
        const Board decoded = book.readPosition();
        // Stops at the first mismatch, since a record read with the wrong length would leave later
        // reads out of step.
        ASSERT_EQ(decoded.getKey(), expected.getKey()) << expected.toFen().toStdString();
        EXPECT_EQ(decoded.toFen(), expected.toFen());
    }
    // Proves that at least one page change was exercised.
    EXPECT_GT(page, 1);
}
