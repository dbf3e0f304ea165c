// The quick search: words to parts, the order of the parts, and the search itself.
#include "searchtestsupport.h"

#include <annotationsearch.h>
#include <headersearch.h>
#include <positionsearch.h>
#include <playerinfo.h>
#include <quicksearch.h>

#include <indexfile.h>

using namespace searchtest;

namespace {

// The position after 1. e4 c5, White to move. The FEN holds spaces, so the queries put it in
// quotes to keep it one word.
const QString AfterE4C5 = QStringLiteral("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");

// False for a null part as well as for one of another type, since dynamic_cast gives null for
// both; a type derived from Part counts as Part.
template<class Part>
bool isA(const std::unique_ptr<Search> &part)
{
    return dynamic_cast<Part *>(part.get()) != nullptr;
}

} // namespace

class QuickSearches : public SearchTest
{ };

TEST_F(QuickSearches, WordsBecomeParts)
{
    const auto database = headerFixture();
    const GameSet all = GameSet::allGames(database.get());
    QuickSearch quick;

    // The leading word sets the mode, so createSearch() is given the text without it. In capitals
    // it combines with the set; "and" in small letters is a word to search for and leaves the mode
    // at WholeDatabase.
    quick.setQuery(QStringLiteral("AND position:\"") + AfterE4C5 + QLatin1Char('"'));
    EXPECT_EQ(quick.mode(), WithinSet);
    auto parts = quick.createSearch(QStringLiteral("position:\"") + AfterE4C5 + QLatin1Char('"'), all);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(isA<PositionSearch>(parts.front()));
    quick.setQuery(QStringLiteral("and x"));
    EXPECT_EQ(quick.mode(), WholeDatabase);
    quick.setQuery(QStringLiteral("OR x"));
    EXPECT_EQ(quick.mode(), ExtendSet);

    // The colon makes the keyword: bare "variations" is looked up in the headers, while
    // "variations:" asks for variations even with nothing after it.
    EXPECT_TRUE(isA<HeaderSearch>(quick.createSearch(QStringLiteral("variations"), all).front()));
    EXPECT_TRUE(isA<VariationSearch>(quick.createSearch(QStringLiteral("variations:"), all).front()));
    // Case matters for the keyword: "Position:x" is taken for a tag of that name, whereas the
    // header name in "white:x" is known in small letters too.
    EXPECT_TRUE(isA<ExtraTagSearch>(quick.createSearch(QStringLiteral("Position:x"), all).front()));
    EXPECT_TRUE(isA<ExtraTagSearch>(quick.createSearch(QStringLiteral("Annotator:x"), all).front()));
    EXPECT_TRUE(isA<HeaderSearch>(quick.createSearch(QStringLiteral("white:x"), all).front()));
    // A negated header word stays a header word.
    for (const char *word : {"!White:x", "!ECO:B20-B99", "!BlackElo:2600-2700"})
        EXPECT_TRUE(isA<HeaderSearch>(quick.createSearch(QString::fromLatin1(word), all).front())) << word;
    EXPECT_FALSE(QuickSearch::isExtraTag(QStringLiteral("PLYCOUNT")));

    // Words of one kind share a part, however they are mixed in the query: Remark and Source go
    // into one extra-tag search, the two names and the year into one header search, as two
    // conditions and one signature condition.
    parts = quick.createSearch(QStringLiteral("Remark:a Kasparov Source:b 1990 White:\"Karpov, Anatoly\""), all);
    ASSERT_EQ(parts.size(), 2u);
    // The header search costs 103; the extra tags 10, as no game of the small sample has one.
    EXPECT_TRUE(isA<ExtraTagSearch>(parts.at(0)));
    EXPECT_TRUE(isA<HeaderSearch>(parts.at(1)));
    const auto *header = static_cast<HeaderSearch *>(parts.at(1).get());
    EXPECT_EQ(header->conditions().size(), 2);
    EXPECT_EQ(header->signatureConditions().size(), 1);

    // Dates of whole years, in the years the search index holds exactly, are answered by it.
    const std::pair<const char *, bool> dates[] = {{"Date:1990-1995", true}, {"date:2001", true},
        {"Date:1990.01.01-1995.12.31", false}, {"Date:1700-1760", false}, {"Date:1990-2060", false}};
    for (const auto &[text, byIndex] : dates) {
        parts = quick.createSearch(QString::fromLatin1(text), all);
        ASSERT_EQ(parts.size(), 1u) << text;
        const auto *dated = static_cast<HeaderSearch *>(parts.front().get());
        // A date lands in just one of the two lists: "Date:1990-1995" as a signature condition,
        // "Date:1700-1760" as an ordinary one.
        EXPECT_EQ(dated->signatureConditions().size(), byIndex ? 1 : 0) << text;
        EXPECT_EQ(dated->conditions().size(), byIndex ? 0 : 1) << text;
    }

    parts = quick.createSearch(QStringLiteral("Remark:a Source:b"), all);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(isA<ExtraTagSearch>(parts.front()));

    // Cheapest first: variations (10), header (101), position (1000), material (1000),
    // pawns (2000), variations in positions (10000).
    parts = quick.createSearch(QStringLiteral("pawns:fen=8/8/8/8/8/8/8/K6k positionvar:") + QLatin1Char('"') + AfterE4C5
            + QStringLiteral("\" Kasparov variations:"),
        all);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_TRUE(isA<VariationSearch>(parts.at(0)));
    EXPECT_TRUE(isA<HeaderSearch>(parts.at(1)));
    // Typed first, the pawn part still comes third: its 2000 lies between the header's 101 and the
    // 10000 of positionvar, which is a PositionSearch too.
    EXPECT_TRUE(isA<PawnSearch>(parts.at(2)));
    EXPECT_TRUE(isA<PositionSearch>(parts.at(3)));
}

