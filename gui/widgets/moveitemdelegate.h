// Draws a move text in the piece notation of the settings. In the figurine notation the piece
// letter of the move becomes a glyph of the chess figurine font between the text before and
// after it; the other notations draw the formatter's text.
#pragma once

#include "textitemdelegate.h"

#include <memory>

class MoveFormatterWrapper;

class MoveItemDelegate : public TextItemDelegate
{
    Q_OBJECT

public:
    explicit MoveItemDelegate(QObject *parent = nullptr);
    ~MoveItemDelegate() override;

    // Follows a changed piece notation of the settings.
    void configure();
    int pieceFormat() const;

    // Where the piece letter drawn as a figurine stands in a move text, or -1.
    int findPiece(const QString &text) const;
    int pixelAdjustment(QChar letter) const;
    QChar figurineSymbol(QChar letter) const;
    // Draws the text and returns the bounding rectangle of what was drawn.
    virtual QRect drawText(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QString &text) const;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;

private:
    std::unique_ptr<MoveFormatterWrapper> m_formatter;
};
