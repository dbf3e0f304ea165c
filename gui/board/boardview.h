// The widget that shows one position: 64 squares, the pieces, coordinates, a frame, the
// side-to-move marker, the material balance and highlighted squares. It takes no input;
// the layers above add the mouse, game play and position editing. All board geometry is
// computed here and only here, so every layer paints and hit-tests with the same numbers.
#pragma once

#include "materialbalance.h"

#include <board.h>
#include <piecethemecache.h>
#include <squarethemecache.h>

#include <QColor>
#include <QList>
#include <QWidget>

class PieceTheme;
class SquareTheme;

// A square 0 (a1) to 63 (h8); NoSquare for off the board or none.
using Square = unsigned char;
constexpr Square NoSquare = 255;

enum BlindFoldMode : unsigned char { ShowAllPieces = 0, ShowPawnsOnly = 1, ShowNoPieces = 2 };

class BoardView : public QWidget
{
    Q_OBJECT

public:
    enum ColorRole { LightSquare, DarkSquare, HighlightedSquare, FrameLine, LastMoveMark, BestMoveArrow, ColorRoleCount };

    explicit BoardView(QWidget *parent = nullptr);
    ~BoardView() override;

    // A modifier key pressed and released on its own (the tab reports it).
    virtual void modifierPressed(Qt::KeyboardModifier modifier);
    // Reads the colours and switches from the settings and lets the caches render again.
    virtual void updateConfiguration();
    void configure();

    // The same position (key, side to move, move number) replaces the copy silently.
    void setBoard(const Board &board);
    // As setBoard, but keeps the marks of the current position.
    void updateBoard(const Board &board);
    Board board() const { return m_board; }

    void setFlipped(bool flipped);
    void flip();
    bool isFlipped() const { return m_flipped; }

    // Plain setters: they neither repaint nor lay out.
    void setColor(ColorRole role, const QColor &color) { m_colors[role] = color; }
    QColor color(ColorRole role) const { return m_colors[role]; }
    void setCoordinates(bool on) { m_coordinates = on; }
    void setMaterialBalance(bool on) { m_showMaterial = on; }
    void setShowFrame(bool on) { m_showFrame = on; }
    void setBlindFoldMode(BlindFoldMode mode) { m_blindMode = mode; }

    void setPieceTheme(PieceTheme *theme);
    void setSquareTheme(SquareTheme *theme);
    PieceThemeCache &pieceTheme() { return m_pieceCache; }
    SquareThemeCache &squareTheme() { return m_squareCache; }
    const MaterialBalance &materialBalance() const { return m_materialBalance; }

    // Fixes the minimum size for squares of that side (the line preview).
    void setSquareSize(int size);

    int squareSize() const { return m_squareSize; }
    int boardMargin() const { return m_margin; }
    QRect squareRect(Square square) const;
    // The square whose rectangle holds the point; NoSquare off the board or before a layout.
    Square squareAt(QPoint point) const;
    Square currentSquare() const;
    QRect moveIndicatorRect(Color color) const;
    int moveIndicatorSize() const;
    int coordinateSize() const { return m_coordinateSize; }
    int coordinateBottomMargin() const { return m_coordinateBottomMargin; }
    int materialPieceSize() const;

    void setHighlighedSquares(Square a, Square b);
    void setHighlighedSquare(Square square);
    void clearHighlightedSquares();
    QList<Square> highlightedSquares() const { return m_highlightedSquares; }

    QSize minimumSizeHint() const override;

    static bool isLightSquare(Square square) { return ((square & 7) + (square >> 3)) % 2 == 1; }

signals:
    void positionChanged(const Board &board);
    void flipped(bool enabled);

protected:
    virtual void clearPositionData();
    virtual void decorateBoard(QPainter &painter);
    virtual void decoratePieces(QPainter &painter);
    // The piece painted on a square; the layers above hide dragged and moving pieces.
    virtual Piece pieceAt(Square square) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool isSamePosition(const Board &a, const Board &b);
    void showPosition(const Board &board);
    void computeGeometry();
    QRect boardRect() const;
    void drawCoordinates(QPainter &painter);
    void drawMaterialBalance(QPainter &painter);

    Board m_board;
    MaterialBalance m_materialBalance;
    QColor m_colors[ColorRoleCount];
    SquareThemeCache m_squareCache;
    PieceThemeCache m_pieceCache;
    int m_squareSize = 0;
    int m_margin = 0;
    int m_coordinateSize = 0;
    int m_coordinateBottomMargin = 0;
    bool m_flipped = false;
    bool m_showFrame = false;
    bool m_coordinates = true;
    bool m_showMaterial = true;
    BlindFoldMode m_blindMode = ShowAllPieces;
    QList<Square> m_highlightedSquares;
};
