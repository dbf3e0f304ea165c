/*
 * Paints a new square pixmap on each call; both colours go through one helper, which resolves a
 * negative size from the application font, so the application object must exist by then.
 */
#include "iconfactory.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {

QPixmap sideIcon(int size, const QColor &fill)
{
    size = IconFactory::validSize(size);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Width 0 gives a cosmetic pen, one pixel wide.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(fill);
    painter.drawRect(pixmap.rect());
    return pixmap;
}

} // namespace

int IconFactory::validSize(int size)
{
    return size < 0 ? QFontMetrics(QApplication::font()).height() / 2 : size;
}

QPixmap IconFactory::whiteColor(int size)
{
    return sideIcon(size, Qt::white);
}

QPixmap IconFactory::blackColor(int size)
{
    return sideIcon(size, Qt::black);
}
