/*
 * Paints a chess position and maps between squares and pixels in both orientations. A resize or a
 * settings change runs computeGeometry, which stores the margin, the coordinate size and the
 * square size; painting and hit-testing derive their rectangles from these numbers. A new position
 * reaches showPosition through setBoard or updateBoard, is stored and then announced by
 * positionChanged. Subclasses hook in through virtual methods that paintEvent and setBoard call at
 * fixed points.
 */
#include "boardview.h"

#include <guiinformation.h>

#include <boardpainter.h>

#include <configuration.h>
#include <services.h>

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int MinimumSide = 160;
constexpr int LightHighlightAlpha = 64;
constexpr int DarkHighlightAlpha = 96;

// Room kept right of the board for the side-to-move marker and the material balance.
int indicatorRoom(int width)
{
    const int ind = qMax(20, width / 24);
    return ind + ind / 3;
}

} // namespace

BoardView::BoardView(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The board paints its own background around the squares, which cover most of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    GuiInformation::ensureGrayBackground(this);
    // A virtual call inside a constructor stays in this class, so an override in a subclass does
    // not run here; a subclass has to load its own settings.
    updateConfiguration();
}

BoardView::~BoardView() = default;

void BoardView::modifierPressed(Qt::KeyboardModifier)
{
}

void BoardView::updateConfiguration()
{
    const Configuration *settings = Services::configuration();
    // Indexed by ColorRole, so the keys must stand in the enum's order; a new role needs its key
    // at the same place.
    static const Configuration::Key colorKeys[ColorRoleCount]
        = {Configuration::boardLightColor, Configuration::boardDarkColor, Configuration::boardHighlightColor,
            Configuration::boardFrameColor, Configuration::boardEngineMove, Configuration::boardBestMoveColor};
    for (int role = 0; role < ColorRoleCount; ++role)
        m_colors[role] = QColor::fromString(settings->textValue(colorKeys[role]));
    m_showFrame = settings->boolValue(Configuration::boardShowFrame);
    m_coordinates = settings->boolValue(Configuration::boardShowCoordinates);
    m_showMaterial = settings->boolValue(Configuration::boardMaterialBalance);
    m_blindMode = BlindFoldMode(settings->intValue(Configuration::boardBlindMode, ShowAllPieces, ShowNoPieces));
    m_materialBalance.configure();
    m_pieceCache.update();
    m_squareCache.update();
    // Showing coordinates takes room from the squares, so the layout is redone after m_coordinates
    // is read. No repaint is requested here; configure does that.
    computeGeometry();
}

void BoardView::configure()
{
    updateConfiguration();
    update();
}

bool BoardView::isSamePosition(const Board &a, const Board &b)
{
    // The move number counts too: a position that recurs later in the game is treated as new, so
    // it is shown and announced again.
    return a.getKey() == b.getKey() && a.sideToMove() == b.sideToMove() && a.moveNumber == b.moveNumber;
}

void BoardView::showPosition(const Board &board)
{
    m_board = board;
    m_materialBalance.setPosition(m_board);
    update();
    emit positionChanged(m_board);
}

void BoardView::setBoard(const Board &board)
{
    if (isSamePosition(board, m_board)) {
        m_board = board;
        return;
    }
    clearPositionData();
    // A finished animation may have brought the position there already.
    if (isSamePosition(board, m_board))
        return;
    showPosition(board);
}

void BoardView::updateBoard(const Board &board)
{
    if (!isSamePosition(board, m_board))
        showPosition(board);
}

void BoardView::setFlipped(bool flipped)
{
    if (flipped != m_flipped)
        flip();
}

void BoardView::flip()
{
    m_flipped = !m_flipped;
    m_squareCache.flip(m_flipped);
    update();
    emit flipped(m_flipped);
}

void BoardView::setPieceTheme(PieceTheme *theme)
{
    m_pieceCache.setTheme(theme);
    m_materialBalance.setTheme(theme);
}

void BoardView::setSquareTheme(SquareTheme *theme)
{
    m_squareCache.setTheme(theme);
}

void BoardView::setSquareSize(int size)
{
    const int side = 8 * size + 2;
    setMinimumSize(side + (4 * qMax(20, side / 24)) / 3, side);
}

