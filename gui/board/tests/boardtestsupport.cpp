/*
 * Gives the board tests themes of flat colours, images of a view and mouse gestures, so that a
 * test can name a square, find its pixel and compare it with a known colour. prepare has to come
 * first, because centre and pixelAt rely on the layout a view gets when it is shown.
 */
#include "boardtestsupport.h"

#include <appenvironment.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

namespace boardtest {

PieceTheme *solidPieces()
{
    // Built once and kept for the whole run. The sheet has to be on disk before the theme is made,
    // as the theme gets only its name. The upper half has White's colour and the lower half
    // Black's.
    static PieceTheme *theme = [] {
        const QString folder = apptest::dataRoot() + QStringLiteral("/themes");
        QDir().mkpath(folder);
        QImage sheet(600, 200, QImage::Format_RGB32);
        sheet.fill(WhitePieceColor);
        QPainter painter(&sheet);
        painter.fillRect(0, 100, 600, 100, QColor::fromRgb(BlackPieceColor));
        painter.end();
        sheet.save(folder + QStringLiteral("/Solid.png"));
        return new PieceTheme(QStringLiteral("Solid"), PieceTheme::NoEffect);
    }();
    return theme;
}

SquareTheme *plainSquares()
{
    static SquareTheme theme;
    theme.setPlainColors(QColor::fromRgb(LightSquareColor), QColor::fromRgb(DarkSquareColor));
    return &theme;
}

void prepare(BoardView &view, QSize size)
{
    view.setPieceTheme(solidPieces());
    view.setSquareTheme(plainSquares());
    view.resize(size);
    view.show();
    // Lets the pending resize and show events run, so that geometry can be read right after.
    QApplication::processEvents();
}

QImage paint(BoardView &view, double ratio, bool children)
{
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // A view of 400 pixels at ratio 2 makes an image of 800; the ratio set here keeps the painting
    // in the view's own coordinates.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    if (children)
        flags |= QWidget::DrawChildren;
    view.render(&image, QPoint(), QRegion(), flags);
    return image;
}

QPoint centre(const BoardView &view, Square square)
{
    return view.squareRect(square).center();
}

QRgb pixelAt(const QImage &image, QPoint point, double ratio)
{
    // pixel counts real image pixels, so the point (34, 23) at ratio 2 is read at (68, 46).
    return image.pixel(int(point.x() * ratio), int(point.y() * ratio));
}

namespace {

QMouseEvent mouseEvent(QEvent::Type type, QWidget &widget, QPoint point, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    return QMouseEvent(type, point, widget.mapToGlobal(point), button, buttons, modifiers);
}

// Moves go straight to the widget: QTest's moves carry no modifiers.
void send(QWidget &widget, QMouseEvent event)
{
    QApplication::sendEvent(&widget, &event);
}

} // namespace

void press(QWidget &widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(&widget, button, modifiers, point);
}

void move(QWidget &widget, QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // A move is caused by no button; the ones held down go in buttons.
    send(widget, mouseEvent(QEvent::MouseMove, widget, point, Qt::NoButton, buttons, modifiers));
}

void release(QWidget &widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(&widget, button, modifiers, point);
}

void drag(QWidget &widget, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    press(widget, button, from, modifiers);
    // One pixel beyond the drag distance, so that the press turns into a drag before the pointer
    // nears its goal.
    move(widget, from + QPoint(QApplication::startDragDistance() + 1, 0), button, modifiers);
    move(widget, (from + to) / 2, button, modifiers);
    move(widget, to, button, modifiers);
    release(widget, button, to, modifiers);
}

void click(QWidget &widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    press(widget, button, point, modifiers);
    release(widget, button, point, modifiers);
}

Square square(const char *name)
{
    // e4 gives 3 * 8 + 4 = 28; a1 is 0 and h8 is 63. The name is not checked: it must be a letter
    // from a to h and a digit from 1 to 8.
    return Square((name[1] - '1') * 8 + (name[0] - 'a'));
}

} // namespace boardtest
