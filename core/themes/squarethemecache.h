// The 64 square images of one board cut from the square theme at the device-pixel size
// the board paints at, turned by 180 degrees while the board is flipped.
#pragma once

#include <QImage>
#include <QRect>

class QPainter;
class SquareTheme;

class SquareThemeCache
{
public:
    // On the shared default theme.
    SquareThemeCache() = default;

    // Null gives the shared default theme.
    void setTheme(SquareTheme *theme);
    SquareTheme *theme() const;
    // Cuts the images again when a size is known.
    void update();
    // Turns all images; every call turns them, so callers call it on a change of orientation.
    void flip(bool flipped);
    bool isFlipped() const { return m_flipped; }

    void draw(QPainter &painter, QRect rect, unsigned char square);
    QImage image(unsigned char square) const { return m_images[square & 63]; }

    int size() const { return m_size; }
    int renders() const { return m_renders; }

private:
    void turnImages();

    SquareTheme *m_theme = nullptr;
    QImage m_images[64];
    bool m_flipped = false;
    int m_size = 0;
    int m_renders = 0;
};
