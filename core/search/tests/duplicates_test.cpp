// The duplicate search over small databases of games made to pair or not, and the list
// of pairs.
#include "searchtestsupport.h"

#include <duplicatelist.h>
#include <duplicatesearch.h>

#include <board.h>
#include <progressmanager.h>
#include <progressoperation.h>
#include <sqldatabase.h>

#include <QSignalSpy>
#include <QtConcurrent>

#include <algorithm>

using namespace searchtest;

namespace {

// A legal move text of that many plies from the standard start, the same for the same
// seed, and every shorter one its beginning.
QString movesText(int plies, int seed)
{
    // The board is played along with the text, because both the choice of a move and its notation
    // depend on the position reached so far.
    Board board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    QString text;
    for (int ply = 0; ply < plies; ++ply) {
        MoveBuffer moves;
        board.generateLegalMoves(moves);
        // Mate or stalemate ends the text early, so it can hold fewer plies than were asked for.
        if (moves.count == 0)
            break;
        // The index depends on the ply, the seed and the position, and not on the number of plies
        // asked for; that is why a shorter text is the beginning of a longer one. With seed 1 the
        // first index is 3 % 20 = 3, the fourth of the 20 opening moves.
        const Move move = moves.moves[(ply * 7 + seed * 3) % moves.count];
        // White moves on the even plies, so ply 2 writes "2. " and ply 3 adds no number.
        if (ply % 2 == 0)
            text += QString::number(ply / 2 + 1) + QStringLiteral(". ");
        // The notation has to be made before doMove, since it describes the move from the position
        // in which it is played.
        text += board.moveToSan(move) + QLatin1Char(' ');
        board.doMove(move);
    }
    return text;
}

// Games of one place share their event, site and date; the year is always 1990.
QString game(const QString &white, const QString &black, const QString &moves, int place = 0, const QString &fen = QString())
{
    // The place indexes both lists, so it must be 0, 1 or 2.
    const QStringList events = {QStringLiteral("Tournament"), QStringLiteral("Open"), QStringLiteral("Cup")};
    const QStringList sites = {QStringLiteral("Somewhere"), QStringLiteral("Elsewhere"), QStringLiteral("Nowhere")};
    // The number for %3 fills month and day alike: place 1 gives the date 1990.02.02. The
    // arguments are filled in the order of their numbers, so the chain of arg calls must keep this
    // order.
    QString text = QStringLiteral("[Event \"%1\"]\n[Site \"%2\"]\n[Date \"1990.0%3.0%3\"]\n[White \"%4\"]\n[Black \"%5\"]\n"
                                  "[Result \"1-0\"]\n")
                       .arg(events.at(place), sites.at(place))
                       .arg(place + 1)
                       .arg(white, black);
    // In PGN the SetUp tag announces that the game starts from the FEN and not from the standard
    // position.
    if (!fen.isEmpty())
        text += QStringLiteral("[SetUp \"1\"]\n[FEN \"%1\"]\n").arg(fen);
    return text + QStringLiteral("\n") + moves + QStringLiteral(" 1-0\n\n");
}

// Keeps the order of the list, so a comparison with the result also checks the order in which the
// pairs are stored.
QList<QPair<int, int>> pairs(const DuplicateList &list)
{
    QList<QPair<int, int>> result;
    for (const DuplicateGame &pair : list)
        result.append({pair.original, pair.duplicate});
    return result;
}

} // namespace

class Duplicates : public SearchTest
{ };

