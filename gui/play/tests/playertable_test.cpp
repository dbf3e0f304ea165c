// The player results table: its rows, heights, column sizes, and the searches of a click on a
// row or a press on one segment of its result bar.
#include <playertablemodel.h>
#include <playertableview.h>

#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the player results table at two levels: the model's cells, roles and bounds directly, and
// the view's sizes and mouse handling through simulated presses. tally() builds the counts for a
// row, and BarTable shows a view with a bar of known width so that a pixel offset can be tied to
// one result. A press on a bar segment emits a search at once, while elsewhere it takes a whole
// click. Some tests change the default locale for digit grouping and set it back to C at their
// end.
Results tally(int unknown, int whiteWins, int draws, int blackWins)
{
    Results results;
    results[ResultUnknown] = unknown;
    results[WhiteWins] = whiteWins;
    results[Draw] = draws;
    results[BlackWins] = blackWins;
    return results;
}

// A view whose Result column's bar is exactly `bar` pixels wide.
struct BarTable
{
    explicit BarTable(const PlayerResults &rows, int bar = 100)
    {
        view.setResults(rows);
        view.resize(600, 200);
        view.show();
        const int advance = view.fontMetrics().horizontalAdvance(QStringLiteral("100%"));
        // The mode is fixed first, since a header that sizes its sections itself could override
        // the width set next.
        view.horizontalHeader()->setSectionResizeMode(PlayerTableModel::ResultColumn, QHeaderView::Fixed);
        // With a bar of 100 and a text advance of 30 the section is 141 pixels wide. The bar
        // starts at 36, covers 100 pixels and leaves 5 on the right.
        view.horizontalHeader()->resizeSection(PlayerTableModel::ResultColumn, bar + advance + 11);
        // The bar starts advance + 6 pixels into the cell.
        barLeft = view.visualRect(view.model()->index(0, PlayerTableModel::ResultColumn)).left() + advance + 6;
    }
    // The search of a press at a bar offset in a row; empty when the press is an ordinary one.
    QString pressAt(int row, int offset)
    {
        // A new spy for each press, so its first entry can only come from this press. No release
        // follows, so an ordinary press does not become a click and nothing is emitted.
        QSignalSpy spy(&view, &PlayerTableView::search);
        const QRect cell = view.visualRect(view.model()->index(row, PlayerTableModel::ResultColumn));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(barLeft + offset, cell.center().y()));
        return spy.isEmpty() ? QString() : spy.first().first().toString();
    }

    PlayerTableView view;
    // Taken from row 0 but used for each row, because the bar starts at the same distance into the
    // cell whatever percentage is drawn.
    int barLeft = 0;
};

} // namespace

TEST(PlayerTable, RowsAndColumns)
{
    // The grouping comma in "1,234" (1000 + 200 + 34) depends on the default locale, so it is
    // pinned here. The checks are EXPECTs, which do not return early, so the reset at the end is
    // reached.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PlayerTableModel model;
    model.setTooltips({QStringLiteral("Wins by the player"), QStringLiteral("Losses by the player")});
    model.setResults({{QStringLiteral("All games"), tally(0, 1000, 200, 34), QStringLiteral("q"), {}},
        {QStringLiteral("Sicilian"), tally(0, 1, 0, 0), QStringLiteral("ECO:B20-B99 x"), QStringLiteral("B20-B99")}});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    // The model is a flat table: a valid parent index has no child rows.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("1,234"));
    EXPECT_EQ(model.index(0, 2).data().toString(), tally(0, 1000, 200, 34).toString());
    EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("B20-B99"));
    // This row was given no tooltip text, and the model answers with an invalid value.
    EXPECT_FALSE(model.index(0, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_TRUE(model.index(0, 2).data(Qt::ToolTipRole).toString().contains(QStringLiteral("Wins by the player")));
    EXPECT_EQ(model.index(1, 2).data(PlayerTableModel::SearchRole).toString(), QStringLiteral("ECO:B20-B99 x"));
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Games"));
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.result(1), tally(0, 1, 0, 0));
    EXPECT_EQ(model.result(2), Results()) << "past the end";
    EXPECT_EQ(model.result(-1), Results());
    QLocale::setDefault(QLocale::c());
}

// The view grows with its rows, but its minimum stops at four. With a header of 25 and rows of 20
// pixels, seven rows give a minimum of 25 + 4 * 20 + 2 = 107 and a maximum of 25 + 7 * 20 + 2 =
// 167.
TEST(PlayerTable, HeightFollowsTheRows)
{
    PlayerTableView view;
    const int header = view.horizontalHeader()->sizeHint().height();
    const int row = view.verticalHeader()->defaultSectionSize();
    view.setResults({});
    EXPECT_EQ(view.maximumHeight(), header + 2) << "no rows: the header alone";
    PlayerResults seven;
    for (int i = 0; i < 7; ++i)
        seven.append({QString::number(i), tally(0, 1, 0, 0), {}, {}});
    view.setResults(seven);
    EXPECT_EQ(view.minimumHeight(), header + 4 * row + 2);
    EXPECT_EQ(view.maximumHeight(), header + 7 * row + 2);
}

