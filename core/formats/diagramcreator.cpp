#include "diagramcreator.h"

#include <configuration.h>
#include <services.h>

#include <QPainter>

DiagramCreator::DiagramCreator(DiagramMode mode, QObject *parent)
    : QObject(parent)
    , m_pieces(std::make_unique<PieceThemeCache>())
{
    m_pieces->update();
    if (mode == ThemedBoard) {
        m_squares = std::make_unique<SquareThemeCache>();
        m_squares->update();
    }
    m_coordinates = Services::configuration()->boolValue(Configuration::boardShowCoordinates);
}

DiagramCreator::~DiagramCreator() = default;

void DiagramCreator::setAdjustedSquareSize(int base)
{
    int percent;
    switch (Services::configuration()->intValue(Configuration::exportDiagramSize)) {
    case 0:
        percent = 50;
        break;
    case 1:
        percent = 75;
        break;
    case 3:
        percent = 150;
        break;
    case 4:
        percent = 200;
        break;
    default:
        percent = 100;
        break;
    }
    m_squareSize = base * percent / 100;
}

int DiagramCreator::boardLeft() const
{
    return m_borderWidth + (m_coordinates ? m_squareSize / 3 + 2 * m_borderWidth : 0);
}

QSize DiagramCreator::imageSize() const
{
    const int s = m_squareSize;
    const int b = m_borderWidth;
    const int i = indicatorSize();
    const int coordinates = m_coordinates ? i : 0;
    return QSize(8 * s + 2 * b + i + i / 2 + coordinates, 8 * s + 2 * b + 2 * m_margin + coordinates);
}

QRect DiagramCreator::squareRect(unsigned char square) const
{
    const int file = square % 8;
    const int rank = square / 8;
    return QRect(boardLeft() + file * m_squareSize, m_borderWidth + m_margin + (7 - rank) * m_squareSize,
        m_squareSize, m_squareSize);
}

QImage DiagramCreator::create(const QString &fen)
{
    Board board;
    if (!board.fromFen(fen))
        board.fromFen(QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    return create(board, BoardHighlights());
}

QImage DiagramCreator::create(const Board &board, const BoardHighlights &highlights)
{
    const QSize size = imageSize();
    const int s = m_squareSize;
    const int b = m_borderWidth;
    const int i = indicatorSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Frame
    QPen frame(Qt::black, b, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::black);
    const int side = 8 * s + 2 * b - (b + 1) / 2;
    painter.drawRect(QRect(boardLeft() - b, m_margin, side, side));

    // Squares
    for (unsigned char square = 0; square < 64; ++square) {
        const QRect rect = squareRect(square);
        if (m_squares) {
            m_squares->draw(painter, rect, square);
        } else {
            const bool light = ((square % 8) + (square / 8)) % 2 == 1;
            painter.fillRect(rect, light ? QColor(Qt::white) : QColor(Qt::lightGray));
        }
    }

    // Coordinates
    if (m_coordinates) {
        QFont font = painter.font();
        const int pixels = qMax(1, i * 8 / 10);
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int file = 0; file < 8; ++file) {
            const QRect rect(boardLeft() + file * s, 8 * s + 2 * b + m_margin, s, i);
            painter.drawText(rect, Qt::AlignCenter, QString(QChar(char16_t(u'a' + file))));
        }
        const int g = int(pixels * 0.8);
        for (int row = 0; row < 8; ++row)
            painter.drawText(QPointF(2.0, row * s + m_margin + (s + g) / 2), QString::number(8 - row));
    }

    // Coloured squares lie under the pieces.
    for (const BoardHighlight &highlight : highlights) {
        if (!highlight.isSquare())
            continue;
        const unsigned char square = highlight.from();
        const bool light = ((square % 8) + (square / 8)) % 2 == 1;
        BoardPainter::drawHighlight(painter, squareRect(square), light, QColor::fromRgba(highlight.color()));
    }

    // Side to move
    painter.setPen(QPen(Qt::black, b, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const bool blackToMove = board.sideToMove() == Black;
    painter.setBrush(blackToMove ? Qt::black : Qt::white);
    const int x = size.width() - (b + 1) / 2 - i;
    const int y
        = blackToMove ? m_margin : size.height() - (b + 1) / 2 - i - m_margin - (m_coordinates ? i : 0);
    painter.drawRect(QRect(x, y, i, i));

    // Pieces, then arrows over them.
    for (unsigned char square = 0; square < 64; ++square) {
        const Piece piece = board.pieceAt(square);
        if (piece != Empty)
            m_pieces->draw(painter, squareRect(square), piece);
    }
    for (const BoardHighlight &highlight : highlights) {
        if (highlight.isArrow())
            BoardPainter::drawArrow(
                painter, squareRect(highlight.from()), squareRect(highlight.to()), QColor::fromRgba(highlight.color()));
    }
    painter.end();
    m_image = image;
    ++m_id;
    return m_image;
}

bool DiagramCreator::save(const QString &fileName) const
{
    return m_image.save(fileName);
}

QImage DiagramCreator::toClipboard(const Board &board, const BoardHighlights &highlights)
{
    const Configuration *settings = Services::configuration();
    DiagramCreator creator(ThemedBoard);
    creator.setSquareSize(settings->intValue(Configuration::copyImageWidth) / 8);
    creator.setCoordinates(settings->boolValue(Configuration::copyImageCoordinates));
    creator.setBorderWidth(1);
    creator.setMargin(0);
    return creator.create(board, highlights);
}
