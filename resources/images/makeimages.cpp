// Makes every image the application ships, at build time and the same on every run:
//   make-images DEJAVU_SANS.ttf FREE_SERIF.ttf FONTAWESOME.otf SCID_IMAGES DATA_FOLDER IMAGES_FOLDER
// - the piece sets in DATA_FOLDER/themes, each plain, with a halo ("outline") and with a
//   shadow ("shadow"): a sheet of 6 x 2 cells, columns rook, knight, bishop, queen, king,
//   pawn, the white pieces in the top row. "Alpha" and "Free Serif" are drawn from the chess
//   figures of DejaVu Sans and of FreeSerif; "Merida" and "Leipzig" are cut from the piece
//   images of Scid's data (SCID_IMAGES/pieces, a strip of twelve cells: white pawn, knight,
//   bishop, rook, queen, king, then the black ones);
// - the board textures in DATA_FOLDER/themes/boards, "NAME1.jpg" for the light squares and
//   "NAME2.jpg" for the dark ones: "Light wood" drawn from a seeded noise, the others laid
//   from the square tiles of Scid's data (SCID_IMAGES/boards), mirrored tile by tile so that
//   their edges meet;
// - the toolbar and menu images in IMAGES_FOLDER, each Font Awesome 4.7 glyph at 32 pixels
//   ("name.png") and 64 pixels ("name@2x.png");
// - the program's own icon "icon.png" in IMAGES_FOLDER, 256 pixels: a white knight of DejaVu
//   Sans on four squares of the board's wood colours, in a rounded frame.
// Run it on the offscreen platform; it needs no display.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int SheetCell = 256;
constexpr int TextureSide = 1024;

// The figures of DejaVu Sans: U+2654 (white king) .. U+2659 (white pawn); the solid
// ones follow at U+265A. Index by piece type - 1 (king, queen, rook, bishop, knight, pawn).
constexpr char16_t OutlineFigure = 0x2654;
constexpr char16_t SolidFigure = 0x265A;
// The sheet's columns as piece type - 1.
constexpr int SheetColumns[6] = {2, 4, 3, 1, 0, 5};

enum Effect { Plain, Outline, Shadow };

QPainterPath glyphPath(const QRawFont &font, char16_t codePoint)
{
    const QList<quint32> indexes = font.glyphIndexesForString(QString(QChar(codePoint)));
    if (indexes.isEmpty())
        return QPainterPath();
    // Glyph outlines may overlap: fonts fill them by the non-zero rule.
    QPainterPath path = font.pathForGlyph(indexes.first());
    path.setFillRule(Qt::WindingFill);
    return path;
}

// The glyph placed in a cell: scaled to a common height, centred, standing on a base line.
QTransform placement(const QRectF &bounds, int cell, double height)
{
    const double scale = height / bounds.height();
    QTransform transform;
    transform.translate(cell / 2.0, cell * 0.93);
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.bottom());
    return transform;
}

// Every closed outline of the glyph filled on its own, holes included.
void fillSilhouette(QPainter &painter, const QPainterPath &path, const QColor &color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPolygonF &polygon : path.toSubpathPolygons())
        painter.drawPolygon(polygon);
    painter.restore();
}

// A blur of the alpha channel by three box passes, for the shadow set.
QImage blurred(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? h : w;
            const int inner = horizontal ? w : h;
            for (int o = 0; o < outer; ++o) {
                for (int i = 0; i < inner; ++i) {
                    const QRgb pixel = horizontal ? image.pixel(i, o) : image.pixel(o, i);
                    line[i] = qAlpha(pixel);
                }
                for (int i = 0; i < inner; ++i) {
                    int sum = 0;
                    int count = 0;
                    for (int k = std::max(0, i - radius); k <= std::min(inner - 1, i + radius); ++k) {
                        sum += line[k];
                        ++count;
                    }
                    const int alpha = sum / count;
                    const QRgb pixel = qRgba(0, 0, 0, alpha);
                    if (horizontal)
                        image.setPixel(i, o, pixel);
                    else
                        image.setPixel(o, i, pixel);
                }
            }
        }
    }
    return image;
}

