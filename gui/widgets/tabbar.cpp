/*
 * Shows the close button only on the tab under the mouse. Mouse moves, leaving the bar and layout
 * changes all go through toggleCloseButton(), which keeps the hovered index in m_hovered.
 */
#include "tabbar.h"

#include <QMouseEvent>
#include <QStyle>

namespace {

QTabBar::ButtonPosition g_closeSide = QTabBar::RightSide;
bool g_sidesKnown = false;

} // namespace

TabBar::TabBar(QWidget *parent)
    : QTabBar(parent)
{
    // The first bar made asks the style, and all later ones share the answer; until then
    // closeSide() gives the right side.
    if (!g_sidesKnown) {
        g_closeSide = QTabBar::ButtonPosition(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
        g_sidesKnown = true;
    }
    // Without tracking, move events arrive only while a button is held down.
    setMouseTracking(true);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
}

QTabBar::ButtonPosition TabBar::closeSide()
{
    return g_closeSide;
}

QTabBar::ButtonPosition TabBar::iconSide()
{
    return g_closeSide == LeftSide ? RightSide : LeftSide;
}

int TabBar::iconSpace() const
{
    return count() > 0 ? tabSizeHint(0).height() / 2 : 0;
}

// An index of -1, as tabAt() gives outside the tabs, matches no tab and hides every button.
void TabBar::toggleCloseButton(int index)
{
    m_hovered = index;
    for (int tab = 0; tab < count(); ++tab)
        if (QWidget *button = tabButton(tab, g_closeSide))
            button->setVisible(tab == index);
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    const int tab = tabAt(event->position().toPoint());
    if (tab != m_hovered)
        toggleCloseButton(tab);
    QTabBar::mouseMoveEvent(event);
}

void TabBar::leaveEvent(QEvent *event)
{
    toggleCloseButton(-1);
    QTabBar::leaveEvent(event);
}

void TabBar::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    // Tab indexes may have shifted, so the hover state is cleared until the next mouse move.
    toggleCloseButton(-1);
}
