/*
 * Checks how moves turn into text and HTML, from the single move up to the whole page. The first
 * part covers the move formatters, which swap piece letters for figures or for the letters of
 * another language, and the fonts that draw the results. The second part compares FormatHtml
 * output for variations, comments, labels and escaping, and the third does the same for the two
 * notation views, whose moves and comments are links. Tests that change the configuration or the
 * application palette put them back, since both are shared by the whole process.
 */
#include "formathtml.h"
#include "formatnotation.h"
#include "moveformatter.h"
#include <figurinefont.h>
#include "pgnimport.h"
#include "printers.h"
#include "writer_support.h"

#include <nagset.h>
#include <pgncomment.h>

#include <configuration.h>
#include <palette.h>

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>
#include <gtest/gtest.h>

using writertest::gameFromMoves;

namespace {

// Cuts off the head with its style sheet, so that expected strings need no CSS. The 7 is the
// length of "<body>" plus the line break; text without that mark is returned whole.
QString body(const QString &html)
{
    const qsizetype start = html.indexOf(QStringLiteral("<body>\n"));
    return start < 0 ? html : html.mid(start + 7);
}

// Standard notation keeps the piece letters plain, so the expected strings hold "Nf3" and not a
// span with a figure.
template<class Writer>
QString movesHtml(const Game &game)
{
    Writer writer;
    writer.setPieceFormat(StandardFormat);
    return body(writer.saveMoves(game));
}

// 1.e4 e5 (1...c5) 2.Nf3 {comment}
Game smallGame(const QString &comment)
{
    // The main line takes nodes 1 to 3 before the variation is added, so node 3 is still 2.Nf3
    // when the comment is set.
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    game.goToNode(1);
    game.addVariation(QStringLiteral("c5"));
    game.setComment(3, comment);
    return game;
}

} // namespace

// ---- Move notations

TEST(MoveNotation, RewritesTheFirstPieceOrPromotion)
{
    struct Case
    {
        int format;
        QString in;
        QString out;
    };
    // Just the piece letter is wrapped in the span; the move number, squares, capture and check
    // signs stay outside. For a pawn move it is the promotion piece that changes. The Unicode
    // figures are the white ones, also for moves of Black.
    const QString span = QStringLiteral("<span class=\"fig\">%1</span>");
    const Case cases[] = {
        {FigurineFormat, QStringLiteral("12.Nf3"),
            QStringLiteral("12.") + span.arg(QChar(0xea)) + QStringLiteral("f3")},
        {UnicodeFormat, QStringLiteral("12.Nf3"),
            QStringLiteral("12.") + span.arg(QChar(0x2658)) + QStringLiteral("f3")},
        {UnicodeFormat, QStringLiteral("Kxe2+"), span.arg(QChar(0x2654)) + QStringLiteral("xe2+")},
        {FigurineFormat, QStringLiteral("e8=Q"), QStringLiteral("e8=") + span.arg(QChar(0xe7))},
        {UnicodeFormat, QStringLiteral("exd8=N#"),
            QStringLiteral("exd8=") + span.arg(QChar(0x2658)) + QStringLiteral("#")},
        {FigurineFormat, QStringLiteral("Rae1"), span.arg(QChar(0xe9)) + QStringLiteral("ae1")},
        {StandardFormat, QStringLiteral("Nf3"), QStringLiteral("Nf3")},
    };
    for (const Case &c : cases) {
        MoveFormatterWrapper wrapper(PieceFormat(c.format));
        EXPECT_EQ(wrapper.format(c.in), c.out) << c.in.toStdString();
    }
    // Castling, pawn moves and bare move numbers hold no piece letter. The last text does hold
    // one, but it starts with a comment command, and then nothing in it is replaced.
    for (const int format : {0, 1, 2, 3}) {
        MoveFormatterWrapper wrapper {PieceFormat(format)};
        for (const QString &same : {QStringLiteral("O-O"), QStringLiteral("e4"), QStringLiteral("12."),
                 QStringLiteral("[%clk 0:01:00] Nf3")})
            EXPECT_EQ(wrapper.format(same), same) << format;
    }
}