TEST_F(QuickSearches, PartsSearchWithinEachOther)
{
    const auto database = headerFixture();
    const GameSet all = GameSet::allGames(database.get());
    // The mode comes from the query's own first word, and the found games are sorted so that they
    // can be compared with plain lists.
    const auto run = [&](const QString &text, const GameSet &set) {
        QuickSearch quick;
        quick.setQuery(text);
        const GameSet found = quick.execute(set, quick.mode());
        EXPECT_TRUE(quick.error().isEmpty()) << qPrintable(text);
        return sorted(found);
    };
    // Each further word narrows the result: adding 1-0 leaves game 1 of the games 1, 2 and 6.
    EXPECT_EQ(run(QStringLiteral("position:\"") + AfterE4C5 + QStringLiteral("\" Kasparov"), all), QList<int>({1, 2, 6}));
    EXPECT_EQ(run(QStringLiteral("position:\"") + AfterE4C5 + QStringLiteral("\" Kasparov 1-0"), all), QList<int>({1}));
    EXPECT_EQ(run(QStringLiteral("comment:novelty symbol:$14 variations:"), all), QList<int>({5}));
    EXPECT_EQ(run(QStringLiteral("Remark:rapid Kasparov"), all), QList<int>({7}));
    EXPECT_EQ(run(QStringLiteral("Nobody comment:novelty"), all), QList<int>());
    // A combination word alone gives back the set it was handed. AND stays inside the set, so
    // Kasparov's games 1 and 2 are not found in {3, 4, 5}; OR keeps game 1 and adds 3 and 4.
    EXPECT_EQ(run(QStringLiteral("AND "), GameSet(database.get(), {2, 3})), QList<int>({2, 3}));
    EXPECT_EQ(run(QStringLiteral("AND Kasparov"), GameSet(database.get(), {3, 4, 5})), QList<int>({3}));
    EXPECT_EQ(run(QStringLiteral("OR Anand"), GameSet(database.get(), {1})), QList<int>({1, 3, 4}));
    // "Year" names the date's year range, as the bare years do; it is no extra tag.
    for (const QString &years :
        {QStringLiteral("Year:1990-1995"), QStringLiteral("year:1990-1995"), QStringLiteral("1990-1995"),
            QStringLiteral("Date:1990-1995"), QStringLiteral("Date:1990.01.01-1995.12.31")})
        EXPECT_EQ(run(years, all), QList<int>({1, 2, 3})) << qPrintable(years);
    EXPECT_EQ(run(QStringLiteral("Year:1985 Smith"), all), QList<int>({5}));

    // The index now ends before the games that the set still holds, and the search must report
    // this as an error. The step comes last because the shortened index would spoil the searches
    // above.
    database->indexFile()->truncate(3);
    QuickSearch quick;
    quick.setQuery(QStringLiteral("Kasparov comment:x"));
    quick.execute(all, quick.mode());
    EXPECT_EQ(quick.error(), QStringLiteral("Search index is not ready yet"));
}