QImage pieceSheet(const QRawFont &font, Effect effect)
{
    const int cell = SheetCell;
    QImage sheet(6 * cell, 2 * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    // One height for all figures keeps their relative sizes; the king is the tallest.
    const QRectF kingBounds = glyphPath(font, SolidFigure).boundingRect();
    const double scale = cell * 0.86 / kingBounds.height();

    for (int column = 0; column < 6; ++column) {
        const int type = SheetColumns[column];
        const QPainterPath solid = glyphPath(font, char16_t(SolidFigure + type));
        const QPainterPath outline = glyphPath(font, char16_t(OutlineFigure + type));
        const QTransform place = placement(solid.boundingRect(), cell, solid.boundingRect().height() * scale);
        const QPainterPath body = place.map(solid);
        const QPainterPath lines = place.map(outline);
        for (int row = 0; row < 2; ++row) {
            const bool white = row == 0;
            QImage piece(cell, cell, QImage::Format_ARGB32_Premultiplied);
            piece.fill(Qt::transparent);
            QPainter painter(&piece);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            if (effect == Shadow) {
                QImage shade(cell, cell, QImage::Format_ARGB32_Premultiplied);
                shade.fill(Qt::transparent);
                QPainter shadePainter(&shade);
                shadePainter.setRenderHint(QPainter::Antialiasing);
                shadePainter.fillPath(body.translated(cell / 40.0, cell / 32.0), QColor(0, 0, 0, 110));
                shadePainter.end();
                painter.drawImage(0, 0, blurred(shade, cell / 64));
            }
            if (effect == Outline) {
                QPainterPathStroker stroker;
                stroker.setWidth(cell / 20.0);
                stroker.setJoinStyle(Qt::RoundJoin);
                const QPainterPath halo = stroker.createStroke(body).united(body);
                painter.fillPath(halo, white ? QColor(40, 40, 40) : QColor(245, 245, 245));
            }
            // The figures draw their inner lines as holes: the silhouette under them gives
            // white pieces their body and black pieces their light detail lines.
            fillSilhouette(painter, white ? lines : body, white ? QColor(Qt::white) : QColor(225, 225, 225));
            if (white) {
                painter.fillPath(lines, Qt::black);
            } else {
                // A thin light edge keeps black pieces apart from dark squares.
                painter.setPen(QPen(QColor(255, 255, 255, 150), cell / 128.0));
                painter.setBrush(Qt::black);
                painter.drawPath(body);
                painter.setPen(Qt::NoPen);
            }
            painter.end();
            QPainter sheetPainter(&sheet);
            sheetPainter.drawImage(column * cell, row * cell, piece);
        }
    }
    return sheet;
}

// Scid's strips hold white pawn, knight, bishop, rook, queen, king, then the black ones;
// its cell of each sheet column (rook, knight, bishop, queen, king, pawn).
constexpr int StripCells[6] = {3, 1, 2, 4, 5, 0};

// The alpha channel grown by the radius (a disc): the halo of the outline set.
QImage dilatedAlpha(const QImage &piece, int radius, const QColor &color)
{
    const int w = piece.width();
    const int h = piece.height();
    QImage halo(w, h, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int alpha = 0;
            for (int dy = -radius; dy <= radius && alpha < 255; ++dy) {
                const int sy = y + dy;
                if (sy < 0 || sy >= h)
                    continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    if (sx < 0 || sx >= w || dx * dx + dy * dy > radius * radius)
                        continue;
                    alpha = std::max(alpha, qAlpha(piece.pixel(sx, sy)));
                }
            }
            QColor shade = color;
            shade.setAlpha(alpha);
            halo.setPixelColor(x, y, shade);
        }
    }
    return halo;
}

