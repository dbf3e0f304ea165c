#include "epdimport.h"
#include "formatpgn.h"
#include "printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QList<Game> readEpd(const char *name)
{
    EpdImport importer;
    EXPECT_TRUE(static_cast<bool>(
        importer.open(QStringLiteral(FORMATS_FIXTURES "/") + QLatin1String(name), QString())));
    QList<Game> games;
    int lastProgress = 0;
    while (importer.hasNext()) {
        games << importer.next();
        EXPECT_GE(importer.progress(), lastProgress);
        lastProgress = importer.progress();
    }
    EXPECT_FALSE(importer.hasErrors());
    return games;
}

} // namespace

TEST(EpdImport, TurnsOperationsIntoMovesCommentsAndTags)
{
    const QList<Game> games = readEpd("positions.epd");
    ASSERT_EQ(games.size(), 5); // two lines without a valid position are skipped

    // only the position
    EXPECT_EQ(games[0].plyCount(), 0);
    EXPECT_FALSE(games[0].hasNonstandardPosition());
    EXPECT_TRUE(games[0].tag(TagFEN).isEmpty());
    EXPECT_EQ(games[0].result(), ResultUnknown);

    // bm with alternatives and a quoted id
    const Game &best = games[1];
    EXPECT_EQ(best.tag(TagWhite), QStringLiteral("opening"));
    EXPECT_EQ(best.plyCount(), 1);
    ASSERT_EQ(best.variationCount(0), 2);
    EXPECT_EQ(best.nodeToSan(best.nextMove(0)), QStringLiteral("Nf3"));
    EXPECT_EQ(best.nodeToSan(games[1].variations(0).at(0)), QStringLiteral("d4"));
    EXPECT_EQ(best.nodeToSan(games[1].variations(0).at(1)), QStringLiteral("c4"));

    // pv stops at the illegal move; the capital C0 is ignored
    EXPECT_EQ(games[2].plyCount(), 2);
    EXPECT_TRUE(games[2].precomment(0).isEmpty());

    // evaluation and mate texts go before the game, since the bm move ends the main line
    EXPECT_TRUE(games[3].hasNonstandardPosition());
    EXPECT_EQ(games[3].plyCount(), 1);
    EXPECT_EQ(games[3].precomment(0), QStringLiteral("[%eval 120] Mate in 3"));
    EXPECT_EQ(games[3].tag(TagECO), QStringLiteral("A00"));
    EXPECT_FALSE(games[3].tag(TagFEN).isEmpty());

    // a variation where no move follows continues the line; the comment after it, at the end
    // of the main line, goes before the game
    const Game &variation = games[4];
    EXPECT_EQ(variation.variationCount(0), 0);
    EXPECT_EQ(variation.plyCount(), 2);
    EXPECT_EQ(variation.precomment(0), QStringLiteral("after the variation"));
}

// Whatever a line stores is written out again: a v0-v9 line where no move follows is
// never left as a variation that no writer visits.
TEST(EpdImport, VariationsWhereNoMoveFollowsAreWritten)
{
    const QString start = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
    const struct
    {
        const char *operations;
        const char *written;
    } cases[] = {
        {"v0 e4 e5; c0 \"after\"", "{after} 1.e4 e5 *"},
        {"bm Nf3; v0 d5 c4; c0 \"line\"", "{line} 1.Nf3 d5 2.c4 *"},
        {"bm Nf3 d4; v0 Nf6", "1.Nf3 ( 1.d4 ) 1...Nf6 *"},
        {"v0 e4 e5; v1 Nf3 Nc6", "1.e4 e5 2.Nf3 Nc6 *"},
        {"pv e4 e5; v0 Nf3; c0 \"end\"", "{end} 1.e4 e5 2.Nf3 *"},
        {"bm e4; v0 d4", "1.e4 *"}, // not legal after bm: nothing added
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("variations.epd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const auto &c : cases)
        file.write((start + QLatin1String(c.operations) + QLatin1Char('\n')).toLatin1());
    file.close();
    EpdImport importer;
    ASSERT_TRUE(static_cast<bool>(importer.open(path, QString())));
    FormatPgn writer;
    writer.setMaxLineLength(0);
    for (const auto &c : cases) {
        ASSERT_TRUE(importer.hasNext()) << c.operations;
        EXPECT_EQ(writer.saveMoves(importer.next()).simplified(), QLatin1String(c.written)) << c.operations;
    }
}

TEST(EpdImport, MissingFileCannotBeOpened)
{
    EpdImport importer;
    EXPECT_TRUE(importer.open(QStringLiteral("/nonexistent/x.epd"), QString()).isError());
    EXPECT_FALSE(importer.hasNext());
    EXPECT_EQ(importer.progress(), 0);
}

TEST(EpdImport, OverlongLineIsSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.epd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * EpdImport::maxLineLength + 5, 'x'));
    file.write("\n8/8/8/8/8/8/8/K6k w - - id \"after\";\n");
    file.close();
    EpdImport importer;
    ASSERT_TRUE(static_cast<bool>(importer.open(path, QString())));
    ASSERT_TRUE(importer.hasNext());
    EXPECT_EQ(importer.next().tag(TagWhite), QStringLiteral("after"));
    EXPECT_FALSE(importer.hasNext());
}

TEST(EpdImport, LinesWithImpossiblePositionsAreSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impossible.epd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("8/8/8/8/8/8/8/8 w - - id \"no kings\";\n"
               "8/8/8/8/8/8/8/K6K w - - id \"two white kings\";\n"
               "P3k3/8/8/8/8/8/8/4K3 w - - id \"pawn on the last rank\";\n"
               "8/8/8/8/8/8/8/K6k w - - id \"fine\";\n");
    file.close();
    EpdImport importer;
    ASSERT_TRUE(static_cast<bool>(importer.open(path, QString())));
    QStringList read;
    while (importer.hasNext())
        read.append(importer.next().tag(TagWhite));
    EXPECT_EQ(read, QStringList({QStringLiteral("fine")}));
}
