#include <gtest/gtest.h>

#include "game.h"
#include "gametestutil.h"
#include "nodetexts.h"

using namespace gametest;

namespace {

QString textsOf(const NodeTexts &texts)
{
    QStringList entries;
    for (const unsigned short node : texts.nodes())
        entries << QStringLiteral("%1=%2").arg(node).arg(texts.value(node));
    return entries.join(QLatin1Char('|'));
}

TEST(NodeTexts, KeepsNodeOrderAndJoinsAppendedTexts)
{
    NodeTexts texts;
    texts.set(5, "e");
    texts.set(9, "i");
    texts.append(2, "b", true); // a node without a text takes it alone, unspaced
    texts.append(5, "more", true); // not the last text of the block: moved to its end
    texts.append(9, "x", false); // the last text of the block: grows in place
    texts.set(7, QByteArrayView("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(textsOf(texts), QStringLiteral("2=b|5=e more|7=\u00E9t\u00E9|9=ix"));
    EXPECT_TRUE(texts.value(6).isNull());
    EXPECT_FALSE(texts.contains(6));

    texts.set(7, "");
    texts.remove(2);
    texts.remove(8);
    EXPECT_EQ(textsOf(texts), QStringLiteral("5=e more|9=ix"));
    EXPECT_EQ(texts.utf8(9), QByteArrayView("ix"));
}

TEST(NodeTexts, CopiesKeepTheirTextsWhenTheOriginalIsClearedOrChanged)
{
    NodeTexts texts;
    texts.set(3, "c");
    const NodeTexts copy = texts;
    texts.append(3, "d", true);
    EXPECT_EQ(textsOf(copy), QStringLiteral("3=c"));
    texts.clear();
    EXPECT_TRUE(texts.isEmpty());
    texts.set(3, "new");
    EXPECT_EQ(textsOf(copy), QStringLiteral("3=c"));
    EXPECT_EQ(textsOf(texts), QStringLiteral("3=new"));
}

TEST(NodeTexts, TextsReplacedAgainAndAgainDoNotPileUp)
{
    NodeTexts texts;
    texts.set(1, "first");
    const QByteArray long1(1000, 'a'), long2(1000, 'b');
    for (int i = 0; i < 1000; ++i)
        texts.set(2, i % 2 ? long1 : long2);
    texts.set(3, "last");
    EXPECT_EQ(textsOf(texts), QStringLiteral("1=first|2=%1|3=last").arg(QString::fromLatin1(long1)));
    // Compaction drops what no entry refers to; what remains is readable whatever its order.
    texts.append(1, "again", true);
    EXPECT_EQ(texts.value(1), QStringLiteral("first again"));
}

TEST(NodeTexts, GameCommentsAddedAsUtf8ReadAsTheirText)
{
    Game game = gameOf({"e4", "e5"});
    game.appendUtf8Comment(1, "[%clk 0:05:00]");
    game.appendUtf8Comment(1, "[%clk 0:05:00]"); // the same text twice is kept once
    game.appendComment(1, QStringLiteral("G\u00FCt"));
    game.appendUtf8Comment(2, "end ");
    game.appendUtf8Comment(2, "here");
    EXPECT_EQ(game.comment(1), QStringLiteral("[%clk 0:05:00] G\u00FCt"));
    EXPECT_EQ(game.comment(2), QStringLiteral("end here"));
    EXPECT_EQ(game.findComment(QStringLiteral("g\u00FCt")), 1);
}

} // namespace
