// The signature-based searches: signature conditions, the two passes, the sample estimate,
// positions, material, pawns and annotations.
#include "searchtestsupport.h"

#include <annotationsearch.h>
#include <indexbasedsearch.h>
#include <materialstring.h>
#include <positionsearch.h>
#include <signaturequery.h>

#include <board.h>
#include <progressmanager.h>
#include <progressoperation.h>

#include <QHash>
#include <QSignalSpy>

using namespace searchtest;

namespace {

GameSignature signatureOf(Result result, int whiteElo, int blackElo, int year)
{
    GameSignature signature;
    signature.setMetadata(result, whiteElo, blackElo, year);
    return signature;
}

// Answers from a table per game, by the game's year in its signature; counts reads.
class TableSearch : public IndexBasedSearch
{
public:
    void setQuery(const QString &) override { }
    int cost(const GameSet &) const override { return 0; }
    // A year missing from the table yields 0, the default of QHash::value. The tests rely on 0
    // rejecting a game without reading it: with an empty table nothing is found and reads stays 0.
    quint8 checkSignature(const GameSignature &signature) const override { return answers.value(signature.year()); }
    quint16 checkGame(const DatabaseQuery &query) override
    {
        ++reads;
        // The return value ends up as the game's position in the result. Game 3 returns 0 on
        // purpose, to show that 0 means a hit at the start of the game and not a miss.
        return query.id() == 3 ? 0 : 7;
    }
    FilterDescription description() const override { return FilterDescription(FilterDescription::Symbol, QStringLiteral("t")); }

    QHash<int, quint8> answers;
    int reads = 0;
};

// Builds one PGN game with a result of *. The blank line after the tags separates them from the
// moves, and the one at the end lets callers join several games into one import text. Empty moves
// give a game without moves, and an empty fen leaves the standard starting position.
QString pgnGame(const QString &white, const QString &fen, const QString &moves, int year)
{
    QString text = QStringLiteral("[Event \"E\"]\n[Site \"S\"]\n[Date \"%1.01.01\"]\n[White \"%2\"]\n[Black \"B\"]\n[Result \"*\"]\n")
                       .arg(year)
                       .arg(white);
    // A game that starts from its own position carries the SetUp tag together with FEN, as PGN
    // asks.
    if (!fen.isEmpty())
        text += QStringLiteral("[SetUp \"1\"]\n[FEN \"%1\"]\n").arg(fen);
    return text + QStringLiteral("\n") + moves + QStringLiteral(" *\n\n");
}

} // namespace

