/*
 * Turns one line of free text into a chain of filters and passes a game set through it. setQuery()
 * strips the mode prefix and keeps the rest; search() has createSearch() split that text, build
 * the parts and order them by cost, then hands each part the games its predecessor left, so a game
 * must pass all of them. The mode is only recorded and offered through mode(): search() filters
 * whatever set it is given.
 */
#include "quicksearch.h"
#include "annotationsearch.h"
#include "headersearch.h"
#include "positionsearch.h"

#include <QStringList>

#include <algorithm>

namespace {

// Header tag names that are never extra tags. "Year" is the date's year range, as a bare year
// (1990-1995) already is.
const QStringList HeaderTags = {QStringLiteral("Year"), QStringLiteral("White"), QStringLiteral("Black"), QStringLiteral("Event"),
    QStringLiteral("Site"), QStringLiteral("WhiteElo"), QStringLiteral("BlackElo"), QStringLiteral("Length"),
    QStringLiteral("Date"), QStringLiteral("EventDate"), QStringLiteral("Result"), QStringLiteral("ECO"),
    QStringLiteral("Round"), QStringLiteral("Id"), QStringLiteral("NotId"), QStringLiteral("Elo"),
    QStringLiteral("Player"), QStringLiteral("Players"), QStringLiteral("PlyCount"), QStringLiteral("Opening")};

} // namespace

QuickSearch::QuickSearch(QObject *parent)
    : Search(parent)
{ }

void QuickSearch::setQuery(const QString &text)
{
    // The prefix counts only in capitals and with its blank: "AND e4" searches for "e4", while
    // "and e4" stays a query of two words.
    if (text.startsWith(QLatin1String("AND "))) {
        m_mode = WithinSet;
        m_query = text.mid(4);
    } else if (text.startsWith(QLatin1String("OR "))) {
        m_mode = ExtendSet;
        m_query = text.mid(3);
    } else {
        m_mode = WholeDatabase;
        m_query = text;
    }
}

std::unique_ptr<Search> QuickSearch::createSearchPart(const QString &word)
{
    const qsizetype colon = word.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return nullptr;
    // Kinds are compared case-sensitively, so "Material:x" yields null here and createSearch()
    // takes it as a tag condition.
    const QString kind = word.left(colon);
    std::unique_ptr<Search> part;
    if (kind == QLatin1String("position"))
        part = std::make_unique<PositionSearch>(PositionSearch::MainLine);
    else if (kind == QLatin1String("positionvar"))
        part = std::make_unique<PositionSearch>(PositionSearch::WithVariations);
    else if (kind == QLatin1String("material"))
        part = std::make_unique<MaterialSearch>();
    else if (kind == QLatin1String("pawns"))
        part = std::make_unique<PawnSearch>();
    else if (kind == QLatin1String("pawnsmaterial"))
        part = std::make_unique<PawnMaterialSearch>();
    else if (kind == QLatin1String("symbol"))
        part = std::make_unique<NagSearch>();
    else if (kind == QLatin1String("comment"))
        part = std::make_unique<CommentSearch>();
    else if (kind == QLatin1String("variations"))
        part = std::make_unique<VariationSearch>();
    // Only the first colon separates, so "material:W:x" passes "W:x" on with its colour prefix
    // intact.
    if (part)
        part->setQuery(word.mid(colon + 1));
    return part;
}

bool QuickSearch::isExtraTag(const QString &name)
{
    return !HeaderTags.contains(name, Qt::CaseInsensitive);
}

std::unique_ptr<Search> QuickSearch::createHeaderSearchPart(const QList<QString> &words)
{
    auto part = std::make_unique<HeaderSearch>();
    part->setQuery(QStringList(words).join(QLatin1Char(' ')));
    return part;
}

std::unique_ptr<Search> QuickSearch::createExtraTagSearchPart(const QList<QString> &words)
{
    auto part = std::make_unique<ExtraTagSearch>();
    part->setQuery(QStringList(words).join(QLatin1Char(' ')));
    return part;
}

std::vector<std::unique_ptr<Search>> QuickSearch::createSearch(const QString &text, const GameSet &set) const
{
    std::vector<std::unique_ptr<Search>> parts;
    QStringList headerWords;
    QStringList extraTagWords;
    for (const QString &word : splitQuery(text)) {
        if (std::unique_ptr<Search> part = createSearchPart(word)) {
            parts.push_back(std::move(part));
            continue;
        }
        // A leading "!" negates a header condition; the tag after it decides the word's kind.
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        // For "!ECO:B90" start is 1 and the colon is at 4, so the name tested is "ECO", a header
        // tag. A word without a colon goes to the header words.
        const qsizetype start = word.startsWith(QLatin1Char('!')) ? 1 : 0;
        if (colon >= 0 && isExtraTag(word.mid(start, colon - start)))
            extraTagWords.append(word);
        else
            headerWords.append(quoted(word));
    }
    // All header words share one part. They were quoted above so that a token containing a blank
    // keeps its bounds when the words are joined with blanks.
    if (!headerWords.isEmpty())
        parts.push_back(createHeaderSearchPart(headerWords));
    if (!extraTagWords.isEmpty())
        parts.push_back(createExtraTagSearchPart(extraTagWords));
    if (parts.size() > 1) {
        std::vector<std::pair<int, std::unique_ptr<Search>>> costed;
        for (auto &part : parts) {
            const int cost = part->cost(set);
            costed.emplace_back(cost, std::move(part));
        }
        // Costs are measured once, against the initial set. Parts of equal cost keep the order in
        // which they were added: a pawn part (2000) typed before a material part (1000) runs after
        // it, but two material parts stay as typed.
        std::stable_sort(costed.begin(), costed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        parts.clear();
        for (auto &entry : costed)
            parts.push_back(std::move(entry.second));
    }
    return parts;
}

GameSet QuickSearch::search(const GameSet &set)
{
    const std::vector<std::unique_ptr<Search>> parts = createSearch(m_query, set);
    setError(QString());
    // A query that yields no parts returns the set unchanged.
    GameSet result = set;
    for (const auto &part : parts) {
        result = part->execute(result, WithinSet);
        // Errors are kept in the part, so the first one is copied here for the caller and the
        // remaining parts are skipped.
        if (!part->error().isEmpty()) {
            setError(part->error());
            break;
        }
    }
    return result;
}
