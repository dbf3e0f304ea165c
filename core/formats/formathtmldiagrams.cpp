/*
 * Adds board images to the HTML writers and carries out the web page export and the print form.
 * Each diagram is painted by the writer's DiagramCreator, appended to m_diagrams and named in the
 * page by the creator's id. The header shows the opening name noted in initializeGame(), which
 * therefore has to run first. An export builds the page text, which collects the images, then
 * saves the images and writes the page last.
 */
#include "formathtmldiagrams.h"

#include "diagramcreator.h"
#include "gamesource.h"

#include <boardhighlights.h>
#include <pgncomment.h>
#include <taglist.h>

#include <configuration.h>
#include <services.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

// ---- FormatHtmlDiagrams

FormatHtmlDiagrams::FormatHtmlDiagrams(QObject *parent)
    : FormatHtml(parent)
    , m_creator(new DiagramCreator(DiagramCreator::ThemedBoard, this))
{
    setMaxLineLength(0);
    // The base constructor has already set the piece format from this same setting, so the
    // replacement of figurines has to come after it.
    if (Services::configuration()->intValue(Configuration::exportPieceFormat) == FigurineFormat)
        setPieceFormat(UnicodeFormat);
    m_creator->setAdjustedSquareSize(30);
    m_creator->setBorderWidth(2);
    addStyle(QStringLiteral("img"), QStringLiteral("margin: 20px auto"));
    addStyle(QStringLiteral(".diagram"), QStringLiteral("padding-left: 1.3em"));
}

QString FormatHtmlDiagrams::fontStyle() const
{
    const Configuration *settings = Services::configuration();
    return FormatHtml::fontStyle(settings->textValue(Configuration::advancedPrintFontFamily),
        settings->intValue(Configuration::advancedPrintFontSize));
}

void FormatHtmlDiagrams::initializeGame(Game *game)
{
    m_openingName = game->openingName();
}

bool FormatHtmlDiagrams::containsDiagram(const QString &comment) const
{
    return PgnComment::containsDiagram(comment) || PgnComment::hasHighlight(comment);
}

void FormatHtmlDiagrams::createDiagram(const QString &fen, const QString &comment) const
{
    if (PgnComment::hasHighlight(comment)) {
        Board board;
        board.fromFen(fen);
        m_creator->create(board, BoardHighlights(comment));
    } else {
        m_creator->create(fen);
    }
    // The list is not emptied between games, so the images pile up in the order of painting, which
    // saveDiagrams() relies on.
    m_diagrams.append(m_creator->pixmap());
}

QString FormatHtmlDiagrams::formatDiagram(const QString &fen, const QString &comment) const
{
    return QStringLiteral("\n<table><tr><td class=\"diagram\">%1</td></tr></table>\n")
        .arg(diagramImage(fen, comment));
}

QString FormatHtmlDiagrams::diagramImage(const QString &fen, const QString &comment) const
{
    createDiagram(fen, comment);
    const QImage &image = m_diagrams.last();
    // The image is painted finer than it is shown: its pixel size is divided by the border width,
    // taken as at least 1 to avoid dividing by zero. With a border of 8, 1616 pixels are shown as
    // 202.
    const double border = qMax(1, m_creator->borderWidth());
    return QStringLiteral("<img src=\"diagram%1.png\" width=\"%2\" height=\"%3\">")
        .arg(m_creator->id())
        .arg(qRound(image.width() / border))
        .arg(qRound(image.height() / border));
}

TagList FormatHtmlDiagrams::escapedTags(const TagList &tags)
{
    TagList escaped;
    for (const QString &name : tags.tags())
        escaped.setValue(name, escape(tags.value(name, QString())));
    return escaped;
}

QString FormatHtmlDiagrams::formatHeader(const TagList &tags) const
{
    static const QRegularExpression link(QStringLiteral("<a [^>]*>"));
    // The HTML header escapes the tag values itself.
    QString header = tags.htmlHeader() + QStringLiteral("<br>");
    header.replace(link, QStringLiteral("<span class=\"header\">"));
    header.replace(QLatin1String("</a>"), QLatin1String("</span>"));
    if (!m_openingName.isEmpty())
        header += escape(m_openingName) + QStringLiteral("<br>");
    if (tags.contains(TagFEN))
        header += formatDiagram(tags.value(TagFEN), QString()) + QStringLiteral("<div></div>");
    return header;
}

// Sets the comment text around its diagram. At a diagram mark the text is split and the image goes
// between the halves, and an empty half adds nothing. A comment without the mark is written whole,
// followed by the image.
QString FormatHtmlDiagrams::withDiagram(
    const QString &comment, unsigned short node, int depth, const QString &fen, bool pre)
{
    // The qualified calls bypass the overrides below, which would lead straight back here without
    // end.
    const auto plain = [&](const QString &text) {
        return pre ? FormatHtml::formatPrecomment(text, node, depth, QString())
                   : FormatHtml::formatComment(text, node, depth, QString());
    };
    if (fen.isEmpty())
        return plain(comment);
    const bool marked = PgnComment::containsDiagram(comment);
    const QString before = marked ? PgnComment::beforeDiagram(comment).trimmed() : comment;
    const QString after = marked ? PgnComment::afterDiagram(comment).trimmed() : QString();
    return plain(before) + formatDiagram(fen, comment) + plain(after);
}

QString FormatHtmlDiagrams::formatComment(
    const QString &comment, unsigned short node, int depth, const QString &fen)
{
    return withDiagram(comment, node, depth, fen, false);
}

QString FormatHtmlDiagrams::formatPrecomment(
    const QString &comment, unsigned short node, int depth, const QString &fen)
{
    return withDiagram(comment, node, depth, fen, true);
}