QImage rasterSheet(const QImage &strip, Effect effect)
{
    const int cell = strip.height();
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage sheet(6 * cell, 2 * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter sheetPainter(&sheet);
    for (int column = 0; column < 6; ++column) {
        for (int row = 0; row < 2; ++row) {
            const bool white = row == 0;
            const QImage piece = source.copy((StripCells[column] + (white ? 0 : 6)) * cell, 0, cell, cell);
            QImage drawn(cell, cell, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            if (effect == Shadow) {
                QImage shade(cell, cell, QImage::Format_ARGB32_Premultiplied);
                shade.fill(Qt::transparent);
                QPainter shadePainter(&shade);
                shadePainter.setOpacity(110 / 255.0);
                shadePainter.drawImage(QPointF(cell / 40.0, cell / 32.0), dilatedAlpha(piece, 0, Qt::black));
                shadePainter.end();
                painter.drawImage(0, 0, blurred(shade, cell / 64));
            }
            if (effect == Outline)
                painter.drawImage(0, 0,
                    dilatedAlpha(
                        piece, std::max(1, cell / 40), white ? QColor(40, 40, 40) : QColor(245, 245, 245)));
            painter.drawImage(0, 0, piece);
            painter.end();
            sheetPainter.drawImage(column * cell, row * cell, drawn);
        }
    }
    return sheet;
}

// A texture of count x count copies of a square tile, every other one mirrored, so that
// neighbouring tiles meet edge to edge and the squares of a board differ.
QImage mirroredTiles(const QImage &tile, int count)
{
    const int side = tile.width();
    QImage texture(count * side, count * side, QImage::Format_RGB32);
    QPainter painter(&texture);
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
            painter.drawImage(column * side, row * side,
                tile.convertToFormat(QImage::Format_RGB32).mirrored(column % 2 == 1, row % 2 == 1));
    return texture;
}

// Value noise on a lattice from an integer hash: the same texture on every machine.
double lattice(int x, int y, unsigned seed)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffff) / 65535.0;
}

double smooth(double t)
{
    return t * t * (3 - 2 * t);
}

double noise(double x, double y, unsigned seed)
{
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = smooth(x - x0);
    const double fy = smooth(y - y0);
    const double a = lattice(x0, y0, seed);
    const double b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed);
    const double d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double fractal(double x, double y, unsigned seed)
{
    double sum = 0;
    double amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * noise(x, y, seed + unsigned(octave));
        x *= 2;
        y *= 2;
        amplitude /= 2;
    }
    return sum;
}

// Planks of wood with the grain running across the board, rings bent by noise.
QImage woodTexture(QColor base, QColor grain, unsigned seed)
{
    QImage texture(TextureSide, TextureSide, QImage::Format_RGB32);
    for (int y = 0; y < TextureSide; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(texture.scanLine(y));
        for (int x = 0; x < TextureSide; ++x) {
            const double warp = fractal(x / 260.0, y / 70.0, seed) * 6.0;
            const double ring = 0.5 + 0.5 * std::sin((y / 23.0 + warp) * 3.1415926);
            const double fibre = fractal(x / 160.0, y / 5.0, seed + 17);
            double t = 0.55 * std::pow(ring, 3.0) + 0.45 * fibre;
            t = std::clamp(t, 0.0, 1.0);
            const int r = int(base.red() + (grain.red() - base.red()) * t);
            const int g = int(base.green() + (grain.green() - base.green()) * t);
            const int b = int(base.blue() + (grain.blue() - base.blue()) * t);
            row[x] = qRgb(r, g, b);
        }
    }
    return texture;
}

struct Icon
{
    const char *name;
    char16_t glyph;
};