// The column is measured with one nine more than the count has digits: 0 gives "99", and the five
// digits of 12345 give "999,999", with the separator included. This leaves room for the count to
// grow without a new layout.
TEST(PlayerTable, GamesColumnSizedForOneMoreDigit)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PlayerTableView view;
    const QFontMetrics metrics = view.fontMetrics();
    // The title is measured in the header's own font, which may differ from the cells'. It sets
    // the lower limit, so small counts do not cut off "Games".
    const int header = QFontMetrics(view.horizontalHeader()->font()).horizontalAdvance(QStringLiteral("Games")) + 12;
    const struct
    {
        int games;
        const char *sample;
    } cases[] = {{0, "99"}, {12345, "999,999"}};
    for (const auto &c : cases) {
        view.setMaximumGameCount(c.games);
        EXPECT_EQ(view.columnWidths().at(1),
            std::max(metrics.horizontalAdvance(QString::fromLatin1(c.sample)) + 12, header))
            << c.games;
    }
    QLocale::setDefault(QLocale::c());
}

// With 3 wins and 1 draw on 100 pixels the wins end at 3 * 100 / 4 = 75. Offsets 0 to 74 therefore
// search the wins, 75 to 99 the draws, and 100 is already past the bar. The absent losses have no
// segment.
TEST(PlayerTable, PressesOnTheBarSearchOneResult)
{
    // The last field is the colour the player had. Counts are kept from his side, so for Black his
    // wins sit under WhiteWins and the search has to ask for 0-1 instead of 1-0.
    BarTable table({{QStringLiteral("White"), tally(0, 3, 1, 0), QStringLiteral("White:\"A!\""), {}, White},
        {QStringLiteral("Black"), tally(0, 3, 1, 0), QStringLiteral("Black:\"A!\""), {}, Black},
        {QStringLiteral("Sicilian"), tally(0, 3, 1, 0), QStringLiteral("ECO:B20-B99 Black:\"A!\""), {}, Black},
        {QStringLiteral("Unknown"), tally(5, 0, 0, 0), QStringLiteral("U"), {}}});
    const struct
    {
        int row;
        int offset;
        const char *search; // null: an ordinary press
    } cases[] = {
        {0, -20, "White:\"A!\" Result:1-0"}, // over the percentage text: the first segment
        {0, 0, "White:\"A!\" Result:1-0"},
        {0, 74, "White:\"A!\" Result:1-0"},
        {0, 75, "White:\"A!\" Result:½-½"},
        {0, 99, "White:\"A!\" Result:½-½"},
        {0, 100, nullptr},
        {1, 0, "Black:\"A!\" Result:0-1"}, // the player's Black games: his wins first
        {1, 80, "Black:\"A!\" Result:½-½"},
        {2, 10, "ECO:B20-B99 Black:\"A!\" Result:0-1"}, // and so his Black openings
        {3, 10, nullptr}, // unknown results only: no bar
    };
    for (const auto &c : cases) {
        // The draw searches contain ½, which takes more than one byte in UTF-8.
        const QString expected = c.search ? QString::fromUtf8(c.search) : QString();
        EXPECT_EQ(table.pressAt(c.row, c.offset), expected) << c.row << " at " << c.offset;
    }
}

TEST(PlayerTable, ClickOnARowSearchesItsGames)
{
    BarTable table({{QStringLiteral("Unknown"), tally(5, 0, 0, 0), QStringLiteral("U"), {}},
        {QStringLiteral("White"), tally(0, 3, 1, 0), QStringLiteral("W"), {}, White}});
    QSignalSpy spy(&table.view, &PlayerTableView::search);
    for (int row = 0; row < 2; ++row) {
        for (int column : {0, 2}) {
            const QRect cell = table.view.visualRect(table.view.model()->index(row, column));
            // Ten pixels into the bar lies in the first segment of row 1, which has 3 wins in 4
            // games. In row 0 the same point is an ordinary part of the cell, since its games have
            // no result.
            const QPoint point = column == 0 ? cell.center() : QPoint(table.barLeft + 10, cell.center().y());
            QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, point);
        }
    }
    // The bar press of the row with finished games is a segment search, not a click.
    ASSERT_EQ(spy.size(), 4);
    EXPECT_EQ(spy.at(0).first().toString(), QStringLiteral("U"));
    EXPECT_EQ(spy.at(1).first().toString(), QStringLiteral("U"));
    EXPECT_EQ(spy.at(2).first().toString(), QStringLiteral("W"));
    EXPECT_EQ(spy.at(3).first().toString(), QStringLiteral("W Result:1-0"));
}

// A segment press is consumed with its release: it never completes a click, not even on the
// cell that an ordinary click pressed before.
TEST(PlayerTable, ASegmentPressNeverEndsInAClick)
{
    BarTable table({{QStringLiteral("White"), tally(0, 3, 1, 0), QStringLiteral("W"), {}, White}});
    QSignalSpy spy(&table.view, &PlayerTableView::search);
    const QRect cell = table.view.visualRect(table.view.model()->index(0, PlayerTableModel::ResultColumn));
    // Offset 100 is the first pixel past the bar, so this is an ordinary click that leaves the
    // cell as the last one pressed.
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, QPoint(table.barLeft + 100, cell.center().y()));
    // Same cell, now on a segment: the search must come from the press, and the release must not
    // add the row's own search.
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, QPoint(table.barLeft + 10, cell.center().y()));
    // A third entry would mean that the release was taken as a click on the cell pressed before.
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).first().toString(), QStringLiteral("W"));
    EXPECT_EQ(spy.at(1).first().toString(), QStringLiteral("W Result:1-0"));
}