TEST_F(Duplicates, PairsAreFoundByHeadersAndMoves)
{
    const QString longer = movesText(50, 1);
    const QString shorter = movesText(40, 1);
    ASSERT_TRUE(longer.startsWith(shorter));
    QString commented = shorter;
    commented.replace(QStringLiteral("2. "), QStringLiteral("{a comment} 2. "));
    // Games 7 and 8 are 25 plies apart, and so are 9 and 10. The first two share event, site and
    // date through the default place, while 9 and 10 are given places 1 and 2 and differ in all
    // three. So just 7 and 8 are expected to pair. Games 11 and 12 cover a game without moves.
    const auto database = importText(
        game(QStringLiteral("Aaron, First"), QStringLiteral("Abel, Second"), shorter) // 1
        + game(QStringLiteral("Aaron, First"), QStringLiteral("Abel, Second"), longer) // 2: the original of 1
        + game(QStringLiteral("Baker, First"), QStringLiteral("Bloom, Second"), commented) // 3
        + game(QStringLiteral("Baker, First"), QStringLiteral("Bloom, Second"), longer) // 4: not a pair with 3
        + game(QStringLiteral("Cohen, First"), QStringLiteral("Craig, Second"), movesText(30, 2)) // 5
        + game(QStringLiteral("Cohen, First"), QStringLiteral("Craig, Second"), movesText(30, 2)) // 6: duplicate of 5
        + game(QStringLiteral("Dover, First"), QStringLiteral("Drake, Second"), movesText(10, 3)) // 7
        + game(QStringLiteral("Dover, First"), QStringLiteral("Drake, Second"), movesText(35, 3)) // 8: headers agree
        + game(QStringLiteral("Ellis, First"), QStringLiteral("Evans, Second"), movesText(10, 3), 1) // 9
        + game(QStringLiteral("Ellis, First"), QStringLiteral("Evans, Second"), movesText(35, 3), 2) // 10
        + game(QStringLiteral("Fox, First"), QStringLiteral("Ford, Second"), QString()) // 11
        + game(QStringLiteral("Fox, First"), QStringLiteral("Ford, Second"), movesText(10, 4))); // 12
    ASSERT_EQ(database->size(), 12);

    // The spy must exist before the finder does: the operation is announced by the finder's
    // constructor, as the count of 1 before find() shows.
    QSignalSpy started(ProgressOperation::manager(), &ProgressManager::started);
    DuplicateFinder finder(database.get());
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(1).toString(), QStringLiteral("Finding duplicates in %1").arg(database->name()));
    EXPECT_TRUE(started.at(0).at(2).toBool());
    QSignalSpy finished(&finder, &DuplicateFinder::finished);
    // As the tab runs it: on a thread of the pool.
    QtConcurrent::run([&finder] { finder.find(); }).waitForFinished();
    EXPECT_EQ(finished.count(), 1);
    // The longer game is the original even when it has the higher number, as in 2 and 1 with 50
    // and 40 plies. At equal length the lower number is the original, as in 5 and 6. The commented
    // game 3 finds no partner in 4.
    EXPECT_EQ(pairs(finder.duplicates()), (QList<QPair<int, int>>{{2, 1}, {5, 6}, {8, 7}, {12, 11}}));
    EXPECT_EQ(finder.duplicates().database(), database.get());

    // Cancelled, it drops what it found and still says that it has finished.
    ProgressOperation::manager()->cancel(started.at(0).at(0).toInt());
    // The same finder runs again, so the pairs of the first run must be gone afterwards, and the
    // spy's count goes on from 1 to 2.
    finder.find();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_TRUE(finder.duplicates().isEmpty());
}

// Two annotated games pair only when they are written alike: the same tags, moves and
// annotations.
TEST_F(Duplicates, AnnotatedGamesPairWhenWrittenAlike)
{
    const QString moves = movesText(30, 7);
    const auto commented = [&moves](const char *comment) {
        return QString(moves).replace(
            QStringLiteral("2. "), QStringLiteral("{%1} 2. ").arg(QLatin1String(comment)));
    };
    // Each row varies the second game alone; the first one keeps "a comment" and place 0. So a row
    // differs from a plain copy in at most one respect.
    const struct
    {
        const char *what;
        QString second;
        int place;
        bool pair;
    } cases[] = {
        {"a copy", commented("a comment"), 0, true},
        {"another comment", commented("another comment"), 0, false},
        {"another event", commented("a comment"), 1, false},
    };
    for (const auto &c : cases) {
        const auto database = importText(
            game(QStringLiteral("Baker, First"), QStringLiteral("Bloom, Second"), commented("a comment"))
            + game(QStringLiteral("Baker, First"), QStringLiteral("Bloom, Second"), c.second, c.place));
        DuplicateFinder finder(database.get());
        finder.find();
        // The two games are equally long, so a pair names game 1 as the original.
        const QList<QPair<int, int>> expected
            = c.pair ? QList<QPair<int, int>> {{1, 2}} : QList<QPair<int, int>>();
        EXPECT_EQ(pairs(finder.duplicates()), expected) << c.what;
    }
}

