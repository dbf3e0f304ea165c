// The twelve piece images of one board (or diagram, or piece row) cut and scaled once to
// the device-pixel size it paints at, so that painting copies images and never scales.
// QImage-based, so diagrams can paint through it on worker threads.
#pragma once

#include <pieces.h>

#include <QImage>
#include <QPixmap>
#include <QRect>

class PieceTheme;
class QPainter;

class PieceThemeCache
{
public:
    // On the shared default theme.
    PieceThemeCache() = default;

    // Null gives the shared default theme.
    void setTheme(PieceTheme *theme);
    PieceTheme *theme() const;
    // Renders the images again when a size is known.
    void update();

    void draw(QPainter &painter, QRect rect, Piece piece);
    // A transparent pixmap of the piece at a logical size and a device pixel ratio (GUI thread).
    QPixmap pixmap(Piece piece, int size, double ratio);

    // The device-pixel side the images were made for; 0 before the first paint.
    int size() const { return m_size; }
    // How often the images were rendered, for the repaint checks.
    int renders() const { return m_renders; }

private:
    void render();

    PieceTheme *m_theme = nullptr;
    QImage m_images[BlackPawn + 1];
    int m_size = 0;
    int m_renders = 0;
};
