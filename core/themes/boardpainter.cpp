#include "boardpainter.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace {

constexpr double Pi = 3.1415926;
constexpr double HalfPi = 1.5707963;
constexpr int OutlineAlpha = 164;
constexpr int FillAlpha = 96;
// Arrows drawn recently, as images; a board shows a handful, a drag makes a few more.
constexpr qsizetype ArrowCacheSize = 256;

QPoint centre(QRect rect)
{
    return QPoint((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
}

void paintArrow(QPainter &painter, QRect from, QRect to, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = color;
    outline.setAlpha(OutlineAlpha);
    QColor fill = color;
    fill.setAlpha(FillAlpha);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(BoardPainter::arrowPolygon(from, to), Qt::OddEvenFill);
}

// An arrow looks the same wherever it lies: its image depends on the square size, the
// offset between the squares, the colour and the device pixel scale.
struct ArrowKey
{
    QSize square;
    QPoint offset;
    QRgb color;
    double scale;

    bool operator==(const ArrowKey &other) const
    {
        return square == other.square && offset == other.offset && color == other.color && scale == other.scale;
    }
};

size_t qHash(const ArrowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.square.width(), key.square.height(), key.offset.x(), key.offset.y(), key.color,
        key.scale);
}

struct ArrowImage
{
    QImage image;
    // The image's top left corner relative to the start square's, in logical pixels.
    QPoint origin;
};

QMutex g_arrowLock;
QHash<ArrowKey, ArrowImage> g_arrows;
std::atomic<int> g_arrowRenders {0};

ArrowImage renderArrow(const ArrowKey &key)
{
    const QRect from(QPoint(0, 0), key.square);
    const QRect to(key.offset, key.square);
    // One logical pixel around the polygon holds its antialiased outline.
    const QRect bounds = BoardPainter::arrowPolygon(from, to).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage image(int(std::ceil(bounds.width() * key.scale)), int(std::ceil(bounds.height() * key.scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(key.scale, key.scale);
    painter.translate(-bounds.topLeft());
    paintArrow(painter, from, to, QColor::fromRgba(key.color));
    painter.end();
    ++g_arrowRenders;
    return {image, bounds.topLeft()};
}

} // namespace

void BoardPainter::drawHighlight(QPainter &painter, QRect rect, bool light, const QColor &color)
{
    QColor fill = color;
    if (color == QColor(Qt::yellow)) {
        // Pure yellow glares on dark squares; a darker yellow reads the same.
        if (!light)
            fill = QColor(0xcc, 0xcc, 0x00);
        fill.setAlpha(light ? 96 : 128);
    } else {
        fill.setAlpha(light ? 64 : 96);
    }
    fillRect(painter, rect, fill);
}

void BoardPainter::fillRect(QPainter &painter, QRect rect, const QColor &color)
{
    // The raster engine fills translated rectangles directly but sends scaled ones (a
    // high-density painter) through its path filler, a hundred times slower.
    const QTransform transform = painter.combinedTransform();
    if (transform.type() != QTransform::TxScale) {
        painter.fillRect(rect, color);
        return;
    }
    const QRect device = transform.mapRect(QRectF(rect)).toRect();
    painter.save();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.fillRect(device, color);
    painter.restore();
}

QPolygonF BoardPainter::arrowPolygon(QRect from, QRect to)
{
    const QPoint start = centre(from);
    const QPoint end = centre(to);
    const int sixth = from.width() / 6;
    const int w = sixth < 4 ? 3 : sixth;
    const double head = 2.0 * w;
    const double h = std::trunc(0.83 * head);
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const double half = w / 2.0;

    double angle;
    if (std::fabs(dy) <= 0.001)
        angle = dx > 0 ? -HalfPi : HalfPi;
    else
        angle = std::atan(dx / dy) + (dy >= 0 ? Pi : 0.0);
    const double c = std::cos(angle);
    const double s = std::sin(angle);

    // The arrow along the local y axis from the start, turned onto the line.
    const QPointF local[] = {{-half, 0}, {half, 0}, {half, length - head}, {h, length - head}, {0, length},
        {-h, length - head}, {-half, length - head}, {-half, 0}};
    QPolygonF polygon;
    polygon.reserve(8);
    for (const QPointF &p : local)
        polygon.append(QPointF(start.x() - p.x() * c - p.y() * s, start.y() + p.x() * s - p.y() * c));
    return polygon;
}

void BoardPainter::drawArrow(QPainter &painter, QRect from, QRect to, const QColor &color)
{
    // Antialiased polygons are slow to rasterise: an arrow is drawn once into an image and
    // copied from then on, unless the painter turns or shears.
    const QTransform transform = painter.deviceTransform();
    if (painter.combinedTransform().type() > QTransform::TxScale || transform.type() > QTransform::TxScale
        || transform.m11() != transform.m22() || transform.m11() <= 0) {
        painter.save();
        paintArrow(painter, from, to, color);
        painter.restore();
        return;
    }
    const ArrowKey key {from.size(), to.topLeft() - from.topLeft(), color.rgba(), transform.m11()};
    ArrowImage arrow;
    {
        QMutexLocker lock(&g_arrowLock);
        const auto found = g_arrows.constFind(key);
        if (found != g_arrows.constEnd()) {
            arrow = *found;
        } else {
            arrow = renderArrow(key);
            if (g_arrows.size() >= ArrowCacheSize)
                g_arrows.clear();
            g_arrows.insert(key, arrow);
        }
    }
    const QPointF corner = from.topLeft() + arrow.origin;
    painter.drawImage(QRectF(corner, QSizeF(arrow.image.size()) / key.scale), arrow.image);
}

double BoardPainter::devicePixelRatio(const QPainter &painter)
{
    const QTransform transform = painter.deviceTransform();
    if (transform.type() <= QTransform::TxScale && transform.m11() > 0)
        return transform.m11();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

int BoardPainter::arrowRenders()
{
    return g_arrowRenders;
}
