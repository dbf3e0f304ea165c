// Shared helpers of the board tests: a piece set of solid colours and plain squares, so that
// pixels tell what is painted, and mouse gestures sent as the toolkit sends them.
#pragma once

#include <boardview.h>
#include <piecetheme.h>
#include <squaretheme.h>

#include <QImage>
#include <QTest>

namespace boardtest {

// White pieces paint solid red cells, black pieces solid blue ones.
constexpr QRgb WhitePieceColor = 0xffff0000;
constexpr QRgb BlackPieceColor = 0xff0000ff;
constexpr QRgb LightSquareColor = 0xffd0d0d0;
constexpr QRgb DarkSquareColor = 0xffa0a0a0;

PieceTheme *solidPieces();
SquareTheme *plainSquares();
// A board view of that size on the solid themes, shown.
void prepare(BoardView &view, QSize size = QSize(400, 400));
// With the children, such as the sprite of a moving piece, unless told otherwise.
QImage paint(BoardView &view, double ratio = 1.0, bool children = true);
QPoint centre(const BoardView &view, Square square);
QRgb pixelAt(const QImage &image, QPoint point, double ratio = 1.0);

// Mouse gestures as QTest sends them to a shown widget.
void press(QWidget &widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers = {});
void move(QWidget &widget, QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {});
void release(QWidget &widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers = {});
void drag(QWidget &widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
    Qt::KeyboardModifiers modifiers = {});
void click(QWidget &widget, QPoint point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});

Square square(const char *name);

} // namespace boardtest