TEST(MoveNotation, LocalizedLettersTranslateBothWays)
{
    // format() goes from English letters to the local ones for one move; translate() goes the
    // other way and takes a text of several moves, including the promotion piece at the end of
    // one.
    LocalizedMoveFormatter german(QStringLiteral("de"));
    EXPECT_EQ(german.format(QStringLiteral("Qxd5")), QStringLiteral("Dxd5"));
    EXPECT_EQ(german.format(QStringLiteral("Bb5")), QStringLiteral("Lb5"));
    EXPECT_EQ(german.format(QStringLiteral("e8=N")), QStringLiteral("e8=S"));
    EXPECT_EQ(german.translate(QStringLiteral("Dxd5 Lb5 Sf3 e8=D")), QStringLiteral("Qxd5 Bb5 Nf3 e8=Q"));
    EXPECT_EQ(german.pieceFormat(), LocalizedFormat);

    // Finnish has K for both king and queen: the first (the king) wins when translating.
    LocalizedMoveFormatter finnish(QStringLiteral("fi"));
    // The way back is lossy: Qd1 is written as Kd1, which is then read as a king move.
    EXPECT_EQ(finnish.format(QStringLiteral("Qd1")), QStringLiteral("Kd1"));
    EXPECT_EQ(finnish.translate(QStringLiteral("Kd1")), QStringLiteral("Kd1"));

    LocalizedMoveFormatter bulgarian(QStringLiteral("bg"));
    // The Bulgarian knight is written with K, the English letter for the king, so the king needs a
    // letter of its own: U+0426.
    EXPECT_EQ(bulgarian.format(QStringLiteral("Nf3")), QStringLiteral("Kf3"));
    EXPECT_EQ(bulgarian.format(QStringLiteral("Kf2")), QString(QChar(0x0426)) + QStringLiteral("f2"));

    LocalizedMoveFormatter english(QStringLiteral("en"));
    // English needs no replacing, so the formatter is null and returns its input in both
    // directions. Even the German Dxd5 comes back as it was.
    EXPECT_TRUE(english.isNull());
    EXPECT_EQ(english.format(QStringLiteral("Qxd5")), QStringLiteral("Qxd5"));
    EXPECT_EQ(english.translate(QStringLiteral("Dxd5")), QStringLiteral("Dxd5"));
}

TEST(MoveNotation, EmbeddedFigurineFontDrawsTheFigures)
{
    const QString family = FigurineFont::load();
    // The style sheet asks for the font by name, so the name the formatter uses must match the
    // family under which the font was loaded. Otherwise the codes would be drawn as accented
    // letters from some other font.
    ASSERT_EQ(family, FigurineMoveFormatter::fontFamily());
    QFile file(QStringLiteral(":/fonts/ZerezFigurine.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // QRawFont reads this font file alone, without the fallback to other fonts that QFont makes,
    // so supportsCharacter() tells what the file itself contains.
    const QRawFont font(file.readAll(), 20);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), family);
    for (const char16_t figure : {u'\u00e5', u'\u00e7', u'\u00e9', u'\u00e8', u'\u00ea'})
        EXPECT_TRUE(font.supportsCharacter(QChar(figure))) << int(figure);
    // Besides the figures and a few signs the font holds no letters.
    EXPECT_FALSE(font.supportsCharacter(QLatin1Char('K')));
}

