/*
 * Turns games into one XHTML page for an e-book. The hooks deliver the page in pieces, and
 * m_elements, a stack of open elements, lets each hook find out whether a paragraph is running and
 * close it before a block begins. Positions are drawn by m_creator and collected in m_diagrams,
 * while the page refers to them by number. Stack, diagrams and game count carry on from game to
 * game, and even const hooks change them, so the order of the calls matters.
 */
#include "formatepub.h"

#include "diagramcreator.h"
#include "formathtml.h"

#include <nagset.h>
#include <pgncomment.h>
#include <taglist.h>
#include <text.h>

#include <configuration.h>
#include <services.h>

FormatEpub::FormatEpub(QObject *parent)
    : Format(parent)
    , m_cssFilename(QStringLiteral("main.css"))
    , m_creator(new DiagramCreator(DiagramCreator::PlainBoard, this))
{
    m_creator->setAdjustedSquareSize(36);
    m_creator->setBorderWidth(2);
    const int format = Services::configuration()->intValue(Configuration::advancedPieceFormat);
    // The figurine font is registered with this application only, so pages get Unicode pieces in
    // place of FigurineFormat. Other settings pass through unchanged.
    m_formatter.setPieceFormat(format == FigurineFormat ? UnicodeFormat : format);
}

QString FormatEpub::css() const
{
    // Page breaks follow the result and the puzzle diagram: the next game starts on a new page,
    // and a puzzle's moves are not seen beside its position.
    const QStringList rules = {
        QStringLiteral("@page {margin: 5px;}"),
        QStringLiteral("p {margin: 0;}"),
        QStringLiteral("p.result {page-break-after: always;}"),
        QStringLiteral("p.diagram {text-align: center; margin: 0.5em 0 0.25em 0}"),
        QStringLiteral("p.puzzle {text-align: center; margin: 0.5em 0 0.25em 0; page-break-after: always;}"),
        QStringLiteral("h4 {background-color: #ddd; margin: 0; padding: 0.25em 0.5em; font-size: 1em}"),
        QStringLiteral("blockquote {margin: 0 0 0 1em;}"),
        QStringLiteral("h4 small {display: block; font-size: 75%; line-height: 125%}"),
        QStringLiteral("b {white-space: nowrap;}"),
        QStringLiteral(".site {font-weight: normal}"),
        QStringLiteral(
            ".wplayer {display: inline-block; height: 0.65em; width: 0.65em; border: 1px solid #000; "
            "background-color: #fff}"),
        QStringLiteral(
            ".bplayer {display: inline-block; height: 0.65em; width: 0.65em; border: 1px solid #000; "
            "background-color: #000}"),
    };
    return rules.join(QLatin1Char('\n')) + m_formatter.css();
}

// ---- Element stack

QString FormatEpub::open(const QString &element)
{
    // Asking for the element that is already innermost gives nothing, so every move can ask for a
    // paragraph and only the first one opens it.
    if (!m_elements.isEmpty() && m_elements.last() == element)
        return QString();
    m_elements.append(element);
    return QStringLiteral("<%1>").arg(element);
}

QString FormatEpub::close(const QString &element)
{
    // Only the innermost element can be closed. In other cases the result is empty and the stack
    // unchanged, so callers may close a paragraph without knowing whether one is open.
    if (m_elements.isEmpty() || m_elements.last() != element)
        return QString();
    m_elements.removeLast();
    return QStringLiteral("</%1>\n").arg(element);
}

QString FormatEpub::open(const QStringList &elements)
{
    QString text;
    for (const QString &element : elements)
        text += open(element);
    return text;
}

// Closes in the order given, so the list must name the innermost element first, the reverse of the
// list for open.
QString FormatEpub::close(const QStringList &elements)
{
    QString text;
    for (const QString &element : elements)
        text += close(element);
    return text;
}

QString FormatEpub::diagramTag(DiagramType type) const
{
    // Uses the creator's present id, so callers create the picture first. One arg call fills both
    // places of %2: id 7 gives "Diagram 7" and image7.png.
    return QStringLiteral("<p class=\"%1\"><img alt=\"Diagram %2\" src=\"images/image%2.png\"/></p>\n")
        .arg(type == PuzzleDiagram ? QStringLiteral("puzzle") : QStringLiteral("diagram"))
        .arg(m_creator->id());
}

// Punctuation joins the move before it: a comment ", with an edge" follows Nf3 without a gap.
bool FormatEpub::needsSpace(const QString &text) const
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first != QLatin1Char('.') && first != QLatin1Char(',') && first != QLatin1Char('!')
        && first != QLatin1Char('?');
}

// ---- Page frame

QString FormatEpub::formatPreamble() const
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                          "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                          "<head>\n"
                          "  <title>Title</title>\n"
                          "  <link href=\"%1\" rel=\"stylesheet\"/>\n"
                          "</head>\n"
                          "<body>\n")
        .arg(m_cssFilename);
}

QString FormatEpub::formatPostamble() const
{
    // Whatever a game left open is closed here, so every chapter is well-formed.
    QString text;
    // Taking from the end closes the innermost element first, which keeps the nesting correct.
    while (!m_elements.isEmpty())
        text += QStringLiteral("</%1>\n").arg(m_elements.takeLast());
    return text + QStringLiteral("</body>\n</html>\n");
}

void FormatEpub::initializeGame(Game *game)
{
    // writeGame calls this ahead of formatHeader, so the label there already counts this game.
    ++m_gameCount;
    Format::initializeGame(game);
}