// With n copies of one game every one but the kept game is found, and names the kept game
// as its original; beyond 30 copies of one key the signature search pairs what the
// groups of the header search kept apart.
TEST_F(Duplicates, EveryExtraCopyIsFound)
{
    struct Case
    {
        int copies;
        // The last copy plays 10 plies more: that one is kept.
        bool lastLonger;
    };
    // The sizes 31 and 61 lie just above 30 and twice 30, where the copies no longer fit into one
    // or two groups of 30.
    const Case cases[] = {{2, false}, {3, false}, {7, false}, {3, true}, {31, false}, {61, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " copies" << (c.lastLonger ? ", the last longer" : ""));
        // An unrelated game comes first, so the copies have the numbers 2 to copies + 1 and the
        // search must leave game 1 alone.
        QString pgn = game(QStringLiteral("Keller, First"), QStringLiteral("Kramer, Second"), movesText(20, 6));
        for (int i = 0; i < c.copies; ++i) {
            const int plies = c.lastLonger && i == c.copies - 1 ? 30 : 20;
            pgn += game(QStringLiteral("Garrison, First"), QStringLiteral("Goodwin, Second"), movesText(plies, 5));
        }
        const auto database = importText(pgn);
        ASSERT_EQ(database->size(), c.copies + 1);
        DuplicateFinder finder(database.get());
        finder.find();
        const DuplicateList found = finder.duplicates();
        // With three copies and a longer last one, games 2, 3 and 4 are the copies, 4 is kept, and
        // 2 and 3 are expected as duplicates. Without a longer one, game 2 is kept as the lowest
        // number.
        const int kept = c.lastLonger ? c.copies + 1 : 2;
        QList<int> duplicates;
        for (const DuplicateGame &pair : found) {
            EXPECT_EQ(pair.original, kept) << pair.duplicate;
            duplicates.append(pair.duplicate);
        }
        // The order in which the copies are reported does not matter here, so both lists are
        // compared in ascending order. A copy reported twice would still show as an extra entry.
        std::sort(duplicates.begin(), duplicates.end());
        QList<int> expected;
        for (int number = 2; number <= c.copies + 1; ++number) {
            if (number != kept)
                expected.append(number);
        }
        EXPECT_EQ(duplicates, expected);
    }
}

