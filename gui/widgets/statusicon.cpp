/*
 * Fills a 12 by 12 pixmap with one colour and shows it as the label's picture, light red until
 * setColor() is called.
 */
#include "statusicon.h"

#include <QPixmap>

namespace {

constexpr int Side = 12;

} // namespace

StatusIcon::StatusIcon(QWidget *parent)
    : QLabel(parent)
{
    setColor(QColor(255, 96, 96));
}

void StatusIcon::setColor(const QColor &color)
{
    QPixmap square(Side, Side);
    square.fill(color);
    setPixmap(square);
}
