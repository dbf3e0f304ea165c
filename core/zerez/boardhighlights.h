// Coloured squares and arrows drawn on the board, kept in the move comment as
// "[%csl ...]" and "[%cal ...]" commands.
#pragma once

#include <QDebug>
#include <QList>
#include <QString>

// A highlight's colour as 0xAARRGGBB (the toolkit's QRgb, which QColor::fromRgba paints): the
// model carries it without the painting library.
using HighlightColor = quint32;
namespace HighlightColors {
constexpr HighlightColor Red = 0xffff0000;
constexpr HighlightColor Yellow = 0xffffff00;
constexpr HighlightColor Green = 0xff00ff00;
// The colour of a default or cleared highlight; it has no letter of its own in the text form.
constexpr HighlightColor White = 0xffffffff;
} // namespace HighlightColors

// A square is stored as a highlight whose two ends are equal, so one pair of fields serves both
// shapes. Validity is judged by m_from alone, which is why clear() and the text constructor set or
// leave both ends together.
class BoardHighlight
{
public:
    static constexpr unsigned char NoSquare = 255;

    BoardHighlight() = default;
    BoardHighlight(unsigned char square, HighlightColor color);
    BoardHighlight(unsigned char from, unsigned char to, HighlightColor color);
    explicit BoardHighlight(const QString &text);

    void clear();
    bool isValid() const { return m_from != NoSquare; }
    bool isSquare() const { return isValid() && m_from == m_to; }
    bool isArrow() const { return isValid() && m_from != m_to; }
    // Unlike the overload without arguments, this does not test validity: an invalid highlight
    // answers true for NoSquare.
    bool isSquare(unsigned char s) const { return m_from == s && m_to == s; }
    bool isArrow(unsigned char f, unsigned char t) const { return m_from == f && m_to == t && f != t; }
    // Compares the ends and ignores the colour; removeMatching() uses it to remove a highlight
    // whatever its colour.
    bool isMatching(const BoardHighlight &other) const
    {
        return m_from == other.m_from && m_to == other.m_to;
    }
    // QList::indexOf() relies on this in toggle(), so the colour must agree as well.
    bool operator==(const BoardHighlight &other) const
    {
        return isMatching(other) && m_color == other.m_color;
    }

    unsigned char from() const { return m_from; }
    unsigned char to() const { return m_to; }
    HighlightColor color() const { return m_color; }
    QString toString() const;

private:
    unsigned char m_from = NoSquare;
    unsigned char m_to = NoSquare;
    HighlightColor m_color = HighlightColors::White;
};

QDebug operator<<(QDebug debug, const BoardHighlight &highlight);

// The list does not refuse duplicates: addString() appends whatever it reads, while fromString()
// clears the list first.
class BoardHighlights : public QList<BoardHighlight>
{
public:
    BoardHighlights() = default;
    explicit BoardHighlights(const QString &comment);

    void addString(const QString &comment);
    void fromString(const QString &comment);
    bool contains(unsigned char square) const;
    void toggle(const BoardHighlight &highlight);
    void removeMatching(const BoardHighlight &highlight);
    QString toString() const;
};
