/*
 * Shows groups of games in a table whose height limits follow its row count, and turns mouse input
 * into search texts. A press is first measured against the result bar: on a segment it emits the
 * row's search narrowed to one result, and the base view sees neither that press nor its release.
 * Other presses go to the base view, whose clicked signal emits the row's plain search.
 */
#include "playertableview.h"

#include "playertablemodel.h"

#include <pgnstandard.h>
#include <resultitemdelegate.h>
#include <textitemdelegate.h>

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

PlayerTableView::PlayerTableView(QWidget *parent)
    : TableView(parent)
    , m_model(new PlayerTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new TextItemDelegate(this));
    setItemDelegateForColumn(PlayerTableModel::ResultColumn, new ResultItemDelegate(this));
    viewport()->setCursor(Qt::PointingHandCursor);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    setOptionalColumns({PlayerTableModel::GamesColumn});
    setMaximumGameCount(0);
    connect(this, &QAbstractItemView::clicked, this,
        [this](const QModelIndex &index) { emit search(index.data(PlayerTableModel::SearchRole).toString()); });
    autosize(0);
}

void PlayerTableView::setResults(const PlayerResults &results)
{
    m_model->setResults(results);
    autosize(int(results.size()));
}

void PlayerTableView::autosize(int rows)
{
    const int header = horizontalHeader()->sizeHint().height();
    const int row = verticalHeader()->defaultSectionSize();
    // With a header of 24 and rows of 20 pixels, ten rows give a minimum of 24 + 80 + 2 = 106 and
    // a maximum of 226, so a layout can shrink the table to four rows.
    setMinimumHeight(header + row * std::clamp(rows, 1, 4) + 2);
    setMaximumHeight(header + row * rows + 2);
}

void PlayerTableView::setMaximumGameCount(int games)
{
    // The sample is one digit longer than the greatest count: 250 has three digits, so the column
    // is sized for 9999, grouped by the locale.
    const int digits = int(QString::number(games).size());
    const qlonglong nines = QString(digits + 1, QLatin1Char('9')).toLongLong();
    // The sizes are separated by commas: a grouping comma of the sample becomes a point,
    // which is as wide in the usual fonts.
    QString sample = QStringLiteral("%L1").arg(nines);
    sample.replace(QLatin1Char(','), QLatin1Char('.'));
    setColumnSizes(QStringLiteral("*,%1,*").arg(sample));
}

void PlayerTableView::setTooltips(const QList<QString> &labels)
{
    m_model->setTooltips(labels);
}

QString PlayerTableView::segmentSearch(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != PlayerTableModel::ResultColumn)
        return {};
    const QRect cell = visualRect(index);
    const int advance = fontMetrics().horizontalAdvance(QStringLiteral("100%"));
    // The bar starts one "100%" text and 6 pixels right of the cell's edge. These margins must
    // match what the column's delegate paints, or presses pick the wrong segment.
    const int offset = point.x() - cell.left() - advance - 6;
    const int width = cell.right() - cell.left() - advance - 10;
    const Results tally = m_model->result(index.row());
    const int finished = tally.finishedGames();
    // Without a finished game there is nothing to pick, and the divisions below would be by zero.
    if (finished == 0)
        return {};
    Result result;
    if (offset < tally.at(WhiteWins) * width / finished)
        result = WhiteWins;
    else if (offset < (tally.at(WhiteWins) + tally.at(Draw)) * width / finished)
        result = Draw;
    else if (offset < width)
        result = BlackWins;
    else
        return {};
    // The rows of a player's Black games count his wins first.
    if (m_model->row(index.row()).color == Black && result != Draw)
        result = result == WhiteWins ? BlackWins : WhiteWins;
    // The search names the game's result, not the player's: in a row of Black games the leftmost
    // segment, his wins, has become BlackWins by now.
    return index.data(PlayerTableModel::SearchRole).toString() + QStringLiteral(" Result:")
        + PgnStandard::resultToString(result);
}

void PlayerTableView::mousePressEvent(QMouseEvent *event)
{
    const QString text = segmentSearch(event->position().toPoint());
    // Set before the signal goes out, and kept until the release, which has to be swallowed too.
    m_segmentPressed = !text.isEmpty();
    if (!m_segmentPressed) {
        TableView::mousePressEvent(event);
        return;
    }
    event->accept();
    emit search(text);
}

void PlayerTableView::mouseReleaseEvent(QMouseEvent *event)
{
    // The view still knows the cell of the last ordinary press; this release must not click it.
    if (m_segmentPressed) {
        m_segmentPressed = false;
        event->accept();
        return;
    }
    TableView::mouseReleaseEvent(event);
}
