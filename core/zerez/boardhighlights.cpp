/*
 * Converts coloured squares and arrows to and from the text commands kept in a comment. A list
 * finds the commands with a regular expression, splits each at its commas and hands every part to
 * the text constructor of a single highlight, which stays invalid on bad input and is then
 * dropped. Writing runs the other way: each highlight gives its colour letter and squares, and the
 * list gathers these into one command for squares and one for arrows.
 */
#include "boardhighlights.h"

#include <QRegularExpression>
#include <QStringList>

#include "pgncomment.h"

namespace {

// Squares count from a1 = 0 along each rank, so "e4" gives 4 + 8 * 3 = 28. Upper-case files are
// refused.
unsigned char squareFromText(QChar file, QChar rank)
{
    if (file < u'a' || file > u'h' || rank < u'1' || rank > u'8')
        return BoardHighlight::NoSquare;
    return static_cast<unsigned char>((file.unicode() - 'a') + 8 * (rank.unicode() - '1'));
}

// Inverse of squareFromText(): 28 & 7 = 4 gives 'e' and 28 >> 3 = 3 gives '4'. The square must lie
// in 0 to 63.
QString squareText(unsigned char square)
{
    return QString(QChar('a' + (square & 7))) + QChar('1' + (square >> 3));
}

// Every letter but R and Y counts as green, so an unfamiliar letter does not make the highlight
// invalid.
HighlightColor colorFromLetter(QChar letter)
{
    if (letter == u'R')
        return HighlightColors::Red;
    if (letter == u'Y')
        return HighlightColors::Yellow;
    return HighlightColors::Green;
}

QChar letterFromColor(HighlightColor color)
{
    if (color == HighlightColors::Red)
        return u'R';
    if (color == HighlightColors::Yellow)
        return u'Y';
    return u'G';
}

} // namespace

BoardHighlight::BoardHighlight(unsigned char square, HighlightColor color)
    : m_from(square)
    , m_to(square)
    , m_color(color)
{ }

BoardHighlight::BoardHighlight(unsigned char from, unsigned char to, HighlightColor color)
    : m_from(from)
    , m_to(to)
    , m_color(color)
{ }

// The members keep their defaults until the whole text has been checked, so bad input leaves an
// invalid highlight and not a half-filled one.
BoardHighlight::BoardHighlight(const QString &text)
{
    if (text.size() != 3 && text.size() != 5)
        return;
    const unsigned char from = squareFromText(text.at(1), text.at(2));
    if (from == NoSquare)
        return;
    unsigned char to = from;
    if (text.size() == 5) {
        to = squareFromText(text.at(3), text.at(4));
        if (to == NoSquare)
            return;
    }
    m_from = from;
    m_to = to;
    m_color = colorFromLetter(text.at(0));
}

void BoardHighlight::clear()
{
    m_from = NoSquare;
    m_to = NoSquare;
    m_color = HighlightColors::White;
}

QString BoardHighlight::toString() const
{
    if (!isValid())
        return QString();
    QString text = QString(letterFromColor(m_color)) + squareText(m_from);
    if (isArrow())
        text += squareText(m_to);
    return text;
}

QDebug operator<<(QDebug debug, const BoardHighlight &highlight)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    if (!highlight.isValid())
        return debug << "Highlight()";
    debug << "Highlight(" << squareText(highlight.from()) << ",";
    if (highlight.isArrow())
        debug << squareText(highlight.to()) << ",";
    // As QColor::name(): "#rrggbb".
    return debug << QStringLiteral("#%1").arg(highlight.color() & 0xffffff, 6, 16, QLatin1Char('0')) << ")";
}

BoardHighlights::BoardHighlights(const QString &comment)
{
    addString(comment);
}

void BoardHighlights::addString(const QString &comment)
{
    if (!PgnComment::isSpecial(comment))
        return;
    // Both commands are read alike: the length of a part, not the command's name, decides between
    // square and arrow. A space inside the list keeps the whole command from matching.
    static const QRegularExpression command(QStringLiteral("\\[%c[as]l ([A-Za-h1-8,]*)\\]"));
    auto it = command.globalMatch(comment);
    while (it.hasNext()) {
        const QStringList parts = it.next().captured(1).split(QLatin1Char(','));
        for (const QString &part : parts) {
            const BoardHighlight highlight(part);
            if (highlight.isValid())
                append(highlight);
        }
    }
}

void BoardHighlights::fromString(const QString &comment)
{
    clear();
    addString(comment);
}

// Arrows that start or end on the square do not count. The validity test matters when NoSquare is
// passed, since an invalid highlight has it at both ends.
bool BoardHighlights::contains(unsigned char square) const
{
    for (const BoardHighlight &highlight : *this) {
        if (highlight.isValid() && highlight.isSquare(square))
            return true;
    }
    return false;
}

// Equality includes the colour, so toggling a red arrow over the same arrow in green adds a second
// entry.
void BoardHighlights::toggle(const BoardHighlight &highlight)
{
    const qsizetype index = indexOf(highlight);
    if (index >= 0)
        removeAt(index);
    else
        append(highlight);
}

void BoardHighlights::removeMatching(const BoardHighlight &highlight)
{
    removeIf([&highlight](const BoardHighlight &h) { return h.isMatching(highlight); });
}

// Squares come before arrows whatever their order in the list, and invalid entries are left out.
// An empty list gives an empty string.
QString BoardHighlights::toString() const
{
    QStringList squares;
    QStringList arrows;
    for (const BoardHighlight &highlight : *this) {
        if (highlight.isSquare())
            squares += highlight.toString();
        else if (highlight.isArrow())
            arrows += highlight.toString();
    }
    QString text;
    if (!squares.isEmpty())
        text += QStringLiteral("[%csl ") + squares.join(QLatin1Char(',')) + QLatin1Char(']');
    if (!arrows.isEmpty())
        text += QStringLiteral("[%cal ") + arrows.join(QLatin1Char(',')) + QLatin1Char(']');
    return text;
}
