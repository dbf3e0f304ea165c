/*
 * Checks how PGN bytes are split into symbols, by writing the symbols of a text as one readable
 * string and comparing it with the expected string. Setting the data already reads the first
 * symbol, so a caller looks at symbol() and content() first and then calls readSymbol() until
 * atEnd() is true. The tables cover standard and lenient spellings, NAG symbols, bytes without
 * meaning, comments and escape lines. Further tests compare the fast path over dots with single
 * steps, and check the end of the text and the length limits.
 */
#include "pgntokenizer.h"
#include "printers.h"

#include <gtest/gtest.h>

namespace {

using S = PgnTokenizer::Symbol;

// Symbols written as "kind:content", joined by spaces, up to the end of the text.
QString tokens(const QByteArray &bytes)
{
    // The guard ends the loop after 1000 symbols, so a tokenizer that never reaches its end fails
    // the comparison instead of hanging the test run.
    PgnTokenizer tokenizer;
    tokenizer.setData(bytes);
    QStringList out;
    for (int guard = 0; !tokenizer.atEnd() && guard < 1000; ++guard) {
        QString item = PgnTokenizer::symbolName(tokenizer.symbol());
        // A symbol without content is written as its bare kind, so brackets appear as "[" and dots
        // as "...", with no colon.
        if (!tokenizer.content().isEmpty())
            item += QLatin1Char(':') + tokenizer.decode(tokenizer.content());
        out << item;
        tokenizer.readSymbol();
    }
    return out.join(QLatin1Char(' '));
}

struct TokenCase
{
    // The input is kept as raw bytes because some cases are not valid UTF-8, such as a lone \xB1.
    QByteArray input;
    const char *expected;
};

} // namespace

TEST(PgnTokenizer, ReadsStandardAndLenientForms)
{
    // Some literals are split after \x93 because a hex escape takes in every hex digit that
    // follows: "\x930" would be read as one escape. Different spellings give one content, so 1/2,
    // an en dash and a double hyphen all come out as 1/2-1/2. A brace comment ends at the first
    // closing brace: in "{x {not nested} y}" the y is already a move, and the last brace gives no
    // symbol.
    const TokenCase cases[] = {
        {"[Event \"x\"]", "[ tagname:Event tagvalue:x ]"},
        {"Event", "move:Event"},
        {"1. e4 e5 2.Nf3 *", "number:1 ... move:e4 move:e5 number:2 ... move:Nf3 result:*"},
        {"12... Nf6", "number:12 ... move:Nf6"},
        {"1-0 1--0 1\xE2\x80\x93"
         "0 ",
            "result:1-0 result:1-0 result:1-0"},
        {"0-1 0--1 0\xE2\x80\x93"
         "1 ",
            "result:0-1 result:0-1 result:0-1"},
        {"1/2-1/2 1/2 1\xE2\x80\x93"
         "1/2 1--1/2 ",
            "result:1/2-1/2 result:1/2-1/2 result:1/2-1/2 result:1/2-1/2"},
        {"0-0 0-0-0 0\xE2\x80\x93"
         "0 0--0+ e4",
            "move:O-O move:O-O-O move:O-O move:O-O move:e4"},
        {"O-O+ O--O O-O-O#", "move:O-O+ move:O-O move:O-O-O#"},
        {"exd6ep exd6 e.p.", "move:exd6 move:exd6 move:e ... move:p ..."},
        {"e4!? e5?! d4!! d5?? Nc3! Nc6? = =+ $14 $",
            "move:e4 nag:5 move:e5 nag:6 move:d4 nag:3 move:d5 nag:4 "
            "move:Nc3 nag:1 move:Nc6 nag:2 nag:10 nag:15 nag:14 nag"},
        {"e4 \xE2\x88\x93 \xC2\xB1 \xE2\x96\xA1 x", "move:e4 nag:17 nag:16 nag:7 move:x"},
        {"-- e4 - e5", "move:-- move:e4 move:e5"},
        {"( e4 ) [ ]", "( move:e4 ) [ ]"},
        {"[White \"a \\\"b\\\" \\\\ c\"]", "[ tagname:White tagvalue:a \"b\" \\ c ]"},
        {"\"E\\Steinitz 88\\09\" \"end\\\\\" \"cut\\\n", "tagvalue:E\\Steinitz 88\\09 tagvalue:end\\ tagvalue:cut\\"},
        {"{ a\n b } {a\n\nb} {x {not nested} y}", "comment:a  b comment:a \nb comment:x {not nested move:y"},
        {"{open\n\n[Event \"n\"]", "comment:open [ tagname:Event tagvalue:n ]"},
        {"\xC3\xA9 e4", "? move:e4"},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokens(c.input), QString::fromUtf8(c.expected)) << c.input.constData();
}