TEST(SignatureQueries, TestRatingsResultsAndYears)
{
    const GameSignature game1990 = signatureOf(WhiteWins, 2600, 2400, 1990);
    const struct
    {
        SignatureTag tag;
        QStringList values;
        bool negated;
        bool reversed;
        // The Elo rows fit the mean of both ratings: (2600 + 2400) / 2 = 2500 and (2700 + 2500) /
        // 2 = 2600. With 2500 and 2550, negated, only the mean of 2600 passes; with 2500 and 2600
        // both means are covered, so negation rejects both. A second year does not add 1980 as an
        // alternative.
        QList<bool> matches; // game1990, then a draw of 2700 v 2500 in 1980
    } cases[] = {
        {YearTag, {QStringLiteral("1990")}, false, false, {true, false}},
        {YearTag, {QStringLiteral("1990"), QStringLiteral("1980")}, false, false, {true, false}},
        {EloTag, {QStringLiteral("2500"), QStringLiteral("2550")}, true, false, {false, true}},
        {EloTag, {QStringLiteral("2500"), QStringLiteral("2600")}, true, false, {false, false}},
        {WhiteEloTag, {QStringLiteral("2600")}, false, true, {false, false}},
        {BlackEloTag, {QStringLiteral("2600")}, false, true, {true, false}},
        {ResultTag, {QStringLiteral("1"), QStringLiteral("2")}, false, false, {true, true}},
        {ResultTag, {QStringLiteral("1"), QStringLiteral("2")}, false, true, {false, true}},
        {ResultTag, {QStringLiteral("x"), QStringLiteral("9")}, true, false, {true, true}},
        {NoSignatureTag, {}, false, false, {false, false}},
        {NoSignatureTag, {}, true, false, {false, false}},
    };
    const GameSignature draw1980 = signatureOf(Draw, 2700, 2500, 1980);
    for (const auto &c : cases) {
        SignatureQuery query(c.tag, c.values, c.negated);
        // Reversing swaps the players' roles. BlackElo 2600 then looks at White and matches 2600
        // but not 2700, so a single rating is compared for equality. A white win no longer fits
        // results 1 and 2 once reversed, while a draw still does. Values that name no result match
        // nothing, so their negation matches everything; without a tag, negation changes nothing
        // and the answer stays false.
        if (c.reversed)
            query.reverseColor();
        EXPECT_EQ(query.matches(game1990), c.matches.at(0)) << int(c.tag) << qPrintable(c.values.join(QLatin1Char(',')));
        EXPECT_EQ(query.matches(draw1980), c.matches.at(1)) << int(c.tag) << qPrintable(c.values.join(QLatin1Char(',')));
    }
    EXPECT_TRUE(SignatureQuery(YearTag, {}, false).isColorNeutral());
    EXPECT_FALSE(SignatureQuery(ResultTag, {}, false).isColorNeutral());
}

class IndexSearches : public SearchTest
{ };

TEST_F(IndexSearches, SignaturesDecideOrSendGamesToBeRead)
{
    const auto database = headerFixture();
    TableSearch search;
    search.answers = {{1990, IndexBasedSearch::Match}, {1995, IndexBasedSearch::ReadGame},
        {2004, IndexBasedSearch::ReadGame}};
    // Games 1 and 2 are of 1990, 3 of 1995, 6 of 2004.
    const GameSet found = search.execute(database.get());
    EXPECT_EQ(numbers(found), QList<int>({1, 2, 3, 6}));
    // Games 1 and 2 are accepted by their signatures alone, so only games 3 and 6 are read.
    EXPECT_EQ(search.reads, 2);
    // A game accepted by its signature has no position of its own: either the set stores no
    // positions, or game 1 reports 0.
    EXPECT_FALSE(found.hasPositions() && found.position(1) != 0);
    EXPECT_EQ(found.position(3), 0);
    EXPECT_EQ(found.position(6), 7);
    EXPECT_EQ(found.description().description(), QStringLiteral("t"));

    search.answers.clear();
    search.reads = 0;
    EXPECT_TRUE(search.execute(database.get()).isEmpty());
    EXPECT_EQ(search.reads, 0);
    // An empty input set still gives a result that carries the search's description, so callers
    // can show the filter even when nothing was searched.
    const GameSet none = search.execute(GameSet(database.get()), WithinSet);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.description().type(), FilterDescription::Symbol);

    // Cutting the index short makes it unusable for the rest of the test, so this step comes last.
    // The search then reports an error along with its empty result, which tells this case from a
    // search that found nothing.
    database->indexFile()->truncate(9);
    EXPECT_TRUE(search.execute(database.get()).isEmpty());
    EXPECT_EQ(search.error(), QStringLiteral("Search index is not ready yet"));
}

// A search says which database it searches, ten steps per game, and cannot be stopped;
// without its index it starts no progress at all.
TEST_F(IndexSearches, ProgressNamesTheDatabase)
{
    const auto database = headerFixture();
    // The spy has to exist before the search runs, or the started signal would be missed. Argument
    // 1 of the signal is the text shown, argument 2 tells whether the operation can be stopped.
    QSignalSpy started(ProgressOperation::manager(), &ProgressManager::started);
    TableSearch search;
    search.answers = {{1995, IndexBasedSearch::ReadGame}};
    search.execute(database.get());
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(1).toString(), QStringLiteral("Find matching games in %1...").arg(database->name()));
    EXPECT_FALSE(started.at(0).at(2).toBool());

    database->indexFile()->truncate(9);
    search.execute(database.get());
    // The spy keeps its earlier entry, so a count of 1 means the second search added none.
    EXPECT_EQ(started.count(), 1);
}

