/*
 * Turns each name and value into a row of two items in its own model. How a value looks is settled
 * once, in valueItem(), when the row is added or updated. A file link also stores its full text
 * under Qt::UserRole, and openItem() relies on that alone to tell links from other cells. Both
 * methods test the file with the same helper.
 */
#include "propertytableview.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QStandardItemModel>
#include <QUrl>

namespace {

const QString filePrefix = QStringLiteral("file://");

// A path the platform may open: an existing regular file that is not a program.
bool isOpenableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isExecutable();
}

} // namespace

PropertyTableView::PropertyTableView(QWidget *parent)
    : QTableView(parent)
    , m_model(new QStandardItemModel(0, 2, this))
{
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Minimum, default and maximum are equal, which fixes the rows at one line of text plus 4
    // pixels.
    const int rowHeight = fontMetrics().lineSpacing() + 4;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMaximumSectionSize(rowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setGridStyle(Qt::DotLine);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTableView::clicked, this, &PropertyTableView::openItem);
}

QStandardItem *PropertyTableView::labelItem(const QString &name) const
{
    auto *item = new QStandardItem(name + QLatin1Char(':'));
    QFont font = item->font();
    font.setWeight(QFont::Bold);
    item->setFont(font);
    return item;
}

QStandardItem *PropertyTableView::valueItem(const QVariant &value) const
{
    auto *item = new QStandardItem;
    const QString text = value.toString();
    if (value.typeId() == QMetaType::QString && text.startsWith(filePrefix)) {
        const QString path = text.mid(filePrefix.size());
        if (isOpenableFile(path)) {
            item->setText(path);
            // The cell shows the bare path, while the prefixed text is kept for openItem(). A link
            // that fails the test stores nothing, so a click on it does nothing.
            item->setData(value, Qt::UserRole);
            item->setToolTip(tr("Click to open"));
            item->setForeground(palette().brush(QPalette::Link));
        } else {
            item->setText(text);
        }
        return item;
    }
    // Tested before numbers. A text in ISO form such as 2024-05-01 also converts and is shown as a
    // long date.
    if (value.canConvert<QDate>() && value.toDate().isValid()) {
        item->setText(QLocale::system().toString(value.toDate(), QLocale::LongFormat));
        return item;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Adds the group separators of the locale: 1234567 becomes 1,234,567 in English. Zero falls
    // through to its plain text, so a false value reads "false" and not 0.
    if (ok && number != 0) {
        item->setText(QStringLiteral("%L1").arg(number));
        return item;
    }
    item->setText(text);
    return item;
}

void PropertyTableView::addProperty(const QString &name, const QVariant &value)
{
    m_model->appendRow({labelItem(name), valueItem(value)});
}

void PropertyTableView::updateProperty(const QString &name, const QVariant &value)
{
    const QString label = name + QLatin1Char(':');
    bool found = false;
    // The search does not stop at the first match, because addProperty() allows duplicate names;
    // each row with the label gets the new value.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row, 0)->text() == label) {
            m_model->setItem(row, 1, valueItem(value));
            found = true;
        }
    }
    if (!found)
        addProperty(name, value);
}

void PropertyTableView::clear()
{
    // Removes rows only; clearing the model itself would drop its two columns as well.
    m_model->removeRows(0, m_model->rowCount());
}

void PropertyTableView::openItem(const QModelIndex &index)
{
    // Label cells and ordinary values hold nothing under this role and give an empty text, which
    // ends the call.
    const QString text = index.data(Qt::UserRole).toString();
    if (!text.startsWith(filePrefix))
        return;
    // The file may have changed since the row was made.
    const QUrl url = QUrl::fromLocalFile(text.mid(filePrefix.size()));
    // Tests the path taken back from the URL, so the file checked is the one handed to the
    // desktop.
    if (url.isValid() && isOpenableFile(url.toLocalFile()))
        QDesktopServices::openUrl(url);
}