// The player ids come from the database's in-memory columns (read again by a clean-up), or
// from the rows where those are not known (a row the columns cannot hold): both find the same
// pairs, among them every copy of a game stored 35 times, and games of two players with the
// colours exchanged.
TEST_F(Duplicates, InMemoryColumnsAndRowsFindTheSamePairs)
{
    QString pgn;
    for (int i = 0; i < 35; ++i)
        pgn += game(QStringLiteral("Garrison, First"), QStringLiteral("Goodwin, Second"), movesText(20, 5));
    // Each seed gives three games: one of 30 plies, one longer by 1 to 6 plies, and the first
    // again with the players exchanged.
    for (int seed = 1; seed <= 6; ++seed) {
        pgn += game(QStringLiteral("Aaron, First"), QStringLiteral("Abel, Second"), movesText(30, seed))
            + game(QStringLiteral("Aaron, First"), QStringLiteral("Abel, Second"), movesText(30 + seed, seed))
            + game(QStringLiteral("Abel, Second"), QStringLiteral("Aaron, First"), movesText(30, seed));
    }
    auto database = importText(pgn);
    // A new finder for each call, so no result of an earlier run can make the later comparisons
    // succeed.
    const auto find = [&database] {
        DuplicateFinder finder(database.get());
        finder.find();
        return pairs(finder.duplicates());
    };
    // Makes sure that the first run really has the columns to read; the last run below checks for
    // the opposite.
    ASSERT_NE(database->memoryPass().columns(), nullptr);
    const QList<QPair<int, int>> inMemory = find();
    // The 35 copies give 34 duplicates, and each of the six seeds gives one. The games with
    // exchanged colours add none, although their moves are the same.
    EXPECT_EQ(inMemory.size(), 34 + 6) << "every copy, and one game of each pair";
    // The pairs are compared by game number, so this clean-up must leave each game its number.
    database->removeAndReorder(GameSet::allGames(database.get()));
    // The clean-up goes on after the call returns, so events are processed until its lock is gone;
    // only then are the columns looked at again.
    ASSERT_TRUE(processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Cleanup); }));
    ASSERT_NE(database->memoryPass().columns(), nullptr);
    EXPECT_EQ(find(), inMemory);
    // The literal x'41' is a blob in SQLite and not a text, which makes this a row the columns
    // cannot hold. The statement goes past the database object, so the file is closed and opened
    // again to have the rows read anew.
    database->connection().database()->exec(QStringLiteral("UPDATE games SET eco=x'41' WHERE game_id=1"));
    database.reset();
    database = std::make_unique<Database>(path(QStringLiteral("games.tqp")));
    ASSERT_TRUE(database->open());
    ASSERT_TRUE(processEventsUntil([&] { return !database->isLockedBy(DatabaseProtection::Indexing); }));
    // Without columns the search has to take the player ids from the rows, and the result must not
    // change.
    ASSERT_EQ(database->memoryPass().columns(), nullptr);
    EXPECT_EQ(find(), inMemory);
}

TEST_F(Duplicates, SameMovesFromAnotherStartAreAnotherGame)
{
    // These moves are legal from both positions below, which differ by the white pawn on d2 alone.
    // With equal headers and equal move texts, the start position is all that tells the games
    // apart.
    const QString moves = QStringLiteral("1. e4 Kd7 2. Kf2 Ke6");
    const QString pawn = QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    const QString twoPawns = QStringLiteral("4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1");
    const auto database = importText(game(QStringLiteral("Hughes, First"), QStringLiteral("Hunter, Second"), moves, 0, pawn)
        + game(QStringLiteral("Hughes, First"), QStringLiteral("Hunter, Second"), moves, 0, twoPawns)
        + game(QStringLiteral("Hughes, First"), QStringLiteral("Hunter, Second"), moves, 0, pawn));
    HeaderDuplicate check(database.get(), nullptr, DuplicateList(database.get()));
    // The check is used here without a finder, so the test itself hands it the game numbers before
    // it asks about pairs.
    check.prepareCache({1, 2, 3});
    // An invalid pair is the answer for games that do not belong together.
    EXPECT_FALSE(check.check(DuplicateGame(1, 2)).isValid());
    EXPECT_EQ(check.check(DuplicateGame(1, 3)), DuplicateGame(1, 3));

    // The whole search must agree with the single check, so that no other pass brings game 2 back
    // in.
    DuplicateFinder finder(database.get());
    finder.find();
    EXPECT_EQ(pairs(finder.duplicates()), (QList<QPair<int, int>>{{1, 3}}));
}

