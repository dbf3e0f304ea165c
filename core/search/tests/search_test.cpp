// The search base: the three search modes and the tokenizer; the position-search query.
#include "searchtestsupport.h"

#include <search.h>
#include <searchquery.h>

#include <board.h>
#include <gamesignature.h>

using namespace searchtest;

namespace {

// Finds the games with an even number and counts its calls.
class EvenGames : public Search
{
public:
    void setQuery(const QString &) override { }
    int cost(const GameSet &) const override { return 0; }
    GameSet search(const GameSet &set) override
    {
        ++calls;
        // The result keeps the order of the set it is given, so the expected lists below show how
        // execute() joins it with the set.
        GameSet result(set.database());
        for (const int game : set) {
            if (game % 2 == 0)
                result.append(game);
        }
        // The games found are returned even when the search fails. The flag is cleared after one
        // run, so a failure touches a single call.
        if (failNext)
            setError(QStringLiteral("failed"));
        failNext = false;
        return result;
    }
    int calls = 0;
    bool failNext = false;
};

} // namespace

class SearchBase : public SearchTest
{ };

TEST_F(SearchBase, ModesSearchTheDatabaseTheSetOrTheRest)
{
    const auto database = headerFixture();
    EvenGames search;
    // Of these three only game 4 is even, so each mode must give a different list: 3 and 5 can
    // only come from the set, not from the search.
    const GameSet set(database.get(), {3, 4, 5});

    EXPECT_EQ(numbers(search.execute(set, WholeDatabase)), QList<int>({2, 4, 6, 8, 10}));
    EXPECT_EQ(numbers(search.execute(set, WithinSet)), QList<int>({4}));
    // The games found outside the set, then the set itself.
    EXPECT_EQ(numbers(search.execute(set, ExtendSet)), QList<int>({2, 6, 8, 10, 3, 4, 5}));
    EXPECT_EQ(search.calls, 3);

    // The number 3 names none of the modes used above: the set comes back unchanged and search()
    // does not run, so the count stays at 3.
    EXPECT_EQ(numbers(search.execute(set, 3)), QList<int>({3, 4, 5}));
    EXPECT_EQ(search.calls, 3);

    const GameSet all = GameSet::allGames(database.get());
    // No game lies outside the full set, so its ten games come back once, the even ones not
    // doubled.
    EXPECT_EQ(search.execute(all, ExtendSet).size(), 10);

    search.failNext = true;
    search.execute(set, WithinSet);
    EXPECT_EQ(search.error(), QStringLiteral("failed"));
    // search() here never clears an error, so the empty text after this second run has to come
    // from execute().
    search.execute(set, WithinSet);
    EXPECT_TRUE(search.error().isEmpty());
}