void BoardView::computeGeometry()
{
    const int w = width();
    const int h = height();
    // Below the minimum the previous numbers are kept; a view that has never been larger keeps
    // m_squareSize at 0, which paintEvent and squareAt test for.
    if (w < MinimumSide || h < MinimumSide)
        return;
    const int room = indicatorRoom(w);
    if (m_coordinates) {
        const int ascent = QFontMetrics(font()).ascent();
        // In a 960 by 800 view with an ascent of 12 this is min(13, 800 / 32) = 13, and the margin
        // under the letters becomes 3. The size never drops below 8.
        m_coordinateSize = qMax(8, qMin(qMax(13, ascent), qMin(h, w - room) / 32));
        m_coordinateBottomMargin = qBound(3, m_coordinateSize / 4, 6);
    } else {
        m_coordinateSize = 0;
        m_coordinateBottomMargin = 0;
    }
    m_margin = qMax(2, w / 200);
    // For the same view the margin is 4 and the room 53, so across is 960 - 4 - 13 - 53 - 2 = 888
    // and down is 800 - 4 - 13 - 3 - 2 = 778. The smaller one decides: 778 / 8 rounds down to
    // squares of 97 pixels.
    const int across = w - m_margin - m_coordinateSize - room - 2;
    const int down = h - m_margin - m_coordinateSize - m_coordinateBottomMargin - 2;
    m_squareSize = qMax(0, qMin(across, down) / 8);
    m_materialBalance.setSize(materialPieceSize());
}

int BoardView::materialPieceSize() const
{
    const int i = moveIndicatorSize();
    // With squares of 97 and a marker of 20 the terms are (776 - 120) / 16 = 41 and 80 / 3 = 26,
    // so 26 is used. The first term decides on small boards.
    return qMin((8 * m_squareSize - 6 * i) / 16, (4 * i) / 3);
}

QRect BoardView::squareRect(Square square) const
{
    const int file = square & 7;
    const int rank = square >> 3;
    // Rows count downwards from the top of the board. Square 12 has file 4 and rank 1: column 4,
    // row 6 with White at the bottom, column 3, row 1 when flipped.
    const int column = m_flipped ? 7 - file : file;
    const int row = m_flipped ? rank : 7 - rank;
    return QRect(m_margin + m_coordinateSize + column * m_squareSize, m_margin + row * m_squareSize, m_squareSize,
        m_squareSize);
}

QRect BoardView::boardRect() const
{
    return QRect(m_margin + m_coordinateSize, m_margin, 8 * m_squareSize, 8 * m_squareSize);
}

Square BoardView::squareAt(QPoint point) const
{
    if (m_squareSize == 0)
        return NoSquare;
    const int x = point.x() - m_margin - m_coordinateSize;
    const int y = point.y() - m_margin;
    const int side = 8 * m_squareSize;
    // Has to come before the divisions: they round toward zero, so a point just left of or above
    // the board would otherwise count as column or row 0.
    if (x < 0 || y < 0 || x >= side || y >= side)
        return NoSquare;
    const int column = x / m_squareSize;
    const int row = y / m_squareSize;
    // The inverse of squareRect, so both must change together. With squares of 97, an offset of
    // (103, 6) is column 1, row 0: square 57 unflipped, square 6 flipped.
    const int file = m_flipped ? 7 - column : column;
    const int rank = m_flipped ? row : 7 - row;
    return Square(rank * 8 + file);
}

Square BoardView::currentSquare() const
{
    return squareAt(mapFromGlobal(QCursor::pos()));
}

int BoardView::moveIndicatorSize() const
{
    return qMax(20, m_squareSize / 30);
}

QRect BoardView::moveIndicatorRect(Color color) const
{
    // The right-hand square of the colour's back rank as seen on screen.
    Square reference;
    // Squares 7 and 63 end their ranks on the right; after a flip 0 and 56 do, so the marker
    // changes its row but not its column.
    if (color == White)
        reference = m_flipped ? 0 : 7;
    else
        reference = m_flipped ? 56 : 63;
    const QRect square = squareRect(reference);
    const int i = moveIndicatorSize();
    const bool topRow = square.top() == m_margin;
    return QRect(square.right() + i / 3, topRow ? square.top() : square.bottom() - i + 1, i, i);
}

void BoardView::setHighlighedSquares(Square a, Square b)
{
    m_highlightedSquares = {a, b};
    update();
}

void BoardView::setHighlighedSquare(Square square)
{
    m_highlightedSquares = {square};
    update();
}

void BoardView::clearHighlightedSquares()
{
    // GameBoardView also clears while the pointer moves, and the early return spares a repaint
    // when nothing is marked.
    if (m_highlightedSquares.isEmpty())
        return;
    m_highlightedSquares.clear();
    update();
}

QSize BoardView::minimumSizeHint() const
{
    return QSize(MinimumSide, MinimumSide);
}

void BoardView::clearPositionData()
{
}

void BoardView::decorateBoard(QPainter &)
{
}

void BoardView::decoratePieces(QPainter &)
{
}

Piece BoardView::pieceAt(Square square) const
{
    return m_board.pieceAt(square);
}

void BoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    computeGeometry();
}

void BoardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QBrush background = palette().brush(backgroundRole());
    if (m_squareSize == 0) {
        painter.fillRect(rect(), background);
        return;
    }
    // Qt does not erase an opaque widget, so what neither this fill nor the squares cover would
    // keep stale pixels.
    const QRegion around = QRegion(rect()) - QRegion(boardRect());
    for (const QRect &part : around)
        painter.fillRect(part, background);

    // Side to move.
    const bool whiteToMove = m_board.sideToMove() == White;
    const QRect marker = moveIndicatorRect(m_board.sideToMove());
    BoardPainter::fillRect(painter, marker, whiteToMove ? Qt::white : Qt::black);
    painter.setPen(QPen(whiteToMove ? Qt::black : Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond its rectangle's width and height, so the
    // rectangle is shrunk to keep it on the marker.
    painter.drawRect(marker.adjusted(0, 0, -1, -1));

    if (m_showMaterial)
        drawMaterialBalance(painter);
    if (m_coordinates)
        drawCoordinates(painter);

    // Squares, outlined one by one when the frame is on, else framed as a whole.
    const QPen frame(m_colors[FrameLine], 0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    for (Square square = 0; square < 64; ++square)
        m_squareCache.draw(painter, squareRect(square), square);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    if (m_showFrame) {
        for (Square square = 0; square < 64; ++square)
            painter.drawRect(squareRect(square));
    } else {
        painter.drawRect(boardRect());
    }

    decorateBoard(painter);

    painter.setPen(Qt::NoPen);
    for (Square square : std::as_const(m_highlightedSquares)) {
        // NoSquare may be in the list; its value 255 would give a rectangle outside the board.
        if (square > 63)
            continue;
        QColor fill = m_colors[HighlightedSquare];
        fill.setAlpha(isLightSquare(square) ? LightHighlightAlpha : DarkHighlightAlpha);
        BoardPainter::fillRect(painter, squareRect(square), fill);
    }

    if (m_blindMode != ShowNoPieces) {
        for (Square square = 0; square < 64; ++square) {
            const Piece piece = pieceAt(square);
            if (piece == Empty)
                continue;
            if (m_blindMode == ShowPawnsOnly && Pieces::pieceType(piece) != Pawn)
                continue;
            m_pieceCache.draw(painter, squareRect(square), piece);
        }
    }

    decoratePieces(painter);
}

void BoardView::drawCoordinates(QPainter &painter)
{
    QFont font = painter.font();
    font.setPixelSize(m_coordinateSize);
    painter.save();
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const int inset = (m_squareSize - m_coordinateSize) / 2;
    for (int rank = 0; rank < 8; ++rank) {
        // Only the vertical position of the a-file square is used: when flipped it lies on the
        // right, yet the numbers stay in the left margin.
        const QRect row = squareRect(Square(rank * 8));
        painter.drawText(QPoint(m_margin + 1, row.bottom() - inset), QString::number(rank + 1));
    }
    const int baseline = boardRect().bottom() + m_coordinateSize + m_coordinateBottomMargin;
    for (int file = 0; file < 8; ++file) {
        const QString letter(QChar(char16_t(u'a' + file)));
        const int width = painter.boundingRect(QRect(), 0, letter).width();
        const QRect column = squareRect(Square(file));
        painter.drawText(QPoint(column.left() + (m_squareSize - width) / 2, baseline), letter);
    }
    painter.restore();
}

void BoardView::drawMaterialBalance(QPainter &painter)
{
    const Color top = m_flipped ? White : Black;
    const Color bottom = m_flipped ? Black : White;
    const QSize a = m_materialBalance.piecesSize(top);
    const QSize b = m_materialBalance.piecesSize(bottom);
    const int i = moveIndicatorSize();
    const QRect board = boardRect();
    const int x = board.right() + i / 3;
    const int middle = board.top() + 4 * m_squareSize;
    // With the board's top at 4, squares of 97 and a marker of 20 the limits are 80 and 703 and
    // the middle is 392. A top column 350 high moves the split down to 430; a tall bottom column
    // pulls it up, and if both are too tall the bottom limit wins.
    const int topLimit = board.top() + m_squareSize - 1 - i;
    const int bottomLimit = board.top() + 7 * m_squareSize + i;
    // The columns meet in the middle unless they would run past the markers' rows.
    const int split = qMin(qMax(middle, topLimit + a.height()), bottomLimit - b.height());
    if (a.height() > 0)
        m_materialBalance.drawPieces(painter, QRect(x, split - a.height(), a.width(), a.height()), top);
    if (b.height() > 0)
        m_materialBalance.drawPieces(painter, QRect(x, split, b.width(), b.height()), bottom);
}