// The NAG table's symbols in move text, standing alone or written onto a move.
TEST(PgnTokenizer, NagSymbolsOfTheTable)
{
    // A symbol written onto a move is split off as a NAG, but a check sign stays: "Qxf7+-" gives
    // Qxf7 and NAG 18, while "Ra1+" remains one move. The piece letter in "Nb1" must not be taken
    // for the symbol N, which is NAG 146 when it stands alone. The single byte \xB1 gives the same
    // NAG 16 as its UTF-8 form.
    const TokenCase cases[] = {
        {"N RR inf ~ \xE2\x88\x9E", "nag:146 nag:145 nag:13 nag:13 nag:13"},
        {"+/= += =/+ =+ = +/- -/+ +- -+", "nag:14 nag:14 nag:15 nag:15 nag:10 nag:16 nag:17 nag:18 nag:19"},
        {"~= \xE2\x88\x9E= \xE2\x86\x92 \xE2\xA8\x81 \xB1", "nag:44 nag:44 nag:36 nag:136 nag:16"},
        {"Qxf7+- Nf3+= e4 Nc6 Ne5", "move:Qxf7 nag:18 move:Nf3 nag:14 move:e4 move:Nc6 move:Ne5"},
        {"Nb1 Rf1-+ e8=Q+ Ra1+ + - Rxa8", "move:Nb1 move:Rf1 nag:19 move:e8=Q+ move:Ra1+ move:Rxa8"},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokens(c.input), QString::fromUtf8(c.expected)) << c.input.constData();
}

// Bytes that carry no symbol are passed over; the previous symbol is never returned twice.
TEST(PgnTokenizer, SkippedBytesNeverRepeatTheSymbol)
{
    // These signs stand alone between moves. If a skipped byte ended a read without a new symbol,
    // the move before it would show up twice in the list.
    const TokenCase cases[] = {
        {"e4, e5", "move:e4 move:e5"},
        {"e4 + e5 / d4 & - Nf3 | :", "move:e4 move:e5 move:d4 move:Nf3"},
        {"e4 \x01\x7f e5", "move:e4 move:e5"},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokens(c.input), QString::fromUtf8(c.expected)) << c.input.constData();
}