// Font Awesome 4.7 code points of the toolbar and menu images.
constexpr Icon Icons[] = {
    {"database_open", 0xF07C}, // folder-open
    {"setup_board", 0xF00A}, // th
    {"settings", 0xF013}, // cog
    {"new_game", 0xF016}, // file-o
    {"search_header", 0xF002}, // search
    {"analysis", 0xF085}, // cogs
    {"opening_book", 0xF02D}, // book
    {"database_games", 0xF03A}, // list
    {"database_players", 0xF0C0}, // users
    {"flip_board", 0xF0EC}, // exchange
    {"game_previous", 0xF048}, // step-backward
    {"game_start", 0xF049}, // fast-backward
    {"game_end", 0xF050}, // fast-forward
    {"game_next", 0xF051}, // step-forward
    {"game_play", 0xF04B}, // play
    {"game_stop", 0xF04D}, // stop
    {"play", 0xF11B}, // gamepad
    {"database_new", 0xF0FE}, // plus-square
    {"hint", 0xF0EB}, // lightbulb-o
    {"takeback", 0xF0E2}, // undo
    {"pause", 0xF04C}, // pause
    {"coach", 0xF19D}, // graduation-cap
    {"edit_header", 0xF044}, // pencil-square-o
    {"history", 0xF1DA}, // history
    {"move_now", 0xF0E7}, // bolt
    {"forward", 0xF04E}, // forward
    {"calendar", 0xF073}, // calendar
    {"reload", 0xF021}, // refresh
    {"tree", 0xF0E8}, // sitemap
    {"evaluation", 0xF201}, // line-chart
    {"eboard_disconnected", 0xF127}, // chain-broken
    {"eboard_connected", 0xF0C1}, // link
    {"star", 0xF005}, // star
    {"engine_settings", 0xF1DE}, // sliders
    {"save", 0xF0C7}, // floppy-o
    {"calendar", 0xF073}, // calendar
};

QImage iconImage(const QRawFont &font, char16_t glyph, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPainterPath path = glyphPath(font, glyph);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return image;
    const double room = side * 0.875;
    const double scale = room / std::max(bounds.width(), bounds.height());
    QTransform transform;
    transform.translate(side / 2.0, side / 2.0);
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(transform.map(path), QColor(0x4a, 0x4a, 0x4a));
    return image;
}

QImage programIcon(const QRawFont &font, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(side * 0.03, side * 0.03, side * 0.94, side * 0.94);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, side * 0.16, side * 0.16);
    painter.setClipPath(rounded);
    const QColor light(236, 206, 160);
    const QColor dark(178, 124, 76);
    const double half = frame.width() / 2;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.fillRect(QRectF(frame.left() + column * half, frame.top() + row * half, half, half),
                (row + column) % 2 ? dark : light);
    painter.setClipping(false);
    painter.setPen(QPen(QColor(90, 58, 32), side * 0.03));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);

    // The white knight as on the board: its body under its lines, with a dark halo.
    const QPainterPath solid = glyphPath(font, char16_t(SolidFigure + 4));
    const QPainterPath outline = glyphPath(font, char16_t(OutlineFigure + 4));
    const QRectF bounds = solid.boundingRect();
    const double scale = side * 0.72 / bounds.height();
    QTransform place;
    place.translate(side / 2.0, side * 0.86);
    place.scale(scale, scale);
    place.translate(-bounds.center().x(), -bounds.bottom());
    const QPainterPath body = place.map(solid);
    const QPainterPath lines = place.map(outline);
    QPainterPathStroker stroker;
    stroker.setWidth(side / 24.0);
    stroker.setJoinStyle(Qt::RoundJoin);
    painter.fillPath(stroker.createStroke(body).united(body), QColor(40, 40, 40));
    fillSilhouette(painter, lines, Qt::white);
    painter.fillPath(lines, Qt::black);
    return image;
}

bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    QDir().mkpath(QFileInfo(path).path());
    if (image.save(path, format, quality))
        return true;
    std::fprintf(stderr, "make-images: cannot write %s\n", qPrintable(path));
    return false;
}

struct RasterSet
{
    const char *name;
    const char *strip; // below SCID_IMAGES/pieces
};

// Scid's images of the Merida and Leipzig sets, 200 pixels a cell.
constexpr RasterSet RasterSets[] = {
    {"Merida", "Merida/merida2_200.png"},
    {"Leipzig", "Leipzig/Leibzig_200.png"},
};

struct TiledTexture
{
    const char *name;
    const char *light; // below SCID_IMAGES/boards
    const char *dark;
};

constexpr TiledTexture TiledTextures[] = {
    {"Marble", "BrownMarble-l.gif", "BrownMarble-d.gif"},
    {"Green marble", "F8GreenMarble-l.gif", "F8GreenMarble-d.gif"},
    {"Maple walnut", "MapleWalnut-l.gif", "MapleWalnut-d.gif"},
    {"Dark wood", "DarkWood-l.gif", "DarkWood-d.gif"},
};

