/*
 * Moves a tab widget's current page from the keyboard. The constructor reads both keys from a
 * lookup shared by all instances, so a lookup set later does not reach existing widgets.
 */
#include "tabwidget.h"

#include <QAction>

namespace {

TabWidget::ShortcutLookup &lookup()
{
    static TabWidget::ShortcutLookup function;
    return function;
}

} // namespace

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
    , m_next(new QAction(this))
    , m_previous(new QAction(this))
{
    for (QAction *action : {m_next, m_previous}) {
        // Keys work while the focus is in this widget or a child, so two tab widgets in one window
        // do not compete.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    if (lookup()) {
        m_next->setShortcut(lookup()(ActionKey::GoToTheNextTab));
        m_previous->setShortcut(lookup()(ActionKey::GoToThePreviousTab));
    }
    connect(m_next, &QAction::triggered, this, [this] { nextPreviousTab(1); });
    connect(m_previous, &QAction::triggered, this, [this] { nextPreviousTab(-1); });
}

void TabWidget::setShortcutLookup(ShortcutLookup function)
{
    lookup() = std::move(function);
}

void TabWidget::nextPreviousTab(int delta)
{
    if (count() == 0)
        return;
    // Adding count() keeps a step back from 0 positive: with 3 tabs, (0 - 1 + 3) % 3 is 2.
    setCurrentIndex((currentIndex() + delta + count()) % count());
}
