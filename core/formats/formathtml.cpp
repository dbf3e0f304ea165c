/*
 * Turns the parts of a game into HTML fragments, framed by a preamble holding the style sheet and
 * a postamble. The hooks build the text but leave the look to small virtual methods:
 * formatEntity() picks the tag, isCommentInline() decides on a separate block, and
 * variationBlockStart() and variationBlockEnd() supply the brackets, so a derived writer can
 * override just these. Rules and colours are stored apart and joined when styles() runs, so both
 * must be set before the preamble is written.
 */
#include "formathtml.h"

#include <nagset.h>
#include <pgncomment.h>
#include <taglist.h>
#include <text.h>

#include <configuration.h>
#include <services.h>

FormatHtml::FormatHtml(QObject *parent)
    : Format(parent)
    , m_colors({QStringLiteral("#000000"), QStringLiteral("#0939a0"), QStringLiteral("#ff0000"),
          QStringLiteral("#008431")})
{
    addStyle(QStringLiteral("p"), QStringLiteral("margin: 0"));
    addStyle(QStringLiteral("blockquote"), QStringLiteral("margin: 0 0 0 1.3em"));
    addStyle(QStringLiteral("a"), QStringLiteral("text-decoration: none"));
    // The #...Color words are placeholders, not CSS. styles() swaps them for the current colours,
    // so a later setColor() needs no new rule.
    addStyle(QStringLiteral(".main"),
        QStringLiteral("color: #MainlineColor; font-weight: 600; white-space: nowrap"));
    addStyle(QStringLiteral(".bold"), QStringLiteral("font-weight: 600"));
    addStyle(QStringLiteral(".var"), QStringLiteral("color: #VariationColor"));
    addStyle(QStringLiteral(".label"), QStringLiteral("font-weight: 600; color: #MainlineColor"));
    addStyle(QStringLiteral(".comment"), QStringLiteral("font-weight: 400; color: #CommentColor"));
    addStyle(QStringLiteral(".nag"), QStringLiteral("color: #NagColor"));
    // Virtual dispatch stops at this class during construction, so an override of configure() does
    // not run here and a derived constructor has to apply its own settings.
    FormatHtml::configure();
}

void FormatHtml::configure()
{
    const Configuration *settings = Services::configuration();
    m_formatter.setPieceFormat(settings->intValue(Configuration::exportPieceFormat));
    setColor(MainlineColor, settings->textValue(Configuration::gameViewMainlineColor));
    setColor(VariationColor, settings->textValue(Configuration::gameViewVariationColor));
    setColor(NagColor, settings->textValue(Configuration::gameViewNagColor));
    setColor(CommentColor, settings->textValue(Configuration::gameViewCommentColor));
}

QString FormatHtml::escape(const QString &text)
{
    QString result = Text::escape(text, QStringLiteral("\n"));
    result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return result;
}

void FormatHtml::addStyle(const QString &selector, const QString &declarations)
{
    // Inserting a selector again replaces its earlier declarations, it does not extend them.
    m_styles.insert(selector, declarations);
}

void FormatHtml::setColor(Color role, const QString &color)
{
    if (role >= 0 && role < m_colors.size())
        m_colors[role] = color;
}

QString FormatHtml::color(Color role) const
{
    return m_colors.value(role, QStringLiteral("#000000"));
}

// False for empty text and for text that opens with a full stop, comma, exclamation or question
// mark, which then follows the preceding text without a gap.
bool FormatHtml::needsSpace(const QString &text) const
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first != QLatin1Char('.') && first != QLatin1Char(',') && first != QLatin1Char('!')
        && first != QLatin1Char('?');
}

QString FormatHtml::styles() const
{
    QString text;
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it)
        text += QStringLiteral("%1 {%2}\n").arg(it.key(), it.value());
    // color() is virtual, so a writer that overrides it recolours the sheet here while the stored
    // colours stay as they are.
    text.replace(QLatin1String("#MainlineColor"), color(MainlineColor));
    text.replace(QLatin1String("#CommentColor"), color(CommentColor));
    text.replace(QLatin1String("#VariationColor"), color(VariationColor));
    text.replace(QLatin1String("#NagColor"), color(NagColor));
    return text;
}

QString FormatHtml::fontStyle() const
{
    const Configuration *settings = Services::configuration();
    return fontStyle(settings->textValue(Configuration::advancedGameFontFamily),
        settings->intValue(Configuration::advancedGameFontSize));
}

QString FormatHtml::fontStyle(const QString &family, int size) const
{
    QString rules;
    if (!family.isEmpty()) {
        // A family name cannot end the quoted value or the style element.
        QString name = family;
        name.remove(QLatin1Char('\'')).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        rules += QStringLiteral("font-family: '%1', sans-serif; ").arg(name);
    }
    if (size >= 8 && size <= 100)
        rules += QStringLiteral("font-size: %1pt; ").arg(size);
    if (!rules.isEmpty())
        rules = QStringLiteral("body {%1}\n").arg(rules);
    return rules + m_formatter.css();
}

// The anchor is dropped here, since a span has no link target. An override that writes links
// receives it, for example move:12.
QString FormatHtml::formatEntity(const QString &cssClass, const QString &, const QString &text) const
{
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(cssClass, text);
}