TEST_F(IndexSearches, EstimateSamplesTwentyToThirtyNineGames)
{
    QString pgn;
    // Odd games carry a comment and even ones do not, so the numbers in a set determine how many
    // of its games match.
    for (int i = 1; i <= 40; ++i)
        pgn += pgnGame(QStringLiteral("W"), QString(), i % 2 ? QStringLiteral("1. e4 {note} e5") : QStringLiteral("1. e4 e5"), 2000);
    const auto database = importText(pgn);
    // Offsets wrap at 40. From 1 in steps of 2, the first 20 entries are the odd games 1 to 39;
    // later entries repeat them, so a set of 39 holds duplicates but still only commented games.
    const auto setOf = [&](int count, int first, int step) {
        QList<int> games;
        for (int i = 0; i < count; ++i)
            games.append(first + (i * step) % 40);
        return GameSet(database.get(), games);
    };
    const auto estimate = [](const GameSet &set) {
        return IndexBasedSearch::estimateSearchPercentage(set, GameSignature::Comments);
    };
    // Below 20 games there is no estimate and the answer is 0. Games 1 to 20 hold 10 commented
    // ones: 10 of 20 is 50. With 39 entries all are sampled, yet hits are still measured against
    // 20, so 39 * 100 / 20 = 195.
    EXPECT_EQ(estimate(setOf(19, 1, 2)), 0);
    EXPECT_EQ(estimate(setOf(20, 1, 1)), 50);
    EXPECT_EQ(estimate(setOf(39, 1, 2)), 195);
    EXPECT_EQ(estimate(GameSet::allGames(database.get())), 100); // every second game: the odd ones
    // None of these even games has a comment, yet the estimate is 1, which keeps "no hits in the
    // sample" apart from the 0 for "too few games".
    EXPECT_EQ(estimate(setOf(20, 2, 2)), 1);
}

TEST_F(IndexSearches, PositionsInTheMainLineOrInVariations)
{
    const auto database = headerFixture();
    PositionSearch mainLine(PositionSearch::MainLine);
    // The position after 1. e4 c5.
    mainLine.setQuery(QStringLiteral("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"));
    EXPECT_EQ(sorted(mainLine.execute(database.get())), QList<int>({1, 2, 6}));
    EXPECT_EQ(mainLine.cost(GameSet(database.get())), 1000);

    // 1. a3 d5 stands only in a variation of game 5.
    const QString variation = QStringLiteral("rnbqkbnr/ppp1pppp/8/3p4/8/P7/1PPPPPPP/RNBQKBNR w KQkq - 0 2");
    mainLine.setQuery(variation);
    EXPECT_TRUE(mainLine.execute(database.get()).isEmpty());
    PositionSearch withVariations(PositionSearch::WithVariations);
    withVariations.setQuery(variation);
    const GameSet found = withVariations.execute(database.get());
    EXPECT_EQ(numbers(found), QList<int>({5}));
    // The hit lies inside the variation, so its position must differ from the start of the game.
    EXPECT_NE(found.position(5), 0);
    EXPECT_EQ(withVariations.cost(found), 10000);
    EXPECT_EQ(found.description().type(), FilterDescription::Position);

    // A game with variations is read in that mode even when its opening number is known.
    GameSignature known = Board(variation).buildSignatures();
    // The signature is built from the searched position itself, so its board data gives no reason
    // to reject the game and the answer depends on the opening number and the variations flag.
    known.setOpening(12);
    known.setAttribute(GameSignature::Variations, true);
    EXPECT_EQ(withVariations.checkSignature(known), IndexBasedSearch::ReadGame);
    known.setAttribute(GameSignature::Variations, false);
    EXPECT_EQ(withVariations.checkSignature(known), IndexBasedSearch::ReadGame); // no opening bitmap here
}