QString FormatEpub::formatHeader(const TagList &tags) const
{
    QString puzzle;
    // A game with a FEN tag starts from a position of its own, which is shown as a puzzle below
    // the heading.
    if (tags.contains(TagFEN)) {
        m_diagrams.append(m_creator->create(tags.value(TagFEN)));
        puzzle = diagramTag(PuzzleDiagram);
    }
    const QString label = tr("Game %1").arg(m_gameCount);
    const QString white = FormatHtml::escape(tags.player(White));
    const QString black = FormatHtml::escape(tags.player(Black));
    // If a name is missing, joining the two leaves just the other one, or nothing, without the
    // colour marks.
    const QString players = !white.isEmpty() && !black.isEmpty()
        ? QStringLiteral("<span class=\"wplayer\"></span> %1<br/><span class=\"bplayer\"></span> %2")
              .arg(white, black)
        : white + black;
    // The players text is already markup with escaped names, so it is not escaped again. The
    // single arg call with all values also keeps a "%1" inside a name from being filled in.
    return QStringLiteral("<h4><small>%1</small>%2<small class=\"site\">%3</small></h4>\n%4")
        .arg(FormatHtml::escape(label), players, FormatHtml::escape(tags.gameInformation()), puzzle);
}

// ---- Moves

QString FormatEpub::formatMove(const QString &move, unsigned short, int depth, int) const
{
    const QString text = m_formatter.format(move);
    // Gives a tag only when no paragraph is running, for instance after a block comment or a
    // variation.
    const QString opened = const_cast<FormatEpub *>(this)->open(QStringLiteral("p"));
    return opened + (depth == 0 ? QStringLiteral(" <b>%1</b>").arg(text) : QStringLiteral(" %1").arg(text));
}

QString FormatEpub::formatNags(const NagSet &nags, bool mainLine) const
{
    const QString symbols = FormatHtml::escape(nags.toString(NagSet::Plain));
    // No space in front, so the symbols stand directly behind their move.
    return mainLine ? QStringLiteral("<b>%1</b>").arg(symbols) : symbols;
}

QString FormatEpub::formatVariationStart(int, int) const
{
    // The stack changes with every call: one statement each keeps them in order.
    FormatEpub *self = const_cast<FormatEpub *>(this);
    // A blockquote may not stand inside a paragraph in XHTML, so the running one ends first.
    QString text = self->close(QStringLiteral("p"));
    text += self->open(QStringLiteral("blockquote"));
    text += self->open(QStringLiteral("p"));
    return text;
}

QString FormatEpub::formatVariationEnd(int) const
{
    FormatEpub *self = const_cast<FormatEpub *>(this);
    // No paragraph is left running afterwards, so the next move opens a new one through
    // formatMove.
    QString text = self->close(QStringLiteral("p"));
    text += self->close(QStringLiteral("blockquote"));
    return text;
}

QString FormatEpub::formatResult(const QString &result) const
{
    // The result needs a paragraph of its own, because its class carries the page break.
    const QString closed = const_cast<FormatEpub *>(this)->close(QStringLiteral("p"));
    return closed + QStringLiteral("\n<p class=\"result\"><b>%1</b></p>").arg(FormatHtml::escape(result));
}

// ---- Comments

QString FormatEpub::commentText(const QString &comment) const
{
    // Quotes are replaced after the escape, which would otherwise rewrite the ampersand of the
    // entity. Unlike Format::commentText, which decodes stored bytes, this makes markup.
    return Text::escape(PgnComment::stripSpecial(comment).trimmed(), QStringLiteral("<br/>"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

bool FormatEpub::containsDiagram(const QString &comment) const
{
    return PgnComment::containsDiagram(comment);
}

QString FormatEpub::commentBlock(const QString &text) const
{
    // Empty text gives no block, so a diagram with nothing before or after it leaves no empty
    // quotes around it.
    return text.isEmpty() ? QString() : QStringLiteral("<blockquote><p>%1</p></blockquote>\n").arg(text);
}

QString FormatEpub::formatComment(const QString &comment, unsigned short, int depth, const QString &fen)
{
    // The walk passes a fen only for a comment with a diagram. The text is then split, and the
    // picture stands between its two parts.
    if (!fen.isEmpty()) {
        m_diagrams.append(m_creator->create(fen));
        QString text = close(QStringLiteral("p"));
        text += commentBlock(commentText(PgnComment::beforeDiagram(comment)));
        text += diagramTag(DiagramInComment);
        return text + commentBlock(commentText(PgnComment::afterDiagram(comment)));
    }
    const QString text = commentText(comment);
    // Returns before the stack is touched, so a comment without visible text does not break the
    // paragraph.
    if (text.isEmpty())
        return QString();
    // Inside a variation the comment continues the running paragraph; on the main line it ends the
    // paragraph and becomes a block.
    if (depth != 0) {
        const QString opened = open(QStringLiteral("p"));
        return opened + (needsSpace(text) ? QStringLiteral(" ") : QString()) + text;
    }
    const QString closed = close(QStringLiteral("p"));
    return closed + commentBlock(text);
}

QString FormatEpub::formatPrecomment(const QString &comment, unsigned short, int depth, const QString &)
{
    const QString text = commentText(comment);
    if (text.isEmpty())
        return QString();
    // The fen is ignored, so only text is shown. In a variation the paragraph stays open and the
    // move follows in it; on the main line it is closed and the move opens a new one.
    QString result = open(QStringLiteral("p")) + text;
    if (depth == 0)
        result += close(QStringLiteral("p"));
    return result;
}
