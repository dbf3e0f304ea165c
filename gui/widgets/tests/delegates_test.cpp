/*
 * Tests item delegates that paint cells or react to mouse and keyboard in item views. Painting is
 * checked by rendering into an image and reading single pixels, where the fill colour shows what
 * was left unpainted. Input is checked by sending events and then looking at the model, the
 * signals and the current index. Expected positions are worked out from font metrics, because text
 * widths change with the font. The menu delegate remembers the hovered row and its timer between
 * paints, so the order of the steps matters there.
 */
#include "completionitemdelegate.h"
#include "menuitemdelegate.h"
#include "moveitemdelegate.h"
#include "removeitemdelegate.h"
#include "resultitemdelegate.h"

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <appenvironment.h>
#include <configuration.h>
#include <moveformatter.h>
#include <figurinefont.h>

#include <gtest/gtest.h>

namespace {

// Paints one cell of a result tally into an image of the given size.
QImage paintResult(const QString &tally, QSize size)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), tally);
    ResultItemDelegate delegate;
    // No view is involved, so the option has to be filled by hand with what the delegate needs:
    // area, font, colours and state.
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    option.palette.setColor(QPalette::Text, Qt::black);
    option.displayAlignment = Qt::AlignVCenter;
    option.state = QStyle::State_Enabled;
    QImage image(size, QImage::Format_ARGB32);
    // Magenta is none of the bar's colours, so a pixel that is still magenta was not painted.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Place of the bar in a painted cell. The bar's colours are read strictly between the columns x0
// and right, along the row mid.
struct Bar
{
    int x0;
    int right;
    int mid;
};

Bar barOf(QSize size)
{
    // The bar begins 6 pixels after the room kept for "100%" and ends 5 before the last column.
    // For a cell of 200 by 24, right is 199 - 5 = 194 and mid is 12.
    const int text = QFontMetrics(QApplication::font()).horizontalAdvance("100%");
    return Bar{text + 6, size.width() - 1 - 5, size.height() / 2};
}

} // namespace

// A tally holds four counts: unfinished games, White wins, draws and Black wins. Unfinished games
// take no part in the bar.
TEST(ResultItemDelegate, BarsOfTallies)
{
    const QSize size(200, 24);
    const Bar bar = barOf(size);
    const QColor white(0xff, 0xff, 0xff), grey(0xc0, 0xc0, 0xc0), dark(0x66, 0x66, 0x66);

    // Two draws: all light grey from end to end.
    QImage draws = paintResult("0 0 2 0", size);
    // ASSERT stops at the first wrong column instead of reporting a failure for each one.
    for (int x = bar.x0 + 1; x < bar.right; ++x)
        ASSERT_EQ(draws.pixelColor(x, bar.mid), grey) << x;

    // One White win, two Black wins: a white third (rounded down), then dark.
    QImage mixed = paintResult("0 1 0 2", size);
    // Width of the filled part. If x0 is 40, w is 199 - 40 - 4 = 155 and a third is 51, so white
    // covers columns up to 90 and dark begins at 91.
    const int w = size.width() - 1 - bar.x0 - 4;
    const int third = w / 3;
    EXPECT_EQ(mixed.pixelColor(bar.x0 + 1, bar.mid), white);
    EXPECT_EQ(mixed.pixelColor(bar.x0 + third - 1, bar.mid), white);
    EXPECT_EQ(mixed.pixelColor(bar.x0 + third, bar.mid), dark);
    EXPECT_EQ(mixed.pixelColor(bar.right - 1, bar.mid), dark);

    // Only unfinished games: nothing at all.
    QImage unfinished = paintResult("5 0 0 0", size);
    for (int x = 0; x < size.width(); ++x)
        ASSERT_EQ(unfinished.pixelColor(x, bar.mid), QColor(Qt::magenta));

    // A very low row keeps 2 pixels above and below the bar.
    QImage low = paintResult("0 1 0 0", QSize(200, 8));
    // In a row 8 pixels high, y = 1 lies in the free margin and y = 3 is already inside the bar.
    EXPECT_EQ(low.pixelColor(bar.x0 + 5, 1), QColor(Qt::magenta));
    EXPECT_NE(low.pixelColor(bar.x0 + 5, 3), QColor(Qt::magenta));
}

TEST(ResultItemDelegate, PercentageText)
{
    // The text is drawn through QItemDelegate; check what it would show through a spy delegate.
    struct Case { const char *tally; const char *percentage; };
    // The percentage is White's wins plus half the draws, divided by the finished games. "3 2 1 0"
    // gives 2.5 of 3, which is 83%; the 3 unfinished games do not count.
    for (const Case &c : {Case{"0 0 2 0", "50%"}, Case{"0 1 0 2", "33%"}, Case{"3 2 1 0", "83%"}}) {
        const QSize size(200, 24);
        QImage image = paintResult(c.tally, size);
        // The percentage is drawn right-aligned in the text column: some black pixels there.
        const int text = QFontMetrics(QApplication::font()).horizontalAdvance("100%");
        const int drawn = QFontMetrics(QApplication::font()).horizontalAdvance(c.percentage);
        bool left = false, inside = false;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < text; ++x) {
                // Every painted pixel in the text column sets one of the two flags. With a column
                // of 40 and a text of 30, x below 8 counts as left and the rest as inside; the 2
                // pixels of slack allow a glyph to reach a little past its width.
                if (image.pixelColor(x, y) != QColor(Qt::magenta)) {
                    (x < text - drawn - 2 ? left : inside) = true;
                }
            }
        }
        EXPECT_TRUE(inside) << c.tally;
        EXPECT_FALSE(left) << c.tally << ": right-aligned";
    }
}

class MenuDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setStringList({"alpha", "beta", "gamma"});
        view.setModel(&model);
        // The view is the delegate's parent and deletes it; setItemDelegate() itself takes no
        // ownership.
        delegate = new MenuItemDelegate(&view);
        view.setItemDelegate(delegate);
        view.resize(300, 200);
    }

    // Builds the option that the view would pass for a row, with the rectangle in viewport
    // coordinates, as mouse events use them.
    QStyleOptionViewItem optionFor(int row, bool mouseOver) const
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(model.index(row, 0));
        option.font = view.font();
        // Replaces the state set by initFrom(), so the mouse flag is the one thing that differs
        // between calls.
        option.state = QStyle::State_Enabled | (mouseOver ? QStyle::State_MouseOver : QStyle::State_None);
        return option;
    }

    // Paints a row into an image; true when a light grey handle pixel shows up.
    bool paintShowsHandle(int row, bool mouseOver = true)
    {
        QStyleOptionViewItem option = optionFor(row, mouseOver);
        // The image is just one row large, so the row is moved to the origin. The handle is
        // computed from the same moved option and therefore fits the image.
        option.rect.moveTo(0, 0);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate->paint(&painter, option, model.index(row, 0));
        painter.end();
        const QRect handle = delegate->menuHandleRect(option, model.index(row, 0));
        // Above the dots, inside the ellipse.
        return image.pixelColor(handle.center().x(), handle.top() + 2) == QColor(0xc0, 0xc0, 0xc0);
    }

    // Declared before the view, so it is destroyed after the view that uses it.
    QStringListModel model;
    QListView view;
    MenuItemDelegate *delegate = nullptr;
};

// The steps build on each other: a paint under the mouse can change the remembered row and the
// timer, so they cannot be reordered.
TEST_F(MenuDelegateTest, HandleAfterTheTimerAtOnceOnReturnNeverWithAnEmptyMenu)
{
    EXPECT_FALSE(paintShowsHandle(0)) << "empty menu";
    EXPECT_FALSE(delegate->timer()->isActive());

    QAction *action = delegate->menu()->addAction("Open");
    EXPECT_FALSE(paintShowsHandle(0)) << "first paint only starts the timer";
    EXPECT_TRUE(delegate->timer()->isActive());
    EXPECT_EQ(delegate->timer()->interval(), 250);
    // Stopping the timer leaves the delegate as if the time had run out: same row, timer inactive.
    // The test need not wait the 250 milliseconds.
    delegate->timer()->stop();
    EXPECT_TRUE(paintShowsHandle(0)) << "once the timer fired, the row repaints with its handle";

    // Moving to row 1 withholds the handle for one paint. The second paint shows it, although the
    // test does not touch the timer in between.
    EXPECT_FALSE(paintShowsHandle(1)) << "another row: later";
    EXPECT_TRUE(paintShowsHandle(1));
    EXPECT_FALSE(paintShowsHandle(2, false)) << "not under the mouse";

    QSignalSpy selected(delegate, &MenuItemDelegate::actionSelected);
    // Triggering an action clears the hovered row, so row 1, which has just shown its handle, has
    // to start again.
    action->trigger();
    EXPECT_EQ(selected.size(), 1);
    EXPECT_FALSE(delegate->hoverIndex().isValid());
    EXPECT_FALSE(paintShowsHandle(1)) << "after an action the timer runs again";

    // Handle geometry: 10 pixels after the text, never closer than 2 pixels to the end.
    QStyleOptionViewItem option = optionFor(0, true);
    const QRect handle = delegate->menuHandleRect(option, model.index(0, 0));
    const int text = QFontMetrics(option.font).horizontalAdvance("alpha");
    EXPECT_EQ(handle.left(), option.rect.left() + text + 10);
    EXPECT_EQ(handle.top(), option.rect.top() + 4);
    EXPECT_EQ(handle.width(), option.rect.height() - 8);
    // With no room after the text, the handle moves left over it. For a width of 40 and a height
    // of 20 it starts at 40 - 20 + 6 = 26 and is 12 wide, so it covers 26 to 37 and leaves 2
    // pixels free.
    option.rect.setWidth(text);
    EXPECT_EQ(delegate->menuHandleRect(option, model.index(0, 0)).left(),
              option.rect.left() + option.rect.width() - option.rect.height() + 6);
}

