/*
 * Checks small display widgets, delegates and helpers, often by drawing them into an image and
 * reading single pixels. Others are driven by events sent straight to the widget, so no real
 * pointer or theme change is needed. Several tests change state shared by the whole program,
 * namely the application's palette and font, the colours held by Palette and the static shortcut
 * lookup. Each of these puts the state back, and Palette's colours have to be computed again after
 * every palette change.
 */
#include "addremovebutton.h"
#include "barwidget.h"
#include "enginecombobox.h"
#include "guiinformation.h"
#include "hashspinbox.h"
#include "removeitemdelegate.h"
#include "statusicon.h"
#include "styledtextbrowser.h"
#include "tabbar.h"
#include "tabwidget.h"
#include "uciitemdelegate.h"
#include "widgetstestsupport.h"

#include <appenvironment.h>
#include <palette.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStandardItemModel>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(BarWidget, SectionsShareTheContentsWidth)
{
    BarWidget bar;
    // Without a frame the contents fill the full 100 pixels, so pixel columns can be worked out
    // directly from the shares.
    bar.setFrameShape(QFrame::NoFrame);
    bar.resize(100, 20);
    EXPECT_EQ(bar.minimumSizeHint(), QSize(0, 20));
    bar.addSection(Qt::red, 3);
    bar.addSection(Qt::blue, 7);

    QImage plain = bar.grab().toImage();
    EXPECT_EQ(plain.pixelColor(50, 10), QColor(Qt::white)) << "total 0 draws a plain bar";

    bar.setTotal(10);
    QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::red));
    // A value of 3 in a total of 10 takes 30 of 100 pixels, columns 0 to 29. The section of 7
    // starts at column 30 and runs to 99.
    EXPECT_EQ(image.pixelColor(29, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(30, 10), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(99, 10), QColor(Qt::blue));

    // A share below one pixel is not drawn; the rest stays white.
    bar.setTotal(1000);
    // 5 of 1000 would be half a pixel and disappears, so the second section starts at column 0.
    // Its 500 take 50 pixels, columns 0 to 49.
    bar.setValue(0, 5);
    bar.setValue(1, 500);
    image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(49, 10), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::white));

    bar.changeValue(1, -100);
    EXPECT_EQ(bar.value(1), 400);
    // clearValues sets the values to zero but keeps the sections, whereas clear removes the
    // sections themselves.
    bar.clearValues();
    EXPECT_EQ(bar.value(0), 0);
    EXPECT_EQ(bar.sectionCount(), 2);
    bar.removeSection(0);
    EXPECT_EQ(bar.sectionCount(), 1);
    bar.clear();
    EXPECT_EQ(bar.sectionCount(), 0);
}

TEST(StatusIcon, TwelvePixelSquareOfOneColour)
{
    StatusIcon icon;
    EXPECT_EQ(icon.pixmap().size(), QSize(12, 12));
    EXPECT_EQ(icon.pixmap().toImage().pixelColor(5, 5), QColor(255, 96, 96));
    icon.setColor(Qt::green);
    // Column and row 11 are the last of the 12, so this also shows that the colour reaches the
    // corner.
    EXPECT_EQ(icon.pixmap().toImage().pixelColor(11, 11), QColor(Qt::green));
}

TEST(StyledTextBrowser, PaletteChangeRestylesAndKeepsTheHtml)
{
    StyledTextBrowser browser;
    const QString html = QStringLiteral("<table><tr class=\"odd\"><td><a href=\"x\">Anna</a></td></tr></table>");
    browser.setStyledHtml(html);
    EXPECT_TRUE(browser.document()->defaultStyleSheet().contains(
        QStringLiteral(".odd {background-color: %1}").arg(Palette::colorName(Palette::OddRow))));

    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    // The order matters: the colours are computed from the new application palette, and the
    // browser builds its style sheet from them when the event arrives.
    Palette::initializeColors();
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&browser, &change);
    EXPECT_TRUE(browser.document()->defaultStyleSheet().contains(QStringLiteral(".odd {background-color: #585858}")));
    // The browser returns the HTML exactly as it was given, not as QTextDocument would write it
    // out, so it can be laid out again with new styles.
    EXPECT_EQ(browser.styledHtml(), html);
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Anna")));
    QApplication::setPalette(saved);
    Palette::initializeColors();
}

