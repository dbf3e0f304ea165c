/*
 * Checks the table model behind a list of moves: sorting, cell texts, the message row and the
 * choice of a best move. Helpers build rows tagged with a game number, which the user role gives
 * back, so an order can be compared as a plain list of numbers. Moves are handed over with
 * setMoves, which replaces the earlier content and applies the current sort order.
 */
#include "movedatatablemodel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// All games of the row are counted as white wins, so the second argument is also its total. Rows
// share the same move unless one is given, which makes them equal for the sort.
MoveData moveTableRow(int game, int games, Move move = Move(12, 28))
{
    MoveData data(move);
    data.setGame(game);
    data.setResult(WhiteWins, games);
    data.setMoveText(QStringLiteral("1.m%1").arg(game));
    return data;
}

// The game numbers of the rows in display order.
QList<int> moveTableOrder(const MoveDataTableModel &model)
{
    QList<int> games;
    for (int r = 0; r < model.rowCount(); ++r)
        games.append(model.data(model.index(r, 0), Qt::UserRole).toInt());
    return games;
}

// An invalid value also comes out as an empty string, so tests that must tell the two apart ask
// the model directly.
QString moveTableCell(const MoveDataTableModel &model, int r, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(r, column), role).toString();
}

} // namespace

TEST(MoveDataTableModel, SortsStablyInBothDirections)
{
    MoveDataTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // A new model shows the most played first.
    model.setMoves({moveTableRow(1, 10), moveTableRow(2, 30), moveTableRow(3, 20)});
    EXPECT_EQ(moveTableOrder(model), (QList<int> {2, 3, 1}));

    // Equal games and equal moves keep their incoming order whichever the direction; different
    // moves with equal games put the greater move first when descending.
    const Move greater(13, 29), smaller(6, 21);
    model.setMoves({moveTableRow(1, 5), moveTableRow(2, 5), moveTableRow(3, 5, greater), moveTableRow(4, 5, smaller)});
    // Rows 1 and 2 have the same move and stay in that order here and in the ascending sort below.
    // Simply reversing this result would give 4, 2, 1, 3 there, which is wrong.
    EXPECT_EQ(moveTableOrder(model), (QList<int> {3, 1, 2, 4}));
    model.sort(MoveDataTableModel::GamesColumn, Qt::AscendingOrder);
    EXPECT_EQ(moveTableOrder(model), (QList<int> {4, 1, 2, 3}));

    MoveDataList years {moveTableRow(1, 1), moveTableRow(2, 1), moveTableRow(3, 1)};
    years[0].setLastYear(2001);
    years[1].setLastYear(1999);
    years[2].setLastYear(2001);
    // The order is chosen before the moves arrive and must still apply to them. Rows 1 and 3 share
    // 2001 and keep their order, with 1999 last.
    model.sort(MoveDataTableModel::YearColumn, Qt::DescendingOrder);
    model.setMoves(years);
    EXPECT_EQ(moveTableOrder(model), (QList<int> {1, 3, 2}));
    model.sort(MoveDataTableModel::YearColumn, Qt::AscendingOrder);
    EXPECT_EQ(moveTableOrder(model), (QList<int> {2, 1, 3}));
}

