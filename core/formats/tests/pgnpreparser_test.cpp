/*
 * Feeds loosely written chess text to the PgnPreparser constructor and compares the PGN text that
 * parsed() returns. The inputs cover spaced move numbers, a players line above the moves, HTML,
 * and book-style prose with remarks, symbols and brackets. Comparisons of movetext mostly go
 * through simplified(), so they fix the order of words but not the line breaks. The move number
 * type and the static variation check are tested directly, without a text being prepared.
 */
#include "pgnpreparser.h"
#include "printers.h"

#include <gtest/gtest.h>

namespace {

// Runs of blanks and line feeds shrink to one blank and the ends are trimmed. A blank against no
// blank still counts, so the expected texts must keep the blank in "Nf6 )".
QString simplified(const QString &text)
{
    return text.simplified();
}

} // namespace

TEST(PgnPreparser, MoveNumbersStickToMovesAndOpenVariations)
{
    const PgnPreparser parser(QStringLiteral("1. e4 e5 2. Nf3 (2. Bc4 Nf6) Nc6"));
    EXPECT_EQ(simplified(parser.parsed()), QStringLiteral("1.e4 e5 2.Nf3 (2.Bc4 Nf6 ) Nc6"));
}

TEST(PgnPreparser, BuildsTagsFromThePlayersLine)
{
    // The expected tags stand in alphabetical order of their names, whatever the order in the
    // input. A rating in brackets gives an Elo tag and also stays in the name: "Arden, Paul
    // (2450)" becomes "Arden, Paul 2450".
    struct Case
    {
        const char *input;
        const char *header;
    } cases[] = {
        {"Arden, Paul - Brook, Lena\n1. e4 e5", "[Black \"Brook, Lena\"]\n[White \"Arden, Paul\"]\n"},
        {"GM Arden, Paul - Brook, Lena\n1. e4 e5", "[Black \"Brook, Lena\"]\n[White \"Arden, Paul\"]\n"},
        {"Arden, Paul (2450) - Brook, Lena (2390)\n1. e4 e5",
            "[Black \"Brook, Lena 2390\"]\n[BlackElo \"2390\"]\n[White \"Arden, Paul 2450\"]\n[WhiteElo "
            "\"2450\"]\n"},
        {"Arden, Paul - Brook, Lena\nWijk aan Zee NED\n1999.05.01\n1. e4 e5",
            "[Black \"Brook, Lena\"]\n[Date \"1999.05.01\"]\n[Site \"Wijk aan Zee NED\"]\n[White \"Arden, "
            "Paul\"]\n"},
    };
    for (const Case &c : cases) {
        // The text is compared unsimplified here, because the line feeds between the tags are part
        // of what is checked.
        const QString parsed = PgnPreparser(QString::fromUtf8(c.input)).parsed();
        EXPECT_TRUE(parsed.startsWith(QString::fromUtf8(c.header))) << c.input << "\n"
                                                                    << parsed.toStdString();
        EXPECT_TRUE(parsed.endsWith(QStringLiteral("1.e4 e5 "))) << c.input;
    }
}

TEST(PgnPreparser, StripsHtml)
{
    // The script body must go together with its tags, while text inside b, i and p stays and is
    // joined into one line of moves.
    const PgnPreparser parser(
        QStringLiteral("<html><head><title>x</title><body>\n<script>var a = 1;</script><style>p {}</style>"
                       "<p><b>1. e4</b> e5 <i>2. Nf3</i></p></body></html>"));
    EXPECT_EQ(simplified(parser.parsed()), QStringLiteral("1.e4 e5 2.Nf3"));
}

TEST(PgnPreparser, TurnsBookTextIntoPgn)
{
    struct Case
    {
        const char *input;
        const char *output;
    } cases[] = {
        // remarks between moves become comments up to the next numbered move
        {"1. e4 a strong move e5 2. Nf3 Nc6", "1.e4 { a strong move e5 } 2.Nf3 Nc6"},
        // clock times and evaluations vanish, NAGs stay
        {"1. e4 15s e5 1m30s 2. Nf3 0.35 Nc6 -1.20 $14", "1.e4 e5 2.Nf3 Nc6 $14"},
        // the final result and what follows it go
        {"1. e4 e5 1-0 White won later", "1.e4 e5"},
        {"1. e4 e5 2. Nf3 *", "1.e4 e5 2.Nf3"},
        // annotation symbols and figurines
        {"1. e4!? e5 2. Nf3N Nc6 3. d4 d5=", "1.e4 $5 e5 2.Nf3 $146 Nc6 3.d4 d5 $10"},
        {"1. e4 e5 2. ♘f3 ♘c6", "1.e4 e5 2.Nf3 Nc6"},
        // square brackets around numbered moves are variations
        {"1. e4 e5 [1... c5 2. Nf3] 2. Nf3", "1.e4 e5 (1...c5 2.Nf3 ) 2.Nf3"},
        // otherwise the outermost pair is one comment
        {"1. e4 [good [very] move] e5", "1.e4 { good very move } e5"},
        // an en dash result and a half-point draw
        {"1. e4 e5 ½-½", "1.e4 e5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(simplified(PgnPreparser(QString::fromUtf8(c.input)).parsed()), QString::fromUtf8(c.output))
            << c.input;
}

TEST(PgnPreparser, MoveNumberOrder)
{
    using N = PgnPreparser::MoveNumber;
    // The flag marks the second half of a move number, so the sequence runs {1, false}, {1, true},
    // {2, false}. Going from {1, false} straight to {2, false} skips a half and is not a
    // neighbour.
    EXPECT_TRUE((N {1, true}).isNextTo(N {1, false}));
    EXPECT_TRUE((N {2, false}).isNextTo(N {1, true}));
    EXPECT_FALSE((N {2, false}).isNextTo(N {1, false}));
    EXPECT_TRUE((N {1, false}) < (N {1, true}));
    EXPECT_TRUE((N {1, true}) < (N {2, false}));
    EXPECT_EQ((N {3, true}).next(), (N {4, false}));
    // Two of the three brackets here are followed by a number; in the next text only one of three
    // is, and the answer turns to false. A text without the bracket asked for gives false too.
    EXPECT_TRUE(PgnPreparser::isVariantStart(QStringLiteral("( 1. e4 ) ( 2. d4 ) (x)"), QLatin1Char('(')));
    EXPECT_FALSE(PgnPreparser::isVariantStart(QStringLiteral("(a) (b) (1"), QLatin1Char('(')));
    EXPECT_FALSE(PgnPreparser::isVariantStart(QStringLiteral("none"), QLatin1Char('[')));
}

TEST(PgnPreparser, EmptyTextGivesEmptyResult)
{
    EXPECT_EQ(PgnPreparser(QString()).parsed(), QString());
}
