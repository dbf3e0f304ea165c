/*
 * Checks that NodeMap keeps its entries sorted by node and that copies stay independent of the
 * original. The first two tests use the map directly and compare it as one line of text, so a
 * wrong order, a lost entry or a stray one all show. The last test looks at the same promises
 * through Game, whose comments, precomments and nags are keyed by node.
 */
#include <gtest/gtest.h>

#include "game.h"
#include "gametestutil.h"
#include "nodemap.h"

using namespace gametest;

namespace {

QString entriesOf(const NodeMap<QString> &map)
{
    QStringList entries;
    for (const auto &entry : map)
        entries << QStringLiteral("%1=%2").arg(entry.node).arg(entry.value);
    return entries.join(QLatin1Char(' '));
}

TEST(NodeMap, KeepsNodeOrderWhateverTheOrderOfInsertion)
{
    NodeMap<QString> map;
    map.insert(5, QStringLiteral("e"));
    map.insert(9, QStringLiteral("i"));
    map.insert(2, QStringLiteral("b"));
    map.insert(7, QStringLiteral("g"));
    // A second insert at node 5 replaces the value instead of adding an entry.
    map.insert(5, QStringLiteral("E"));
    EXPECT_EQ(entriesOf(map), QStringLiteral("2=b 5=E 7=g 9=i"));
    EXPECT_EQ(map.value(7), QStringLiteral("g"));
    EXPECT_TRUE(map.value(6).isNull());
    EXPECT_FALSE(map.contains(6));

    // operator[] creates a missing entry: 6 lands between 5 and 7, and the bare map[1] leaves an
    // empty value at the front. value(6) above created nothing.
    map[6] += QStringLiteral("f");
    map[1];
    EXPECT_EQ(entriesOf(map), QStringLiteral("1= 2=b 5=E 6=f 7=g 9=i"));
    EXPECT_TRUE(map.contains(1)) << "an empty value is still an entry";

    map.remove(5);
    // Node 8 has no entry, so removing it changes nothing.
    map.remove(8);
    EXPECT_EQ(entriesOf(map), QStringLiteral("1= 2=b 6=f 7=g 9=i"));
}

TEST(NodeMap, ClearingLeavesCopiesAlone)
{
    NodeMap<QString> map;
    map.insert(3, QStringLiteral("c"));
    const NodeMap<QString> copy = map;
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_FALSE(map.contains(3));
    // Reusing node 3 after clear() would expose storage still shared with the copy.
    map.insert(3, QStringLiteral("new"));
    EXPECT_EQ(entriesOf(copy), QStringLiteral("3=c"));
    EXPECT_EQ(entriesOf(map), QStringLiteral("3=new"));
}

// A reader clears one game for the next: nothing of the old game may show through, and a
// copy handed out before keeps its own annotations.
TEST(NodeMap, AClearedGameStartsAfreshAndItsCopiesKeepTheirTexts)
{
    Game game = gameOf({"e4", "e5", "Nf3"});
    game.setComment(2, QStringLiteral("two"));
    game.setPrecomment(1, QStringLiteral("one"));
    game.addNag(3, GoodMove);
    const Game handedOut = game;

    game.clear();
    // The new moves bring node 2 back into use, so an old comment still kept there would reappear.
    game.addMove(QStringLiteral("d4"));
    game.addMove(QStringLiteral("d5"));
    EXPECT_TRUE(game.comment(2).isEmpty());
    EXPECT_TRUE(game.precomment(1).isEmpty());
    EXPECT_TRUE(game.nags(3).isEmpty());
    EXPECT_EQ(game.findComment(QStringLiteral("two")), Game::NoNode);
    game.appendComment(2, QStringLiteral("later"));
    EXPECT_EQ(game.comment(2), QStringLiteral("later"));

    EXPECT_EQ(handedOut.comment(2), QStringLiteral("two"));
    EXPECT_EQ(handedOut.precomment(1), QStringLiteral("one"));
    EXPECT_TRUE(handedOut.nags(3).contains(GoodMove));
    EXPECT_EQ(handedOut.plyCount(), 3);
}

} // namespace
