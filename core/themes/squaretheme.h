// A board look: two textures for the light and dark squares, read from
// "themes/boards/<name>1.jpg" and "<name>2.jpg" below the data folder, or two plain
// colours (an empty name). Like the piece theme it keeps QImages behind a lock for the
// diagram writers on worker threads.
#pragma once

#include "abstracttheme.h"

#include <QColor>
#include <QImage>
#include <QMutex>

class SquareTheme : public AbstractTheme
{
public:
    enum Texture { LightSquares = 0, DarkSquares = 1 };

    static const QString FallbackTheme;
    // The side of the images that stand for plain colours.
    static constexpr int PlainSize = 300;

    // Plain colours from the settings.
    SquareTheme();

    // An invalid colour is replaced by its setting.
    void setPlainColors(QColor light, QColor dark);
    bool isPlainColors() const { return !isValid(); }
    void load(const QString &name);
    void restoreConfiguration();

    // The part of the texture that the square shows at its own place on the board.
    QImage square(unsigned char square, QSize size) const;

    static QString pixmapPath(const QString &name, int index);
    static QStringList themes();
    static SquareTheme *defaultTheme();

private:
    bool loadTextures(const QString &name);

    mutable QMutex m_lock;
    QImage m_textures[2];
};