TEST(SearchTokens, SplitsAtWhiteSpaceOutsideQuotesAndNotAfterCommas)
{
    EvenGames search;
    // Quotes are dropped from a token. A space after a comma does not split, but one before it
    // does, as in "a ,b". An unfinished quote loses its token, and empty quotes give none.
    // Characters 160 and 133 are the no-break space and the next-line control.
    const struct
    {
        QString query;
        QStringList tokens;
    } cases[] = {
        {QStringLiteral("White:\"Kasparov, Garry\" 1-0"), {QStringLiteral("White:Kasparov, Garry"), QStringLiteral("1-0")}},
        {QStringLiteral("White:Kasparov, Garry 1-0"), {QStringLiteral("White:Kasparov, Garry"), QStringLiteral("1-0")}},
        {QStringLiteral("a ,b"), {QStringLiteral("a"), QStringLiteral(",b")}},
        {QStringLiteral("a \"b c"), {QStringLiteral("a")}},
        {QStringLiteral("\"\" x"), {QStringLiteral("x")}},
        {QStringLiteral("a\tb") + QChar(160) + QStringLiteral("c") + QChar(133) + QStringLiteral("d"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("  "), {}},
        // A backslash escapes a quote or a backslash, inside quotes or not; before any
        // other character it is itself.
        {QStringLiteral("White:\"O\\\"Neil, J\\\\x\" b"), {QStringLiteral("White:O\"Neil, J\\x"), QStringLiteral("b")}},
        {QStringLiteral("a\\\" b\\c"), {QStringLiteral("a\""), QStringLiteral("b\\c")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(search.splitQuery(c.query), c.tokens) << qPrintable(c.query);
}

TEST(SearchQueryText, KeysReadAndWriteAsTheDialogWritesThem)
{
    SearchQuery query;
    // Squares count from a1 = 0 along the ranks: e4 is file 4 + 8 * rank 3 = 28, d5 is 3 + 8 * 4 =
    // 35.
    EXPECT_EQ(query.squaresFromString(QStringLiteral("e4,d5")), QList<quint8>({28, 35}));
    EXPECT_EQ(query.squaresToString({28, 35}), QStringLiteral("e4,d5"));
    // Entries that are not exactly a file and a rank are skipped: only h8 = 63 is left.
    EXPECT_EQ(query.squaresFromString(QStringLiteral("e,,e44,h8")), QList<quint8>({63}));

    EXPECT_EQ(SearchQuery(QStringLiteral("bishops=same")).bishops(), SearchQuery::SameBishops);
    EXPECT_EQ(SearchQuery(QStringLiteral("bishops=opposite")).bishops(), SearchQuery::OppositeBishops);
    // An empty value reads like a query without the key, while an unknown word such as "green"
    // reads as AnyBishops.
    EXPECT_EQ(SearchQuery(QStringLiteral("bishops=")).bishops(), SearchQuery::BishopsAsInPosition);
    EXPECT_EQ(SearchQuery(QStringLiteral("bishops=green")).bishops(), SearchQuery::AnyBishops);
    EXPECT_EQ(SearchQuery().bishops(), SearchQuery::BishopsAsInPosition);
    for (const auto modifier : {SearchQuery::AnyBishops, SearchQuery::BishopsAsInPosition,
             SearchQuery::OppositeBishops, SearchQuery::SameBishops}) {
        query.setBishops(modifier);
        EXPECT_EQ(SearchQuery(query.toString()).bishops(), modifier);
    }

    query = SearchQuery();
    query.setIgnoreColor(true);
    query.setFen(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1"));
    EXPECT_EQ(query.toString(), QStringLiteral("fen=8/8/8/8/8/8/8/K6k w - - 0 1;ignorecolor=true"));
    // Values set back to their defaults leave no key behind, so the text is empty again.
    query.setIgnoreColor(false);
    query.setFen(QString());
    EXPECT_TRUE(query.toString().isEmpty());
}

TEST(SearchQueryText, FuzzySquaresClearPawnsFromThePattern)
{
    // White pawns stand on a2 and b2, black ones on a7 and b7, so each side has a second pawn
    // beside the one made fuzzy below.
    const QString fen = QStringLiteral("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    SearchQuery exact;
    exact.setFen(fen);
    GameSignature plain;
    int tolerance = 0;
    exact.enumeratePawns(plain, tolerance);
    EXPECT_EQ(tolerance, SearchQuery::ExactPawns);

    // Empty squares change nothing but the tolerance.
    SearchQuery emptySquares = exact;
    emptySquares.setFuzzyPawns({35, 36});
    GameSignature same;
    emptySquares.enumeratePawns(same, tolerance);
    EXPECT_EQ(tolerance, SearchQuery::FuzzyPawns);
    EXPECT_EQ(same.whitePawns(), plain.whitePawns());
    EXPECT_EQ(same.blackPawns(), plain.blackPawns());

    SearchQuery fuzzy = exact;
    fuzzy.setFuzzyPawns({8, 48}); // a2 and a7
    GameSignature cleared;
    fuzzy.enumeratePawns(cleared, tolerance);
    EXPECT_NE(cleared.whitePawns(), plain.whitePawns());
    EXPECT_NE(cleared.blackPawns(), plain.blackPawns());
}

TEST(SearchTokens, QuotedTextReadsBackAsOneToken)
{
    EvenGames search;
    for (const QString &text : {QStringLiteral("Smith"), QStringLiteral("Smith, John"), QStringLiteral("O\"Neil \\ <&;"),
             QStringLiteral("\"quoted\""), QStringLiteral("back\\slash\\")}) {
        // The neighbours x and y show that the text neither splits nor runs into the next token.
        // The text ending in a backslash needs it escaped, or it would escape the closing quote.
        EXPECT_EQ(search.splitQuery(QStringLiteral("x ") + Search::quoted(text) + QStringLiteral(" y")),
            QStringList({QStringLiteral("x"), text, QStringLiteral("y")}))
            << qPrintable(text);
    }
    // A comma without a space needs no quotes, since only white space splits; a space brings them.
    EXPECT_EQ(Search::quoted(QStringLiteral("Smith,John")), QStringLiteral("Smith,John"));
    EXPECT_EQ(Search::quoted(QStringLiteral("a b")), QStringLiteral("\"a b\""));
}