QString FormatHtml::commentText(const QString &comment) const
{
    return Text::escape(PgnComment::stripSpecial(comment), QStringLiteral("<br>"));
}

bool FormatHtml::isCommentInline(int depth, const QString &) const
{
    return depth > 0;
}

QString FormatHtml::variationBlockStart(int depth) const
{
    // Up to level 6 a variation is an indented block, from level 7 on it is put in parentheses.
    // variationBlockEnd() must split at the same depth, or the tags no longer pair up.
    return depth < 7 ? QStringLiteral("<blockquote>") : QStringLiteral(" (");
}

QString FormatHtml::variationBlockEnd(int depth) const
{
    return depth < 7 ? QStringLiteral("</blockquote>\n<p>") : QStringLiteral(")");
}

// ---- Hooks

QString FormatHtml::formatHeader(const TagList &tags) const
{
    return QStringLiteral("<h3>%1-%2</h3>").arg(escape(tags.value(TagWhite)), escape(tags.value(TagBlack)));
}

QString FormatHtml::formatMove(const QString &move, unsigned short node, int depth, int flags) const
{
    const QString entity = formatEntity(depth == 0 ? QStringLiteral("main") : QStringLiteral("var"),
        QStringLiteral("move:%1").arg(node), m_formatter.format(move));
    // At these depths the variation was opened with a parenthesis. Flag 1 drops the space so that
    // the move can stand right against it.
    if (depth >= 7 && (flags & 1))
        return entity;
    return QLatin1Char(' ') + entity;
}

QString FormatHtml::formatNags(const NagSet &nags, bool mainLine) const
{
    return QStringLiteral("<span class=\"%1\">%2</span>")
        .arg(mainLine ? QStringLiteral("nag bold") : QStringLiteral("nag"), nags.toString(NagSet::Html));
}

QString FormatHtml::formatComment(const QString &comment, unsigned short node, int depth, const QString &)
{
    const QString text = commentText(comment);
    if (text.isEmpty())
        return QString();
    const QString item = formatEntity(QStringLiteral("comment"), QStringLiteral("cmt:%1").arg(node), text);
    if (isCommentInline(depth, comment))
        return (needsSpace(text) ? QStringLiteral(" ") : QString()) + item;
    // In HTML an opening blockquote ends the current paragraph, so a new one is started for the
    // moves after the comment.
    return QStringLiteral("<blockquote>") + item + QStringLiteral("</blockquote><p>");
}

QString FormatHtml::formatPrecomment(const QString &comment, unsigned short node, int depth, const QString &)
{
    const QString text = commentText(comment);
    if (text.isEmpty())
        return QString();
    const QString item = formatEntity(QStringLiteral("comment"), QStringLiteral("precmt:%1").arg(node), text);
    const QString space = needsSpace(text) ? QStringLiteral(" ") : QString();
    // In the main line a break sets the comment above its move. Down to level 6 it runs on in the
    // line, and deeper the space goes behind it, because a parenthesis may stand in front.
    if (depth == 0)
        return space + item + QStringLiteral("<br>");
    if (depth <= 6)
        return space + item;
    return item + QLatin1Char(' ');
}

// Builds the label from the counters, outermost level first, skipping those at 0. The first
// becomes a letter and the others numbers, with a dot only once the label has two characters:
// counters 1, 2, 1 give A, then A2, then A2.1.
QString FormatHtml::formatVariationLabel(int) const
{
    QString label;
    for (const int n : m_variationCounters) {
        if (n == 0)
            continue;
        if (label.isEmpty()) {
            if (n <= 26)
                label = QChar(char16_t(64 + n));
            else
                label = QString(QChar(char16_t(64 + n / 27))) + QChar(char16_t(65 + n % 27));
        } else {
            if (label.size() > 1)
                label += QLatin1Char('.');
            label += QString::number(n);
        }
    }
    return QStringLiteral("<span class=\"label\">%1:</span> ").arg(label);
}

QString FormatHtml::formatVariationStart(int depth, int flags) const
{
    // Shrinking the list forgets the counters of deeper levels, so their numbering starts afresh,
    // and added levels start at 0. With counters 1, 2 a labelled variation at depth 1 cuts the
    // list to 1, raises that to 2 and becomes B.
    m_variationCounters.resize(qMax(0, depth));
    if (depth <= 0)
        return variationBlockStart(depth);
    // The reset by flag 4 must come before the count by flag 2, so that a variation with both
    // flags gets number 1.
    if (flags & 4)
        m_variationCounters[depth - 1] = 0;
    if (flags & 2) {
        ++m_variationCounters[depth - 1];
        return variationBlockStart(depth) + formatVariationLabel(depth);
    }
    return variationBlockStart(depth);
}

QString FormatHtml::formatVariationEnd(int depth) const
{
    return variationBlockEnd(depth);
}

QString FormatHtml::formatResult(const QString &result) const
{
    return QStringLiteral(" <span class=\"main\">%1</span><br>").arg(escape(result));
}

QString FormatHtml::formatPreamble() const
{
    // The font rules precede the registered ones, so at equal specificity a registered rule wins.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                          "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
                          "<title>TORVEX Quillon Pro</title>\n<style>%1</style>\n</head>\n<body>\n")
        .arg(fontStyle() + styles());
}

QString FormatHtml::formatPostamble() const
{
    return QStringLiteral("</body>");
}
