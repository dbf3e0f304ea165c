// The lines file that the opening index and the helper's move tree are made of: derived from the
// opening list, and read back into the lines it was written from.
#include "openinglines.h"

#include "test_paths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString sourceFile(const char *name)
{
    return QString::fromStdString(testpaths::sourceDir()) + QLatin1String(name);
}

} // namespace

// The shipped file holds what the derivation gives for the shipped list: when the list changes, the
// file is written again (see resources/eco/SOURCES.md), and the index and the helper follow.
TEST(OpeningLinesFile, ShippedLinesFollowTheList)
{
    OpeningLines lines;
    QString error;
    ASSERT_TRUE(lines.read(sourceFile("/resources/eco/openings.tsv"), &error)) << qPrintable(error);
    lines.link();
    QFile shipped(sourceFile("/resources/eco/openinglines.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shipped.readAll() == lines.linesFile())
        << "resources/eco/openinglines.txt is not what opening-index-gen --lines derives from openings.tsv";
}

TEST(OpeningLinesFile, ReadsBackTheLinesItWasWrittenFrom)
{
    OpeningLines lines;
    QString error;
    // Two listed positions linked from the start, one that nothing reaches.
    ASSERT_TRUE(lines.setPositions({{QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"),
                                        QStringLiteral("B00"), QStringLiteral("King's Pawn"), Board()},
                                       {QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -"),
                                           QStringLiteral("C40"), QStringLiteral("King's Knight"), Board()},
                                       {QStringLiteral("4k3/8/8/8/8/8/8/4K3 w - -"), QStringLiteral("A00"),
                                           QStringLiteral("Bare kings"), Board()}},
        &error))
        << qPrintable(error);
    lines.link();
    const QByteArray text = lines.linesFile();
    EXPECT_TRUE(text.startsWith("epd\tline\n"));
    EXPECT_TRUE(text.contains("/RNBQKB1R b KQkq -\te2e4 e7e5 g1f3\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("4k3/8/8/8/8/8/8/4K3 w - -\t\n")) << text.constData();

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("lines.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QList<QList<Move>> read;
    ASSERT_TRUE(OpeningLines::readLinesFile(file.fileName(), &read, &error)) << qPrintable(error);
    EXPECT_EQ(read, lines.lines());

    // A move that does not play is refused with its line number.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("epd\tline\nx\te2e4\ny\te2e4 e2e4\n");
    file.close();
    EXPECT_FALSE(OpeningLines::readLinesFile(file.fileName(), &read, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral(":3: illegal move e2e4"))) << qPrintable(error);
}
