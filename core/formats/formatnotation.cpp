/*
 * Writes a game as HTML in which moves and comments are links naming their node, either as running
 * text or, in the column form, as a three-column table. Colours from the palette and a separate
 * piece format replace what the base class reads. The methods of the column form share m_rowOpen:
 * it is true after a main-line move, so that the next comment starts a full-width row, and false
 * once such a row is there.
 */
#include "formatnotation.h"

#include <palette.h>

#include <pgncomment.h>
#include <text.h>

#include <configuration.h>
#include <services.h>

#include <cstring>
#include <utility>

FormatNotation::FormatNotation(QObject *parent)
    : FormatHtml(parent)
{
    addStyle(QStringLiteral("body"), QStringLiteral("line-height: 115%"));
    // Repeated from configure(), because the base constructor runs only its own version of that
    // method.
    setColors();
    updateFont();
}

void FormatNotation::setColors()
{
    setColor(MainlineColor, Palette::colorName(Palette::MainLine));
    setColor(VariationColor, Palette::colorName(Palette::Variation));
    setColor(NagColor, Palette::colorName(Palette::NagSymbol));
    setColor(CommentColor, Palette::colorName(Palette::Comment));
}

void FormatNotation::configure()
{
    // The base has to go first, as it sets the colours and the piece format that the next two
    // calls replace.
    FormatHtml::configure();
    setColors();
    updateFont();
}

void FormatNotation::updateFont()
{
    setPieceFormat(Services::configuration()->intValue(Configuration::advancedPieceFormat));
}

QString FormatNotation::formatPreamble() const
{
    // The browser's parser matches the style sheet against every element and each of its
    // ancestors: without the html and head elements around the body the document is the
    // same and each move costs fewer matches.
    return QStringLiteral("<title>TORVEX Quillon Pro</title>\n<style>%1</style>\n<body>\n")
        .arg(withElements(fontStyle() + styles()));
}

// Works on the exact text that styles() writes, with selector, space and brace at the start of a
// line, so a rule spelled otherwise keeps its plain class. An element newly given one of these
// classes must be added to the table, or the rule no longer reaches it.
QString FormatNotation::withElements(QString sheet)
{
    // A class rule is matched against every element and its ancestors, a rule that names
    // its element only against those: the elements below are all that carry each class here.
    static const std::pair<const char *, const char *> classes[] = {{".main {", "a.main, span.main, td.main {"},
        {".var {", "a.var {"}, {".comment {", "a.comment {"}, {".nag {", "span.nag {"},
        {".bold {", "span.bold {"}, {".label {", "span.label {"}, {".fig {", "span.fig {"}};
    for (const auto &[plain, named] : classes) {
        // The first rule has no line break before it, so the replacement below would miss it.
        if (sheet.startsWith(QLatin1String(plain)))
            sheet.replace(0, qsizetype(std::strlen(plain)), QLatin1String(named));
        sheet.replace(QLatin1Char('\n') + QLatin1String(plain), QLatin1Char('\n') + QLatin1String(named));
    }
    return sheet;
}

QString FormatNotation::formatEntity(
    const QString &cssClass, const QString &anchor, const QString &text) const
{
    // One pass, so that a "%" in the text is never taken for a placeholder.
    return QStringLiteral("<a class=\"%1\" href=\"%2\">%3</a>").arg(cssClass, anchor, text);
}

QString FormatNotation::commentText(const QString &comment) const
{
    return Text::escape(PgnComment::text(comment), QStringLiteral("<br>"));
}

bool FormatNotation::isCommentInline(int depth, const QString &comment) const
{
    if (depth > 0)
        return true;
    // A main-line comment stays in the line only if it is special and closes with a bracket,
    // followed by one space at most. With words after the bracket it gets its own block.
    return PgnComment::isSpecial(comment)
        && (comment.endsWith(QLatin1Char(']')) || comment.endsWith(QLatin1String("] ")));
}