TEST_F(QuickSearches, EscapesKeepQuotesAndBackslashesInNames)
{
    QuickSearch quick;
    const struct
    {
        QString query;
        QStringList tokens;
    } cases[] = {
        {QStringLiteral("White:\"O\\\"Neil, Sean!\" 1-0"), {QStringLiteral("White:O\"Neil, Sean!"), QStringLiteral("1-0")}},
        {QStringLiteral("Black:\"a\\\\b\""), {QStringLiteral("Black:a\\b")}},
        {QStringLiteral("\"Kasparov, Garry\" tail\\"), {QStringLiteral("Kasparov, Garry"), QStringLiteral("tail\\")}},
        {QStringLiteral("Elo:2500, 2600"), {QStringLiteral("Elo:2500, 2600")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quick.splitQuery(c.query), c.tokens) << c.query.toStdString();

    // The quick search hands a name with a quote to the header search intact.
    const auto database = headerFixture();
    const auto parts = quick.createSearch(QStringLiteral("White:\"O\\\"Neil!\""), GameSet::allGames(database.get()));
    ASSERT_EQ(parts.size(), 1u);
    const auto conditions = static_cast<HeaderSearch *>(parts.front().get())->conditions();
    ASSERT_EQ(conditions.size(), 1);
    EXPECT_EQ(conditions[0].tag(), QStringLiteral("White"));
    EXPECT_TRUE(conditions[0].valueList().join(QString()).contains(QStringLiteral("O\"Neil")))
        << conditions[0].valueList().join(QLatin1Char('|')).toStdString();
}

TEST_F(QuickSearches, NamesHoldingQuotesAndBackslashesFindExactlyTheirGames)
{
    // The third game has nearly the same names without the quote and the backslash. No row below
    // expects it, so losing these characters on the way to the search would show.
    const auto database = importText(QStringLiteral(
        "[White \"O\\\"Neil, Pat\"]\n[Black \"Back\\\\slash\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
        "[White \"Back\\\\slash\"]\n[Black \"O\\\"Neil, Pat\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n\n"
        "[White \"O Neil, Pat\"]\n[Black \"Backslash\"]\n[Result \"0-1\"]\n\n1. c4 c5 0-1\n\n"));
    ASSERT_EQ(database->size(), 3);
    const QString quote = QStringLiteral("O\"Neil, Pat");
    const QString slash = QStringLiteral("Back\\slash");
    // The queries come from nameQuery(), so this checks its escaping together with the parser.
    // With ignorecolor the name is found on either side, hence games 1 and 2, and a draw may be
    // written ½-½ or 1/2-1/2.
    const struct
    {
        QString query;
        QList<int> games;
    } cases[] = {
        {PlayerInfo::nameQuery(QStringLiteral("White"), quote), {1}},
        {PlayerInfo::nameQuery(QStringLiteral("Black"), quote), {2}},
        {QStringLiteral("ignorecolor ") + PlayerInfo::nameQuery(QStringLiteral("White"), quote), {1, 2}},
        {PlayerInfo::nameQuery(QStringLiteral("White"), slash), {2}},
        {PlayerInfo::nameQuery(QStringLiteral("Black"), slash) + QStringLiteral(" Result:1-0"), {1}},
        {PlayerInfo::nameQuery(QStringLiteral("White"), slash) + QStringLiteral(" Result:½-½"), {2}},
        {PlayerInfo::nameQuery(QStringLiteral("White"), slash) + QStringLiteral(" Result:1/2-1/2"), {2}},
    };
    for (const auto &c : cases) {
        QuickSearch quick;
        quick.setQuery(c.query);
        EXPECT_EQ(sorted(quick.execute(database.get())), c.games) << qPrintable(c.query);
    }
}