class BoardSearches : public SearchTest
{
protected:
    // 1 no moves; 2 ends with a capture; 3 settles two plies after the capture; 4 ends one
    // ply after it.
    std::unique_ptr<Database> materialGames()
    {
        // The rook on a1 can take the knight on a8 at once, which leaves rook and pawn against
        // pawn. Game 1 has that material from the start because its own FEN lacks the knight.
        const QString start = QStringLiteral("n3k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1");
        return importText(pgnGame(QStringLiteral("A"), QStringLiteral("4k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1"), QString(), 2000)
            + pgnGame(QStringLiteral("B"), start, QStringLiteral("1. Rxa8+"), 2000)
            + pgnGame(QStringLiteral("C"), start, QStringLiteral("1. Rxa8+ Ke7 2. Ra7 Ke6"), 2000)
            + pgnGame(QStringLiteral("D"), start, QStringLiteral("1. Rxa8+ Ke7"), 2000));
    }
};

TEST_F(BoardSearches, MaterialIsTestedOncePerQuietStretch)
{
    const auto database = materialGames();
    MaterialSearch search;
    search.setQuery(QStringLiteral("RP v p"));
    const GameSet found = search.execute(database.get());
    // In game 3 the capture is ply 1, and the material counts as settled at ply 3, after 2. Ra7.
    // Games 2 and 4 reach the same material but end at plies 1 and 2, before it has settled. Game
    // 1 matches at position 0 although it has no moves.
    EXPECT_EQ(numbers(found), QList<int>({1, 3}));
    EXPECT_EQ(found.position(1), 0);
    EXPECT_EQ(found.position(3), 3);
    EXPECT_EQ(found.description().type(), FilterDescription::Material);

    // Spacing does not matter, and the prefix W: means the same as no prefix.
    for (const QString &spelling : {QStringLiteral("RPvp"), QStringLiteral("RP  v  p"), QStringLiteral("W:RP v p")}) {
        MaterialSearch same;
        same.setQuery(spelling);
        EXPECT_EQ(numbers(same.execute(database.get())), QList<int>({1, 3})) << qPrintable(spelling);
    }
    MaterialSearch reversed;
    // B: gives the rook and pawn to Black, which no game here has.
    reversed.setQuery(QStringLiteral("B:RP v p"));
    EXPECT_TRUE(reversed.execute(database.get()).isEmpty());
}

TEST_F(BoardSearches, PawnStructuresUpToTheLastMove)
{
    const auto fixture = headerFixture();
    // Game 2's pawns after its last move, 5... d6.
    PawnSearch pawns;
    pawns.setQuery(QStringLiteral("fen=r1bqk1nr/pp2ppbp/2np2p1/2p5/4P3/2NP2P1/PPP2PBP/R1BQK1NR w KQkq - 0 6"));
    const GameSet found = pawns.execute(fixture.get());
    EXPECT_EQ(numbers(found), QList<int>({2}));
    // Five moves by each side make ply 10, so the position after the last move is tested as well.
    EXPECT_EQ(found.position(2), 10);
    EXPECT_EQ(found.description().type(), FilterDescription::PawnStructure);

    const auto database = materialGames();
    PawnSearch start;
    start.setQuery(QStringLiteral("fen=4k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1"));
    const GameSet atStart = start.execute(database.get());
    // The other three games have the same pawns on d7 and e2 throughout, so the test asks only
    // whether game 1 is included and not for the exact set.
    EXPECT_TRUE(atStart.contains(1));
    EXPECT_EQ(atStart.position(1), 0);

    PawnMaterialSearch both;
    // Both conditions travel in one query, separated by a semicolon. All four games satisfy the
    // pawns; the material part drops games 2 and 4, just as in the plain material search.
    both.setQuery(QStringLiteral("fen=4k3/3p4/8/8/8/8/4P3/R3K3 w - - 0 1;material=RP v p"));
    EXPECT_EQ(numbers(both.execute(database.get())), QList<int>({1, 3}));
    EXPECT_EQ(both.cost(GameSet(database.get())), 4000);
}

