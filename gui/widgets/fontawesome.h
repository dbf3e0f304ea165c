// Small symbols drawn as glyphs of the Font Awesome 4.7 icon font (compiled in as
// ":/data/fonts/fontawesome.otf", family "FontAwesome") rather than as image files.
#pragma once

#include <QColor>
#include <QFont>
#include <QHashFunctions>
#include <QObject>
#include <QPixmap>
#include <QRect>

class QPainter;

// A glyph by its code point in Font Awesome 4.7; 0 is no glyph.
enum FontAwesomeIcon : char16_t {
    NoIcon = 0,
    IconSearch = 0xF002,
    IconStar = 0xF005,
    IconCheck = 0xF00C,
    IconClose = 0xF00D,
    IconCog = 0xF013,
    IconRefresh = 0xF021,
    IconLock = 0xF023,
    IconSelectMoves = 0xF046,
    IconInfo = 0xF05A,
    IconPlay = 0xF04B,
    IconPause = 0xF04C,
    IconStop = 0xF04D,
    IconArrowUp = 0xF062,
    IconExpand = 0xF065,
    IconCompress = 0xF066,
    IconPlus = 0xF067,
    IconMinus = 0xF068,
    IconWarning = 0xF071,
    IconThreads = 0xF085,
    IconPin = 0xF08D,
    IconUnlock = 0xF09C,
    IconBars = 0xF0C9,
    IconCaretDown = 0xF0D7,
    IconLines = 0xF0DC,
    IconExchange = 0xF0EC,
    IconMode = 0xF1DA,
    IconTrash = 0xF1F8,
};

inline size_t qHash(FontAwesomeIcon icon, size_t seed = 0) noexcept
{
    return ::qHash(uint(icon), seed);
}

class FontAwesome : public QObject
{
    Q_OBJECT

public:
    explicit FontAwesome(QObject *parent = nullptr);

    // Registers the compiled-in font with the application's font database (once).
    static bool registerFont();

    void setPixelSize(int size);
    QFont font() const { return m_font; }
    void setColor(const QColor &color) { m_color = color; }

    // The glyph centred in the rectangle with the painter's own font and pen.
    static void draw(QPainter *painter, QRect rect, FontAwesomeIcon icon);
    // A transparent square of the pixel size with the glyph over all of it.
    QPixmap pixmap(FontAwesomeIcon icon) const;
    static QPixmap icon(FontAwesomeIcon icon, QSize size, const QColor &color);
    static QString iconSymbol(FontAwesomeIcon icon) { return QString(QChar(icon)); }

private:
    QFont m_font;
    QColor m_color;
};
