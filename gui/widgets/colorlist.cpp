/*
 * Keeps a setting key and a colour in the data roles of each row and draws the colour as the row's
 * icon. Colours come in from the configuration when a row is added, and edits change the row alone
 * until `saveColors` writes them back. Mouse and keyboard both lead to `editItemColor`, which asks
 * the installed chooser or the platform dialog. All colour changes go through `setItemColor`, so
 * swatch and stored colour stay in step.
 */
#include "colorlist.h"

#include <services.h>

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

ColorList::Chooser &chooser()
{
    // One chooser serves all lists of the process; being a local static, it exists from the first
    // call on.
    static ColorList::Chooser theChooser;
    return theChooser;
}

} // namespace

void ColorList::setChooser(const Chooser &value)
{
    chooser() = value;
}

ColorList::ColorList(QWidget *parent)
    : FitListWidget(parent)
{
}

void ColorList::addItem(const QString &name, Configuration::Key key)
{
    auto *item = new QListWidgetItem(name, this);
    item->setData(Qt::UserRole, int(key));
    setItemColor(item, QColor::fromString(Services::configuration()->textValue(key)));
}

QListWidgetItem *ColorList::itemFor(Configuration::Key key) const
{
    for (int row = 0; row < count(); ++row)
        if (itemKey(item(row)) == key)
            return item(row);
    return nullptr;
}

QColor ColorList::color(Configuration::Key key) const
{
    return itemColor(itemFor(key));
}

Configuration::Key ColorList::itemKey(QListWidgetItem *item) const
{
    // A null item gives `noKey`, so the result of a failed lookup can be passed straight in.
    return item ? Configuration::Key(item->data(Qt::UserRole).toInt()) : noKey;
}

QColor ColorList::itemColor(QListWidgetItem *item) const
{
    return item ? item->data(Qt::UserRole + 1).value<QColor>() : QColor();
}

void ColorList::setColorVisible(Configuration::Key key, bool visible)
{
    if (QListWidgetItem *row = itemFor(key))
        row->setHidden(!visible);
}

void ColorList::setItemColor(QListWidgetItem *item, const QColor &color)
{
    if (!item)
        return;
    // The first colour set fixes the icon size for the whole list, from the height of row 0: a row
    // of 20 gives swatches 40 by 16.
    if (!iconSize().isValid() || iconSize().isEmpty()) {
        const int rowHeight = sizeHintForIndex(indexFromItem(this->item(0))).height();
        setIconSize(QSize(m_swatchWidth, std::max(1, rowHeight - 4)));
    }
    const QSize size = iconSize();
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels: at a ratio of 2, a 40 by 16 swatch takes 80 by 32.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the icon takes the pixmap.
        QPainter painter(&pixmap);
        QPen pen(palette().color(QPalette::Text));
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(color);
        // The outline runs one pixel beyond the rectangle's last point, so the 2 taken off puts it
        // on the last column and row.
        painter.drawRect(QRect(QPoint(0, 0), QPoint(m_swatchWidth - 2, size.height() - 2)));
    }
    QIcon icon;
    // Without a pixmap of its own for the selected mode, the icon would be tinted on the current
    // row and show a false colour.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
        icon.addPixmap(pixmap, mode);
    item->setIcon(icon);
    item->setData(Qt::UserRole + 1, color);
}

void ColorList::saveColors()
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        // A hidden row is left out here and in `resetColors`, so its setting stays as it was.
        if (!entry->isHidden())
            Services::configuration()->setValue(itemKey(entry), itemColor(entry));
    }
}

void ColorList::resetColors()
{
    // Changes the rows only; the settings keep their values until `saveColors`.
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *entry = item(row);
        if (!entry->isHidden())
            setItemColor(entry,
                         QColor::fromString(Services::configuration()->defaultValue(itemKey(entry)).toString()));
    }
    emit colorChanged();
}

void ColorList::editItemColor(QListWidgetItem *item)
{
    if (!item)
        return;
    const QColor color = chooser() ? chooser()(window(), itemColor(item))
                                   : QColorDialog::getColor(itemColor(item), window(), QString());
    if (!color.isValid())
        return;
    setItemColor(item, color);
    emit colorChanged();
}

void ColorList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QListWidgetItem *row = itemAt(event->position().toPoint());
    if (!row)
        return;
    // The first click on a row only makes it current; the next one edits it.
    if (row == currentItem())
        editItemColor(row);
    else
        setCurrentItem(row);
}

void ColorList::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        editItemColor(currentItem());
        return;
    }
    FitListWidget::keyPressEvent(event);
}