// Eight tiles a side: at its native size each square of a board shows one whole tile.
constexpr int TilesPerSide = 8;

bool savePieceSets(const QString &data, const QString &name, const std::function<QImage(Effect)> &sheet)
{
    return save(sheet(Plain), data + QStringLiteral("/%1.png").arg(name), "PNG")
        && save(sheet(Outline), data + QStringLiteral("/outline/%1.png").arg(name), "PNG")
        && save(sheet(Shadow), data + QStringLiteral("/shadow/%1.png").arg(name), "PNG");
}

QImage readImage(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        std::fprintf(stderr, "make-images: cannot read %s\n", qPrintable(path));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr,
            "usage: make-images DEJAVU_SANS.ttf FREE_SERIF.ttf FONTAWESOME.otf SCID_IMAGES "
            "DATA_FOLDER IMAGES_FOLDER\n");
        return 2;
    }
    // Glyph outlines are read at a fixed size, so neither hinting nor screen metrics matter.
    const QRawFont chess(QString::fromLocal8Bit(argv[1]), 1000);
    const QRawFont serif(QString::fromLocal8Bit(argv[2]), 1000);
    const QRawFont icons(QString::fromLocal8Bit(argv[3]), 1000);
    if (!chess.isValid() || !serif.isValid() || !icons.isValid()) {
        std::fprintf(stderr, "make-images: cannot read the fonts\n");
        return 1;
    }
    const QString scid = QString::fromLocal8Bit(argv[4]);
    const QString data = QString::fromLocal8Bit(argv[5]) + QStringLiteral("/themes");
    const QString images = QString::fromLocal8Bit(argv[6]);

    bool ok = savePieceSets(
                  data, QStringLiteral("Alpha"), [&](Effect effect) { return pieceSheet(chess, effect); })
        && savePieceSets(
            data, QStringLiteral("Free Serif"), [&](Effect effect) { return pieceSheet(serif, effect); });
    for (const RasterSet &set : RasterSets) {
        const QImage strip = readImage(scid + QStringLiteral("/pieces/") + QLatin1StringView(set.strip));
        ok = ok && !strip.isNull() && strip.width() == 12 * strip.height()
            && savePieceSets(
                data, QLatin1StringView(set.name), [&](Effect effect) { return rasterSheet(strip, effect); });
    }
    ok = ok
        && save(woodTexture(QColor(236, 206, 160), QColor(214, 172, 118), 7),
            data + QStringLiteral("/boards/Light wood1.jpg"), "JPG", 92)
        && save(woodTexture(QColor(178, 124, 76), QColor(140, 90, 50), 11),
            data + QStringLiteral("/boards/Light wood2.jpg"), "JPG", 92);
    for (const TiledTexture &texture : TiledTextures) {
        const QString name = data + QStringLiteral("/boards/") + QLatin1StringView(texture.name);
        const QImage light = readImage(scid + QStringLiteral("/boards/") + QLatin1StringView(texture.light));
        const QImage dark = readImage(scid + QStringLiteral("/boards/") + QLatin1StringView(texture.dark));
        ok = ok && !light.isNull() && !dark.isNull()
            && save(mirroredTiles(light, TilesPerSide), name + QStringLiteral("1.jpg"), "JPG", 92)
            && save(mirroredTiles(dark, TilesPerSide), name + QStringLiteral("2.jpg"), "JPG", 92);
    }
    ok = ok && save(programIcon(chess, 256), images + QStringLiteral("/icon.png"), "PNG");
    for (const Icon &icon : Icons) {
        const QString name = images + QLatin1Char('/') + QLatin1StringView(icon.name);
        ok = ok && save(iconImage(icons, icon.glyph, 32), name + QStringLiteral(".png"), "PNG")
            && save(iconImage(icons, icon.glyph, 64), name + QStringLiteral("@2x.png"), "PNG");
    }
    return ok ? 0 : 1;
}
