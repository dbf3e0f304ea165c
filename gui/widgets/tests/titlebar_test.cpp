/*
 * Works a title bar whose buttons are addressed by glyph, and the panel that can be dragged onto
 * another one. Clicks, menu choices and mouse moves go in; signal spies and the bar's own queries
 * tell what came of them. Buttons form a left and a right group, and a menu belongs to the glyph
 * of its button. Menu entries count by their place in the list given at creation, so a separator
 * uses up an index as well.
 */
#include "titlebar.h"
#include "titlebarmenu.h"
#include "titledwidget.h"

#include <appenvironment.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr auto kBars = FontAwesomeIcon(0xF0C9);
constexpr auto kEye = FontAwesomeIcon(0xF06E);
constexpr auto kEyeSlash = FontAwesomeIcon(0xF070);

} // namespace

TEST(TitleBar, NewBarHoldsOnlyTheCloseGlyphAndReaddingReplaces)
{
    TitleBar bar;
    ASSERT_EQ(bar.buttons(DockButton::Left).size(), 1);
    EXPECT_TRUE(bar.buttons(DockButton::Left)[0] == IconClose);
    EXPECT_TRUE(bar.buttons(DockButton::Right).isEmpty());
    // No side is named, yet the close glyph stays in the left group while the other glyphs go to
    // the right. Adding it again swaps the tooltip and leaves one button.
    bar.addButton(IconClose, QStringLiteral("Other"));
    ASSERT_EQ(bar.buttons(DockButton::Left).size(), 1);
    EXPECT_EQ(bar.buttons(DockButton::Left)[0].tooltip(), QStringLiteral("Other"));

    // Re-adding a glyph keeps one button, at the new position.
    bar.addButton(IconCog, QStringLiteral("a"));
    bar.addButton(IconSearch, QStringLiteral("b"));
    bar.addButton(IconPin, QStringLiteral("c"));
    // The order goes from cog, search, pin to pin, cog, search, which moves search from 1 to 2.
    bar.addButton(IconPin, QStringLiteral("c2"), 0);
    EXPECT_EQ(bar.buttons(DockButton::Right).size(), 3);
    EXPECT_EQ(bar.buttonPosition(IconPin, DockButton::Right), 0);
    EXPECT_EQ(bar.buttonPosition(IconSearch, DockButton::Right), 2);
    bar.addButton(DockButton());
    EXPECT_EQ(bar.buttons(DockButton::Right).size(), 3) << "an invalid button is ignored";
}

TEST(TitleBar, ButtonGeometryFromBothEnds)
{
    TitleBar bar;
    bar.resize(300, bar.height());
    bar.addButton(IconCog, QString());
    bar.addButton(IconSearch, QString());
    const int w = bar.buttons(DockButton::Left)[0].isValid() ? bar.buttonRect(DockButton::Left, 0).width() : 0;
    EXPECT_EQ(bar.buttonRect(DockButton::Left, 0).topLeft(), QPoint(5, 3));
    // The right group is measured from the right edge, each button taking its width plus a gap of
    // 5, and the last one added sits outermost. With w = 20 the x values are 275 for index 1 and
    // 250 for index 0, and the bar is 26 high: 3 above and 3 below.
    EXPECT_EQ(bar.buttonRect(DockButton::Right, 1).x(), 300 - (w + 5));
    EXPECT_EQ(bar.buttonRect(DockButton::Right, 0).x(), 300 - 2 * (w + 5));
    EXPECT_EQ(bar.height(), w + 6);
    DockButton *found = bar.buttonAt(bar.buttonRect(DockButton::Right, 0).center());
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(*found == IconCog);
    // This point lies in the free middle between the groups, where the answer is null and not the
    // nearest button.
    EXPECT_EQ(bar.buttonAt(QPoint(150, 5)), nullptr);
}

TEST(TitleBar, ToggleClicksOnlyByTheShownGlyph)
{
    TitleBar bar;
    // One button with two glyphs, of which the first is shown at the start. isButtonVisible()
    // therefore tells which state the toggle is in.
    bar.addToggleButton(kEye, kEyeSlash, QStringLiteral("Show"));
    QSignalSpy clicked(&bar, &TitleBar::clicked);

    bar.clickButton(kEyeSlash);
    EXPECT_EQ(clicked.count(), 0) << "the hidden glyph is inert";
    EXPECT_TRUE(bar.isButtonVisible(kEye));

    // The signal reports kEye although kEyeSlash is on show afterwards: receivers get the state
    // that was left, not the new one.
    bar.clickButton(kEye);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<FontAwesomeIcon>(), kEye) << "carries the glyph shown when clicked";
    EXPECT_TRUE(bar.isButtonVisible(kEyeSlash));

    bar.setButtonVisible(kEye, true);
    EXPECT_TRUE(bar.isButtonVisible(kEye));
    EXPECT_EQ(clicked.count(), 1) << "setButtonVisible emits nothing";
    EXPECT_FALSE(bar.isButtonVisible(IconStar));
}

