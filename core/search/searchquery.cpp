/*
 * Reads and writes a board query as keyed text values, and turns its pawn part into a signature to
 * search with. Settings at their default are removed rather than stored, so the getters must treat
 * a missing key as that default. Squares are numbered 0 to 63 from a1 along the ranks, and written
 * as names separated by commas.
 */
#include "searchquery.h"

#include <board.h>
#include <gamesignature.h>

#include <QStringList>

namespace {

const QString FenKey = QStringLiteral("fen");
const QString MaterialKey = QStringLiteral("material");
const QString FuzzyKey = QStringLiteral("fuzzy");
const QString BishopsKey = QStringLiteral("bishops");
const QString IgnoreColorKey = QStringLiteral("ignorecolor");

// Indexed by BishopModifier.
const QStringList BishopWords = {
    QStringLiteral("any"), QString(), QStringLiteral("opposite"), QStringLiteral("same")};

int latin1Code(QChar c)
{
    return c.unicode() < 256 ? c.unicode() : 0;
}

} // namespace

SearchQuery::SearchQuery(const QString &text)
    : TextConfiguration(text)
{ }

void SearchQuery::setText(const QString &key, const QString &value)
{
    if (value.isEmpty())
        remove(key);
    else
        setValue(key, value);
}

QString SearchQuery::fen() const
{
    return value(FenKey).toString();
}

void SearchQuery::setFen(const QString &fen)
{
    setText(FenKey, fen);
}

QString SearchQuery::material() const
{
    return value(MaterialKey).toString();
}

void SearchQuery::setMaterial(const QString &material)
{
    setText(MaterialKey, material);
}

QList<quint8> SearchQuery::fuzzyPawns() const
{
    return squaresFromString(value(FuzzyKey).toString());
}

void SearchQuery::setFuzzyPawns(const QList<quint8> &squares)
{
    setText(FuzzyKey, squaresToString(squares));
}

SearchQuery::BishopModifier SearchQuery::bishops() const
{
    if (!contains(BishopsKey))
        return BishopsAsInPosition;
    // An unknown word falls back to AnyBishops, whereas a missing key means BishopsAsInPosition.
    const qsizetype index = BishopWords.indexOf(value(BishopsKey).toString());
    return index < 0 ? AnyBishops : BishopModifier(index);
}

void SearchQuery::setBishops(BishopModifier modifier)
{
    // The range test keeps at() within the word list.
    if (modifier == BishopsAsInPosition || modifier < 0 || modifier >= BishopWords.size())
        remove(BishopsKey);
    else
        setValue(BishopsKey, BishopWords.at(modifier));
}

bool SearchQuery::ignoreColor() const
{
    return value(IgnoreColorKey).toString() == QLatin1String("true");
}

void SearchQuery::setIgnoreColor(bool ignore)
{
    setText(IgnoreColorKey, ignore ? QStringLiteral("true") : QString());
}

QList<quint8> SearchQuery::squaresFromString(const QString &text) const
{
    QList<quint8> squares;
    for (const QString &item : text.split(QLatin1Char(','))) {
        // Splitting an empty text gives one empty item, which is dropped here, so no text means no
        // squares.
        if (item.size() != 2)
            continue;
        // "e4" gives 4 + 8 * 3 = 28. The characters are not range-checked: "a9" gives 64, which
        // enumeratePawns() skips.
        squares.append(quint8((latin1Code(item.at(0)) - 'a') + 8 * (latin1Code(item.at(1)) - '1')));
    }
    return squares;
}

QString SearchQuery::squaresToString(const QList<quint8> &squares) const
{
    QStringList items;
    for (const quint8 square : squares)
        items.append(QString(QChar('a' + (square & 7))) + QChar('1' + square / 8));
    return items.join(QLatin1Char(','));
}

// Builds the signature from the position first, then takes the fuzzy squares out of it, each from
// the mask of the colour standing there; empty squares change nothing.
void SearchQuery::enumeratePawns(GameSignature &signature, int &tolerance) const
{
    const Board board(fen());
    board.buildPawnSearchSignatures(signature);
    const QList<quint8> fuzzy = fuzzyPawns();
    for (const quint8 square : fuzzy) {
        if (square > 63)
            continue;
        const Color color = Pieces::color(board.pieceAt(square));
        if (color != NoColor)
            signature.removePawnSquareMask(color, square);
    }
    // The list alone decides, so even one that names only empty squares makes the comparison
    // fuzzy.
    tolerance = fuzzy.isEmpty() ? ExactPawns : FuzzyPawns;
}
