#include "moveitemdelegate.h"

#include <configuration.h>
#include <moveformatter.h>
#include <figurinefont.h>
#include <services.h>

#include <QPainter>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {

// Piece letters, their glyphs in the figurine font and the nudge that closes the gap the
// glyph's side bearing leaves after the text before it.
constexpr struct
{
    char16_t letter;
    char16_t glyph;
    int adjustment;
} Figurines[] = {{u'K', u'\u00e5', 1}, {u'Q', u'\u00e7', 1}, {u'R', u'\u00e9', 0}, {u'B', u'\u00e8', 1}, {u'N', u'\u00ea', 2}};

} // namespace

MoveItemDelegate::MoveItemDelegate(QObject *parent)
    : TextItemDelegate(parent)
{
    configure();
}

MoveItemDelegate::~MoveItemDelegate() = default;

void MoveItemDelegate::configure()
{
    const int format = Services::configuration()->intValue(Configuration::advancedPieceFormat);
    if (!m_formatter)
        m_formatter = std::make_unique<MoveFormatterWrapper>(PieceFormat(format));
    else if (m_formatter->pieceFormat() != format)
        m_formatter->setPieceFormat(format);
    if (format == FigurineFormat)
        FigurineFont::load();
}

int MoveItemDelegate::pieceFormat() const
{
    return m_formatter->pieceFormat();
}

int MoveItemDelegate::findPiece(const QString &text) const
{
    // A piece move (letter, optional departure file or rank, optional capture, target square),
    // or the promoted piece after "=" at the end.
    static const QRegularExpression piece(QStringLiteral("[KQRBN][a-h1-8]?x?[a-h][1-8]|(?<==)[QRBN][N!\\+\\?]?$"));
    const QRegularExpressionMatch match = piece.match(text);
    return match.hasMatch() ? int(match.capturedStart()) : -1;
}

int MoveItemDelegate::pixelAdjustment(QChar letter) const
{
    for (const auto &figurine : Figurines) {
        if (letter == QChar(figurine.letter))
            return figurine.adjustment;
    }
    return 0;
}

QChar MoveItemDelegate::figurineSymbol(QChar letter) const
{
    for (const auto &figurine : Figurines) {
        if (letter == QChar(figurine.letter))
            return QChar(figurine.glyph);
    }
    return letter;
}

QRect MoveItemDelegate::drawText(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QString &text) const
{
    QRect bounds;
    painter->drawText(rect, int(alignment), text, &bounds);
    return bounds;
}

void MoveItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                   const QString &text) const
{
    if (m_formatter->pieceFormat() != FigurineFormat) {
        QString shown = m_formatter->format(text);
        // The Unicode formatter marks its symbols up for HTML; a list row shows the text.
        if (shown.contains(QLatin1Char('<')))
            shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
        TextItemDelegate::drawDisplay(painter, option, rect, shown);
        return;
    }
    const int at = findPiece(text);
    if (at < 0) {
        TextItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    const QRect row = option.rect;
    const int margin = itemMargin(option);
    const QRect area = row.adjusted(margin, 0, -margin, 0);
    const Qt::Alignment alignment = option.displayAlignment;
    painter->save();
    prepareText(painter, option);
    const QRect before = drawText(painter, area, alignment, text.left(at));
    const QChar letter = text.at(at);
    const int x = area.left() + before.width() - pixelAdjustment(letter);
    // The figurine font's line is taller than the row's: its box rises by the difference.
    const QFont figurineFont(FigurineMoveFormatter::fontFamily());
    painter->setFont(figurineFont);
    const QFontMetrics figurineMetrics(figurineFont);
    const QString glyph(figurineSymbol(letter));
    const int y = row.top() + option.fontMetrics.height() - figurineMetrics.height();
    drawText(painter, QRect(QPoint(x, y), area.bottomRight()), alignment, glyph);
    const int after = x + figurineMetrics.horizontalAdvance(glyph);
    painter->setFont(option.font);
    drawText(painter, QRect(QPoint(after, row.top()), area.bottomRight()), alignment, text.mid(at + 1));
    painter->restore();
}
