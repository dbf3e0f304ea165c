/*
 * Checks a table view that sizes its columns from a text template, hides optional columns when
 * space runs short and moves through rows by key. Each test gives the view a plain item model
 * first, since the template and the column list refer to the model's columns. Widths are compared
 * with the view's own font metrics, so the results don't depend on the installed font.
 */
#include "tableview.h"

#include <appenvironment.h>

#include <QHeaderView>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// The titles are C0, C1 and so on, and the parent owns the model, so it goes away with the view.
QStandardItemModel *model(int rows, int columns, QObject *parent)
{
    auto *m = new QStandardItemModel(rows, columns, parent);
    for (int c = 0; c < columns; ++c)
        m->setHeaderData(c, Qt::Horizontal, QStringLiteral("C%1").arg(c));
    return m;
}

} // namespace

TEST(TableView, ColumnTemplates)
{
    TableView view;
    auto *m = model(3, 4, &view);
    m->setHeaderData(1, Qt::Horizontal, QStringLiteral("A rather long title"));
    view.setModel(m);
    // Each entry is a sample text: the column becomes as wide as the sample or its title,
    // whichever is wider, plus 12 pixels. The third entry, "=", gives -1 instead of a width, and
    // the fourth column has no entry.
    view.setColumnSizes(QStringLiteral("99,1,="));
    const QFontMetrics metrics = view.fontMetrics();
    const QFontMetrics header(view.horizontalHeader()->font());
    const QList<int> widths = view.columnWidths();
    ASSERT_EQ(widths.size(), 4);
    EXPECT_EQ(widths[0], qMax(metrics.horizontalAdvance(QStringLiteral("99")), header.horizontalAdvance(QStringLiteral("C0"))) + 12);
    EXPECT_EQ(widths[1], header.horizontalAdvance(QStringLiteral("A rather long title")) + 12) << "the title is wider";
    EXPECT_EQ(widths[2], -1);
    EXPECT_EQ(widths[3], metrics.horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 12) << "missing entries stretch";
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    view.setColumnSizes(QStringLiteral("99,1,="));
    EXPECT_EQ(view.columnWidths().size(), 4) << "one width per column after a second template";
}

TEST(TableView, OptionalColumnsHideInOrderAndReturnInReverse)
{
    TableView view;
    view.setModel(model(5, 10, &view));
    view.setColumnSizes(QStringLiteral("xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx,xxxxxxxx"));
    view.setOptionalColumns({5, 7, 9});
    const int w = view.columnWidths()[0];
    const int all = view.visibleColumnsWidth();
    ASSERT_EQ(all, 10 * w);
    view.resize(all * 2, 200);
    view.show();
    auto hidden = [&view] {
        QList<int> columns;
        for (int c = 0; c < 10; ++c)
            if (view.horizontalHeader()->isSectionHidden(c))
                columns.append(c);
        return columns;
    };
    // One pixel too few is enough to hide a column. After 5 is hidden, 9 widths remain, so the
    // next call at one pixel below that hides 7.
    view.showLessColumns(all - 1);
    EXPECT_EQ(hidden(), QList<int>({5}));
    view.showLessColumns(all - w - 1);
    EXPECT_EQ(hidden(), QList<int>({5, 7}));
    view.showLessColumns(all - 2 * w - 1);
    EXPECT_EQ(hidden(), QList<int>({5, 7, 9}));
    // Seven columns are showing and the room is one pixel short of nine. The eighth, column 9,
    // fits; column 7 would be the ninth and doesn't.
    view.showMoreColumns(all - w - 1);
    EXPECT_EQ(hidden(), QList<int>({5, 7})) << "9 comes back first, only when it fits entirely";
    view.showMoreColumns(all - 1);
    EXPECT_EQ(hidden(), QList<int>({5}));

    // A column the user hid never returns by widening.
    view.setColumnHidden(7, true);
    view.showMoreColumns(all * 2);
    // Column 5, hidden for lack of room, is back, but 7 stays hidden until showAllColumns is
    // called.
    EXPECT_EQ(hidden(), QList<int>({7}));
    view.showAllColumns();
    EXPECT_TRUE(hidden().isEmpty());
}

TEST(TableView, NavigationKeys)
{
    TableView view;
    view.setModel(model(50, 2, &view));
    view.resize(300, 21 * view.rowHeight(0) + 5);
    const int visible = view.visibleRowCount();
    ASSERT_GE(visible, 20);
    view.scrollKey(Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 49);
    view.scrollKey(Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 49);
    view.selectRow(3);
    view.scrollKey(Qt::Key_PageUp);
    EXPECT_EQ(view.currentIndex().row(), 0);
    view.scrollKey(Qt::Key_PageDown);
    // A page is as many rows as are visible, so one page down from row 0 lands on that number. The
    // page up from row 3 stopped at 0.
    EXPECT_EQ(view.currentIndex().row(), visible);
    view.scrollKey(Qt::Key_Home);
    EXPECT_EQ(view.currentIndex().row(), 0);
    view.scrollKey(Qt::Key_A);
    EXPECT_EQ(view.currentIndex().row(), 0);
}