// The annotation symbols are drawn in the interface's font (DejaVu Sans, which the program
// installs); those it lacks come from the figurine font, which the application loads, so that
// no symbol shows as a missing glyph.
TEST(MoveNotation, EveryAnnotationSymbolHasAGlyph)
{
    QFile file(QStringLiteral(":/fonts/ZerezFigurine.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont figurine(file.readAll(), 12);
    const QRawFont sans(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 12);
    ASSERT_TRUE(figurine.isValid());
    ASSERT_TRUE(sans.isValid());
    QStringList symbols {QStringLiteral("\u2A72"), QStringLiteral("\u2A71")};
    // The counter is an int and is cast at the call: an unsigned char would wrap from 255 to 0 and
    // never reach 256. Numbers without a symbol give an empty string and are left out.
    for (int nag = 1; nag < 256; ++nag)
        if (const QString symbol = NagSet::nagToString(static_cast<unsigned char>(nag)); !symbol.isEmpty())
            symbols.append(symbol);
    // The check goes character by character, so a symbol of several characters may take its parts
    // from both fonts.
    for (const QString &symbol : symbols)
        for (const QChar c : symbol)
            EXPECT_TRUE(sans.supportsCharacter(c) || figurine.supportsCharacter(c)) << symbol.toStdString();
}

TEST(MoveNotation, WrapperKeepsItsNotationForUnknownValues)
{
    MoveFormatterWrapper wrapper(UnicodeFormat);
    // No notation has the number 7, so the call is ignored and the Unicode notation set in the
    // constructor stays.
    wrapper.setPieceFormat(7);
    EXPECT_EQ(wrapper.pieceFormat(), UnicodeFormat);
    EXPECT_EQ(wrapper.css(), QStringLiteral(".fig {font-size: 1.2em}\n"));
    wrapper.setPieceFormat(FigurineFormat);
    // The family has to come with the figure codes, as these mean nothing in other fonts. Standard
    // notation writes no figure spans and thus needs no rule.
    EXPECT_EQ(wrapper.css(), QStringLiteral(".fig {font-family: \"Zerez Figurine Pirat\"; font-weight: normal}\n"));
    wrapper.setPieceFormat(StandardFormat);
    EXPECT_TRUE(wrapper.css().isEmpty());
}

// ---- HTML writer

TEST(HtmlWriter, WritesBlocksForVariationsAndMainLineComments)
{
    // The variation splits the main line: its block is followed by a new paragraph, and so is the
    // block of the comment. trimmed() removes the blank at the start of the expected text, since
    // the first move follows the body tag directly.
    EXPECT_EQ(movesHtml<FormatHtml>(smallGame(QStringLiteral("Good"))),
        QStringLiteral(" <span class=\"main\">1.e4</span> <span class=\"main\">e5</span>"
                       "<blockquote> <span class=\"var\">1...c5</span></blockquote>\n<p>"
                       " <span class=\"main\">2.Nf3</span>"
                       "<blockquote><span class=\"comment\">Good</span></blockquote><p>"
                       " <span class=\"main\">*</span><br></body>")
            .trimmed());
}

// Names and comments come from game files and must appear as text, not act as markup. Line breaks
// in a comment become <br>, while quotation marks stay as they are, since the text stands between
// tags and not in an attribute.
TEST(HtmlWriter, EscapesEveryTextFromTheGame)
{
    Game game = smallGame(QStringLiteral("a < b & \"c\"\nnext"));
    game.setTag(TagWhite, QStringLiteral("<script>alert(1)</script>"));
    game.setTag(TagBlack, QStringLiteral("B & B"));
    FormatHtml writer;
    writer.setPieceFormat(StandardFormat);
    const QString html = writer.saveGame(game);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h3>&lt;script&gt;alert(1)&lt;/script&gt;-B &amp; B</h3>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">a &lt; b &amp; \"c\"<br>next</span>")));
}

TEST(HtmlWriter, LabelsNumberAlternatives)
{
    // Two alternatives to 1...e5, and two alternatives inside the first of them.
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    game.goToNode(1);
    const unsigned short c5 = game.addVariation(QStringLiteral("c5"));
    game.addMove(QStringLiteral("Nf3"));
    game.addMove(QStringLiteral("d6"));
    game.goToNode(1);
    game.addVariation(QStringLiteral("e6"));
    game.goToNode(c5);
    game.addVariation(QStringLiteral("c4"));
    game.goToNode(c5);
    game.addVariation(QStringLiteral("Nc3"));
    // The search text ends in a colon, so looking for A does not find A1. The positions must rise
    // as A, A1, A2, B, because the inner alternatives are written inside the first variation,
    // before the second one starts.
    const QString html = movesHtml<FormatHtml>(game);
    const QString label = QStringLiteral("<span class=\"label\">%1:</span> ");
    const qsizetype a = html.indexOf(label.arg(QStringLiteral("A")));
    const qsizetype a1 = html.indexOf(label.arg(QStringLiteral("A1")));
    const qsizetype a2 = html.indexOf(label.arg(QStringLiteral("A2")));
    const qsizetype b = html.indexOf(label.arg(QStringLiteral("B")));
    EXPECT_GE(a, 0);
    EXPECT_GT(a1, a);
    EXPECT_GT(a2, a1);
    EXPECT_GT(b, a2);
    EXPECT_EQ(html.count(QStringLiteral("class=\"label\"")), 4);
    // A lone alternative has no label.
    EXPECT_EQ(movesHtml<FormatHtml>(smallGame(QString())).count(QStringLiteral("class=\"label\"")), 0);
}

TEST(HtmlWriter, LabelsBeyondTheAlphabetTakeTwoLetters)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    // After 1.e4 e5 White has 29 legal moves. Without 2.Nf3, which is the main line, 28 are left,
    // enough for the 27 alternatives: the first 26 use up A to Z and the last becomes AA.
    game.goToNode(2);
    MoveBuffer moves;
    game.position().generateLegalMoves(moves);
    int added = 0;
    for (const Move &move : moves) {
        if (added == 27 || game.move(3) == move)
            continue;
        // Adding a variation moves the current position into it, so each round has to return to
        // the position after 1...e5.
        game.goToNode(2);
        ASSERT_NE(game.addVariation(move), Game::NoNode);
        ++added;
    }
    ASSERT_EQ(added, 27);
    const QString html = movesHtml<FormatHtml>(game);
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"label\">Z:</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"label\">AA:</span>")));
}

