// The board of the position editor: pieces are put, removed, moved and copied with the
// mouse, with piece keys over a square and by dropping pieces from the piece row; the
// side-to-move marker switches the side to move; optionally pieces carry marks. It never
// plays moves: every change is a new position shown with setBoard.
#pragma once

#include "interactiveboardview.h"

#include <QPointer>
#include <QSet>

class SetupBoardView : public InteractiveBoardView
{
    Q_OBJECT

public:
    // The drag data of a piece: one byte, the piece code.
    static const QString PieceMimeType;

    explicit SetupBoardView(QWidget *parent = nullptr);

    // The one change of the position; `from` is NoSquare for a piece from nowhere.
    void setPieceAt(Piece piece, Square square, Square from);
    Piece defaultPiece() const { return m_defaultPiece; }

    void setMarkingEnabled(bool enabled);
    bool isMarkingEnabled() const { return m_markingEnabled; }
    QList<unsigned char> markedSquares() const;
    void setMarkedSquares(const QList<unsigned char> &squares);
    Board unmarkedPosition() const;
    void drawMark(QPainter &painter, Square square);

    static bool isPieceLegalAt(Piece piece, Square square);
    // The piece of "tqp/piece" drag data; Empty for data of any other shape.
    static Piece pieceFromMimeData(const QByteArray &data);

public slots:
    void setDefaultPiece(Piece piece);
    void toggleSideToMove();

signals:
    void warning(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void decorateBoard(QPainter &painter) override;
    bool canDrag(Square square) const override;
    bool canDrop(Square from, Square to) const override;

private slots:
    void onClicked(Square square, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void onDropped(Square from, Square to);
    void onDroppedAway(Square from);

private:
    Piece m_defaultPiece = WhiteKing;
    bool m_markingEnabled = false;
    QSet<unsigned char> m_marked;
    QPointer<QWidget> m_focusBefore;
};
