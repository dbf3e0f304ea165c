// A row of pieces in one or two lines from which pieces are dragged ("tqp/piece" data, as
// the set-up board takes it). Read-only it is the position editor's palette: a press drags
// the piece and reports it. Editable it also collects dropped pieces, optionally sorted.
#pragma once

#include <pieces.h>
#include <piecethemecache.h>

#include <QList>
#include <QWidget>

class QDrag;

class PiecesWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    Q_PROPERTY(bool sorted READ isSorted WRITE setSorted)
    Q_PROPERTY(bool flat READ isFlat WRITE setFlat)

public:
    explicit PiecesWidget(QWidget *parent = nullptr);

    QList<Piece> pieces() const { return m_pieces; }
    void setPieces(const QList<Piece> &pieces);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isSorted() const { return m_sorted; }
    void setSorted(bool sorted) { m_sorted = sorted; }
    bool isFlat() const { return m_flat; }
    void setFlat(bool flat) { m_flat = flat; }
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    int pieceSize() const { return m_pieceSize; }
    int selectedIndex() const { return m_selected; }

    void clear();
    void addPiece(int index, Piece piece);
    void removePiece(int index);
    QRect pieceRect(int index) const;
    int pieceIndex(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pieceDragged(Piece piece);
    void pieceDropped(Piece piece);

protected:
    // Runs the drag; the toolkit's nested loop, replaced in tests.
    virtual Qt::DropAction execDrag(QDrag *drag);

    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int lineCount() const { return m_flat ? 1 : 2; }
    int piecesPerLine() const;
    void sortPieces();

    PieceThemeCache m_cache;
    QList<Piece> m_pieces;
    bool m_editable = false;
    bool m_sorted = false;
    bool m_flat = false;
    int m_selected = 0;
    int m_pieceSize;
    int m_margin = 2;
    Qt::Orientation m_orientation = Qt::Vertical;
};
