/*
 * Paints a table's move column, with the piece letter either rewritten by a formatter or drawn as
 * a chess figurine from a special font. drawDisplay checks the formatter's piece format; for
 * figurines findPiece locates the letter, and the text is painted in three parts, before, glyph
 * and after, placed side by side by measured widths. The format is held by the formatter, so
 * configure must run again after the setting changes.
 */
#include "moveitemdelegate.h"

#include <configuration.h>
#include <moveformatter.h>
#include <services.h>

#include <QPainter>
#include <QRegularExpression>

MoveItemDelegate::MoveItemDelegate(QObject *parent)
    : TextItemDelegate(parent)
{
    configure();
}

MoveItemDelegate::~MoveItemDelegate() = default;

// The constructor's call creates the formatter, which pieceFormat and drawDisplay then use without
// a null check; later calls change it in place when the setting differs.
void MoveItemDelegate::configure()
{
    const int format = Services::configuration()->value(Configuration::advancedPieceFormat).toInt();
    if (!m_formatter)
        m_formatter = std::make_unique<MoveFormatterWrapper>(PieceFormat(format));
    else if (m_formatter->pieceFormat() != format)
        m_formatter->setPieceFormat(format);
    if (format == FigurineFormat)
        FigurineMoveFormatter::loadFont();
}

int MoveItemDelegate::pieceFormat() const
{
    return m_formatter->pieceFormat();
}

// Gives the index of the piece letter, or -1 for pawn moves and castling. In 22...Raxe8+ the match
// starts at 5, the R; in e8=Q the lookbehind leaves the = out, so the result is 3.
int MoveItemDelegate::findPiece(const QString &text) const
{
    // A piece move (letter, optional file or rank of departure, optional capture, target), or
    // the piece of a promotion at the end of the text.
    static const QRegularExpression pattern(QStringLiteral("[KQRBN][a-h1-8]?x?[a-h][1-8]|(?<==)[QRBN][N!\\+\\?]?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? int(match.capturedStart()) : -1;
}

int MoveItemDelegate::pixelAdjustment(QChar letter) const
{
    switch (letter.unicode()) {
    case 'K':
    case 'Q':
    case 'B':
        return 1;
    case 'N':
        return 2;
    default:
        return 0;
    }
}

QChar MoveItemDelegate::figurineSymbol(QChar letter) const
{
    // These code points are accented letters in an ordinary font, so they make sense only while
    // the figurine font is set on the painter.
    switch (letter.unicode()) {
    case 'K': return QChar(0x00E5);
    case 'Q': return QChar(0x00E7);
    case 'R': return QChar(0x00E9);
    case 'B': return QChar(0x00E8);
    case 'N': return QChar(0x00EA);
    default: return letter; // the finder hands over piece letters only
    }
}

QRect MoveItemDelegate::drawText(QPainter *painter, const QRect &rect, Qt::Alignment alignment,
                                 const QString &text) const
{
    QRect bounds;
    painter->drawText(rect, int(alignment), text, &bounds);
    return bounds;
}

void MoveItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                   const QString &text) const
{
    if (m_formatter->pieceFormat() != FigurineFormat) {
        TextItemDelegate::drawDisplay(painter, option, rect, m_formatter->format(text));
        return;
    }
    const int piece = findPiece(text);
    if (piece < 0) {
        TextItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    const QRect cell = option.rect;
    const int margin = itemMargin(option);
    const QRect inner = cell.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment alignment = option.displayAlignment;
    const QChar letter = text.at(piece);

    painter->save();
    painter->setFont(option.font);
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled
            ? (option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive)
            : QPalette::Disabled;
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(QPalette::Text));
    }
    const QRect before = drawText(painter, inner, alignment, text.left(piece));
    // With inner.left() at 3, 20 pixels of text in front and a knight, x is 3 + 20 - 2 = 21.
    const int x = inner.left() + before.width() - pixelAdjustment(letter);

    const QFont figurine(FigurineMoveFormatter::fontFamily());
    painter->setFont(figurine);
    const QFontMetrics figurineMetrics(figurine);
    // The two fonts may differ in height, so the top moves by the difference: cell top 100, text
    // height 16 and figurine height 20 give 96.
    const int y = cell.top() + option.fontMetrics.height() - figurineMetrics.height();
    const QChar glyph = figurineSymbol(letter);
    drawText(painter, QRect(QPoint(x, y), inner.bottomRight()), alignment, QString(glyph));
    const int x2 = x + figurineMetrics.horizontalAdvance(glyph);

    painter->setFont(option.font);
    drawText(painter, QRect(QPoint(x2, cell.top()), inner.bottomRight()), alignment, text.mid(piece + 1));
    painter->restore();
}
