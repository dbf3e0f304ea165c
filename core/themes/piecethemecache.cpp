/*
 * Keeps one rendered set of piece images and makes it anew when the painter's device-pixel width
 * differs from the last one. Only the size is compared, so after another sheet is loaded into the
 * same theme, update() must be called.
 */
#include "piecethemecache.h"

#include "piecetheme.h"

#include "boardpainter.h"

#include <QPainter>

#include <cmath>

void PieceThemeCache::setTheme(PieceTheme *theme)
{
    m_theme = theme;
    update();
}

PieceTheme *PieceThemeCache::theme() const
{
    return m_theme ? m_theme : PieceTheme::defaultTheme();
}

void PieceThemeCache::update()
{
    if (m_size > 0)
        render();
}

void PieceThemeCache::render()
{
    const PieceTheme *source = theme();
    for (int piece = WhiteKing; piece <= BlackPawn; ++piece)
        m_images[piece] = source->piece(Piece(piece), QSize(m_size, m_size));
    ++m_renders;
}

void PieceThemeCache::draw(QPainter &painter, QRect rect, Piece piece)
{
    // A 40 pixel square at ratio 2 needs images of 80 pixels.
    const int wanted = int(BoardPainter::devicePixelRatio(painter) * rect.width());
    if (wanted != m_size) {
        m_size = wanted;
        if (m_size > 0)
            render();
    }
    if (piece == Empty || piece > BlackPawn || m_images[piece].isNull())
        return;
    painter.drawImage(rect, m_images[piece]);
}

QPixmap PieceThemeCache::pixmap(Piece piece, int size, double ratio)
{
    const int side = int(std::lround(size * ratio));
    QPixmap pixmap(side, side);
    // Set before the painter opens, so that the painter scales the logical rectangle up to the
    // whole pixmap.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Goes through the shared images, so a new size here renders the set again.
    draw(painter, QRect(0, 0, size, size), piece);
    return pixmap;
}
