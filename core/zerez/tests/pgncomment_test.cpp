/*
 * Checks how PgnComment reads and rewrites the bracketed commands inside PGN comment text, such as
 * clocks, evaluations and coloured squares or arrows. The tests cover the text shown to a reader,
 * the number scale shared by scores and mates, and the editing steps that strip, replace, merge or
 * toggle parts of a comment. Most run a table of inputs with exact expected results and name the
 * failing input. No state passes between tests, so each can run alone; only the repeated merge
 * feeds a result back in as input.
 */
#include <gtest/gtest.h>

#include "pgncomment.h"

namespace {

TEST(PgnComment, DisplayText)
{
    // Clock and evaluation move ahead of the prose, and highlights shrink to one star. An
    // evaluation without a decimal point counts in hundredths, so 35 and 0.35 both show +0.35. The
    // number after the comma is shown when it is 22 but left out when it is 60. Elapsed time
    // becomes seconds, so 0:01:05 gives 65s, and zero shows nothing. An unclosed command is
    // dropped up to the end of the text.
    const struct
    {
        const char *comment;
        const char *shown;
    } cases[] = {
        {"  plain text ", "  plain text "},
        {"Good move [%clk 0:04:58] [%eval 0.35]", "0:04:58 +0.35 Good move"},
        {"[%csl Ra1][%cal Ge2e4]", "\u2605"},
        {"[%clk 0:05:00]", "0:05:00"},
        {"[%emt 0:00:00]", ""},
        {"[%emt 0:01:05] x", "65s x"},
        {"[%emt 0:00:05.340]", "5.3s"},
        {"Nice [%clk 0:05", "Nice"},
        {"[%ccsnt 2021,03,07]", "2021 03 07"},
        {"[%foo bar] text", "text"},
        {"[%eval #4]", "#4"},
        {"[%eval #-2]", "#-2"},
        {"[%eval #0]", "0.00"},
        {"[%eval 35]", "+0.35"},
        {"[%eval -1.5]", "-1.50"},
        {"[%eval 0.35,22]", "+0.35/22"},
        {"[%eval 0.35,60]", "+0.35"},
        {"[%eval x]", "0.00"},
    };
    // The star is not a Latin-1 character, so both sides are decoded as UTF-8.
    for (const auto &c : cases)
        EXPECT_EQ(PgnComment::text(QString::fromUtf8(c.comment)), QString::fromUtf8(c.shown)) << c.comment;
}

TEST(PgnComment, EvaluationScale)
{
    // Mates count down from 32767 in plies. Mate in 3 is five plies away, 32767 - 5 = 32762; being
    // mated in 3 is six, giving -32761. Each row is checked in both directions.
    const struct
    {
        int mate;
        int value;
    } mates[] = {{1, 32766}, {-1, -32765}, {3, 32762}, {-3, -32761}, {384, 32000}, {-383, -32001}, {0, 0}};
    for (const auto &c : mates) {
        EXPECT_EQ(PgnComment::mateToEvaluation(c.mate), c.value) << c.mate;
        EXPECT_EQ(PgnComment::evalutionToMate(c.value), c.mate) << c.value;
    }
    // Zero means no mate: 31999 lies just below the mate range, which starts at 32000, and 32767
    // itself holds no distance.
    EXPECT_EQ(PgnComment::evalutionToMate(150), 0);
    EXPECT_EQ(PgnComment::evalutionToMate(31999), 0);
    EXPECT_EQ(PgnComment::evalutionToMate(32767), 0);

    // The two texts differ only at zero, where the graph form adds a sign, and at plus or minus
    // 32767, which it calls Mate.
    const struct
    {
        int value;
        const char *score;
        const char *graph;
    } texts[] = {
        {0, "0.00", "+0.00"},
        {150, "+1.50", "+1.50"},
        {-35, "-0.35", "-0.35"},
        {32767, "+327.67", "Mate"},
        {-32767, "-327.67", "Mate"},
        {32762, "#3", "#3"},
        {-32761, "#-3", "#-3"},
        {31999, "+319.99", "+319.99"},
    };
    for (const auto &c : texts) {
        EXPECT_EQ(PgnComment::score(c.value), QString::fromLatin1(c.score)) << c.value;
        EXPECT_EQ(PgnComment::evalutionText(c.value), QString::fromLatin1(c.graph)) << c.value;
    }
}

TEST(PgnComment, CommandsAndStripping)
{
    const QMap<QString, QString> commands = PgnComment::specialComments(
        QStringLiteral("a [%clk 1:00:00] b [%eval 12] [%clk 0:59:00] [%novalue]"));
    // The repeated clk keeps its last value, and a command without a value gets no entry.
    EXPECT_EQ(commands.size(), 2);
    EXPECT_EQ(commands.value(QStringLiteral("clk")), QStringLiteral("0:59:00"));
    EXPECT_EQ(PgnComment::stripSpecial(QStringLiteral("[%clk 0:05:00] good [diagram] end")),
        QStringLiteral("good end"));
    // With nothing to strip, even the outer spaces stay.
    EXPECT_EQ(PgnComment::stripSpecial(QStringLiteral(" plain ")), QStringLiteral(" plain "));
    EXPECT_TRUE(PgnComment::hasHighlight(QStringLiteral("x [%cal Ge2e4]")));
    EXPECT_FALSE(PgnComment::hasHighlight(QStringLiteral("x [%clk 0:00:01]")));
    // Command names are case sensitive.
    EXPECT_EQ(PgnComment::type(QStringLiteral("CLK")), int(PgnComment::Unknown));
}

TEST(PgnComment, UpdateHighlight)
{
    EXPECT_EQ(PgnComment::updateHighlight(QStringLiteral("text"), QStringLiteral("[%csl Ra1]")),
        QStringLiteral("[%csl Ra1] text"));
    EXPECT_EQ(PgnComment::updateHighlight(QStringLiteral("text"), QString()), QStringLiteral("text"));
    // The new highlight replaces the old one instead of joining it, and goes to the front; the
    // clock is kept.
    EXPECT_EQ(PgnComment::updateHighlight(
                  QStringLiteral("[%csl Ra1] [%clk 0:01:00] text"), QStringLiteral("[%cal Ge2e4]")),
        QStringLiteral("[%cal Ge2e4] [%clk 0:01:00] text"));
    EXPECT_EQ(
        PgnComment::updateHighlight(QStringLiteral("[%csl Ra1] text"), QString()), QStringLiteral("text"));
}

TEST(PgnComment, Merge)
{
    // For a repeated command the second value wins, except that highlights are united without
    // duplicates. Prose already contained in the other comment is not repeated. Commands come out
    // in name order, so clk precedes eval whichever comment held it.
    const struct
    {
        const char *first;
        const char *second;
        const char *merged;
    } cases[] = {
        {"same", "same", "same"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"good", "very good", "very good"},
        {"a", "b", "a\nb"},
        {"[%clk 0:05:00] good", "[%clk 0:04:00] good", "[%clk 0:04:00] good"},
        {"[%csl Ra1] one", "[%csl Gb2] two", "[%csl Ra1,Gb2] one two"},
        {"[%csl Ra1,Gb2]", "[%csl Gb2,Ra1,Yc3]", "[%csl Ra1,Gb2,Yc3]"},
        {"[%eval 10] x", "[%clk 0:01:00] x", "[%clk 0:01:00][%eval 10] x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PgnComment::merge(QString::fromLatin1(c.first), QString::fromLatin1(c.second)),
            QString::fromLatin1(c.merged))
            << c.first << " + " << c.second;
}

TEST(PgnComment, RepeatedMergeDoesNotGrow)
{
    const QString refresh = QStringLiteral("[%csl Ra1][%cal Ge2e4][%clk 0:10:00] live");
    QString stored = refresh;
    for (int i = 0; i < 5; ++i)
        stored = PgnComment::merge(stored, refresh);
    // The first pass may reorder the commands, so the result is compared with a single merge and
    // not with the input; the later passes must change nothing.
    EXPECT_EQ(stored, PgnComment::merge(refresh, refresh));
    EXPECT_EQ(stored, QStringLiteral("[%cal Ge2e4][%clk 0:10:00][%csl Ra1] live"));
}

TEST(PgnComment, ClockTexts)
{
    // Milliseconds are cut off, not rounded: 300999 still reads 0:05:00. Hours do not wrap at a
    // day, so 49 hours and 61 seconds give 49:01:01. A negative time leaves the value empty.
    const struct
    {
        int ms;
        const char *text;
    } cases[] = {
        {300000, "[%clk 0:05:00]"},
        {90 * 60000, "[%clk 01:30:00]"},
        {0, "[%clk 0:00:00]"},
        {300999, "[%clk 0:05:00]"},
        {-1, "[%clk ]"},
        {24 * 3600000, "[%clk 24:00:00]"},
        {(49 * 3600 + 61) * 1000, "[%clk 49:01:01]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PgnComment::clockToString(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(PgnComment, DiagramMarker)
{
    const QString plain = QStringLiteral("a comment");
    EXPECT_EQ(PgnComment::toggleDiagram(PgnComment::toggleDiagram(plain)), plain);
    EXPECT_EQ(PgnComment::toggleDiagram(QString()), QStringLiteral("[diagram]"));
    EXPECT_TRUE(PgnComment::containsDiagram(QStringLiteral("[DIAGRAM]")));
    // With no text before the marker, the whole comment comes back, marker included.
    EXPECT_EQ(PgnComment::beforeDiagram(QStringLiteral("[DIAGRAM]")), QStringLiteral("[DIAGRAM]"));
    EXPECT_EQ(PgnComment::beforeDiagram(QStringLiteral("before [diagram] after")), QStringLiteral("before"));
    // The space after the marker is kept, while the one before it was trimmed above.
    EXPECT_EQ(PgnComment::afterDiagram(QStringLiteral("before [diagram] after")), QStringLiteral(" after"));
    EXPECT_EQ(PgnComment::afterDiagram(QStringLiteral("x Diagram [#] y")), QStringLiteral(" y"));
    EXPECT_EQ(PgnComment::afterDiagram(QStringLiteral("nothing")), QString());
    EXPECT_EQ(PgnComment::removeDiagram(QStringLiteral("a Diagram # b")), QStringLiteral("a b"));
    // The bare word is ordinary prose; a marker needs its brackets or the # sign.
    EXPECT_FALSE(PgnComment::containsDiagram(QStringLiteral("diagram")));
}

} // namespace
