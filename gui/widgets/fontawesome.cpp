/*
 * Renders icon code points as text, either with a caller's painter or into a transparent pixmap.
 * The static icon method sets up a temporary instance and goes through pixmap. Unless the system
 * has the font installed, registerFont must succeed before the family name resolves.
 */
#include "fontawesome.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

FontAwesome::FontAwesome(QObject *parent)
    : QObject(parent)
    , m_font(QStringLiteral("FontAwesome"))
    , m_color(QGuiApplication::palette().color(QPalette::Text))
{
    m_font.setPixelSize(12);
}

bool FontAwesome::registerFont()
{
    // The static runs the registration once; later calls repeat its result, a failure included.
    static const bool registered
        = QFontDatabase::addApplicationFont(QStringLiteral(":/data/fonts/fontawesome.otf")) >= 0;
    return registered;
}

void FontAwesome::setPixelSize(int size)
{
    m_font.setPixelSize(size);
}

void FontAwesome::draw(QPainter *painter, QRect rect, FontAwesomeIcon icon)
{
    painter->drawText(rect, Qt::AlignCenter, iconSymbol(icon));
}

QPixmap FontAwesome::pixmap(FontAwesomeIcon icon) const
{
    const int side = m_font.pixelSize();
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    if (icon != NoIcon) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(m_font);
        painter.setPen(m_color);
        draw(&painter, pixmap.rect(), icon);
    }
    return pixmap;
}

QPixmap FontAwesome::icon(FontAwesomeIcon icon, QSize size, const QColor &color)
{
    FontAwesome painter;
    // The smaller side decides, so a 24 by 16 request gives a 16 by 16 pixmap.
    painter.setPixelSize(qMin(size.width(), size.height()));
    painter.setColor(color);
    return painter.pixmap(icon);
}
