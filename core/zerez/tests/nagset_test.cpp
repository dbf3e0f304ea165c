/*
 * Checks how NagSet stores, removes, prints and looks up annotation codes, mostly by running
 * tables of inputs against expected results. Sets are built from plain integers and read back as
 * lists, so both content and order are compared. The table lookups and the keyboard entry are
 * static; the latter gathers keys in state shared by the whole process, which has to be cleared
 * between sequences.
 */
#include <gtest/gtest.h>

#include "nagset.h"

namespace {

// Adds the codes one at a time in list order, so addNag() may drop earlier ones: {1, 7, 2} ends as
// {2}.
NagSet setOf(std::initializer_list<int> nags)
{
    NagSet set;
    for (const int n : nags)
        set.addNag(Nag(n));
    return set;
}

QList<int> listOf(const NagSet &set)
{
    QList<int> list;
    for (int i = 0; i < set.nagCount(); ++i)
        list += set.nag(i);
    return list;
}

TEST(NagSet, AddingKeepsOneAssessmentPerGroup)
{
    // A later code displaces those of its own group and goes to the end: after 1 and 14, adding 3
    // removes 1 and adding 16 removes 14. Codes 155, 0 and -3 are not stored, and the second 146
    // neither repeats nor moves the first.
    const struct
    {
        std::initializer_list<int> added;
        QList<int> expected;
    } cases[] = {
        {{1, 14, 3, 16}, {3, 16}},
        {{1, 7}, {1, 7}},
        {{1, 7, 2}, {2}},
        {{14, 44}, {44}},
        {{44, 14}, {14}},
        {{155, 0, -3}, {}},
        {{146, 22, 146}, {146, 22}},
        {{5, 7, 8}, {5, 7, 8}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listOf(setOf(c.added)), c.expected);
    EXPECT_TRUE(NagSet(NullNag).isEmpty());
}

TEST(NagSet, RemovingKeepsOrder)
{
    NagSet set = setOf({1, 22, 40, 146});
    set.removeNag(Nag(40));
    EXPECT_EQ(listOf(set), (QList<int> {1, 22, 146}));
    set.removeNagRange(Nag(1), Nag(30));
    EXPECT_EQ(listOf(set), QList<int> {146});
    // An index just outside either end yields NullNag.
    EXPECT_EQ(set.nag(-1), NullNag);
    EXPECT_EQ(set.nag(set.nagCount()), NullNag);
}

TEST(NagSet, TextForms)
{
    // Symbols do not follow insertion order: 16, 1, 146 prints the sign of 1 first and that of 16
    // last.
    const struct
    {
        std::initializer_list<int> nags;
        const char *plain;
    } cases[] = {
        {{16, 1, 146}, "!N\u00B1"},
        {{1, 24}, "! White has a slight space advantage"},
        {{13}, "\u221E"},
        {{146, 3}, "!!N"},
        {{12}, ""},
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(setOf(c.nags).toString(NagSet::Plain), QString::fromUtf8(c.plain));
    EXPECT_EQ(setOf({1, 14}).toPgn(), QStringLiteral(" $1 $14"));
    EXPECT_EQ(NagSet().toPgn(), QString());
    EXPECT_EQ(setOf({1}).toString(NagSet::Html), QStringLiteral("<span title=\"Good move\">!</span>"));
    // The text comes from the argument, so an empty set will do; 300 lies beyond the 256 table
    // entries and gives an empty string.
    EXPECT_EQ(NagSet().toHtml(Nag(24)), QStringLiteral("White has a slight space advantage"));
    EXPECT_EQ(NagSet().toHtml(Nag(300)), QString());
}

TEST(NagSet, TableLookups)
{
    const struct
    {
        const char *symbol;
        int nag;
    } cases[] = {
        {"??", 4},
        {"+-", 18},
        {"\u25A1", 7},
        {"\u221E=", 44},
        {"\u2A01", 136},
        {"N", 146},
        {"n", 0},
        {"", 0},
        {"xyz", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NagSet::fromString(QString::fromUtf8(c.symbol)), c.nag) << c.symbol;
    EXPECT_EQ(NagSet::nagToString(Nag(59)), QString());
    EXPECT_EQ(NagSet::nagToString(Nag(256)), QString());
    EXPECT_EQ(NagSet::nagToString(static_cast<unsigned char>(146)), QStringLiteral("N"));
    EXPECT_EQ(NagSet::explanation(Nag(154)), QStringLiteral("Bishops of same color"));
    EXPECT_EQ(NagSet::explanation(Nag(-1)), QString());
    EXPECT_EQ(NagSet::defaultNags().size(), 256);
    EXPECT_EQ(NagSet::defaultShortcuts().size(), 22);
}

TEST(NagSet, KeyboardEntry)
{
    // Each result is the match after that key: "+" alone matches nothing yet, and "/" completes it
    // to 16.
    const struct
    {
        std::initializer_list<const char *> keys;
        QList<int> results;
    } cases[] = {
        {{"!", "!"}, {1, 3}},
        {{"=", "+"}, {10, 15}},
        {{"~", "="}, {13, 44}},
        {{"x"}, {0}},
        {{"+", "/"}, {0, 16}},
        {{"+", "-"}, {0, 18}},
        {{"(."}, {22}},
        {{"<"}, {132}},
    };
    for (const auto &c : cases) {
        // Keys left over from the previous row would otherwise join this row's first key.
        NagSet::clearKeyboardEntry();
        QList<int> results;
        for (const char *key : c.keys)
            results += NagSet::appendKeyboardEntry(QString::fromLatin1(key));
        EXPECT_EQ(results, c.results) << *c.keys.begin();
    }
    NagSet::clearKeyboardEntry();
    NagSet::appendKeyboardEntry(QStringLiteral("!"));
    EXPECT_EQ(NagSet::fromKeyboardEntry(), Nag(1)) << "the pending entry stays";
    NagSet::appendKeyboardEntry(QStringLiteral("?"));
    EXPECT_EQ(NagSet::fromKeyboardEntry(), NullNag) << "a unique match clears the entry";
    EXPECT_EQ(NagSet::prefixCount(QStringLiteral("+")), 3);
    NagSet::clearKeyboardEntry();
}

} // namespace
