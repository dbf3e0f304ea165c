/*
 * Exercises how a game's tags are stored, looked up, compared and turned into header text. The
 * fifteen standard tags have fixed slots 0 to 14 and extra tags follow from 15, whether a tag is
 * addressed by number or by name. Values that stand for "unknown" are not stored, and the tests
 * for removal and formatting build on that rule. The last test covers StandardTags, a separate
 * numbering of tag names by codes 1 to 46. Each test fills its own lists, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "taglist.h"

namespace {

TEST(TagList, NewListIsEmpty)
{
    const TagList tags;
    EXPECT_TRUE(tags.isEmpty());
    EXPECT_TRUE(tags.tags().isEmpty());
    for (int t = 0; t <= TagLast; ++t)
        EXPECT_TRUE(tags.value(Tag(t)).isEmpty());
    // Every standard tag has its place in the list even when unset, so an empty TagList still
    // yields 15 values.
    EXPECT_EQ(tags.tagValues().size(), 15);
}

TEST(TagList, EmptyValueRules)
{
    const struct
    {
        Tag tag;
        const char *value;
        bool stored;
    } cases[] = {
        {TagDate, "????.??.??", false},
        {TagDate, "?", true},
        {TagDate, "0", false},
        {TagRound, "?", false},
        {TagWhiteElo, "0", false},
        {TagEvent, "-", false},
        {TagEvent, "", false},
        {TagEvent, "Open", true},
        {TagEventDate, "????.??.??", false},
    };
    for (const auto &c : cases) {
        TagList tags;
        tags.setValue(c.tag, QString::fromLatin1(c.value));
        EXPECT_EQ(tags.contains(c.tag), c.stored) << int(c.tag) << " " << c.value;
    }
    TagList tags;
    // 15 is the first number past the standard tags. Numbers outside the range are ignored and
    // must not create a tag or write out of bounds.
    tags.setValue(Tag(15), QStringLiteral("x"));
    tags.setValue(Tag(-1), QStringLiteral("x"));
    EXPECT_TRUE(tags.isEmpty());
}

TEST(TagList, ExtraTags)
{
    TagList tags;
    // An empty value for an unknown name must not register the name either.
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("?"));
    EXPECT_FALSE(tags.hasExtraTags());
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("A"));
    // The second value replaces the first, so the name appears once and keeps index 15.
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("B"));
    EXPECT_EQ(tags.extraTags(), QList<QString> {QStringLiteral("Annotator")});
    EXPECT_EQ(tags.indexOf(QStringLiteral("Annotator")), 15);
    EXPECT_EQ(tags.value(QStringLiteral("Annotator"), QString()), QStringLiteral("B"));
    // Setting an empty value on an existing tag removes it; the old "B" does not survive.
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("?"));
    EXPECT_FALSE(tags.hasExtraTags());

    // A header row without a name: no tag.
    tags.setValue(QString(QLatin1String("")), QStringLiteral("orphan"));
    tags.setValue(QString(), QStringLiteral("orphan"));
    EXPECT_FALSE(tags.hasExtraTags());

    // Names are case-sensitive: "event" becomes an extra tag of its own and leaves the standard
    // Event unset.
    tags.setValue(QStringLiteral("event"), QStringLiteral("lower"));
    EXPECT_FALSE(tags.contains(TagEvent));
    EXPECT_TRUE(tags.contains(QStringLiteral("event")));

    // tags() lists the standard tags first and then the extra ones sorted by name, although Source
    // was set before Annotator.
    TagList ordered;
    ordered.setValue(QStringLiteral("Source"), QStringLiteral("s"));
    ordered.setValue(QStringLiteral("Annotator"), QStringLiteral("a"));
    ordered.setValue(TagWhite, QStringLiteral("w"));
    EXPECT_EQ(ordered.tags(),
        (QList<QString> {QStringLiteral("White"), QStringLiteral("Annotator"), QStringLiteral("Source")}));

    // Removing an extra tag leaves its slot behind as a null value so that later indexes do not
    // shift. Source holds 15, the removed Annotator leaves 16 null, and setting it again takes 17,
    // which makes 18 values in all.
    ordered.remove(QStringLiteral("Annotator"));
    ordered.setValue(QStringLiteral("Annotator"), QStringLiteral("again"));
    const QList<QString> values = ordered.tagValues();
    ASSERT_EQ(values.size(), 18);
    EXPECT_TRUE(values.at(16).isNull());
    EXPECT_EQ(values.at(17), QStringLiteral("again"));
}

TEST(TagList, LookupsWithDefaults)
{
    TagList tags;
    // The default applies only to names the list does not know. Round is a standard tag, so it
    // returns its empty value, while the unknown Source returns "x".
    EXPECT_EQ(tags.value(QStringLiteral("Round"), QStringLiteral("x")), QString());
    EXPECT_EQ(tags.value(QStringLiteral("Source"), QStringLiteral("x")), QStringLiteral("x"));
    // A standard tag has an index even when unset; an unknown name gives -1.
    EXPECT_EQ(tags.indexOf(QStringLiteral("Round")), int(TagRound));
    EXPECT_EQ(tags.indexOf(QStringLiteral("Nope")), -1);
    EXPECT_TRUE(TagList::isStandardTag(QStringLiteral("Deleted")));
    EXPECT_FALSE(TagList::isStandardTag(QStringLiteral("deleted")));
}

TEST(TagList, EqualityAndRemoveDifferent)
{
    // Both lists hold the same two pairs, set in opposite order.
    TagList a, b;
    a.setValue(QStringLiteral("X"), QStringLiteral("1"));
    a.setValue(QStringLiteral("Y"), QStringLiteral("2"));
    b.setValue(QStringLiteral("Y"), QStringLiteral("2"));
    b.setValue(QStringLiteral("X"), QStringLiteral("1"));
    EXPECT_NE(a, b) << "insertion order is part of equality";
    TagList c = a;
    EXPECT_EQ(a, c);

    TagList common;
    common.setValue(TagEvent, QStringLiteral("Open"));
    common.setValue(TagSite, QStringLiteral("Here"));
    common.setValue(QStringLiteral("X"), QStringLiteral("1"));
    TagList other;
    other.setValue(TagEvent, QStringLiteral("Open"));
    other.setValue(TagSite, QStringLiteral("There"));
    // Keeps just what both lists agree on: Event is equal and stays, Site differs and goes, and X
    // goes because the other list lacks it.
    common.removeDifferent(other);
    EXPECT_EQ(common.tags(), QList<QString> {QStringLiteral("Event")});

    common.clear();
    EXPECT_TRUE(common.isEmpty());
    // A cleared list must equal a new one, even though it held an extra tag before.
    EXPECT_EQ(common, TagList());
}

TEST(TagList, PlayerNames)
{
    // The part after the comma moves to the front. The last word decides the rest: a number or
    // "ABC" stays at the end, while "Dr" with or without a dot comes first. With nothing after the
    // comma the joining space remains, hence " Doe".
    const struct
    {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"Doe", "Doe"},
        {"Doe, Jane", "Jane Doe"},
        {"Doe, Jane 2", "Jane Doe 2"},
        {"Doe, Jane Dr", "Dr Jane Doe"},
        {"Doe, Jane Dr.", "Dr. Jane Doe"},
        {"Doe, Jane ABC", "Jane Doe ABC"},
        {"Doe,", " Doe"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TagList::formatPlayer(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown))
            << c.stored;
    // When value and default are both empty, the result is empty and the pattern's leading space
    // is dropped too, so callers can join the pieces without stray blanks.
    EXPECT_EQ(TagList::formatTag(QStringLiteral(" %1"), QStringLiteral("?"), QString()), QString());
    EXPECT_EQ(TagList::formatTag(QStringLiteral("%1"), QString(), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(TagList, PlainHeaders)
{
    TagList tags;
    EXPECT_EQ(tags.header(), QString());
    // With no player set, the header leaves the players out and does not print "? - ?".
    tags.setValue(TagResult, QStringLiteral("1-0"));
    EXPECT_EQ(tags.header(), QStringLiteral("1-0"));
    tags.setValue(TagBlack, QStringLiteral("Roe, Sam"));
    // Once one player is known, the missing one is shown as "?".
    EXPECT_EQ(tags.players(QStringLiteral(" - ")), QStringLiteral("? - Sam Roe"));
    tags.setValue(TagWhite, QStringLiteral("Doe, Jane"));
    tags.setValue(TagWhiteElo, QStringLiteral("2412"));
    tags.setValue(TagEvent, QStringLiteral("Open"));
    tags.setValue(TagSite, QStringLiteral("Sometown"));
    tags.setValue(TagRound, QStringLiteral("5"));
    tags.setValue(TagDate, QStringLiteral("2021.03.07"));
    EXPECT_EQ(tags.player(White), QStringLiteral("Jane Doe 2412"));
    EXPECT_EQ(tags.gameInformation(), QStringLiteral("Open, Sometown (5), 2021.03.07"));
    EXPECT_EQ(tags.header(), QStringLiteral("1-0, Jane Doe 2412 - Sam Roe, Open, Sometown (5), 2021.03.07"));

    TagList noEvent;
    // Without an event the site comes first, with no separator before it.
    noEvent.setValue(TagSite, QStringLiteral("Here"));
    EXPECT_EQ(noEvent.gameInformation(), QStringLiteral("Here"));
}

TEST(TagList, HtmlHeaders)
{
    // Unlike the plain header, the HTML one shows both players as "?" even for an empty list, each
    // as a link named after its tag.
    TagList tags;
    EXPECT_EQ(tags.htmlHeader(),
        QStringLiteral("<b><a href=\"White\"><b>?</b></a></b> - <b><a href=\"Black\"><b>?</b></a></b>"));
    tags.setValue(TagEvent, QStringLiteral("Open"));
    // The result "*" is left out of the HTML header; a decided result such as "1-0" appears in
    // bold before the line break.
    tags.setValue(TagResult, QStringLiteral("*"));
    EXPECT_TRUE(
        tags.htmlHeader().endsWith(QStringLiteral("<br><i><a class=\"event\" href=\"Event\">Open</a></i>")));
    EXPECT_FALSE(tags.htmlHeader().contains(QStringLiteral("<b>*</b>")));
    tags.setValue(TagResult, QStringLiteral("1-0"));
    // The time control is an extra tag, yet it joins the event text inside the same link. It does
    // not count for extraHtmlHeader, which stays empty until an annotator is set.
    tags.setValue(QStringLiteral("TimeControl"), QStringLiteral("40/7200"));
    EXPECT_TRUE(tags.htmlHeader().contains(QStringLiteral(" &nbsp;  <b>1-0</b><br>")));
    EXPECT_TRUE(tags.htmlHeader().contains(QStringLiteral(">Open, 40/7200</a>")));
    EXPECT_EQ(tags.extraHtmlHeader(), QString());
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("Doe, Jane"));
    EXPECT_EQ(tags.extraHtmlHeader(), QStringLiteral(" (annotated by Jane Doe)"));
}

TEST(TagList, HtmlHeadersEscapeValues)
{
    TagList tags;
    tags.setValue(TagWhite, QStringLiteral("<script>x</script>"));
    tags.setValue(TagBlack, QStringLiteral("A & B"));
    tags.setValue(TagEvent, QStringLiteral("<i>Open</i>"));
    // This value starts with a quote and a bracket, which would close an attribute and open a new
    // element if it were written unescaped.
    tags.setValue(QStringLiteral("WhiteCountry"), QStringLiteral("\"><img>"));
    tags.setValue(QStringLiteral("Annotator"), QStringLiteral("<b>me</b>"));
    const QString html = tags.htmlHeader();
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("A &amp; B")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;Open&lt;/i&gt;")));
    EXPECT_EQ(tags.extraHtmlHeader(), QStringLiteral(" (annotated by &lt;b&gt;me&lt;/b&gt;)"));
    // The plain header is not HTML, so escaping there would show "&lt;" to the reader.
    EXPECT_EQ(tags.header().contains(QStringLiteral("<script>")), true) << "plain forms stay plain";
}

TEST(StandardTags, CodesAndSpelling)
{
    EXPECT_EQ(StandardTags::standardCode(QStringLiteral("Annotator")), 1);
    EXPECT_EQ(StandardTags::standardCode(QStringLiteral("WhiteUSCF")), 45);
    EXPECT_EQ(StandardTags::standardCode(QStringLiteral("EventCategory")), 46);
    // Code 0 means no code. TagList treats Deleted as standard, but this numbering does not
    // include it, and a lower-case "eco" is not matched.
    EXPECT_EQ(StandardTags::standardCode(QStringLiteral("Deleted")), 0);
    EXPECT_EQ(StandardTags::standardCode(QStringLiteral("eco")), 0);
    EXPECT_EQ(StandardTags::standardTag(0), QString());
    EXPECT_EQ(StandardTags::standardTag(47), QString());
    EXPECT_EQ(StandardTags::standardTag(33), QStringLiteral("Time"));
    // Unlike standardCode, the spelling lookup ignores case. An unknown name comes back unchanged.
    EXPECT_EQ(StandardTags::toStandardSpelling(QStringLiteral("eco")), QStringLiteral("ECO"));
    EXPECT_EQ(StandardTags::toStandardSpelling(QStringLiteral("whiteelo")), QStringLiteral("WhiteElo"));
    EXPECT_EQ(StandardTags::toStandardSpelling(QStringLiteral("Foo")), QStringLiteral("Foo"));
    EXPECT_EQ(StandardTags::extraTags().size(), 33);
    EXPECT_FALSE(StandardTags::extraTags().contains(QStringLiteral("ECO")));
    // The codes stay parallel to the names passed in, so an unknown name keeps its place as 0.
    EXPECT_EQ(
        StandardTags::standardCodes({QStringLiteral("Site"), QStringLiteral("x")}), (QList<int> {28, 0}));
    // The round trip over all codes also proves that no two codes share a name.
    for (int code = 1; code <= 46; ++code)
        EXPECT_EQ(StandardTags::standardCode(StandardTags::standardTag(code)), code);
}

} // namespace
