// Paints a chess position as a diagram image: the framed board, optional file letters
// and rank digits, the side-to-move square, coloured squares and arrows from the
// comment commands, and the pieces. Diagrams are QImages so that exports can paint
// them on worker threads.
#pragma once
#include <board.h>
#include <boardhighlights.h>

#include <boardpainter.h>
#include <piecethemecache.h>
#include <squarethemecache.h>

#include <QImage>
#include <QObject>

#include <memory>

class DiagramCreator : public QObject
{
    Q_OBJECT

public:
    enum DiagramMode { PlainBoard = 0, ThemedBoard = 1 };

    explicit DiagramCreator(DiagramMode mode, QObject *parent = nullptr);
    ~DiagramCreator() override;

    void setSquareSize(int size) { m_squareSize = size; }
    int squareSize() const { return m_squareSize; }
    void setBorderWidth(int width) { m_borderWidth = width; }
    int borderWidth() const { return m_borderWidth; }
    void setMargin(int margin) { m_margin = margin; }
    int margin() const { return m_margin; }
    void setCoordinates(bool on) { m_coordinates = on; }
    bool coordinates() const { return m_coordinates; }
    int id() const { return m_id; }

    // The base size scaled by the setting "Export/diagramSize".
    void setAdjustedSquareSize(int base);

    QImage create(const Board &board, const BoardHighlights &highlights);
    QImage create(const QString &fen);
    QImage pixmap() const { return m_image; }
    bool save(const QString &fileName) const;

    int indicatorSize() const { return m_squareSize / 3 + 2 * m_borderWidth; }
    QRect squareRect(unsigned char square) const;
    QSize imageSize() const;

    static QImage toClipboard(const Board &board, const BoardHighlights &highlights);

private:
    int boardLeft() const;

    std::unique_ptr<PieceThemeCache> m_pieces;
    std::unique_ptr<SquareThemeCache> m_squares;
    QImage m_image;
    int m_squareSize = 200;
    int m_borderWidth = 1;
    int m_id = 0;
    int m_margin = 0;
    bool m_coordinates = true;
};
