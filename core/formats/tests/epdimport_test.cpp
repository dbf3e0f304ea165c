#include "epdimport.h"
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

    // a comment after a variation belongs to the variation's last move
    const Game &variation = games[4];
    ASSERT_EQ(variation.variationCount(0), 1);
    const quint16 e4 = variation.variations(0).at(0);
    const quint16 e5 = variation.nextMove(e4);
    EXPECT_EQ(variation.comment(e5), QStringLiteral("after the variation"));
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