// ---- Column form

FormatColumnNotation::FormatColumnNotation(QObject *parent)
    : FormatNotation(parent)
{
    addStyle(QStringLiteral("table"), QStringLiteral("width: 100%"));
    addStyle(QStringLiteral("tr.hidden"), QStringLiteral("font-size: 1px"));
}

QString FormatColumnNotation::formatPreamble() const
{
    m_rowOpen = true;
    return FormatNotation::formatPreamble()
        + QStringLiteral("<table><tr class='hidden'><td width='35%'><td width='20%'><td width='45%'>");
}

QString FormatColumnNotation::formatMove(const QString &move, unsigned short node, int depth, int flags) const
{
    if (depth >= 1)
        return FormatHtml::formatMove(move, node, depth, flags);
    m_rowOpen = true;
    const QString anchor = QStringLiteral("move:%1").arg(node);
    // For 12...Nf6 the first dot is at 2 and the scan stops at 5, so "12..." fills the second cell
    // and Nf6 the third.
    if (move.contains(QLatin1String(".."))) {
        const qsizetype dot = move.indexOf(QLatin1Char('.'));
        qsizetype after = dot;
        while (after < move.size() && move.at(after) == QLatin1Char('.'))
            ++after;
        return QStringLiteral("<tr><td><td class=\"main\">") + move.left(dot) + QStringLiteral("...<td>")
            + formatEntity(QStringLiteral("main"), anchor, formatSan(move.mid(after)));
    }
    // A leading move number starts a new row, with the move in the second cell. Without one the
    // move takes the next cell of the current row. HTML lets the end tags of cells and rows be
    // left out.
    if (!move.isEmpty() && move.front().isDigit())
        return QStringLiteral("<tr><td><td>") + formatEntity(QStringLiteral("main"), anchor, formatSan(move));
    return QStringLiteral("<td>") + formatEntity(QStringLiteral("main"), anchor, formatSan(move));
}

QString FormatColumnNotation::columnComment(const QString &comment, const QString &anchor)
{
    const QString text = commentText(comment);
    // Returning before m_rowOpen is touched keeps an empty comment from opening a row.
    if (text.isEmpty())
        return QString();
    QString result;
    if (m_rowOpen) {
        m_rowOpen = false;
        result += QStringLiteral("<tr><td colspan=\"3\">");
    }
    if (needsSpace(text))
        result += QLatin1Char(' ');
    return result + formatEntity(QStringLiteral("comment"), anchor, text);
}

QString FormatColumnNotation::formatComment(const QString &comment, unsigned short node, int, const QString &)
{
    return columnComment(comment, QStringLiteral("cmt:%1").arg(node));
}

QString FormatColumnNotation::formatPrecomment(
    const QString &comment, unsigned short node, int, const QString &)
{
    return columnComment(comment, QStringLiteral("precmt:%1").arg(node));
}

QString FormatColumnNotation::formatResult(const QString &result) const
{
    // The result goes in the second column, and the table opened by formatPreamble() ends here.
    return QStringLiteral("<tr><td><td>") + FormatHtml::formatResult(result) + QStringLiteral("</table>");
}

QString FormatColumnNotation::variationBlockStart(int depth) const
{
    // A variation at depth 1 opens its own full-width row, so comments inside it continue in that
    // cell and must not start another.
    m_rowOpen = false;
    if (depth == 1)
        return QStringLiteral("<tr><td colspan=\"3\">");
    if (depth > 6)
        return QStringLiteral(" (");
    return QStringLiteral("<blockquote>");
}

QString FormatColumnNotation::variationBlockEnd(int depth) const
{
    // The cell needs no end tag, as the next row or the end of the table closes it.
    if (depth == 1)
        return QString();
    if (depth > 6)
        return QStringLiteral(")");
    return QStringLiteral("</blockquote>\n<p>");
}
