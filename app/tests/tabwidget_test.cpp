/*
 * Drives the tab widget with fake tabs, without databases or a running program. The first test
 * takes three tabs through inserting, stepping, retitling, a status icon and closing; the second
 * looks a tab up by its file. Each step relies on the order A, B, C left by the one before.
 */
#include "faketab.h"
#include "shelltestsupport.h"
#include "zereztabwidget.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

using namespace shelltest;

using TabWidgetTest = ShellTest;

TEST_F(TabWidgetTest, StepsWrapAroundAndTitlesFollowTheTabs)
{
    ZerezTabWidget tabs;
    EXPECT_EQ(tabs.minimumSizeHint(), QSize(200, 100));
    tabs.nextTab();
    EXPECT_TRUE(tabs.isEmpty());
    auto *a = new FakeTab(1, QStringLiteral("A"));
    auto *b = new FakeTab(1, QStringLiteral("B"));
    auto *c = new FakeTab(1, QStringLiteral("C"));
    // An index of -1 appends. B then goes in at 1 and pushes C to 2, which gives A, B, C.
    EXPECT_EQ(tabs.insertTab(a, -1), 0);
    EXPECT_EQ(tabs.insertTab(c, -1), 1);
    EXPECT_EQ(tabs.insertTab(b, 1), 1);
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("B"));

    tabs.setCurrentIndex(2);
    tabs.nextTab();
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.previousTab();
    EXPECT_EQ(tabs.currentIndex(), 2);

    QSignalSpy titles(&tabs, &ZerezTabWidget::currentTitleChanged);
    a->setWindowTitle(QStringLiteral("A2"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("A2"));
    EXPECT_EQ(titles.count(), 0) << "a background tab's title";
    c->setWindowTitle(QStringLiteral("C2"));
    EXPECT_EQ(titles.count(), 1);

    emit b->statusChanged(IconLock);
    ASSERT_NE(tabs.statusLabel(1), nullptr);
    EXPECT_FALSE(tabs.statusLabel(1)->pixmap().toImage().isNull());

    EXPECT_FALSE(tabs.closeTab(7));
    EXPECT_EQ(tabs.tab(7), nullptr);
    QPointer<FakeTab> closing(b);
    EXPECT_TRUE(tabs.closeTab(1));
    // Closing only schedules the deletion, so the tab can still be read here; the posted event
    // below carries it out and clears the QPointer.
    EXPECT_EQ(b->saved, 1) << "closing saves the tab's settings";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(tabs.count(), 2);
}

TEST_F(TabWidgetTest, FindFilenameNeedsAnExistingFile)
{
    ZerezTabWidget tabs;
    auto *tab = new FakeTab(1, QStringLiteral("A"));
    const QString file = path(QStringLiteral("a.tqp"));
    tab->setFilename(file);
    tabs.insertTab(tab, -1);
    // The tab already has this name, so only the missing file can cause the -1.
    EXPECT_EQ(tabs.findFilename(file), -1) << "no such file on disk";
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    EXPECT_EQ(tabs.findFilename(path(QStringLiteral("./a.tqp"))), 0) << "another form of the same path";
}
