/*
 * Tests a splitter of tool panels that hides panels when height runs short and brings them back
 * when there is room, then the text form of saved layouts and the fitting of a window to its
 * screen. The dock tests adjust minimum heights after layout to set the slack, call for a step and
 * check which panel was chosen. Real sizes exist only after the window is shown, so resizing and
 * showing come before that arithmetic.
 */
#include "notification.h"
#include "savedlayout.h"
#include "screen.h"
#include "titlebar.h"
#include "titledwidget.h"
#include "tooldock.h"

#include <appenvironment.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Returned without a parent; the dock it is added to becomes its owner.
TitledWidget *panel(int minimumHeight)
{
    auto *widget = new TitledWidget;
    widget->setMinimumHeight(minimumHeight);
    return widget;
}

// The text of the notification on show, wherever it was placed; empty when there is none.
QString shownNotice()
{
    // Searches all widgets of the application and stops at the first match. allWidgets() promises
    // no order, so the answer is definite only while a single notification exists.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *notice = qobject_cast<Notification *>(widget))
            return notice->label()->text();
    return {};
}

} // namespace

TEST(ToolDock, HidesTheSecondThenTheThirdNeverTheFirst)
{
    QWidget window;
    auto *dock = new ToolDock(&window);
    TitledWidget *first = panel(100);
    TitledWidget *second = panel(100);
    TitledWidget *third = panel(100);
    dock->addTool(first);
    dock->addTool(second);
    dock->addTool(third);
    dock->addTool(second);
    EXPECT_EQ(dock->count(), 3) << "a panel already held is not added twice";
    dock->resize(200, 400);
    window.show();
    // The sums below rest on laid-out sizes; with a first size of 0 the dock would hide nothing.
    ASSERT_GT(dock->sizes().first(), 0);

    const QList<int> sizes = dock->sizes();
    // The second and third panels can shrink to 100 each and give up the rest. The first asks for
    // all of that and one pixel more: with sizes of 132 each it wants 132 + 32 + 32 + 1 = 197, and
    // 197 + 200 = 397 exceeds the 396 there are.
    first->setMinimumHeight(sizes[0] + (sizes[1] - 100) + (sizes[2] - 100) + 1);
    ASSERT_LT(dock->slack(), 0);
    EXPECT_TRUE(dock->hideIfNeeded());
    EXPECT_TRUE(first->isVisibleTo(dock));
    EXPECT_FALSE(second->isVisibleTo(dock));
    EXPECT_TRUE(dock->isHiddenForSpace(second));
    EXPECT_EQ(shownNotice(), QStringLiteral("Hiding an explorer due to lack of space"));

    first->setMinimumHeight(sizes[0] + (sizes[2] - 100) + 1);
    EXPECT_TRUE(dock->hideIfNeeded());
    EXPECT_FALSE(third->isVisibleTo(dock));
    EXPECT_FALSE(dock->hideIfNeeded()) << "the first panel is never hidden";
}

TEST(ToolDock, AnUnlaidDockHidesNothing)
{
    ToolDock dock;
    dock.addTool(panel(500));
    dock.addTool(panel(500));
    // Never shown, so the splitter reports size 0 for its first panel.
    EXPECT_FALSE(dock.hideIfNeeded());
    // isVisibleTo() asks whether the panel would show if the dock did; isVisible() would be false
    // for a dock never shown.
    EXPECT_TRUE(dock.widget(1)->isVisibleTo(&dock));
}

TEST(ToolDock, ShowsTheSmallestHiddenPanelThatFits)
{
    QWidget window;
    auto *dock = new ToolDock(&window);
    TitledWidget *first = panel(10);
    TitledWidget *big = panel(10);
    TitledWidget *small = panel(10);
    for (TitledWidget *p : {first, big, small})
        dock->addTool(p);
    dock->resize(200, 600);
    window.show();
    // Hide both for lack of space, then give them their real minimum heights.
    first->setMinimumHeight(2000);
    // Each call hides one panel, so two are needed.
    dock->hideIfNeeded();
    dock->hideIfNeeded();
    ASSERT_TRUE(dock->isHiddenForSpace(big) && dock->isHiddenForSpace(small));
    big->setMinimumHeight(120);
    small->setMinimumHeight(80);
    // Leaves the first panel exactly 100 to give up: at a size of 600 its minimum becomes 500.
    // That is enough for the 80 of small but not for the 120 of big, although big comes first in
    // the dock.
    first->setMinimumHeight(dock->sizes().first() - 100);
    ASSERT_EQ(dock->slack(), 100);

    EXPECT_TRUE(dock->showIfPossible());
    EXPECT_TRUE(small->isVisibleTo(dock));
    EXPECT_FALSE(big->isVisibleTo(dock));
    EXPECT_TRUE(dock->isHiddenForSpace(big));
}