TEST(TitleBar, MenuSignalsByIndexAndByText)
{
    TitleBar bar;
    bar.addMenuButton(kBars, QStringLiteral("Mode"), {QStringLiteral("One"), QStringLiteral("-"), QStringLiteral("Three")},
        0);
    QSignalSpy clicked(&bar, &TitleBar::menuClicked);
    EXPECT_EQ(bar.currentMenuItem(kBars), QStringLiteral("One"));

    bar.setCurrentMenuItem(kBars, 0);
    EXPECT_EQ(clicked.count(), 0) << "the current index again emits nothing";
    // The two overloads differ: an index that is already current is ignored, while a text is
    // reported regardless.
    bar.setCurrentMenuItem(kBars, QStringLiteral("One"));
    EXPECT_EQ(clicked.count(), 1) << "by text it emits even when current";

    // The separator keeps its index: "Three" is entry 2.
    bar.setCurrentMenuItem(kBars, 2);
    ASSERT_EQ(clicked.count(), 2);
    // The first subscript picks the emission, the second its argument: 0 is the glyph, 1 the
    // index.
    EXPECT_EQ(clicked[1][1].toInt(), 2);
    EXPECT_EQ(bar.currentMenuIndex(kBars), 2);

    // Choosing an entry by the menu reports glyph and index.
    TitleBarMenu *menu = bar.findMenu(kBars);
    // Triggering the action stands for a user's choice. Entry 2 was current, so this is a real
    // change back to 0.
    menu->actions()[0]->trigger();
    ASSERT_EQ(clicked.count(), 3);
    EXPECT_EQ(clicked[2][0].value<FontAwesomeIcon>(), kBars);
    EXPECT_EQ(clicked[2][1].toInt(), 0);
    EXPECT_EQ(bar.currentMenuIndex(IconStar), -1) << "no such menu";
}

TEST(TitleBar, ChecklistTogglesCarryTheirIndex)
{
    TitleBar bar;
    bar.addChecklistButton(kBars, QString(), {QStringLiteral("a"), QStringLiteral("-"), QStringLiteral("c")});
    TitleBarMenu *menu = bar.findMenu(kBars);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isChecked(0)) << "a new checklist starts with its first entry checked";
    QSignalSpy toggled(&bar, &TitleBar::menuToggled);
    // Entry 2 is "c", as the separator holds index 1. The signal's last two arguments are the
    // index and the new checked state.
    menu->actions()[2]->trigger();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][1].toInt(), 2);
    EXPECT_TRUE(toggled[0][2].toBool());
    EXPECT_TRUE(menu->isChecked(0)) << "not exclusive";
    // The result says whether anything changed.
    EXPECT_FALSE(menu->setChecked(2, true)) << "already so";
    // Clears the entries without a signal: the count below is still 1, from the trigger above.
    menu->setCheckedAll(false);
    EXPECT_FALSE(menu->isChecked(0));
    EXPECT_EQ(toggled.count(), 1);
}

TEST(TitleBar, DragStartsOnlyAwayFromButtons)
{
    TitleBar bar;
    bar.resize(400, bar.height());
    bar.addButton(IconCog, QString());
    QSignalSpy dragged(&bar, &TitleBar::dragged);
    QSignalSpy barClicked(&bar, &TitleBar::barClicked);
    // In a bar 400 wide this point is clear of the buttons at both ends, so the press counts as
    // one on the bar itself.
    const QPoint middle(200, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, middle);
    EXPECT_EQ(barClicked.count(), 1);

    const QPoint onButton = bar.buttonRect(DockButton::Right, 0).center();
    // The event is built by hand to state that the left button is held during the move.
    // sendEvent() delivers it at once, so the hover can be checked on the next line.
    QMouseEvent overButton(QEvent::MouseMove, onButton, bar.mapToGlobal(onButton), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &overButton);
    EXPECT_EQ(bar.hoveredIcon(), IconCog);
    EXPECT_EQ(dragged.count(), 0);

    // The first move off the button only clears the hover; the next one drags.
    const QPoint far = middle + QPoint(60, 0);
    QMouseEvent away(QEvent::MouseMove, far, bar.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &away);
    EXPECT_EQ(bar.hoveredIcon(), NoIcon);
    EXPECT_EQ(dragged.count(), 0);
    // Goes to the same point as the move before. What differs is that no button is hovered any
    // more, so this one may start the drag.
    QMouseEvent again(QEvent::MouseMove, far, bar.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &again);
    EXPECT_EQ(dragged.count(), 1);
}

TEST(TitledWidget, DropsOnItselfAreRefusedAndForeignSourcesGiveNull)
{
    TitledWidget panel;
    QSignalSpy moved(&panel, &TitledWidget::moved);
    QMimeData data;
    // The data is left empty: the format name is enough for the drop to be accepted, and the
    // source widget is passed separately.
    data.setData(TitledWidget::dragType(), QByteArray());

    // A drop from outside the program has no source widget.
    EXPECT_TRUE(panel.drop(&data, nullptr));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].value<TitledWidget *>(), nullptr);
    // The signal carries the source first and the receiving panel second.
    EXPECT_EQ(moved[0][1].value<TitledWidget *>(), &panel);

    EXPECT_FALSE(panel.drop(&data, &panel)) << "a drop on itself";
    EXPECT_EQ(moved.count(), 1);
    TitledWidget second;
    EXPECT_TRUE(panel.drop(&data, &second));
    EXPECT_EQ(moved.last()[0].value<TitledWidget *>(), &second);

    QMimeData other;
    // Plain text lacks the drag format, so the drop is refused even with a valid source, and the
    // count stays at 2.
    other.setText(QStringLiteral("x"));
    EXPECT_FALSE(panel.drop(&other, &second));
    EXPECT_EQ(moved.count(), 2);
}

TEST(TitledWidget, SetWidgetReplacesTheContentLater)
{
    TitledWidget panel;
    auto *first = new QWidget;
    panel.setWidget(first);
    // Turns null by itself once the widget is destroyed, which a raw pointer couldn't show.
    QPointer<QWidget> watch(first);
    panel.setWidget(new QWidget);
    // No event loop runs in the test, so a deletion put off with deleteLater() has to be delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    QSignalSpy closed(&panel, &TitledWidget::closed);
    panel.show();
    panel.close();
    EXPECT_EQ(closed.count(), 1);
}
