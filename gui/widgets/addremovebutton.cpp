/*
 * Draws the plus and minus signs itself, at a size taken from the style and in a colour taken from
 * the palette. Clicks on the two tool buttons are passed on as add() and remove(), and a palette
 * change has both icons drawn again.
 */
#include "addremovebutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace {

QIcon lineIcon(QSize size, bool plus, const QColor &color)
{
    QPixmap pixmap(size);
    // A new pixmap has undefined content, so it is cleared before the lines are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(color);
    const int midY = size.height() / 2;
    const int midX = size.width() / 2;
    painter.drawLine(0, midY, size.width() - 1, midY);
    if (plus)
        painter.drawLine(midX, 0, midX, size.height() - 1);
    return QIcon(pixmap);
}

} // namespace

AddRemoveButton::AddRemoveButton(QWidget *parent)
    : QWidget(parent)
    , m_add(new QToolButton(this))
    , m_remove(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_add);
    layout->addWidget(m_remove);
    layout->addStretch(10);
    // Three quarters of the style's icon size, multiplied first to keep precision: 16 gives 12.
    const int side = style()->pixelMetric(QStyle::PM_ButtonIconSize) * 3 / 4;
    const QSize size(side, side);
    m_add->setIconSize(size);
    m_remove->setIconSize(size);
    // Must follow setIconSize(), because updateIcons() draws at the size the buttons report.
    updateIcons();
    connect(m_add, &QToolButton::clicked, this, &AddRemoveButton::add);
    connect(m_remove, &QToolButton::clicked, this, &AddRemoveButton::remove);
}

void AddRemoveButton::updateIcons()
{
    // The signs take the buttons' text colour, so that they show on a dark palette too.
    const QColor color = palette().color(QPalette::ButtonText);
    m_add->setIcon(lineIcon(m_add->iconSize(), true, color));
    m_remove->setIcon(lineIcon(m_remove->iconSize(), false, color));
}

void AddRemoveButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}