// The exact search trusts only equal results and names of 8 characters or more; where the
// header search falls back on the headers, the date, event date, site and event must score 4:
// 3 for each equal value of 6 characters or more, 2 for one of 1 to 5, 1 for an empty one.
TEST_F(Duplicates, HeadersDecideWhereTheMovesCannot)
{
    const QString moves = movesText(30, 8);
    // Tags: date, event date, site and event.
    const auto tagged = [](const char *white, const char *result, const QStringList &tags, const QString &text) {
        // The result fills both the tag and the end of the moves, so the two agree. Black's name
        // has 13 characters in every game, which leaves the length of White's name to decide the
        // eight-character rule.
        return QStringLiteral("[White \"%1\"]\n[Black \"Bloomfield, S\"]\n[Result \"%2\"]\n[Date \"%3\"]\n"
                              "[EventDate \"%4\"]\n[Site \"%5\"]\n[Event \"%6\"]\n\n%7 %2\n\n")
            .arg(QLatin1String(white), QLatin1String(result), tags.at(0), tags.at(1), tags.at(2), tags.at(3), text);
    };
    const QStringList same = {QStringLiteral("1990.01.01"), QStringLiteral("1990.01.01"), QStringLiteral("Somewhere"),
        QStringLiteral("Championship")};
    const QStringList other = {QStringLiteral("1991.02.02"), QStringLiteral("1991.02.02"), QStringLiteral("Elsewhere"),
        QStringLiteral("Open")};
    // Equal site and event of 1 to 5 characters: 2 + 2.
    const QStringList shortNames = {same.at(0), same.at(1), QStringLiteral("Ab"), QStringLiteral("Cup")};
    // Against shortOther just the site "Ab" is equal, which scores 2.
    const QStringList shortSite = {same.at(0), same.at(1), QStringLiteral("Ab"), QStringLiteral("Open")};
    const QStringList shortOther = {other.at(0), other.at(1), QStringLiteral("Ab"), QStringLiteral("Cup")};
    // An equal empty event date counts 1: 1 + 2.
    const QStringList emptyEventDate = {same.at(0), QString(), QStringLiteral("Ab"), QStringLiteral("Open")};
    const QStringList emptyOther = {other.at(0), QString(), QStringLiteral("Ab"), QStringLiteral("Cup")};
    // Against the first list just the date is equal; its 10 characters score 3, one short of the 4
    // needed.
    const QStringList dateOnly = {same.at(0), other.at(1), other.at(2), other.at(3)};
    const QString shortLine = movesText(5, 8); // 25 plies shorter: too far for the moves alone
    // The rows sit on the limits: 8 and 7 characters for the name, 4 and 3 for the score, and 10
    // against 30 plies for a distance of exactly 20. "Tal" would be too short for the exact
    // search, but the header search accepts it.
    const struct
    {
        const char *what;
        QString first;
        QString second;
        bool exact;
        bool pair;
    } cases[] = {
        {"eight characters", tagged("Tallinn1", "1-0", same, moves), tagged("Tallinn1", "1-0", same, moves), true, true},
        {"seven characters", tagged("Tallin1", "1-0", same, moves), tagged("Tallin1", "1-0", same, moves), true, false},
        {"another result", tagged("Tallinn1", "1-0", same, moves), tagged("Tallinn1", "0-1", same, moves), true, false},
        {"nothing in common", tagged("Tallinn1", "1-0", same, moves), tagged("Tallinn1", "1-0", other, moves), true, false},
        {"scores 4", tagged("Tallinn1", "1-0", shortNames, moves), tagged("Tallinn1", "1-0", shortOther, moves), true, true},
        {"scores 3", tagged("Tallinn1", "1-0", dateOnly, moves), tagged("Tallinn1", "1-0", same, moves), true, false},
        {"far apart, scores 4", tagged("Tal", "1-0", shortNames, shortLine), tagged("Tal", "1-0", shortOther, moves), false, true},
        {"far apart, scores 2", tagged("Tal", "1-0", shortSite, shortLine), tagged("Tal", "1-0", shortOther, moves), false, false},
        {"far apart, scores 3", tagged("Tal", "1-0", emptyEventDate, shortLine), tagged("Tal", "1-0", emptyOther, moves), false, false},
        {"within 20 plies", tagged("Tal", "1-0", same, movesText(10, 8)), tagged("Tal", "1-0", other, moves), false, true},
    };
    for (const auto &c : cases) {
        const auto database = importText(c.first + c.second);
        ASSERT_EQ(database->size(), 2) << c.what;
        // Both checks are driven through their common base, so each row runs the same two calls
        // and differs in the class alone.
        std::unique_ptr<AbstractDuplicate> check;
        if (c.exact)
            check = std::make_unique<SignatureDuplicate>(database.get(), nullptr, DuplicateList(database.get()));
        else
            check = std::make_unique<HeaderDuplicate>(database.get(), nullptr, DuplicateList(database.get()));
        check->prepareCache({1, 2});
        EXPECT_EQ(check->check(DuplicateGame(1, 2)).isValid(), c.pair) << c.what;
    }
}

