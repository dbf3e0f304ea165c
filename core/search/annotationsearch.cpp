/*
 * Tests games against a query for a NAG, a comment, extra tags or variations, in two stages.
 * setQuery turns the text into the members that the other methods read, so it has to run before
 * them. checkSignature then settles a game from its signature or returns ReadGame, and checkGame
 * decodes the annotation data of the games left over. Where games must be read, cost weighs the
 * two stages by the share of games that carry the attribute.
 */
#include "annotationsearch.h"

#include <nativeextradecoder.h>

#include <taglist.h>

namespace {

constexpr int GameRecordColumns = DatabaseQuery::column(DatabaseQuery::GameIndex);

} // namespace

// Weighted mean of two costs per game: readCost for the share that is read, 10 for the share that
// the signature rejects. With 25 percent and 10000 it gives (250000 + 750) / 100 = 2507, the
// fraction being cut off.
int annotationCost(int percentage, int readCost)
{
    return (readCost * percentage + 10 * (100 - percentage)) / 100;
}

// ---- NagSearch

NagSearch::NagSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

void NagSearch::setQuery(const QString &text)
{
    if (text.isEmpty()) {
        m_nag = Nag(0);
    } else if (text.startsWith(QLatin1Char('$'))) {
        // A number that does not parse, as in "$x", becomes 0, the same state as an empty query;
        // checkSignature then rejects every game.
        bool ok = false;
        const int number = text.mid(1).toInt(&ok);
        m_nag = Nag(ok ? number : 0);
    } else {
        m_nag = NagSet::fromString(text);
    }
}

int NagSearch::cost(const GameSet &set) const
{
    if (m_nag == 0)
        return 10;
    return annotationCost(estimateSearchPercentage(set, GameSignature::Nags));
}

int NagSearch::columns() const
{
    return GameRecordColumns;
}

quint8 NagSearch::checkSignature(const GameSignature &signature) const
{
    // The signature marks every game that holds a NAG on any node.
    return m_nag != 0 && signature.containsAttribute(GameSignature::Nags) ? ReadGame : NoMatch;
}

quint16 NagSearch::checkGame(const DatabaseQuery &query)
{
    return NativeExtraDecoder(query.gameData()).findNag(m_nag);
}

FilterDescription NagSearch::description() const
{
    if (m_nag == 0)
        return FilterDescription(FilterDescription::Filter, QString());
    return FilterDescription(FilterDescription::Annotation, NagSet(m_nag).toString(NagSet::Plain));
}

// ---- CommentSearch

CommentSearch::CommentSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

void CommentSearch::setQuery(const QString &text)
{
    m_text = text;
    if (text.isEmpty()) {
        m_mode = AnyComment;
        return;
    }
    static const QRegularExpression brackets(QStringLiteral("\\[.*\\]"));
    static const QRegularExpression parenthesis(QStringLiteral("\\(.*|.*\\)"));
    // Only these marks make a pattern: a star, ^, $, a backslash, a [ with a later ], or a
    // parenthesis of either kind. "Qh5+?" therefore stays plain text, while "(better" becomes a
    // pattern, though not a valid one, and checkGame answers that with NotFound.
    const bool pattern = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('^'))
        || text.contains(QLatin1Char('$')) || text.contains(QLatin1Char('\\')) || brackets.match(text).hasMatch()
        || parenthesis.match(text).hasMatch();
    if (pattern) {
        m_mode = Pattern;
        m_pattern = QRegularExpression(text);
    } else {
        m_mode = PlainText;
    }
}

int CommentSearch::cost(const GameSet &set) const
{
    if (m_mode == AnyComment)
        return 10;
    // A pattern is rated slightly dearer than plain text: at 25 percent 2510 against 2507.
    return annotationCost(estimateSearchPercentage(set, GameSignature::Comments), m_mode == Pattern ? 10010 : 10000);
}

int CommentSearch::columns() const
{
    return GameRecordColumns;
}

quint8 CommentSearch::checkSignature(const GameSignature &signature) const
{
    if (!signature.containsAttribute(GameSignature::Comments))
        return NoMatch;
    // The attribute alone answers AnyComment; a given text has to be looked up in the game.
    return m_mode == AnyComment ? Match : ReadGame;
}

quint16 CommentSearch::checkGame(const DatabaseQuery &query)
{
    const NativeExtraDecoder decoder(query.gameData());
    if (m_mode == Pattern)
        return m_pattern.isValid() ? decoder.findComment(m_pattern) : NotFound;
    return decoder.findComment(m_text);
}

FilterDescription CommentSearch::description() const
{
    return FilterDescription(FilterDescription::Annotation, m_mode == AnyComment ? QString() : m_text);
}

// ---- ExtraTagSearch

bool ExtraTagSearch::TagValue::fromString(const QString &item)
{
    // Only the first colon splits, so "Source:a:b" has the value "a:b". Without a colon the whole
    // item is the name and the value stays empty.
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    name = StandardTags::toStandardSpelling(colon < 0 ? item : item.left(colon));
    code = StandardTags::standardCode(name);
    value = colon < 0 ? QString() : item.mid(colon + 1);
    return !name.isEmpty();
}

ExtraTagSearch::ExtraTagSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

void ExtraTagSearch::setQuery(const QString &text)
{
    m_tags.clear();
    QStringList items;
    // "Team:Red Rooks Round:3" splits into three pieces and gives two items, "Team:Red Rooks" and
    // "Round:3". The first piece opens an item even without a colon, and a run of spaces inside a
    // value shrinks to one.
    for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (items.isEmpty() || piece.contains(QLatin1Char(':')))
            items.append(piece);
        else
            items.last() += QLatin1Char(' ') + piece;
    }
    for (const QString &item : items) {
        TagValue tag;
        if (tag.fromString(item))
            m_tags.append(tag);
    }
}

int ExtraTagSearch::cost(const GameSet &set) const
{
    return annotationCost(estimateSearchPercentage(set, GameSignature::ExtraTags));
}

int ExtraTagSearch::columns() const
{
    return GameRecordColumns;
}

quint8 ExtraTagSearch::checkSignature(const GameSignature &signature) const
{
    return signature.containsAttribute(GameSignature::ExtraTags) ? ReadGame : NoMatch;
}

quint16 ExtraTagSearch::checkGame(const DatabaseQuery &query)
{
    const NativeExtraDecoder decoder(query.gameData());
    // All listed tags must hold. An empty list accepts each game that is checked.
    for (const TagValue &tag : m_tags) {
        const bool holds = tag.code ? decoder.containsStandardTag(tag.code, tag.value)
                                    : decoder.containsExtraTag(tag.name, tag.value);
        if (!holds)
            return NotFound;
    }
    return 0;
}

FilterDescription ExtraTagSearch::description() const
{
    return FilterDescription(FilterDescription::CustomText, QString());
}

// ---- VariationSearch

VariationSearch::VariationSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

quint8 VariationSearch::checkSignature(const GameSignature &signature) const
{
    return signature.containsAttribute(GameSignature::Variations) ? Match : NoMatch;
}

FilterDescription VariationSearch::description() const
{
    return FilterDescription(FilterDescription::Variations, QString());
}
