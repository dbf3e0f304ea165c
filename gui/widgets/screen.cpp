/*
 * Remembers the screen each widget was last seen on and resizes a widget when it turns up on
 * another. fit() asks hasScreenChanged() first, and that call also records the new screen, so a
 * second call without a move in between does nothing.
 */
#include "screen.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// The QPointer turns null when its screen is destroyed, so a dangling pointer is never compared.
QHash<QWidget *, QPointer<QScreen>> &screens()
{
    static QHash<QWidget *, QPointer<QScreen>> known;
    return known;
}

} // namespace

bool Screen::hasScreenChanged(QWidget *widget)
{
    QScreen *current = widget->screen();
    auto &known = screens();
    auto found = known.find(widget);
    if (found == known.end()) {
        known.insert(widget, current);
        // Drops the entry with the widget, so that a later widget at the same address counts as
        // new.
        QObject::connect(widget, &QObject::destroyed, [widget] { screens().remove(widget); });
        return true;
    }
    const bool changed = found.value() != current;
    found.value() = current;
    return changed;
}

bool Screen::fit(QWidget *widget, QSize size)
{
    if (!hasScreenChanged(widget))
        return false;
    QSize target = size;
    int marginX, marginY;
    if (size.width() < 1 || size.height() < 1) {
        target = widget->size();
        marginX = widget->frameSize().width() - widget->width();
        marginY = widget->frameSize().height() - widget->height();
    } else {
        // For a requested size the margins are estimated from the style, not measured: a frame
        // width of 2 and a title bar of 24 give 8 and 32.
        QStyle *style = widget->style();
        marginX = 4 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        marginY = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, widget) + marginX;
    }
    QScreen *screen = widget->screen();
    if (!screen)
        return false;
    const QSize fitted = fittedSize(target, screen->availableGeometry().size(), marginX, marginY);
    if (fitted.width() <= 0 || fitted.height() <= 0 || fitted == widget->size())
        return false;
    widget->resize(fitted);
    return true;
}

// Each side is limited on its own: 2000x900 on 1920x1040 with margins 8 and 32 becomes 1912x900.
QSize Screen::fittedSize(QSize target, QSize available, int marginX, int marginY)
{
    return QSize(qMin(target.width(), available.width() - marginX), qMin(target.height(), available.height() - marginY));
}

bool Screen::isMoveScreenEvent(QEvent *event)
{
    return event->type() == QEvent::NonClientAreaMouseButtonRelease;
}