TEST(MoveDataTableModel, ColumnTexts)
{
    // Cell texts follow the default locale, so it is fixed here to make the separators
    // predictable.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MoveDataTableModel model;
    MoveData played = moveTableRow(1, 1234);
    played.setAverageRating(2400);
    played.setRatingPerformance(2385);
    played.setLastYear(2020);
    played.setPlayability(12.345);
    // Adds two draws to the 1234 white wins, which makes the total of 1,236 expected below.
    played.setResult(Draw, 2);
    MoveData gaining = moveTableRow(2, 3);
    gaining.setAverageRating(2400);
    gaining.setRatingPerformance(2420);
    gaining.setPlayability(0.01);
    MoveData novelty = moveTableRow(3, 0);
    model.setMoves({played, gaining, novelty});

    EXPECT_EQ(moveTableCell(model, 0, 0), QStringLiteral("1.m1"));
    EXPECT_EQ(moveTableCell(model, 0, 1), QStringLiteral("1,236"));
    EXPECT_EQ(moveTableCell(model, 0, 2), QStringLiteral("0 1234 2 0 "));
    EXPECT_EQ(moveTableCell(model, 0, 3), QStringLiteral("2400"));
    // The performance relative to the average rating, with its sign: 2385 - 2400 = -15, and 2420 -
    // 2400 = +20 in the next row.
    EXPECT_EQ(moveTableCell(model, 0, 4), QStringLiteral("-15"));
    EXPECT_EQ(moveTableCell(model, 0, 5), QStringLiteral("2020"));
    EXPECT_EQ(moveTableCell(model, 0, 6), QStringLiteral("12.3%"));
    EXPECT_EQ(moveTableCell(model, 1, 4), QStringLiteral("+20"));
    // A playability of 0.01 leaves the cell empty instead of showing 0.0%.
    EXPECT_EQ(moveTableCell(model, 1, 6), QString());
    // A move without games is labelled in place of a zero, and its rating, year and playability
    // cells stay empty.
    EXPECT_EQ(moveTableCell(model, 2, 1), QStringLiteral("Novelty"));
    for (int column : {3, 4, 5, 6})
        EXPECT_EQ(moveTableCell(model, 2, column), QString()) << column;

    EXPECT_TRUE(moveTableCell(model, 0, 2, Qt::ToolTipRole).contains(QStringLiteral("<b>White wins:</b> 1,234")));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Play%"));
    EXPECT_EQ(MoveDataTableModel::signedNonZero(0), QString());

    QLocale::setDefault(QLocale(QLocale::German));
    // The moves were not set again, so the text has to be formatted when it is read and not when
    // the row is stored.
    EXPECT_EQ(moveTableCell(model, 0, 6), QStringLiteral("12,3%"));
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST(MoveDataTableModel, MessageRowReplacesTheMoves)
{
    MoveDataTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setMoves({moveTableRow(1, 3), moveTableRow(2, 4)});
    EXPECT_TRUE(model.hasMoves());
    // The message takes the place of all moves as a single row, with text in the first column
    // alone. Asking for a move then gives one that is not legal, so callers need no separate check
    // for the message.
    model.setMessage(QStringLiteral("Searching"), Qt::darkGreen);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.hasMoves());
    EXPECT_EQ(moveTableCell(model, 0, 0), QStringLiteral("Searching"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.move(model.index(0, 0)).isLegal());
    EXPECT_FALSE(model.bestMove().isLegal());
    model.setMoves({moveTableRow(1, 3)});
    EXPECT_TRUE(model.hasMoves());
    EXPECT_EQ(model.move(model.index(0, 0)), Move(12, 28));
}

TEST(MoveDataTableModel, BestMoveIsTheMostPlayableWhenGood)
{
    MoveDataTableModel model;
    MoveData dubious = moveTableRow(1, 3, Move(13, 29));
    dubious.setMoveText(QStringLiteral("1.f4?!"));
    dubious.setPlayability(60);
    MoveData good = moveTableRow(2, 5);
    good.setPlayability(40);
    model.setMoves({dubious, good});
    // Neither row qualifies: the first has a high playability but its text is marked "?!", and the
    // second is unmarked but 40 is too low.
    EXPECT_FALSE(model.bestMove().isLegal());
    good.setPlayability(60);
    MoveData first = moveTableRow(3, 1, Move(11, 27));
    first.setPlayability(60);
    // The most games first gives good (5), dubious (3), first (1). Good and first tie at 60, and
    // good wins although it was handed over last.
    model.setMoves({first, dubious, good});
    // Ties go to the first row in display order (most games first).
    EXPECT_EQ(model.bestMove(), Move(12, 28));
}