TEST_F(MenuDelegateTest, PressOnTheHandleOpensTheMenu)
{
    delegate->menu()->addAction("Open");
    // Called for its side effect and not its result: painting row 1 under the mouse makes it the
    // hovered row before the press.
    paintShowsHandle(1);
    QSignalSpy opening(delegate, &MenuItemDelegate::menuAboutToOpen);
    QStyleOptionViewItem option = optionFor(1, true);
    const QRect handle = delegate->menuHandleRect(option, model.index(1, 0));
    QMouseEvent elsewhere(QEvent::MouseButtonPress, QPointF(option.rect.left() + 2, handle.center().y()),
                          QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press on the text returns false, which leaves it to the view's normal handling.
    EXPECT_FALSE(delegate->editorEvent(&elsewhere, &model, option, model.index(1, 0)));
    QMouseEvent onHandle(QEvent::MouseButtonPress, QPointF(handle.center()), view.mapToGlobal(handle.center()),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(delegate->editorEvent(&onHandle, &model, option, model.index(1, 0)));
    ASSERT_EQ(opening.size(), 1);
    EXPECT_EQ(opening.at(0).at(0).toModelIndex(), model.index(1, 0));
    // editorEvent() has already returned while the menu is open, so opening it does not block. It
    // is hidden here so that it does not stay open for later tests.
    EXPECT_TRUE(delegate->menu()->isVisible());
    delegate->menu()->hide();
}

TEST(RemoveItemDelegate, TheCrossRemovesItsRowOnly)
{
    QStringListModel model({"one", "two", "three"});
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(new RemoveItemDelegate(&view));
    view.resize(200, 150);
    view.show();
    // Taken before the first click and still valid for the second, because the first one removes
    // no row.
    const QRect second = view.visualRect(model.index(1, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, second.center().y()));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(view.currentIndex().row(), 1) << "a press elsewhere selects the row";
    // The cross sits at the right end of the row, so a point just inside that edge hits it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(second.right() - 2, second.center().y()));
    EXPECT_EQ(model.stringList(), QStringList({"one", "three"}));
}

TEST(CompletionItemDelegate, ChoosingACompletionMovesToTheNextCell)
{
    QStandardItemModel model(2, 2);
    QTableView view;
    view.setModel(&model);
    auto *delegate = new CompletionItemDelegate(&view);
    delegate->setItems({"Annotator", "Opening"});
    view.setItemDelegate(delegate);
    view.show();
    view.setCurrentIndex(model.index(0, 0));
    view.edit(model.index(0, 0));
    // edit() creates the line edit as a descendant of the view, which is why findChild() can reach
    // it.
    auto *edit = view.findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->completer());
    EXPECT_EQ(edit->completer()->caseSensitivity(), Qt::CaseInsensitive);
    // The user types, moves down onto the completion and takes it with Return.
    QTest::keyClicks(edit, "ann");
    QAbstractItemView *popup = edit->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    // While the popup is open it receives the keyboard, so these keys are sent to it and not to
    // the line edit.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    // Lets queued events run before the model and the current cell are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Annotator");
    EXPECT_EQ(view.currentIndex(), model.index(0, 1));
}

TEST(MoveItemDelegate, FindsThePieceLetterOfTheMove)
{
    apptest::resetSettings();
    MoveItemDelegate delegate;
    const struct
    {
        const char *text;
        // Index of the piece letter, or -1 for none. In "B: 5.Bb5!" the B of the label at 0 is
        // passed over and the one at 5 is found. Pawn moves, castling and bracketed text have no
        // such letter, while a promotion gives the piece after the equals sign.
        int at;
    } cases[] = {
        {"Nf3", 0}, {"5.Nbd7", 2}, {"22...Raxe8+!?", 5}, {"R1e2", 0}, {"e8=Q+", 3}, {"e8=N", 3},
        {"exd5", -1}, {"O-O", -1}, {"A: 5.c4", -1}, {"B: 5.Bb5!", 5}, {"[Book]", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(delegate.findPiece(QString::fromLatin1(c.text)), c.at) << c.text;
    EXPECT_EQ(delegate.figurineSymbol(QLatin1Char('N')), QChar(0xea));
    EXPECT_EQ(delegate.pixelAdjustment(QLatin1Char('N')), 2);
    EXPECT_EQ(delegate.pixelAdjustment(QLatin1Char('e')), 0);
}

TEST(MoveItemDelegate, DrawsTheLetterAsAFigurineOnlyInThatNotation)
{
    FigurineFont::load();
    // Stores the notation first and then builds a new view and delegate, so nothing from an
    // earlier call carries over. grab() renders the view without showing it.
    const auto paint = [](int format) {
        apptest::setSetting(Configuration::advancedPieceFormat, format);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("5.Nf3"));
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(new MoveItemDelegate(&view));
        view.resize(120, 40);
        return view.grab().toImage();
    };
    const QImage figurine = paint(FigurineFormat);
    const QImage letters = paint(StandardFormat);
    EXPECT_NE(figurine, letters);
    // Painting the same notation twice must give equal images; otherwise the difference found
    // above could come from the rendering and not from the notation.
    EXPECT_EQ(letters, paint(StandardFormat));
    apptest::resetSettings();
}