TEST_F(Duplicates, EmptyAndSingleGameDatabases)
{
    const auto one = importText(game(QStringLiteral("Irving, First"), QStringLiteral("Ingram, Second"), movesText(8, 1)));
    DuplicateFinder finder(one.get());
    finder.find();
    EXPECT_TRUE(finder.duplicates().isEmpty());

    // A created database without games, as opposed to the single game above, which has nothing to
    // be compared with.
    Database empty(path(QStringLiteral("empty.tqp")));
    ASSERT_TRUE(empty.create());
    DuplicateFinder none(&empty);
    QSignalSpy finished(&none, &DuplicateFinder::finished);
    none.find();
    EXPECT_TRUE(none.duplicates().isEmpty());
    // The finished signal must come even when there was nothing to search, since a receiver may be
    // waiting for it.
    EXPECT_EQ(finished.count(), 1);
}

TEST(DuplicateLists, EditingOperations)
{
    // The operations below work on numbers alone, so the list needs no database.
    DuplicateList list(nullptr);
    // Game numbers start at 1, which leaves 0 free to mean that no pair was found.
    EXPECT_EQ(list.original(3), 0);
    EXPECT_EQ(list.duplicate(3), 0);
    EXPECT_FALSE(list.rejectDuplicate(3));
    EXPECT_FALSE(list.swap(3));
    EXPECT_TRUE(list.originals().isEmpty());
    EXPECT_TRUE(list.duplicates().isEmpty());

    list << DuplicateGame(3, 7) << DuplicateGame(2, 9) << DuplicateGame(5, 6);
    // The lookups go in opposite directions: original() takes the number of a duplicate, and
    // duplicate() that of an original.
    EXPECT_EQ(list.original(7), 3);
    EXPECT_EQ(list.duplicate(2), 9);
    EXPECT_EQ(list.originals().toList(), QList<int>({3, 2, 5}));
    EXPECT_EQ(list.duplicates().toList(), QList<int>({7, 9, 6}));

    // A pair is addressed by its duplicate: 7 selects the pair 3, 7 and turns it into 7, 3. From
    // then on the number 3 selects it.
    EXPECT_TRUE(list.swap(7));
    EXPECT_EQ(list.original(3), 7);
    EXPECT_EQ(list.duplicate(7), 3);
    EXPECT_FALSE(list.rejectDuplicate(7)); // 7 is now that pair's original
    EXPECT_TRUE(list.rejectDuplicate(3));
    EXPECT_EQ(list.size(), 2);

    DuplicateList other(nullptr);
    other << DuplicateGame(9, 2) << DuplicateGame(5, 6);
    // Subtracting compares pairs with their direction: 9, 2 does not remove 2, 9, while 5, 6
    // removes its equal.
    list.subtract(other);
    EXPECT_EQ(pairs(list), (QList<QPair<int, int>>{{2, 9}}));

    DuplicateGame pair(3, 7);
    EXPECT_EQ(pair.opposite(3), 7);
    EXPECT_EQ(pair.opposite(7), 3);
    EXPECT_EQ(pair.opposite(5), 0);
    EXPECT_EQ(pair.swapped(), DuplicateGame(7, 3));
    EXPECT_FALSE(DuplicateGame().isValid());
    // The order looks at the original alone. 2, 9 comes before 3, 7 although 9 is greater than 7,
    // and neither of 3, 7 and 3, 8 comes before the other.
    EXPECT_TRUE(DuplicateGame(2, 9) < DuplicateGame(3, 7));
    EXPECT_FALSE(DuplicateGame(3, 7) < DuplicateGame(3, 8));
    EXPECT_FALSE(DuplicateGame(3, 8) < DuplicateGame(3, 7));
}
