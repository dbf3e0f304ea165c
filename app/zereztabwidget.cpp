/*
 * Keeps tabs and pages in step through signals. insertTab ties a page's title to its tab's text
 * and tool tip, and its status to a glyph label set as the tab's button; closeTab and the
 * destructor cut the page's links to this widget. Pages must be ZerezTab objects, since configure
 * and findFilename use the result of tab() unchecked.
 */
#include "zereztabwidget.h"

#include "zereztab.h"

#include <palette.h>
#include <tabbar.h>

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStyle>

ZerezTabWidget::ZerezTabWidget(QWidget *parent)
    : QTabWidget(parent)
    , m_glyphs(new FontAwesome(this))
{
    auto *bar = new TabBar(this);
    setTabBar(bar);
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, &ZerezTabWidget::showTabMenu);
    m_glyphs->setPixelSize(style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) - 2);
    configure();
}

ZerezTabWidget::~ZerezTabWidget()
{
    // A title change while the base destructor takes the pages down would otherwise call
    // titleChanged on a half-destroyed object.
    for (int i = 0; i < count(); ++i)
        if (ZerezTab *page = tab(i))
            disconnect(page, nullptr, this, nullptr);
}

void ZerezTabWidget::configure()
{
    m_glyphs->setColor(Palette::color(Palette::Icon));
    for (int i = 0; i < count(); ++i)
        tab(i)->configure();
}

int ZerezTabWidget::insertTab(ZerezTab *page, int index)
{
    const int placed = index == -1 ? addTab(page, page->windowTitle()) : QTabWidget::insertTab(index, page, page->windowTitle());
    setTabToolTip(placed, page->windowFilePath());
    auto *label = new QLabel;
    label->setPixmap(m_glyphs->pixmap(NoIcon));
    tabBar()->setTabButton(placed, TabBar::iconSide(), label);
    connect(page, &QWidget::windowTitleChanged, this, [this, page] { titleChanged(page); });
    // The label is the context of this connection, so the link ends with the label, not with the
    // disconnects from this widget.
    connect(page, &ZerezTab::statusChanged, label, [this, label](FontAwesomeIcon icon) { label->setPixmap(m_glyphs->pixmap(icon)); });
    return placed;
}

QLabel *ZerezTabWidget::statusLabel(int index) const
{
    return qobject_cast<QLabel *>(tabBar()->tabButton(index, TabBar::iconSide()));
}

bool ZerezTabWidget::closeTab(int index)
{
    ZerezTab *page = tab(index);
    if (!page)
        return false;
    QTabWidget::removeTab(index);
    // QTabWidget::removeTab does not delete the page, so it can still save here; deleteLater lets
    // a close started from the page's own signal return first.
    page->saveSettings();
    disconnect(page, nullptr, this, nullptr);
    page->deleteLater();
    return true;
}

void ZerezTabWidget::removeTab(ZerezTab *page)
{
    const int index = indexOf(page);
    if (index >= 0)
        QTabWidget::removeTab(index);
}

ZerezTab *ZerezTabWidget::tab(int index) const
{
    return qobject_cast<ZerezTab *>(widget(index));
}

ZerezTab *ZerezTabWidget::currentTab() const
{
    return qobject_cast<ZerezTab *>(currentWidget());
}

int ZerezTabWidget::findFilename(const QString &filename) const
{
    const QFileInfo wanted(filename);
    if (!wanted.exists())
        return -1;
    // Comparing QFileInfo objects matches locations, not spellings: a relative and an absolute
    // path of one file are equal.
    for (int i = 0; i < count(); ++i)
        if (QFileInfo(tab(i)->filename()) == wanted)
            return i;
    return -1;
}

void ZerezTabWidget::titleChanged(QWidget *widget)
{
    const int index = indexOf(widget);
    // A page taken out by removeTab keeps its connection and may still change its title without
    // having a tab.
    if (index < 0)
        return;
    setTabText(index, widget->windowTitle());
    setTabToolTip(index, widget->windowFilePath());
    if (index == currentIndex())
        emit currentTitleChanged();
}

void ZerezTabWidget::nextTab()
{
    if (count() > 0)
        setCurrentIndex((currentIndex() + 1) % count());
}

void ZerezTabWidget::previousTab()
{
    // Adding count() keeps the sum from going negative: from tab 0 of 3, (0 + 3 - 1) % 3 gives 2,
    // the last tab.
    if (count() > 0)
        setCurrentIndex((currentIndex() + count() - 1) % count());
}

void ZerezTabWidget::showTabMenu()
{
    QMenu menu;
    for (int i = 0; i < count(); ++i) {
        QAction *entry = menu.addAction(tabText(i));
        entry->setCheckable(true);
        entry->setChecked(i == currentIndex());
        // Connected after setChecked, so that building the menu switches no tab.
        connect(entry, &QAction::toggled, this, [this, i] { setCurrentIndex(i); });
    }
    menu.exec(QCursor::pos());
}
