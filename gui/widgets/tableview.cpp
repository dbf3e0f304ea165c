/*
 * Keeps a table's columns within the width of its view, without a horizontal scroll bar.
 * setColumnSizes() turns the template into section modes and into m_widths, one nominal width per
 * column; the fitting methods add these up and compare the sum with the viewport's width.
 * m_optional gives the order of hiding, and m_userHidden holds columns hidden on request, which a
 * wider view must not bring back. The model has to be set before setColumnSizes(), because the
 * header's section count decides how many widths are stored.
 */
#include "tableview.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QToolTip>

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
    horizontalHeader()->setCascadingSectionResizes(true);
    horizontalHeader()->setResizeContentsPrecision(100);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    configureHeader();
}

void TableView::configureHeader()
{
    QHeaderView *header = horizontalHeader();
    QFont font = header->font();
    // Scales the font the header has at this moment, so a second call would shrink it again. The
    // result is cut to whole points: 9 gives 7.2 and then 7.
    font.setPointSize(int(font.pointSizeF() * m_headerScale));
    header->setFont(font);
    header->setMaximumHeight(QFontMetrics(font).height() + 4);
    const int line = fontMetrics().height();
    setMinimumHeight(2 * line + 4);
    // Equal minimum, maximum and default pin the row height, which lets visibleRowCount() measure
    // row 0 for all rows.
    verticalHeader()->setMinimumSectionSize(line);
    verticalHeader()->setMaximumSectionSize(line);
    verticalHeader()->setDefaultSectionSize(line);
}

void TableView::setColumnSizes(const QString &sizes)
{
    QHeaderView *header = horizontalHeader();
    // A stretched last section would override the resize mode chosen for the last column below.
    header->setStretchLastSection(false);
    const QStringList entries = sizes.split(QLatin1Char(','));
    m_widths.clear();
    const QFontMetrics metrics = fontMetrics();
    const QFontMetrics headerMetrics(header->font());
    for (int column = 0; column < header->count(); ++column) {
        const QString entry = column < entries.size() ? entries[column] : QStringLiteral("*");
        if (entry == QLatin1String("*")) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            // The real size of a stretched section is whatever is left over, so it says nothing
            // about a lack of room. Nine wide letters stand in as the width it needs.
            m_widths.append(metrics.horizontalAdvance(QStringLiteral("WWWWWWWWW")) + 12);
        } else if (entry == QLatin1String("=")) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
            // -1 marks a width that columnWidth() must ask the header for, as it follows the
            // contents.
            m_widths.append(-1);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            const QString title = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
            // A title wider than the sample text wins, so the header is not cut off.
            const int width = qMax(metrics.horizontalAdvance(entry) + 12, headerMetrics.horizontalAdvance(title) + 12);
            header->resizeSection(column, width);
            m_widths.append(width);
        }
    }
}

void TableView::setOptionalColumns(const std::vector<int> &columns)
{
    m_optional = columns;
}

void TableView::setColumnHidden(int column, bool hidden)
{
    if (horizontalHeader()->isSectionHidden(column) == hidden)
        return;
    QTableView::setColumnHidden(column, hidden);
    if (hidden) {
        // Recorded before the refill, since showMoreColumns() would otherwise find this column
        // hidden and could show it again at once.
        m_userHidden.insert(column);
        showMoreColumns(viewport()->width());
    } else {
        m_userHidden.remove(column);
        // Showing a column may overfill the view, and then optional columns are hidden again,
        // possibly this one.
        showLessColumns(viewport()->width());
    }
}

void TableView::showAllColumns()
{
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        QTableView::setColumnHidden(column, false);
    m_userHidden.clear();
    showLessColumns(viewport()->width());
}

int TableView::columnWidth(int column) const
{
    if (column < 0 || column >= m_widths.size())
        return 0;
    const int width = m_widths[column];
    return width == -1 ? horizontalHeader()->sectionSize(column) : width;
}

int TableView::visibleColumnsWidth() const
{
    int total = 0;
    for (int column = 0; column < m_widths.size(); ++column)
        if (!horizontalHeader()->isSectionHidden(column))
            total += columnWidth(column);
    return total;
}

void TableView::showLessColumns(int available)
{
    int width = visibleColumnsWidth();
    for (int column : m_optional) {
        if (width <= available)
            break;
        if (horizontalHeader()->isSectionHidden(column))
            continue;
        QTableView::setColumnHidden(column, true);
        width -= columnWidth(column);
    }
}

void TableView::showMoreColumns(int available)
{
    int width = visibleColumnsWidth();
    // Runs from the last optional column to the first and stops at the first that does not fit,
    // even if a later one is narrower, so the priority order holds.
    for (auto it = m_optional.rbegin(); it != m_optional.rend(); ++it) {
        const int column = *it;
        if (m_userHidden.contains(column) || !horizontalHeader()->isSectionHidden(column))
            continue;
        width += columnWidth(column);
        if (width > available)
            break;
        QTableView::setColumnHidden(column, false);
    }
}

int TableView::visibleRowCount() const
{
    const int row = rowHeight(0);
    return row == 0 ? 0 : height() / row;
}

void TableView::setDefaultLineHeight(int extra)
{
    const int line = fontMetrics().height() + extra;
    verticalHeader()->setMinimumSectionSize(line);
    verticalHeader()->setMaximumSectionSize(line);
    verticalHeader()->setDefaultSectionSize(line);
}

void TableView::scrollKey(int key)
{
    int offset;
    switch (key) {
    case Qt::Key_Up: offset = -1; break;
    case Qt::Key_Down: offset = 1; break;
    case Qt::Key_Home: offset = -100000; break;
    case Qt::Key_End: offset = 1000000; break;
    case Qt::Key_PageUp: offset = -visibleRowCount(); break;
    case Qt::Key_PageDown: offset = visibleRowCount(); break;
    default: return;
    }
    if (!model())
        return;
    const int rows = model()->rowCount(rootIndex());
    if (rows == 0)
        return;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // Without a current row the start is -1, so Down selects row 0. The huge Home and End offsets
    // rely on the bounds: with 50 rows, End from row 10 gives 49.
    const int target = qBound(0, current + offset, rows - 1);
    selectRow(target);
}

void TableView::updateTooltip(QEvent *event)
{
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(help->globalPos()));
    QString text;
    if (model() && index.row() >= 0 && index.column() >= 0)
        text = model()->data(index, Qt::ToolTipRole).toString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, this);
}

bool TableView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        updateTooltip(event);
        return false;
    }
    return QTableView::event(event);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    // Widths stored for another number of columns would not match the model's, so fitting waits
    // until setColumnSizes() has run for this one.
    if (model() && m_widths.size() == model()->columnCount() && !m_optional.empty()) {
        const int width = event->size().width();
        if (width < visibleColumnsWidth())
            showLessColumns(width);
        else
            showMoreColumns(width);
    }
    QTableView::resizeEvent(event);
}
