/*
 * Keeps the 64 square images ready at the size last painted, cutting them again when a painter
 * asks for another device-pixel width. The theme gives them upright, so a flipped cache turns them
 * after cutting. A change inside the theme is not noticed by draw() and needs update().
 */
#include "squarethemecache.h"

#include "squaretheme.h"

#include "boardpainter.h"

#include <QPainter>

void SquareThemeCache::setTheme(SquareTheme *theme)
{
    m_theme = theme;
    update();
}

SquareTheme *SquareThemeCache::theme() const
{
    return m_theme ? m_theme : SquareTheme::defaultTheme();
}

void SquareThemeCache::update()
{
    if (m_size < 1)
        return;
    const SquareTheme *source = theme();
    const QSize size(m_size, m_size);
    for (int square = 0; square < 64; ++square) {
        QImage image = source->square((unsigned char)square, size);
        // A texture smaller than a square is stretched here once, not at every paint.
        if (!image.isNull() && image.size() != size)
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_images[square] = image;
    }
    ++m_renders;
    // The images just cut are upright whatever the old ones were, so one turn brings them to the
    // current orientation.
    if (m_flipped)
        turnImages();
}

void SquareThemeCache::flip(bool flipped)
{
    // Before the first paint there are no images to turn; the flag alone then makes update() turn
    // them.
    m_flipped = flipped;
    turnImages();
}

void SquareThemeCache::turnImages()
{
    for (QImage &image : m_images)
        if (!image.isNull())
            image = image.mirrored(true, true);
}

void SquareThemeCache::draw(QPainter &painter, QRect rect, unsigned char square)
{
    const int wanted = int(BoardPainter::devicePixelRatio(painter) * rect.width());
    if (wanted != m_size) {
        m_size = wanted;
        update();
    }
    const QImage &image = m_images[square & 63];
    if (!image.isNull())
        painter.drawImage(rect, image);
}
