/*
 * Holds a light and a dark image and cuts from them the piece that belongs to a given board
 * square. Loading tries the named pair of textures, then the fallback pair, then plain colours
 * from the settings. Plain colours are stored as images too, so square() treats both kinds alike.
 * New images are prepared before the lock is taken and swapped in as a pair.
 */
#include "squaretheme.h"

#include <configuration.h>
#include <paths.h>
#include <services.h>

#include <QFileInfo>

#include <algorithm>

const QString SquareTheme::FallbackTheme = QStringLiteral("Light wood");

namespace {

// Opaque textures stay opaque, so that painting copies their pixels instead of blending them.
QImage paintable(const QImage &image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace

SquareTheme::SquareTheme()
{
    setPlainColors(QColor(), QColor());
}

void SquareTheme::setPlainColors(QColor light, QColor dark)
{
    const Configuration *settings = Services::configuration();
    if (!light.isValid())
        light = QColor::fromString(settings->textValue(Configuration::boardLightColor));
    if (!dark.isValid())
        dark = QColor::fromString(settings->textValue(Configuration::boardDarkColor));
    QImage lightImage(PlainSize, PlainSize, QImage::Format_RGB32);
    lightImage.fill(light);
    QImage darkImage(PlainSize, PlainSize, QImage::Format_RGB32);
    darkImage.fill(dark);
    QMutexLocker lock(&m_lock);
    m_textures[LightSquares] = lightImage;
    m_textures[DarkSquares] = darkImage;
    // The empty name marks plain colours, and it also keeps load() from skipping a later request
    // for the texture theme that was shown before.
    setName(QString());
}

QString SquareTheme::pixmapPath(const QString &name, int index)
{
    return QStringLiteral("%1/themes/boards/%2%3.jpg").arg(Paths::dataRoot(), name).arg(index + 1);
}

bool SquareTheme::loadTextures(const QString &name)
{
    // Both textures or none: a half-loaded theme keeps its previous look.
    const QString light = pixmapPath(name, LightSquares);
    const QString dark = pixmapPath(name, DarkSquares);
    if (!QFileInfo::exists(light) || !QFileInfo::exists(dark))
        return false;
    const QImage lightImage(light);
    const QImage darkImage(dark);
    if (lightImage.isNull() || darkImage.isNull())
        return false;
    QMutexLocker lock(&m_lock);
    m_textures[LightSquares] = paintable(lightImage);
    m_textures[DarkSquares] = paintable(darkImage);
    setName(name);
    return true;
}

void SquareTheme::load(const QString &name)
{
    if (name.isEmpty()) {
        setPlainColors(QColor(), QColor());
        return;
    }
    if (name == this->name() || loadTextures(name))
        return;
    // The fallback is not tried a second time when it was itself the theme that failed.
    if (name == FallbackTheme || !loadTextures(FallbackTheme))
        setPlainColors(QColor(), QColor());
}

void SquareTheme::restoreConfiguration()
{
    load(Services::configuration()->textValue(Configuration::boardBoardTheme));
}

QImage SquareTheme::square(unsigned char square, QSize size) const
{
    const int file = square & 7;
    const int rank = square >> 3;
    // Square 0 (a1) has the sum 0 and is dark; square 1 (b1) has the sum 1 and is light.
    const bool light = (file + rank) % 2 == 1;
    QMutexLocker lock(&m_lock);
    const QImage &texture = m_textures[light ? LightSquares : DarkSquares];
    // The size check also keeps the divisions below from dividing by zero.
    if (texture.isNull() || size.isEmpty())
        return QImage();
    // Whole squares that fit into the texture. When fewer than eight fit, the places repeat: a 300
    // pixel texture at 80 pixels gives 3 columns, so file 5 takes column 2, from x = 160. Rows
    // count from the top, hence 7 - rank.
    const int columns = texture.width() / size.width();
    const int rows = texture.height() / size.height();
    if (columns >= 1 && rows >= 1)
        return texture.copy(
            (file % columns) * size.width(), ((7 - rank) % rows) * size.height(), size.width(), size.height());
    // A texture smaller than a square: its top-left square part, stretched by the caller.
    const int side = std::min(texture.width(), texture.height());
    return texture.copy(0, 0, side, side);
}

QStringList SquareTheme::themes()
{
    QStringList names;
    const QStringList candidates
        = findFiles(Paths::dataRoot() + QStringLiteral("/themes/boards"), QStringLiteral("1.jpg"));
    // A name with only the first texture is left out, since loadTextures() would refuse it.
    for (const QString &name : candidates)
        if (QFileInfo::exists(pixmapPath(name, DarkSquares)))
            names.append(name);
    std::sort(names.begin(), names.end());
    return names;
}

SquareTheme *SquareTheme::defaultTheme()
{
    // Built on the first call; the constructor reads the settings, so the configuration service
    // must be ready by then.
    static SquareTheme theme;
    return &theme;
}
