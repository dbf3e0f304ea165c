/*
 * Paints the parts of a chess board with a painter the caller supplies: pieces as figures of a
 * font, squares in the configured colours, and highlights and arrows as translucent shapes. The
 * font family and the square colours are looked up beforehand and reused at each draw, so changed
 * colours show after update(). Painter state set for pieces and arrows is restored before
 * returning.
 */
#include "boardtheme.h"

#include <configuration.h>
#include <services.h>

#include <QFontDatabase>
#include <QLineF>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

QString chessFontFamily()
{
    static QMutex mutex;
    static QString family;
    QMutexLocker lock(&mutex);
    // Looked up once per process under the mutex. If the font is neither installed nor loadable
    // from the path, the name stays and Qt substitutes a font for it.
    if (family.isEmpty()) {
        family = QStringLiteral("DejaVu Sans");
        if (!QFontDatabase::families().contains(family)) {
            const int id = QFontDatabase::addApplicationFont(
                QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
            const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
            if (!loaded.isEmpty())
                family = loaded.first();
        }
    }
    return family;
}

} // namespace

PieceThemeCache::PieceThemeCache()
    : m_family(chessFontFamily())
{ }

void PieceThemeCache::draw(QPainter &painter, QRect rect, Piece piece) const
{
    const PieceType type = Pieces::pieceType(piece);
    if (type == NoPieceType)
        return;
    // U+2654 to U+2659 are the outlined (white) figures, U+265A to U+265F the solid ones.
    const QChar outline(char16_t(0x2654 + type - 1));
    // Needs PieceType to run from 1 in Unicode's order king, queen, rook, bishop, knight, pawn:
    // type 1 gives U+2654 and U+265A, type 6 gives U+2659 and U+265F.
    const QChar solid(char16_t(0x265A + type - 1));
    QFont font(m_family);
    font.setPixelSize(qMax(1, rect.height() * 85 / 100));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.save();
    painter.setFont(font);
    if (Pieces::isWhite(piece)) {
        // A white body under the outline keeps white pieces white on dark squares.
        QPainterPath body;
        body.addText(0, 0, font, QString(solid));
        const QRectF bounds = body.boundingRect();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.center() - bounds.center());
        painter.fillPath(body, Qt::white);
        // Drops the first figure's shift, because the outline has bounds of its own and is centred
        // by them; the new save() pairs with the restore() at the end.
        painter.restore();
        painter.save();
        painter.setFont(font);
        QPainterPath line;
        line.addText(0, 0, font, QString(outline));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.center() - line.boundingRect().center());
        painter.fillPath(line, Qt::black);
    } else {
        QPainterPath body;
        body.addText(0, 0, font, QString(solid));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.center() - body.boundingRect().center());
        painter.fillPath(body, Qt::black);
    }
    painter.restore();
}

SquareThemeCache::SquareThemeCache()
{
    update();
}

void SquareThemeCache::update()
{
    const Configuration *settings = Services::configuration();
    m_light = QColor(settings->textValue(Configuration::boardLightColor));
    m_dark = QColor(settings->textValue(Configuration::boardDarkColor));
    if (!m_light.isValid())
        m_light = QColor(0xf0, 0xd9, 0xb5);
    if (!m_dark.isValid())
        m_dark = QColor(0xb5, 0x88, 0x63);
}

void SquareThemeCache::draw(QPainter &painter, QRect rect, unsigned char square) const
{
    // File plus rank is even on a dark square: 0 is dark, 1 and 8 are light.
    const bool light = ((square % 8) + (square / 8)) % 2 == 1;
    painter.fillRect(rect, light ? m_light : m_dark);
}

void BoardPainter::drawHighlight(QPainter &painter, QRect rect, bool light, const QColor &color)
{
    QColor fill = color;
    // Alpha is set in both branches, so a transparency given by the caller does not survive.
    if (color == QColor(Qt::yellow)) {
        if (!light)
            fill = QColor(0xcc, 0xcc, 0x00);
        fill.setAlpha(light ? 96 : 128);
    } else {
        fill.setAlpha(light ? 64 : 96);
    }
    painter.fillRect(rect, fill);
}

void BoardPainter::drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = color;
    outline.setAlpha(164);
    QColor fill = color;
    fill.setAlpha(96);
    const QLineF line(from.center(), to.center());
    const double width = from.width() / 6.0;
    const double head = from.width() / 2.5;
    const double length = line.length();
    if (length < 1) {
        painter.restore();
        return;
    }
    // With a square 60 wide and centres 120 apart the head is 24 long and the shaft ends at 96; a
    // distance under the head's length leaves no shaft.
    const double shaft = qMax(0.0, length - head);
    // The arrow pointing right from the origin, then turned onto the line.
    QPolygonF arrow;
    arrow << QPointF(0, -width / 2) << QPointF(shaft, -width / 2) << QPointF(shaft, -head / 2)
          << QPointF(length, 0) << QPointF(shaft, head / 2) << QPointF(shaft, width / 2)
          << QPointF(0, width / 2);
    painter.translate(line.p1());
    // QLineF counts angles counter-clockwise and QPainter turns clockwise, hence the minus sign.
    painter.rotate(-line.angle());
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawPolygon(arrow);
    painter.restore();
}
