/*
 * Lays pieces out in a grid, paints them and runs drag and drop on them. Painting and hit testing
 * both go through pieceRect(), so what is seen and what is clicked agree. A press starts the drag
 * and waits in mousePressEvent() until it is over; an editable row gives its piece away for that
 * time and takes it back if nobody accepted it. Drops enter through dropEvent(), which hands the
 * piece to addPiece().
 */
#include "pieceswidget.h"

#include "setupboardview.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int MinimumCell = 25;
constexpr int SelectionAlpha = 128;

} // namespace

PiecesWidget::PiecesWidget(QWidget *parent)
    : QWidget(parent)
    , m_pieceSize(2 * QFontMetrics(font()).lineSpacing())
{
    for (int piece = WhiteKing; piece <= BlackPawn; ++piece)
        m_pieces.append(Piece(piece));
    setAcceptDrops(true);
}

int PiecesWidget::piecesPerLine() const
{
    // Rounded up: with fewer pieces than lines every piece still has a place.
    const int lines = lineCount();
    // Five pieces in two lines give (5 + 1) / 2 = 3 per line.
    return (int(m_pieces.size()) + lines - 1) / lines;
}

void PiecesWidget::sortPieces()
{
    std::sort(m_pieces.begin(), m_pieces.end());
}

void PiecesWidget::setPieces(const QList<Piece> &pieces)
{
    m_pieces = pieces;
    if (m_sorted)
        sortPieces();
    update();
}

void PiecesWidget::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    updateGeometry();
}

void PiecesWidget::clear()
{
    if (m_editable && !m_pieces.isEmpty()) {
        m_pieces.clear();
        update();
    }
}

void PiecesWidget::addPiece(int index, Piece piece)
{
    if (!m_editable)
        return;
    // An index out of range appends, which is what the -1 of pieceIndex() for an empty spot leads
    // to.
    if (index >= 0 && index <= m_pieces.size()) {
        m_pieces.insert(index, piece);
        m_selected = index;
    } else {
        m_pieces.append(piece);
        m_selected = int(m_pieces.size()) - 1;
    }
    if (m_sorted) {
        sortPieces();
        // Sorting may have moved the piece; among equal pieces the first one becomes the selected
        // one.
        m_selected = int(m_pieces.indexOf(piece));
    }
    update();
}

void PiecesWidget::removePiece(int index)
{
    m_pieces.removeAt(index);
    if (index == m_selected)
        m_selected = -1;
    update();
}

QRect PiecesWidget::pieceRect(int index) const
{
    const int lines = lineCount();
    const int perLine = piecesPerLine();
    int line;
    int position;
    if (m_editable) {
        line = index % lines;
        position = index / lines;
    } else {
        line = perLine > 0 ? index / perLine : 0;
        position = perLine > 0 ? index % perLine : 0;
    }
    const int s = m_pieceSize;
    if (m_orientation == Qt::Vertical)
        return QRect(line * s, position * s, s, s);
    return QRect(position * s, line * s, s, s);
}

int PiecesWidget::pieceIndex(QPoint point) const
{
    for (int index = 0; index < m_pieces.size(); ++index)
        if (pieceRect(index).contains(point))
            return index;
    return -1;
}

QSize PiecesWidget::sizeHint() const
{
    const int across = lineCount() * m_pieceSize;
    const int along = piecesPerLine() * m_pieceSize;
    return m_orientation == Qt::Vertical ? QSize(across, along) : QSize(along, across);
}

QSize PiecesWidget::minimumSizeHint() const
{
    const int lines = lineCount();
    const int cell = MinimumCell * lines;
    const int across = cell * lines;
    const int along = cell * piecesPerLine();
    return m_orientation == Qt::Vertical ? QSize(across, along) : QSize(along, across);
}

void PiecesWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool vertical = m_orientation == Qt::Vertical;
    const int across = vertical ? width() : height();
    const int along = vertical ? height() : width();
    const int perLine = piecesPerLine();
    // The tighter direction decides. Upright, 60 wide and 240 high with twelve pieces in two
    // lines, the cell is min(30, 40) = 30 and the piece size 26.
    int cell = across / lineCount();
    if (perLine >= 1)
        cell = qMin(cell, along / perLine);
    m_pieceSize = cell - 2 * m_margin;
}

void PiecesWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor selection = palette().color(QPalette::Highlight);
    selection.setAlpha(SelectionAlpha);
    for (int index = 0; index < m_pieces.size(); ++index) {
        const QRect cell = pieceRect(index);
        if (index == m_selected) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selection);
            painter.drawEllipse(cell);
            painter.restore();
        }
        m_cache.draw(painter, cell.adjusted(m_margin, m_margin, -m_margin, -m_margin), m_pieces.at(index));
    }
}

Qt::DropAction PiecesWidget::execDrag(QDrag *drag)
{
    return drag->exec(Qt::MoveAction);
}

void PiecesWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const int index = pieceIndex(point);
    // Any button selects; a press beside the pieces gives -1 and so clears the selection.
    m_selected = index;
    update();
    if (index < 0 || event->button() != Qt::LeftButton)
        return;
    const Piece piece = m_pieces.at(index);

    auto *mime = new QMimeData;
    // The payload is a single byte, the piece's value.
    mime->setData(SetupBoardView::PieceMimeType, QByteArray(1, char(piece)));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(m_cache.pixmap(piece, m_pieceSize, devicePixelRatioF()));
    // Must be taken before the removal below, while the index still denotes the dragged piece.
    drag->setHotSpot(point - pieceRect(index).topLeft());
    if (m_editable)
        removePiece(index);
    // Returns only when the drag has ended, so a drop on this same widget has been handled by
    // then.
    const Qt::DropAction result = execDrag(drag);
    drag->deleteLater();
    // A move that was accepted must not be undone here: if the piece was dropped on this row,
    // dropEvent() has already inserted it again.
    if (result != Qt::MoveAction && m_editable)
        addPiece(-1, piece);
    // Sent after the drag whatever its outcome, even when the piece went back.
    emit pieceDragged(piece);
}

void PiecesWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // A read-only widget lets the drag enter as well; dropEvent() is where it is turned down.
    if (event->mimeData()->hasFormat(SetupBoardView::PieceMimeType))
        event->acceptProposedAction();
}

void PiecesWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime->hasFormat(SetupBoardView::PieceMimeType) || !m_editable)
        return;
    // A sorted row puts its own pieces back in place anyway.
    if (m_sorted && event->source() == this)
        return;
    const Piece piece = SetupBoardView::pieceFromMimeData(mime->data(SetupBoardView::PieceMimeType));
    // Data that yields no piece is left unaccepted, so the source sees the drag fail.
    if (piece == Empty)
        return;
    event->acceptProposedAction();
    addPiece(pieceIndex(event->position().toPoint()), piece);
    emit pieceDropped(piece);
}