TEST(HtmlWriter, DeepVariationsStayInlineInParentheses)
{
    Game game;
    PgnImport reader;
    ASSERT_TRUE(reader.parseGame(&game,
        QStringLiteral("[Event \"x\"]\n\n1.e4 e5 2.Nf3 (2.a3 a6 (2...h6 3.a4 (3.h3 b6 (3...g6 4.b3 (4.g3 c6 "
                       "(4...f6 5.c3 (5.f3 d6 (5...Ne7)))))))) 2...Nc6 *")));
    // Confirms that the reader kept the main line at 1.e4 e5 2.Nf3 Nc6 before the nesting is
    // counted.
    ASSERT_EQ(game.plyCount(), 4);
    const QString html = movesHtml<FormatHtml>(game);
    // The text nests eight variations, from 2.a3 at depth 1 to 5...Ne7 at depth 8. The first six,
    // down to 4...f6, take a block each.
    EXPECT_EQ(html.count(QStringLiteral("<blockquote>")), 6);
    EXPECT_EQ(html.count(QStringLiteral("</blockquote>")), 6);
    // Depth 7 and 8 open with " (" and their first move follows without a blank.
    EXPECT_EQ(html.count(QStringLiteral(" (<span class=\"var\">")), 2) << html.toStdString();
    // Both inline variations end after 5...Ne7, so their closing brackets follow one another at
    // once.
    EXPECT_TRUE(html.contains(QStringLiteral(" (<span class=\"var\">5...Ne7</span>))")));
}

TEST(HtmlWriter, CommentsAndFontRules)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5")});
    game.goToStart();
    // The main line holds nodes 1 and 2, and the variation is numbered on from there, so d4 + 1 is
    // the node of 1...d5.
    const unsigned short d4 = game.addVariation(QStringLiteral("d4"));
    game.addMove(QStringLiteral("d5"));
    game.setComment(d4, QStringLiteral(", a comma"));
    game.setComment(d4 + 1, QStringLiteral("a letter"));
    game.setComment(1, QStringLiteral(", main comma"));
    game.setComment(2, QStringLiteral("[%clk 0:01:00]"));
    const QString html = movesHtml<FormatHtml>(game);
    // Inside a variation a comment that starts with a comma follows its move without a blank, one
    // that starts with a letter gets a blank. On the main line the comment has a block of its own,
    // comma or not.
    EXPECT_TRUE(html.contains(QStringLiteral("1.d4</span><span class=\"comment\">, a comma</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("d5</span> <span class=\"comment\">a letter</span>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<blockquote><span class=\"comment\">, main comma</span></blockquote>")));
    // A comment of commands alone gives nothing.
    EXPECT_EQ(html.count(QStringLiteral("class=\"comment\"")), 3);

    FormatHtml writer;
    writer.setPieceFormat(StandardFormat);
    // With the default settings there is no font rule, and a size of 7 does not bring one either.
    // With size 12 and a family set, both go into one rule for the body.
    EXPECT_EQ(writer.fontStyle(), QString());
    writertest::setSetting(Configuration::advancedGameFontSize, 7);
    EXPECT_EQ(writer.fontStyle(), QString());
    writertest::setSetting(Configuration::advancedGameFontSize, 12);
    writertest::setSetting(Configuration::advancedGameFontFamily, QStringLiteral("Serif"));
    EXPECT_EQ(
        writer.fontStyle(), QStringLiteral("body {font-family: 'Serif', sans-serif; font-size: 12pt; }\n"));
    writertest::resetSettings();
    EXPECT_TRUE(writer.styles().startsWith(QStringLiteral(".bold {font-weight: 600}\n")));
    EXPECT_TRUE(writer.styles().contains(
        QStringLiteral(".main {color: #000000; font-weight: 600; white-space: nowrap}\n")));
}

// ---- Notation view