TEST(ToolDock, DropMovesBeforeTheNextMovablePanel)
{
    ToolDock dock;
    TitledWidget *a = panel(0), *b = panel(0), *c = panel(0), *d = panel(0);
    for (TitledWidget *p : {a, b, c, d})
        dock.addTool(p);
    // A panel whose title bar is hidden doesn't count as movable, so a drop on it looks further
    // along for one that does.
    c->titleBar()->hide();
    // Dropping d on c (bar hidden) lands in front of the next movable one, which is d itself.
    emit d->moved(d, c);
    EXPECT_EQ(dock.indexOf(d), 3);
    // The next movable panel after c is d, at index 3. Taking a out of the front shifts the others
    // down, so the order becomes b, c, d, a.
    emit a->moved(a, c);
    EXPECT_EQ(dock.indexOf(a), 3) << "takes d's index";
    // b is movable and stands at 0, so d goes right there: d, b, c, a.
    emit d->moved(d, b);
    EXPECT_EQ(dock.indexOf(d), 0);
    EXPECT_EQ(dock.indexOf(b), 1);
    emit b->moved(nullptr, d);
    EXPECT_EQ(dock.indexOf(b), 1) << "a foreign drop moves nothing";
}

TEST(SavedLayout, TextRoundTripAndGreedySplit)
{
    QSplitter splitter;
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(300, 100);
    // Unequal sizes, so that an even default split couldn't pass for a restored one.
    splitter.setSizes({200, 100});
    TitledWidget first;
    SavedLayout layout;
    // An entry is the widget's class name, followed by a colon and the parameter unless that is
    // empty. The same widget may be entered twice.
    layout.addWidget(&first, QString());
    layout.addWidget(&first, QStringLiteral("lines=3"));
    layout.saveSplitter(&splitter);
    const QString text = layout.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("@Layout(TitledWidget, TitledWidget:lines=3, ")));

    SavedLayout read(text);
    EXPECT_EQ(read.widgets(), QStringList({QStringLiteral("TitledWidget"), QStringLiteral("TitledWidget:lines=3")}));
    QSplitter other;
    other.addWidget(new QWidget);
    other.addWidget(new QWidget);
    read.restoreSplitter(&other);
    EXPECT_EQ(other.saveState(), splitter.saveState());

    // Empty layout: one empty entry (so valid) and one empty state that changes nothing.
    SavedLayout empty(SavedLayout().toString());
    EXPECT_EQ(SavedLayout().toString(), QStringLiteral("@Layout(, )"));
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.widgets(), QStringList({QString()}));
    const QByteArray before = other.saveState();
    empty.restoreSplitter(&other);
    EXPECT_EQ(other.saveState(), before);

    // Only the leading "@" is lacking here; the rest has the proper form.
    EXPECT_FALSE(SavedLayout(QStringLiteral("Layout(A, 00)")).isValid());
    // The split falls at the last ", " followed only by hex digits and commas.
    SavedLayout greedy(QStringLiteral("@Layout(A:x, B, ab, cd,ef)"));
    // The tail is "cd,ef", whose comma has no space after it. "ab" is made of hex digits too, but
    // the split falls after it, so it counts as a widget.
    EXPECT_EQ(greedy.widgets(), QStringList({QStringLiteral("A:x"), QStringLiteral("B"), QStringLiteral("ab")}));
}

TEST(Screen, FitLimitsToTheAvailableAreaOncePerScreen)
{
    QWidget widget;
    widget.resize(300, 200);
    const QRect available = widget.screen()->availableGeometry();
    QStyle *style = widget.style();
    // The margins are worked out from the style in use, so the expected size holds whatever frame
    // and title bar sizes that style reports.
    const int marginX = 4 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
    const int marginY = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget) + marginX;
    // Larger than the available area in both directions, so both limits take effect.
    const QSize target(available.width() + 560, available.height() + 625);
    EXPECT_TRUE(Screen::fit(&widget, target));
    EXPECT_EQ(widget.size(), QSize(available.width() - marginX, available.height() - marginY));
    // The size is put back, yet the second fit is refused: what counts is the screen, which is
    // still the one of the last fit.
    widget.resize(300, 200);
    EXPECT_FALSE(Screen::fit(&widget, target)) << "no screen change since the last fit";
    EXPECT_FALSE(Screen::hasScreenChanged(&widget));
    // Both sides are too large and are cut to the area less the margin: 1440 - 8 = 1432 and 875 -
    // 30 = 845.
    EXPECT_EQ(Screen::fittedSize(QSize(2000, 1500), QSize(1440, 875), 8, 30), QSize(1432, 845));
}
