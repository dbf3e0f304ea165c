/*
 * Turns games into a laid-out document and sends it to a printer or a PDF file. Both entry points
 * follow one order: the page is set up for the printer, a writer makes the HTML, the images it
 * drew on the way are registered with the document, and the document is printed. The images exist
 * only once the HTML has been made, so they are collected after it. A printer without a usable
 * destination is redirected to a temporary PDF, and holding that file is what later tells the last
 * step to open it.
 */
#include "printout.h"

#include "formathtmldiagrams.h"
#include "gamesource.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDir>
#include <QPrinter>
#include <QTemporaryFile>
#include <QUrl>

namespace {

// Qt calls a printer valid also when no printer is installed: it then prints to a PDF file of
// no name, which is nowhere. Pages go somewhere only to a named file or a named printer.
bool isUsable(const QPrinter *printer)
{
    if (!printer->outputFileName().isEmpty())
        return true;
    return printer->isValid() && printer->outputFormat() == QPrinter::NativeFormat
        && !printer->printerName().isEmpty();
}

} // namespace

Printout::Printout(QObject *parent)
    : QObject(parent)
{ }

Printout::~Printout() = default;

void Printout::configure(QPrinter *printer)
{
    if (!isUsable(printer)) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/TQP-XXXXXX.pdf"));
        // The PDF must outlive this object, because the viewer started after printing still reads
        // it.
        file->setAutoRemove(false);
        if (file->open()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file->fileName());
            m_temporaryPdf = std::move(file);
        }
    }
    m_document.documentLayout()->setPaintDevice(printer);
    m_document.setPageSize(printer->pageLayout().paintRect(QPageLayout::Point).size());
    m_document.setDocumentMargin(20);
    // At 72 dots per inch one device unit is one point, the unit of the page size set above.
    if (!printer->outputFileName().isEmpty())
        printer->setResolution(72);
}

void Printout::processDiagrams(const FormatHtmlDiagrams &format)
{
    const QList<QImage> images = format.diagrams();
    // Names count from 1 while the list counts from 0, so the first image is "diagram1.png", the
    // name the print writer puts in its HTML.
    for (int n = 1; n <= images.size(); ++n)
        m_document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("diagram%1.png").arg(n)),
            QVariant(images.at(n - 1)));
}

void Printout::print(QPrinter *printer)
{
    m_document.print(printer);
    if (m_temporaryPdf)
        QDesktopServices::openUrl(QUrl::fromLocalFile(printer->outputFileName()));
}

bool Printout::printGame(QPrinter *printer, const Game &game)
{
    configure(printer);
    FormatPrint writer;
    m_document.setHtml(writer.saveGame(game));
    processDiagrams(writer);
    print(printer);
    return true;
}

bool Printout::printFilter(QPrinter *printer, const GameSource &games)
{
    // Cleared first, so that a success does not leave the text of an earlier failure behind.
    m_errorString.clear();
    configure(printer);
    FormatPrint writer;
    const QString html = writer.filterToString(games, tr("Printing games from %1").arg(games.name()));
    // The size is tested too, so an empty set is refused even if the writer returned some HTML for
    // it. The writer's own reason, if it has one, goes before the general message.
    if (html.isEmpty() || games.size() == 0) {
        m_errorString
            = writer.errorString().isEmpty() ? tr("There are no games to print.") : writer.errorString();
        return false;
    }
    m_document.setHtml(html);
    processDiagrams(writer);
    print(printer);
    return true;
}