TEST_F(IndexSearches, AnnotationsCommentsTagsAndVariations)
{
    const auto database = headerFixture();
    // The same search object is reused with one query after another, so each setQuery must fully
    // replace the mode and text of the previous one.
    const auto run = [&](IndexBasedSearch &search, const QString &query) {
        search.setQuery(query);
        return numbers(search.execute(database.get()));
    };
    CommentSearch comments;
    // Plain text ignores case, while a pattern respects it: "nov.*" finds the comment and "Nov.*"
    // does not. Parentheses alone already turn a query into a pattern, where they group and need
    // not occur in the comment.
    EXPECT_EQ(run(comments, QStringLiteral("Novelty")), QList<int>({5}));
    EXPECT_EQ(comments.mode(), CommentSearch::PlainText);
    EXPECT_EQ(run(comments, QStringLiteral("nov.*")), QList<int>({5}));
    EXPECT_EQ(comments.mode(), CommentSearch::Pattern);
    EXPECT_EQ(run(comments, QStringLiteral("Nov.*")), QList<int>());
    EXPECT_EQ(run(comments, QStringLiteral("(novelty)")), QList<int>({5}));
    EXPECT_EQ(comments.mode(), CommentSearch::Pattern);
    EXPECT_EQ(run(comments, QStringLiteral("nov(")), QList<int>()); // an invalid pattern finds nothing
    // The comma operator sets the query before the search runs. An empty query asks for games with
    // any comment; the result then has no positions, and the search costs the minimum of 10.
    const GameSet any = (comments.setQuery(QString()), comments.execute(database.get()));
    EXPECT_EQ(numbers(any), QList<int>({5}));
    EXPECT_FALSE(any.hasPositions());
    EXPECT_EQ(comments.cost(any), 10);

    NagSearch nags;
    EXPECT_EQ(run(nags, QStringLiteral("$14")), QList<int>({5}));
    EXPECT_EQ(run(nags, QStringLiteral("$0")), QList<int>());
    // Unlike the comment search, an empty query here finds nothing.
    EXPECT_EQ(run(nags, QString()), QList<int>());
    EXPECT_EQ(nags.cost(GameSet(database.get())), 10);

    ExtraTagSearch tags;
    EXPECT_EQ(run(tags, QStringLiteral("Remark:rapid")), QList<int>({7}));
    // An empty value asks only that the tag be present.
    EXPECT_EQ(run(tags, QStringLiteral("Remark:")), QList<int>({7}));
    EXPECT_EQ(run(tags, QStringLiteral("Remark:blitz")), QList<int>());
    // Tag names ignore case, and a value may contain spaces and commas: it runs on until the next
    // word that names a tag. Values match parts of the tag's text, as both "rapid" and "game" find
    // the same remark.
    EXPECT_EQ(run(tags, QStringLiteral("annotator:Redactor, Ann Remark:game")), QList<int>({7}));
    tags.setQuery(QStringLiteral("Annotator:first last Source:archive :x"));
    // The lone ":x" has no name before its colon, so it does not start a third tag.
    ASSERT_EQ(tags.tags().size(), 2);
    EXPECT_EQ(tags.tags().at(0).value, QStringLiteral("first last"));

    VariationSearch variations;
    EXPECT_EQ(run(variations, QString()), QList<int>({5}));
    // The costs fit a straight line from 10 at 0 percent to the ceiling at 100 percent, which is
    // 10000 unless given. Halfway between 10 and 10010 is 5010.
    EXPECT_EQ(annotationCost(0), 10);
    EXPECT_EQ(annotationCost(100), 10000);
    EXPECT_EQ(annotationCost(50, 10010), 5010);
}

