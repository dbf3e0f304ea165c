/*
 * Checks the CSV export on two levels: how a single field is quoted, and what whole files hold
 * after an export. The file tests build games in memory, save them into a temporary folder and
 * compare the complete text, so a changed column, separator or line end shows up. The last test
 * also covers exports that fail and what they leave on disk.
 */
#include "csvexport.h"
#include "gamesource.h"
#include "printers.h"
#include "writer_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty text, so a missing export fails the comparison with
// the title line.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString titleLine
    = QStringLiteral("Nr,White,White Elo,Black,Black Elo,Event,Site,Round,Date,Result,ECO,Length\n");

} // namespace

// Two steps are combined here. A field that starts with =, +, - or @ gets an apostrophe in front,
// so that a spreadsheet takes it as text; a field with a comma, a quote or a line break is then
// wrapped in quotes and its inner quotes are doubled. The =HYPERLINK case needs both.
TEST(CsvExport, QuotesFieldsAndDefusesFormulas)
{
    CsvExport csv;
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("Carlsen, M."), QStringLiteral("\"Carlsen, M.\"")},
        {QStringLiteral("Oslo"), QStringLiteral("Oslo")},
        {QStringLiteral("Say \"hi\""), QStringLiteral("\"Say \"\"hi\"\"\"")},
        {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"")},
        {QStringLiteral("+1"), QStringLiteral("'+1")},
        {QStringLiteral("-"), QStringLiteral("'-")},
        {QStringLiteral("@SUM"), QStringLiteral("'@SUM")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(csv.quote(c.in), c.out) << c.in.toStdString();
    // Zero stands for an unknown number and gives an empty field, not "0".
    EXPECT_EQ(csv.quote(0), QString());
    EXPECT_EQ(csv.quote(2710), QStringLiteral("2710"));
}

TEST(CsvExport, WritesOneLinePerGame)
{
    QTemporaryDir dir;
    // 41 plies of knight moves.
    Game game;
    for (int ply = 0; ply < 41; ++ply) {
        // The knights go out and back in a cycle of four plies: Nf3, Nc6, Ng1, Nb8. Ply 40 starts
        // a new cycle, so White moves last and the ply count is odd.
        const bool out = (ply / 2) % 2 == 0;
        if (ply % 2 == 0)
            game.addMove(out ? QStringLiteral("Nf3") : QStringLiteral("Ng1"));
        else
            game.addMove(out ? QStringLiteral("Nc6") : QStringLiteral("Nb8"));
    }
    game.goToStart();
    game.setTag(TagWhite, QStringLiteral("Carlsen, Magnus"));
    game.setTag(TagWhiteElo, QStringLiteral("2850"));
    game.setTag(TagBlack, QStringLiteral("Caruana"));
    game.setTag(TagSite, QStringLiteral("Oslo"));
    game.setTag(TagDate, QStringLiteral("2024.??.??"));
    game.setTag(TagECO, QStringLiteral("A04"));
    game.setResult(Draw);
    Game unknown;
    unknown.setTag(TagEvent, QStringLiteral("=cmd|' /C calc'!A0"));
    MemoryGameSource source(QStringLiteral("db"), {game, unknown});
    CsvExport csv;
    ASSERT_TRUE(csv.saveFilter(source, dir.filePath(QStringLiteral("list.csv"))));
    // The date is cut to its year, and 41 plies count as 21 moves because a half move is rounded
    // up. The game without moves has an empty length. Its event has an apostrophe in front but no
    // quotes, since it holds neither a comma nor a double quote.
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("list.csv"))),
        titleLine
            + QStringLiteral("1,\"Carlsen, Magnus\",2850,Caruana,,,Oslo,,2024,\u00bd-\u00bd,A04,%1\n").arg(21)
            + QStringLiteral("2,,,,,'=cmd|' /C calc'!A0,,,,*,,\n"));
    EXPECT_EQ(game.plyCount(), 41);
    EXPECT_EQ((game.plyCount() + 1) / 2, 21);
}

TEST(CsvExport, EmptySetWritesTheTitleLineAndFailuresKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    CsvExport csv;
    ASSERT_TRUE(csv.saveFilter(MemoryGameSource(), path));
    EXPECT_EQ(readText(path), titleLine);

    MemoryGameSource blocked(QStringLiteral("db"), {Game()});
    // The target still holds the title line from the export above, so the check after this one
    // shows that a refused reading does not touch it.
    blocked.setReadBlockReason(QStringLiteral("locked"));
    EXPECT_FALSE(csv.saveFilter(blocked, path));
    EXPECT_EQ(readText(path), titleLine);

    // A folder already has the target's name, so no file can be written there.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.csv")));
    EXPECT_FALSE(csv.saveFilter(MemoryGameSource(), dir.filePath(QStringLiteral("folder.csv"))));
    EXPECT_FALSE(csv.errorString().isEmpty());
}