TEST(PgnTokenizer, RestOfLineCommentsAndEscapeLines)
{
    // A semicolon comment runs to the line feed and may hold an open brace without starting a
    // brace comment. With nothing after the semicolon there is still a comment symbol, only
    // without content.
    const TokenCase cases[] = {
        {"e4 ; a remark { not a brace\ne5", "move:e4 comment:a remark { not a brace move:e5"},
        {"%escape line e4\ne5", "move:e5"},
        {"e4\n%escape e6\r\nNf3", "move:e4 move:Nf3"},
        {"e4 % e5", "move:e4 move:e5"}, // not in the first column: a lone percent sign
        {"e4 ;", "move:e4 comment"},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(tokens(c.input), QString::fromUtf8(c.expected)) << c.input.constData();
}

// Symbols after move numbers with their dots dropped, read one by one or passed over in a
// run, with the line reached.
QString tokensWithoutDots(const QByteArray &bytes, bool inOneRun)
{
    // Both ways must leave the tokenizer on the same symbol and the same line, so the line count
    // is added to the result. Content is written with a colon even when empty, unlike in tokens().
    PgnTokenizer tokenizer;
    tokenizer.setData(bytes);
    QStringList out;
    for (int guard = 0; !tokenizer.atEnd() && guard < 1000; ++guard) {
        out << PgnTokenizer::symbolName(tokenizer.symbol()) + QLatin1Char(':')
                + tokenizer.decode(tokenizer.content());
        if (tokenizer.symbol() != S::Number) {
            tokenizer.readSymbol();
        } else if (inOneRun) {
            tokenizer.readSymbolAfterDots();
        } else {
            // The first read leaves the number itself, so it has to happen before the test for
            // dots.
            do
                tokenizer.readSymbol();
            while (tokenizer.symbol() == S::Dots);
        }
    }
    return out.join(QLatin1Char(' ')) + QStringLiteral(" line %1").arg(tokenizer.lines());
}

TEST(PgnTokenizer, DotsAfterMoveNumbersPassedOverInOneRun)
{
    // Between number and dots stand line feeds, an escape line, commas, tabs and a comment. Some
    // texts end right after the number or its dots, where the run has nothing left to stop at.
    const QByteArray inputs[] = {"12... Nf6", "1.e4", "7 e4", "1.\n. e4", "1.\r\n.. Nf3 2", "1. . , . e4",
        "1.\n%escape\n... e5", "3 . .. {c} e4", "1.", "1...", ". e4 2..", "1. -- 2.\t\f\v.e4"};
    for (const QByteArray &input : inputs)
        EXPECT_EQ(tokensWithoutDots(input, true), tokensWithoutDots(input, false)) << input.constData();
    // The comparison above would also hold if both ways were wrong alike, so one result is written
    // out. Two line feeds are passed, which makes the last line number 3.
    EXPECT_EQ(tokensWithoutDots("1.\n%escape\n... e5 2. d4", true),
        QStringLiteral("number:1 move:e5 number:2 move:d4 line 3"));
}

TEST(PgnTokenizer, LastByteOfTheSourceIsRead)
{
    // The text ends without a blank or line feed, so the end of the data has to close the last
    // symbol. If atEnd() turned true as soon as the last byte was taken, the loop in tokens()
    // would lose that symbol.
    EXPECT_EQ(tokens("1. e4 e5"), QStringLiteral("number:1 ... move:e4 move:e5"));
    EXPECT_EQ(tokens("e4 1-0"), QStringLiteral("move:e4 result:1-0"));
    EXPECT_EQ(tokens("{x}"), QStringLiteral("comment:x"));
}

TEST(PgnTokenizer, StaysAtEndAndNamesSymbols)
{
    // Before any text is set, the symbol is Unrecognized and not EndOfText. Reading on at the end
    // is allowed and stays there.
    PgnTokenizer tokenizer;
    EXPECT_EQ(tokenizer.symbol(), S::Unrecognized);
    tokenizer.setText(QString());
    EXPECT_TRUE(tokenizer.atEnd());
    tokenizer.readSymbol();
    EXPECT_EQ(tokenizer.symbol(), S::EndOfText);
    EXPECT_EQ(PgnTokenizer::symbolName(S::EndOfText), QStringLiteral("error"));
    EXPECT_EQ(PgnTokenizer::symbolName(S::TagStart), QStringLiteral("["));
    // A value outside the enumeration gets the same name as EndOfText.
    EXPECT_EQ(PgnTokenizer::symbolName(static_cast<S>(99)), QStringLiteral("error"));
}

TEST(PgnTokenizer, LongTokensAreCutButReadToTheirEnd)
{
    // Content is cut at the limit, but the rest of the token must still be consumed. Otherwise the
    // next symbol would be more of the letter a instead of the comment, and the last one more of
    // the comment instead of e4.
    const QByteArray word(100000, 'a');
    PgnTokenizer tokenizer;
    tokenizer.setData(word + " {" + QByteArray(3 * PgnTokenizer::maxCommentLength, 'c') + "} e4");
    EXPECT_EQ(tokenizer.symbol(), S::MoveText);
    EXPECT_EQ(tokenizer.content().size(), PgnTokenizer::maxWordLength);
    tokenizer.readSymbol();
    EXPECT_EQ(tokenizer.symbol(), S::CommentText);
    EXPECT_EQ(tokenizer.content().size(), PgnTokenizer::maxCommentLength);
    tokenizer.readSymbol();
    EXPECT_EQ(tokenizer.content(), "e4");
}