TEST(TabBar, CloseButtonOnlyUnderThePointer)
{
    TabBar bar;
    bar.setTabsClosable(true);
    for (const QString &title : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
             QStringLiteral("Four")})
        bar.addTab(title);
    bar.resize(bar.sizeHint());
    // isVisible is true only when the parents are shown too, so without this call the button list
    // would be empty in every case.
    bar.show();
    const auto visibleButtons = [&bar] {
        QList<int> tabs;
        for (int tab = 0; tab < bar.count(); ++tab)
            if (bar.tabButton(tab, TabBar::closeSide())->isVisible())
                tabs.append(tab);
        return tabs;
    };
    EXPECT_EQ(visibleButtons(), QList<int>()) << "a layout change hides them all";
    EXPECT_NE(TabBar::iconSide(), TabBar::closeSide());
    EXPECT_GT(bar.iconSpace(), 5);

    // Two tabs in turn show both halves of the rule: moving to tab 3 must show its button and also
    // hide the one on tab 2.
    for (int tab : {2, 3}) {
        const QPointF centre = bar.tabRect(tab).center();
        QMouseEvent move(QEvent::MouseMove, centre, bar.mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        EXPECT_EQ(visibleButtons(), QList<int>({tab}));
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    EXPECT_EQ(visibleButtons(), QList<int>());
}

TEST(TabWidget, NextAndPreviousWrapAround)
{
    TabWidget::setShortcutLookup([](ActionKey key) {
        return key == ActionKey::GoToTheNextTab ? QKeySequence(QStringLiteral("Ctrl+PgDown"))
                                                : QKeySequence(QStringLiteral("Ctrl+PgUp"));
    });
    TabWidget tabs;
    // The lookup is asked while a TabWidget is being built. Clearing it here leaves the shortcuts
    // of tabs in place, but the widget called plain, built later, gets none.
    TabWidget::setShortcutLookup(nullptr);
    EXPECT_EQ(tabs.nextTabAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+PgDown")));
    EXPECT_EQ(tabs.previousTabAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+PgUp")));
    tabs.nextTabAction()->trigger();
    EXPECT_EQ(tabs.currentIndex(), -1) << "no tabs, nothing happens";

    for (int page = 0; page < 3; ++page)
        tabs.addTab(new QWidget, QString::number(page));
    tabs.setCurrentIndex(2);
    // The steps wrap at both ends: with three pages, next goes from 2 to 0 and previous from 0
    // back to 2.
    tabs.nextTabAction()->trigger();
    EXPECT_EQ(tabs.currentIndex(), 0);
    tabs.previousTabAction()->trigger();
    EXPECT_EQ(tabs.currentIndex(), 2);
    tabs.nextPreviousTab(-1);
    EXPECT_EQ(tabs.currentIndex(), 1);

    TabWidget plain;
    EXPECT_TRUE(plain.nextTabAction()->shortcut().isEmpty());
}

TEST(GuiInformation, FontSizeWithinEightToHundred)
{
    const QFont saved = QApplication::font();
    // Sizes are held between 8 and 100: 6 is raised to 8, 144 is lowered to 100, and those between
    // pass unchanged.
    const struct
    {
        int points;
        int size;
    } cases[] = {{6, 8}, {8, 8}, {9, 9}, {13, 13}, {100, 100}, {144, 100}};
    for (const auto &c : cases) {
        QFont font = saved;
        font.setPointSize(c.points);
        QApplication::setFont(font);
        EXPECT_EQ(GuiInformation::defaultFontSize(), c.size) << c.points;
    }
    QApplication::setFont(saved);
    // The saved font has to be one set in pixels. QFont then reports a point size of -1, which the
    // lower limit turns into 8.
    EXPECT_EQ(GuiInformation::defaultFontSize(), 8) << "a font set in pixels has no point size";
}

TEST(HashSpinBox, StepsThroughPowersOfTwoAndTheHalves)
{
    HashSpinBox box;
    box.setRange(1, 4096);
    // Single steps follow the row 1, 2, 3, 4, 6, 8 and so on up to 128, 192, 256; a value off the
    // row, such as 5, goes to its neighbour 6 or 4. Ten steps, up or down, go to the next power of
    // two: 192 becomes 256, and 4096 becomes 2048. A step up must end below the maximum, so 3072
    // stays where it is although 4096 is allowed as a value.
    const struct
    {
        int from;
        int steps;
        int to;
    } cases[] = {{128, 1, 192}, {192, 1, 256}, {256, -1, 192}, {128, 10, 256}, {192, 10, 256}, {256, -10, 128},
        {3072, 1, 3072}, {4096, -1, 3072}, {4096, -10, 2048}, {1, -1, 1}, {1, 1, 2}, {5, 1, 6}, {5, -1, 4}};
    for (const auto &c : cases) {
        box.setValue(c.from);
        box.stepBy(c.steps);
        EXPECT_EQ(box.value(), c.to) << c.from << " by " << c.steps;
    }
    box.setRange(1, 1000);
    box.setValue(512);
    box.stepBy(1);
    EXPECT_EQ(box.value(), 768);
    box.stepBy(1);
    EXPECT_EQ(box.value(), 768) << "1024 is not below the maximum";
}

namespace {

// The lightness of the lightest pixel that is not transparent.
int lightest(const QImage &image)
{
    // An image with no opaque pixel gives 0, so a glyph that was not drawn fails the "greater
    // than" checks.
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > 128)
                found = std::max(found, pixel.lightness());
    return found;
}

} // namespace

// On a dark palette the signs, the engine's settings glyph and an unchecked option box take
// light colours instead of vanishing into the dark.
TEST(DarkPalette, GlyphsAndUncheckedBoxesStayVisible)
{
    QPalette dark;
    for (const auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, QColor(0xe0, 0xe0, 0xe0));
    // This lies between the background's lightness of 43 (0x2b) and the text's 224 (0xe0), so a
    // glyph in a background colour fails and one near the text colour passes.
    const int visible = 150;

    AddRemoveButton signs;
    // The palette is set on the widget alone; the application's palette stays light until the last
    // part of the test.
    signs.setPalette(dark);
    for (QToolButton *button : {signs.addButton(), signs.removeButton()})
        EXPECT_GT(lightest(button->icon().pixmap(button->iconSize()).toImage()), visible);

    EngineComboBox chooser;
    chooser.setPalette(dark);
    EXPECT_GT(lightest(chooser.settingsButton()->icon().pixmap(16).toImage()), visible);

    EngineData engine;
    engine.detectEngine(enginewidgetstest::stockfishPath());
    // The option must be a check option, or the delegate would have no box to draw and the pixel
    // test would say nothing.
    ASSERT_EQ(engine.option(QStringLiteral("Ponder")).type(), EngineOption::Check);
    QStandardItemModel model(0, 2);
    model.appendRow({new QStandardItem(QStringLiteral("Ponder")), new QStandardItem(QStringLiteral("false"))});
    UciItemDelegate delegate(engine);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 22);
    option.palette = dark;
    QImage cell(option.rect.size(), QImage::Format_ARGB32);
    // The fill has a lightness of 30 (0x1e), so a pixel above 100 must come from what the delegate
    // paints.
    cell.fill(dark.color(QPalette::Base));
    QPainter painter(&cell);
    delegate.paint(&painter, option, model.index(0, 1));
    // Painting has to be finished before the image is read.
    painter.end();
    EXPECT_GT(lightest(cell), 100) << "the box's outline";

    // The cross of a removable row, made once in the light appearance, follows a switch to dark.
    const QPalette light = QApplication::palette();
    Palette::initializeColors();
    // The same object is asked before and after the switch, so a cross kept from the light palette
    // would show up as too dark.
    const RemoveItemDelegate removable;
    EXPECT_LT(lightest(removable.closeButton(16).toImage()), 100);
    QApplication::setPalette(dark);
    Palette::initializeColors();
    EXPECT_GT(lightest(removable.closeButton(16).toImage()), visible) << "the remove cross";
    QApplication::setPalette(light);
    Palette::initializeColors();
}
