/*
 * Exercises coloured squares and arrows on a board, singly and as a list, through their text forms
 * and their editing operations. The reading tests are tables: each text is parsed, then its
 * validity or item count and the text written back are compared, so a row covers both directions.
 * The list tests build on earlier steps, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include "boardhighlights.h"

#include <QDebug>

namespace {

// Squares number file + 8 * rank from a1 = 0, so e4 is 4 + 8 * 3 = 28.
constexpr unsigned char a1 = 0, b2 = 9, e2 = 12, e4 = 28;

TEST(BoardHighlight, ReadsOneItem)
{
    // Reading need not round-trip: the letter B comes back as G, and an arrow from a1 to a1
    // collapses to a plain square.
    const struct
    {
        const char *text;
        bool valid;
        bool arrow;
        const char *written;
    } cases[] = {
        {"Ra1", true, false, "Ra1"},
        {"Yb2", true, false, "Yb2"},
        {"Ge2e4", true, true, "Ge2e4"},
        {"Ba1", true, false, "Ga1"},
        {"Rab", false, false, ""},
        {"Ra1b", false, false, ""},
        {"", false, false, ""},
        {"Ga1bb", false, false, ""},
        {"Ri1", false, false, ""},
        {"Ra1a1", true, false, "Ra1"},
    };
    for (const auto &c : cases) {
        const BoardHighlight h(QString::fromLatin1(c.text));
        EXPECT_EQ(h.isValid(), c.valid) << c.text;
        EXPECT_EQ(h.isArrow(), c.arrow) << c.text;
        EXPECT_EQ(h.toString(), QString::fromLatin1(c.written)) << c.text;
    }
    EXPECT_EQ(BoardHighlight(a1, HighlightColor(0xff0000ff)).toString(), QStringLiteral("Ga1"));
    BoardHighlight h(e2, e4, HighlightColors::Red);
    EXPECT_TRUE(h.isArrow(e2, e4));
    h.clear();
    EXPECT_FALSE(h.isValid());
    EXPECT_EQ(h.color(), HighlightColors::White);
}

TEST(BoardHighlights, ReadsAndWritesComments)
{
    // Shape, not the command read, decides the command written, so a lone square under cal moves
    // to csl. Bad items between commas drop out singly, but a space after a comma voids the whole
    // command, even its good Ra1.
    const struct
    {
        const char *comment;
        int count;
        const char *written;
    } cases[] = {
        {"Nice [%csl Ra1,Yb2][%cal Ge2e4]", 3, "[%csl Ra1,Yb2][%cal Ge2e4]"},
        {"[%cal Ga1]", 1, "[%csl Ga1]"},
        {"[%csl Ra1,Rab,Ra1b,,Ga1bb]", 1, "[%csl Ra1]"},
        {"[%csl Ra1, Yb2]", 0, ""},
        {"[%cal Ge2e4]", 1, "[%cal Ge2e4]"},
        {"no commands Ra1", 0, ""},
    };
    for (const auto &c : cases) {
        const BoardHighlights highlights(QString::fromLatin1(c.comment));
        EXPECT_EQ(highlights.size(), c.count) << c.comment;
        EXPECT_EQ(highlights.toString(), QString::fromLatin1(c.written)) << c.comment;
    }
    BoardHighlights parsed(QStringLiteral("[%csl Ra1,Yb2][%cal Ge2e4]"));
    EXPECT_EQ(parsed.at(0), BoardHighlight(a1, HighlightColors::Red));
    EXPECT_EQ(parsed.at(1), BoardHighlight(b2, HighlightColors::Yellow));
    EXPECT_EQ(parsed.at(2), BoardHighlight(e2, e4, HighlightColors::Green));
    EXPECT_TRUE(parsed.contains(a1));
    // An arrow starting on e2 does not count as a highlight of that square.
    EXPECT_FALSE(parsed.contains(e2));
    // Reading again replaces the three earlier items instead of adding to them.
    parsed.fromString(QStringLiteral("[%csl Gb2]"));
    EXPECT_EQ(parsed.size(), 1);
}

TEST(BoardHighlights, ToggleAndRemoveMatching)
{
    BoardHighlights list;
    list.toggle(BoardHighlight(a1, HighlightColors::Red));
    EXPECT_EQ(list.size(), 1);
    list.toggle(BoardHighlight(a1, HighlightColors::Green));
    EXPECT_EQ(list.size(), 2) << "another colour on the same square is kept beside";
    // Appending keeps duplicates, giving red, green, red; the toggle then removes just the first
    // red and leaves green, red.
    list.append(BoardHighlight(a1, HighlightColors::Red));
    list.toggle(BoardHighlight(a1, HighlightColors::Red));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0), BoardHighlight(a1, HighlightColors::Green));
    list.append(BoardHighlight(e2, e4, HighlightColors::Red));
    // Matching ignores colour: yellow removes both the green and the red a1, and the arrow stays.
    list.removeMatching(BoardHighlight(a1, HighlightColors::Yellow));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.at(0).isArrow());
    EXPECT_TRUE(list.toString().startsWith(QStringLiteral("[%cal")));
}

TEST(BoardHighlight, DebugStreamForm)
{
    const struct
    {
        BoardHighlight highlight;
        const char *written;
    } cases[] = {
        {BoardHighlight(), "Highlight()"},
        {BoardHighlight(a1, HighlightColors::Red), "Highlight(a1,#ff0000)"},
        {BoardHighlight(e2, e4, HighlightColors::Green), "Highlight(e2,e4,#00ff00)"},
    };
    for (const auto &c : cases) {
        QString text;
        // The temporary stream flushes into the string when the statement ends; trimming drops the
        // space QDebug may add after an item.
        QDebug(&text) << c.highlight;
        EXPECT_EQ(text.trimmed().toStdString(), c.written);
    }
}

} // namespace