QString FormatHtmlDiagrams::formatResult(const QString &result) const
{
    return FormatHtml::formatResult(result) + QStringLiteral("<div></div>");
}

// ---- FormatHtmlExport

FormatHtmlExport::FormatHtmlExport(QObject *parent)
    : FormatHtmlDiagrams(parent)
{
    addStyle(QStringLiteral("body"), QStringLiteral("margin: 0 auto; max-width: 1000px; line-height: 115%"));
    addStyle(QStringLiteral("h3"),
        QStringLiteral("background-color: #dddddd; color: #000000; margin: 1.5em 0 0 0; padding: 0em 1em"));
    addStyle(QStringLiteral("h4"),
        QStringLiteral("background-color: #dddddd; color: #000000; margin: 0 0 0.5em 0; padding: 0 1em"));
}

// Drops the last extension, keeps ASCII letters, digits, hyphens and underscores, and turns the
// rest into underscores. A changed name also gets 8 hex digits from the hash of the original: "a
// b.html" and "a.b.html" both reduce to a_b, and the digits tell them apart.
QString FormatHtmlExport::prefixFor(const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    QString safe;
    for (const QChar c : base)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')
            ? c
            : QLatin1Char('_');
    if (safe != base) {
        // Two names that differ only in replaced characters still get their own images.
        safe += QLatin1Char('-')
            + QString::fromLatin1(
                QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    }
    return safe;
}

QString FormatHtmlExport::imageName(int id) const
{
    return m_prefix.isEmpty() ? QStringLiteral("diagram%1.png").arg(id)
                              : QStringLiteral("%1-diagram%2.png").arg(m_prefix).arg(id);
}

QString FormatHtmlExport::diagramImage(const QString &fen, const QString &comment) const
{
    createDiagram(fen, comment);
    return QStringLiteral("<img src=\"diagrams/%1\">").arg(imageName(diagramCreator()->id()));
}

QString FormatHtmlExport::formatHeader(const TagList &tags) const
{
    // players() and gameInformation() build their text from the tags, so the values are escaped
    // beforehand. The FEN below is read from the unescaped tags, as the board needs it raw.
    const TagList escaped = escapedTags(tags);
    QString header
        = QStringLiteral("<h3>%1</h3>\n<h4>%2%3</h4>\n")
              .arg(escaped.players(QStringLiteral(" - ")), escaped.gameInformation(),
                  eco().isEmpty() ? QString() : QStringLiteral("<br><i>%1</i>").arg(escape(eco())));
    if (tags.contains(TagFEN))
        header += diagramImage(tags.value(TagFEN), QString()) + QStringLiteral("<br>\n");
    return header;
}

QString FormatHtmlExport::formatVariationEnd(int depth) const
{
    // Must split at the same depth as the inherited variationBlockStart(). Unlike the base, this
    // opens no new paragraph after the block.
    return depth <= 6 ? QStringLiteral("</blockquote>\n") : QStringLiteral(") ");
}

bool FormatHtmlExport::saveDiagrams(const QDir &folder)
{
    const QList<QImage> images = diagrams();
    if (images.isEmpty())
        return true;
    const QString subFolder = folder.absoluteFilePath(QStringLiteral("diagrams"));
    if (!QFileInfo(subFolder).isDir() && !QDir().mkdir(subFolder)) {
        setErrorString(tr("Cannot create the folder %1.").arg(subFolder));
        return false;
    }
    for (int n = 1; n <= images.size(); ++n) {
        // Files are numbered from 1 by list position while the page uses the creator's id, so both
        // counts must run in step and the prefix must not change in between.
        const QString path = subFolder + QLatin1Char('/') + imageName(n);
        QSaveFile file(path);
        // Leaving before commit() discards the temporary file and keeps an older image of that
        // name. Images committed earlier in the loop stay.
        if (!file.open(QIODevice::WriteOnly) || !images.at(n - 1).save(&file, "PNG") || !file.commit()) {
            setErrorString(tr("Cannot write the diagram %1.").arg(path));
            return false;
        }
    }
    return true;
}

bool FormatHtmlExport::exportGames(
    const GameSource &games, const QString &fileName, const QString &description)
{
    // The image names enter the page while it is built, so the prefix has to be set before
    // filterToString(). One that is already set is kept.
    if (m_prefix.isEmpty())
        setImagePrefix(prefixFor(fileName));
    const QString page = filterToString(games, description);
    if (page.isNull())
        return false;
    if (!saveDiagrams(QFileInfo(fileName).absoluteDir()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setErrorString(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false without replacing the target.
    file.write(page.toUtf8());
    if (!file.commit()) {
        setErrorString(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
        return false;
    }
    return true;
}

// ---- FormatPrint

FormatPrint::FormatPrint()
    : FormatHtmlDiagrams(nullptr)
{
    // With a border of 8, diagramImage() shows 200 pixels as 25, which gives print a finer image.
    // The margin is derived from the square size and so is set after it.
    diagramCreator()->setAdjustedSquareSize(200);
    diagramCreator()->setBorderWidth(8);
    diagramCreator()->setMargin(diagramCreator()->squareSize() / 3);
    const int size = Services::configuration()->intValue(Configuration::advancedPrintFontSize);
    // Unicode pieces are set a fifth larger than the print font: size 10 gives 12pt. Size 0 adds
    // no rule.
    if (pieceFormat() == UnicodeFormat && size != 0)
        addStyle(QStringLiteral(".fig"), QStringLiteral("font-size: %1pt").arg(QString::number(size * 1.2)));
}

QString FormatPrint::color(Color role) const
{
    // Looked up when styles() runs, so setGrayScale() has to be called before the preamble is
    // written.
    return m_grayScale ? QStringLiteral("#000000") : FormatHtmlDiagrams::color(role);
}
