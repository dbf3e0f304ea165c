// The ECO browser: the compiled-in list (every line legal and classified inside its own
// range), the name filter with its current row, look-up by code, and damaged list files.
#include "ecobrowserdialog.h"

#include <appenvironment.h>
#include <boardview.h>
#include <ecoclassification.h>
#include <game.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

const QString startFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

QListView *list(EcoBrowserDialog &dialog)
{
    return dialog.findChild<QListView *>(QStringLiteral("openingList"));
}

QStringList shownNames(EcoBrowserDialog &dialog)
{
    QStringList names;
    const QAbstractItemModel *model = list(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

QString boardFen(EcoBrowserDialog &dialog)
{
    return dialog.findChild<BoardView *>(QStringLiteral("boardView"))->board().toFen();
}

QString rangeText(EcoBrowserDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("rangeLabel"))->text();
}

void setFilter(EcoBrowserDialog &dialog, const QString &text)
{
    dialog.findChild<QLineEdit *>(QStringLiteral("filterEdit"))->setText(text);
}

QString writeList(QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// A whole code or both ends of a range.
bool inRange(const QString &range, const QString &code)
{
    const QStringList ends = range.split(QLatin1Char('-'));
    return ends.first() <= code && code <= ends.last();
}

} // namespace

// The shipped list: 105 entries in file order, every moves line read to its end with each token
// a legal move, and the classification of the line's position inside the entry's range.
TEST(EcoBrowserDialog, ShippedListIsLegalAndClassifiedInItsRanges)
{
    ASSERT_TRUE(Game::loadEcoFile(QString::fromLatin1(EcoClassification::ResourcePath)));
    // Lines whose position the classification files under another code than the entry's.
    const QMap<QString, QString> exceptions = {
        // The public list files 1.d4 Nf6 2.c4 e6 under A50 and begins E00 only with 3.g3 or
        // 3.Qb3, which name other entries.
        {QStringLiteral("E00-E59"), QStringLiteral("A50")},
    };
    std::unique_ptr<QStandardItemModel> model(EcoBrowserDialog::ecoModel());
    ASSERT_EQ(model->rowCount(), 105);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Irregular"));
    EXPECT_EQ(model->item(0)->data(EcoBrowserDialog::EcoRole), QStringLiteral("A00"));
    EXPECT_EQ(model->item(0)->data(EcoBrowserDialog::FenRole), startFen);
    EXPECT_EQ(model->item(10)->data(EcoBrowserDialog::EcoRole), QStringLiteral("A40-A50"));
    EXPECT_EQ(model->item(104)->text(), QStringLiteral("King's Indian Defence"));

    QFile file(QStringLiteral(":data/eco/ecobrowser.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 * 105 - 1); // A00's moves line is empty
    int row = 0;
    for (int i = 0; i < lines.size(); ++i, ++row) {
        const QStandardItem *item = model->item(row);
        const QString code = item->data(EcoBrowserDialog::EcoRole).toString();
        ASSERT_TRUE(lines.at(i).startsWith(code + QLatin1Char(' '))) << lines.at(i).toStdString();
        if (code == QLatin1String("A00"))
            continue;
        const QString moves = lines.at(++i);
        ASSERT_TRUE(moves.endsWith(QLatin1String(" 1/2"))) << moves.toStdString();
        Game game;
        for (QString token : moves.split(QLatin1Char(' '))) {
            if (token == QLatin1String("1/2"))
                break;
            token = token.mid(token.indexOf(QLatin1Char('.')) + 1);
            ASSERT_NE(game.addMove(token), Game::NoNode) << code.toStdString() << ": " << token.toStdString();
        }
        EXPECT_EQ(game.position().toFen(), item->data(EcoBrowserDialog::FenRole).toString()) << code.toStdString();
        const QString classified = game.eco();
        if (exceptions.contains(code))
            EXPECT_EQ(classified, exceptions.value(code)) << code.toStdString();
        else
            EXPECT_TRUE(inRange(code, classified)) << code.toStdString() << " classified " << classified.toStdString();
    }
    EXPECT_EQ(row, 105);
}

TEST(EcoBrowserDialog, MovesLinesSkipWhatIsNoMove)
{
    const struct
    {
        const char *moves;
        const char *fen; // empty: the starting position
    } cases[] = {
        {"", ""},
        {"1. 1/2", ""}, // a lone move number and the final token
        {"1.d4 Nf6 2.c4 e6 3.Nf3 Bb4+ 1/2", "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 2 4"},
        {"1.e4 Ke2 e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"1.e4  e5 -- 2.Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    };
    for (const auto &c : cases) {
        const QString expected = *c.fen ? QString::fromLatin1(c.fen) : startFen;
        EXPECT_EQ(EcoBrowserDialog::movesToFen(QString::fromLatin1(c.moves)), expected) << c.moves;
    }
}

// A list that cannot be opened gives no rows; a head line without a blank is all code, and a
// head line at the very end stands for the starting position. A lone LF ends a line as CR LF does.
TEST(EcoBrowserDialog, ReadsDamagedListFiles)
{
    std::unique_ptr<QStandardItemModel> missing(
        EcoBrowserDialog::ecoModel(QStringLiteral("/nonexistent/ecobrowser.txt"), nullptr));
    EXPECT_EQ(missing->rowCount(), 0);

    QTemporaryDir dir;
    const QString path = writeList(dir, "\r\n\r\nE60-E99\r\n1.d4 Nf6 2.c4 g6 1/2\n\nB01 Scandinavian Defence\r\n1.e4 d5 1/2\r\n\r\nC44 Open game");
    std::unique_ptr<QStandardItemModel> model(EcoBrowserDialog::ecoModel(path, nullptr));
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->item(0)->text(), QString());
    EXPECT_EQ(model->item(0)->data(EcoBrowserDialog::EcoRole), QStringLiteral("E60-E99"));
    EXPECT_EQ(model->item(0)->data(EcoBrowserDialog::FenRole),
              QStringLiteral("rnbqkb1r/pppppp1p/5np1/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3"));
    EXPECT_EQ(model->item(1)->text(), QStringLiteral("Scandinavian Defence"));
    EXPECT_EQ(model->item(2)->text(), QStringLiteral("Open game"));
    EXPECT_EQ(model->item(2)->data(EcoBrowserDialog::FenRole), startFen);
}

// Typing a name keeps the matching openings in name order; when the current row is hidden, the
// first remaining row becomes current and shows its position and code.
TEST(EcoBrowserDialog, FiltersByNameAndKeepsARowCurrent)
{
    apptest::resetSettings();
    EcoBrowserDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select opening"));
    EXPECT_EQ(shownNames(dialog).size(), 105);
    EXPECT_TRUE(dialog.eco().isEmpty());
    EXPECT_EQ(boardFen(dialog), startFen);

    dialog.setEco(QStringLiteral("C42"));
    ASSERT_EQ(dialog.eco(), QStringLiteral("C42"));
    EXPECT_EQ(rangeText(dialog), QStringLiteral("C42"));
    EXPECT_EQ(boardFen(dialog), QStringLiteral("rnbqkb1r/pppp1ppp/5n2/4N3/4P3/8/PPPP1PPP/RNBQKB1R b KQkq - 0 3"));

    setFilter(dialog, QStringLiteral("sicilian"));
    QStringList names = shownNames(dialog);
    ASSERT_EQ(names.size(), 18);
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith(QLatin1String("Sicilian Defence"))) << name.toStdString();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.first(), QStringLiteral("Sicilian Defence"));
    EXPECT_EQ(dialog.eco(), QStringLiteral("B20-B99"));
    EXPECT_EQ(rangeText(dialog), QStringLiteral("B20-B99"));
    EXPECT_EQ(boardFen(dialog), QStringLiteral("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));

    // A still visible current row stays current.
    dialog.setEco(QStringLiteral("B90-B99"));
    setFilter(dialog, QStringLiteral("sicilian defence, n"));
    EXPECT_EQ(shownNames(dialog), QStringList{QStringLiteral("Sicilian Defence, Najdorf")});
    EXPECT_EQ(dialog.eco(), QStringLiteral("B90-B99"));

    // No match: no current row, the starting position and an empty label.
    setFilter(dialog, QStringLiteral("xyzzy"));
    EXPECT_TRUE(shownNames(dialog).isEmpty());
    EXPECT_TRUE(dialog.eco().isEmpty());
    EXPECT_EQ(boardFen(dialog), startFen);
    EXPECT_TRUE(rangeText(dialog).isEmpty());

    setFilter(dialog, QString());
    EXPECT_EQ(shownNames(dialog).size(), 105);
}

TEST(EcoBrowserDialog, FindsCodesOnlyAsWritten)
{
    apptest::resetSettings();
    const struct
    {
        const char *eco;
        const char *name; // empty: no row current
    } cases[] = {
        {"B20-B99", "Sicilian Defence"},
        {"A44", "Old Benoni"},
        {"D30-D69", "Queen's Gambit Declined"},
        {"B25", ""}, // only inside ranges
        {"b20-b99", ""},
        {"B20", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        EcoBrowserDialog dialog;
        dialog.setEco(QString::fromLatin1(c.eco));
        const QModelIndex current = list(dialog)->currentIndex();
        EXPECT_EQ(current.data().toString(), QString::fromUtf8(c.name)) << c.eco;
        EXPECT_EQ(dialog.eco(), *c.name ? QString::fromLatin1(c.eco) : QString()) << c.eco;
    }
}

// Choosing "Irregular" with a double click shows the starting position and accepts with "A00".
TEST(EcoBrowserDialog, DoubleClickAcceptsTheRow)
{
    apptest::resetSettings();
    EcoBrowserDialog dialog;
    dialog.setEco(QStringLiteral("C89"));
    setFilter(dialog, QStringLiteral("IRREG"));
    ASSERT_EQ(shownNames(dialog), QStringList{QStringLiteral("Irregular")});
    EXPECT_EQ(boardFen(dialog), startFen);
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QListView *view = list(dialog);
    const QPoint centre = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.eco(), QStringLiteral("A00"));
    EXPECT_EQ(rangeText(dialog), QStringLiteral("A00"));
}