TEST(NotationView, MovesAndCommentsAreLinks)
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3")});
    game.setComment(1, QStringLiteral("[%clk 0:01:00]"));
    game.setComment(3, QStringLiteral("Develops 100%"));
    game.setPrecomment(0, QStringLiteral("Intro"));
    // The clock text is taken from PgnComment and put in at %1, so the test does not depend on its
    // wording. The percent sign in "100%" is followed by no digit, so arg() leaves it alone.
    const QString clock = PgnComment::text(QStringLiteral("[%clk 0:01:00]"));
    ASSERT_FALSE(clock.isEmpty());
    // A link names its target by kind and node: move:2 is a move, cmt:3 the comment behind a move,
    // precmt:0 the text before the game. The clock alone stays in the line, while the words after
    // 2.Nf3 get a block. As text stands between 1.e4 and the reply, Black's move repeats its
    // number.
    EXPECT_EQ(movesHtml<FormatNotation>(game),
        QStringLiteral(
            "<a class=\"comment\" href=\"precmt:0\">Intro</a><br>"
            " <a class=\"main\" href=\"move:1\">1.e4</a> <a class=\"comment\" href=\"cmt:1\">%1</a>"
            " <a class=\"main\" href=\"move:2\">1...e5</a> <a class=\"main\" href=\"move:3\">2.Nf3</a>"
            "<blockquote><a class=\"comment\" href=\"cmt:3\">Develops 100%</a></blockquote><p>"
            " <span class=\"main\">*</span><br></body>")
            .arg(clock));
}

TEST(NotationView, DarkAppearanceUsesTheDarkColours)
{
    const QPalette system = QGuiApplication::palette();
    // The order matters: initializeColors() works from the application palette, so that has to be
    // changed first, and the writer takes its colours when it is created. The dark writer
    // therefore keeps white text even after the palette is put back and the colours are set up
    // again.
    QPalette darkSystem = system;
    darkSystem.setColor(QPalette::Text, Qt::white);
    QGuiApplication::setPalette(darkSystem);
    Palette::initializeColors();
    FormatNotation dark;
    QGuiApplication::setPalette(system);
    Palette::initializeColors();
    FormatNotation light;
    EXPECT_EQ(dark.color(FormatHtml::MainlineColor), QStringLiteral("#ffffff"));
    EXPECT_EQ(light.color(FormatHtml::MainlineColor), QStringLiteral("#000000"));
    EXPECT_TRUE(dark.styles().contains(QStringLiteral("body {line-height: 115%}")));
}

TEST(NotationView, ColumnFormWritesMovePairsPerRow)
{
    // The main line takes nodes 1 to 4, so the two alternatives to 1...e5 get 5 and 6, the numbers
    // found in their links.
    Game game = gameFromMoves(
        {QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3"), QStringLiteral("Nc6")});
    game.setComment(3, QStringLiteral("Good"));
    game.goToNode(1);
    game.addVariation(QStringLiteral("c5"));
    game.goToNode(1);
    game.addVariation(QStringLiteral("e6"));
    FormatColumnNotation writer;
    writer.setPieceFormat(StandardFormat);
    const QString html = writer.saveMoves(game);
    EXPECT_TRUE(html.contains(
        QStringLiteral("<table><tr class='hidden'><td width='35%'><td width='20%'><td width='45%'>")));
    // A row has an empty cell, White's move and Black's move, and variations and comments span all
    // three columns. The comment on 2.Nf3 ends its row before Black has replied, so the next row
    // puts "2..." in White's column to keep Nc6 in Black's.
    EXPECT_EQ(body(html),
        QStringLiteral("<table><tr class='hidden'><td width='35%'><td width='20%'><td width='45%'>"
                       "<tr><td><td><a class=\"main\" href=\"move:1\">1.e4</a>"
                       "<td><a class=\"main\" href=\"move:2\">e5</a>"
                       "<tr><td colspan=\"3\"><span class=\"label\">A:</span>  <a class=\"var\" "
                       "href=\"move:5\">1...c5</a>"
                       "<tr><td colspan=\"3\"><span class=\"label\">B:</span>  <a class=\"var\" "
                       "href=\"move:6\">1...e6</a>"
                       "<tr><td><td><a class=\"main\" href=\"move:3\">2.Nf3</a>"
                       "<tr><td colspan=\"3\"> <a class=\"comment\" href=\"cmt:3\">Good</a>"
                       "<tr><td><td class=\"main\">2...<td><a class=\"main\" href=\"move:4\">Nc6</a>"
                       "<tr><td><td> <span class=\"main\">*</span><br></table></body>"));
    // A game without moves still has its result row and closes the table.
    EXPECT_TRUE(writer.saveMoves(Game()).endsWith(QStringLiteral("<br></table></body>")));
}