TEST(MaterialStrings, TextOfASetUpBoard)
{
    const QString fen = QStringLiteral("q3k2r/pp6/8/8/8/8/PP6/Q2RK2R w - - 0 1");
    // White's pieces come first, kings are left out, and a count is written only above one: two
    // rooks give 2R, a single black rook gives r.
    EXPECT_EQ(MaterialString(fen, {}, SearchQuery::AnyBishops).text(), QStringLiteral("Q2R2P v qr2p"));

    // Optional knights on b1 and b8; a fixed rook beside two optional ones.
    const QString knights = QStringLiteral("1n2k3/8/8/8/8/8/8/RN2KRR1 w - - 0 1");
    // Squares count from a1 = 0 along the ranks, so 5 and 6 are the rooks on f1 and g1. The rook
    // on a1 is fixed, which makes one to three rooks. Black's knight range equals White's 0-1 and
    // is written as =n.
    const MaterialString optional(knights, {1, 57, 5, 6}, SearchQuery::AnyBishops);
    EXPECT_EQ(optional.text(), QStringLiteral("1-3R0-1N v =n"));

    const QString dark = QStringLiteral("4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1");
    // Both c1 and f8 are dark squares, hence dB and db.
    EXPECT_EQ(MaterialString(dark, {}, SearchQuery::BishopsAsInPosition).text(), QStringLiteral("dB v db"));
    EXPECT_EQ(MaterialString(QStringLiteral("4k3/8/8/8/8/8/8/4KB2 w - - 0 1"), {}, SearchQuery::BishopsAsInPosition).text(),
        QStringLiteral("lB v "));
    // In these two modes the text follows the requested relation and not the board: the bishops
    // stand on the same colour, yet OppositeBishops still writes ob.
    EXPECT_EQ(MaterialString(dark, {}, SearchQuery::OppositeBishops).text(), QStringLiteral("B v ob"));
    EXPECT_EQ(MaterialString(dark, {}, SearchQuery::SameBishops).text(), QStringLiteral("B v sb"));
    EXPECT_FALSE(MaterialString(dark, {}, SearchQuery::AnyBishops).isLightBishop(White));
    EXPECT_TRUE(MaterialString(QStringLiteral("2b1k3/8/8/8/8/8/8/4K3 w - - 0 1"), {}, SearchQuery::AnyBishops).isLightBishop(Black));

    // Equal lower and upper bounds collapse to one signed number. A range of zero to zero yields
    // no text at all.
    EXPECT_EQ(MaterialString::differenceSpecifier({1, 1}, BlackRook), QStringLiteral("+1r"));
    EXPECT_EQ(MaterialString::differenceSpecifier({-1, -1}, BlackRook), QStringLiteral("-1r"));
    EXPECT_EQ(MaterialString::pieceSpecifier({0, 0}, WhiteRook), QString());
}

// A single NAG makes neither variations nor comments: the NAG attribute lets it through.
TEST_F(IndexSearches, AGameWithOneNagIsFound)
{
    const auto database = importText(pgnGame(QStringLiteral("W"), QString(), QStringLiteral("1. e4 e5 2. Nf3 $1 Nc6"), 2000)
        + pgnGame(QStringLiteral("W"), QString(), QStringLiteral("1. d4 d5"), 2000));
    // If the NAG did count as a variation, the search could find the game for that reason and the
    // test would prove nothing, so this is checked first.
    ASSERT_FALSE(database->signature(1).containsAttribute(GameSignature::Variations));
    NagSearch nags;
    nags.setQuery(QStringLiteral("$1"));
    const GameSet found = nags.execute(database.get());
    EXPECT_EQ(numbers(found), QList<int>({1}));
    // The NAG stands after 2. Nf3, the third ply.
    EXPECT_EQ(found.position(1), 3);
}
