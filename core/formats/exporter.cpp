/*
 * Runs one export at a time: exportGames() and exportGame() store the target name and lead to
 * doExport(), which picks the writer for the format, records the outcome and emits the signals.
 * The file name, error text and result are members without a lock, so a second export must not
 * start on the same object before finished() has been emitted. emailGame() stands apart and
 * reports only by its return value and the error text.
 */
#include "exporter.h"

#include "csvexport.h"
#include "email.h"
#include "epubexport.h"
#include "formathtmldiagrams.h"
#include "formatpgn.h"
#include "gamesource.h"
#include "printout.h"

#include <taglist.h>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>

Exporter::Exporter(QObject *parent)
    : QObject(parent)
{ }

QString Exporter::message() const
{
    return tr("Exporting games to %1").arg(QFileInfo(m_fileName).fileName());
}

// Returns false so that an export can be written as "writer succeeded || fail(reason)". An empty
// reason is replaced by a general sentence naming the file.
bool Exporter::fail(const QString &message)
{
    m_errorString
        = message.isEmpty() ? tr("The export to %1 failed.").arg(QFileInfo(m_fileName).fileName()) : message;
    return false;
}

// For a background format this returns at once and doExport() emits its signals from the pool
// thread; otherwise the export is complete on return. The lambda shares ownership of the games but
// holds a plain pointer to this object, which must therefore outlive the run.
void Exporter::exportGames(
    ExportFormat format, std::shared_ptr<const GameSource> games, const QString &fileName)
{
    m_fileName = fileName;
    if (!canRunInBackground(format)) {
        doExport(format, *games);
        return;
    }
    (void)QtConcurrent::run(
        QThreadPool::globalInstance(), [this, format, games] { doExport(format, *games); });
}

// Runs in the calling thread for every format, since the source is a local object.
void Exporter::exportGame(ExportFormat format, const Game &game, const QString &fileName)
{
    m_fileName = fileName;
    const MemoryGameSource source(QString(), {game});
    doExport(format, source);
}

bool Exporter::doExport(ExportFormat format, const GameSource &games)
{
    m_errorString.clear();
    bool ok = false;
    switch (format) {
    case ExportPgn:
        ok = exportPgn(games);
        break;
    case ExportTqp:
        ok = exportTqp(games);
        break;
    case ExportHtml:
        ok = exportHtml(games);
        break;
    case ExportPdf:
        ok = exportPdf(games);
        break;
    case ExportEpub:
        ok = exportEpub(games);
        break;
    case ExportCsv:
        ok = exportCsv(games);
        break;
    default:
        ok = fail(tr("Unknown export format."));
        break;
    }
    // Stored before the signals, so that a directly connected slot can already read the result. A
    // failure emits failed() and then finished(); a success emits finished() alone.
    m_succeeded = ok;
    if (!ok)
        emit failed(m_errorString);
    emit finished();
    return ok;
}

bool Exporter::exportPgn(const GameSource &games)
{
    FormatPgn writer;
    return writer.saveFilter(games, m_fileName, message()) || fail(writer.errorString());
}

bool Exporter::exportTqp(const GameSource &)
{
    // The native database writes its own files; until it exists the format is refused
    // rather than reported as written.
    return fail(tr("Exporting to a TQP database is not available."));
}

bool Exporter::exportHtml(const GameSource &games)
{
    FormatHtmlExport writer;
    return writer.exportGames(games, m_fileName, tr("Exporting games from %1").arg(games.name()))
        || fail(writer.errorString());
}

bool Exporter::exportPdf(const GameSource &games)
{
    // The pages go to a temporary file beside the target, which replaces it only when
    // the printing produced a document.
    const QFileInfo target(m_fileName);
    // For "games.pdf" the name is ".games.pdf-" and six random characters. Being in the same
    // folder keeps the later rename within one file system.
    QTemporaryFile temporary(
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-XXXXXX"));
    if (!temporary.open())
        return fail(tr("Cannot write %1: %2").arg(target.fileName(), temporary.errorString()));
    // Closing keeps the file and its name, so the printer can write to it by name.
    temporary.close();
    {
        // The inner block destroys the printer before the size is checked, so the document is
        // finished by then.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        Printout printout;
        if (!printout.printFilter(&printer, games))
            return fail(printout.errorString());
    }
    if (QFileInfo(temporary.fileName()).size() == 0)
        return fail(QString());
    // On Linux, std::rename() replaces an existing target in one step, while QFile::rename()
    // refuses to overwrite.
    if (std::rename(
            QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(m_fileName).constData())
        != 0)
        return fail(tr("Cannot write %1.").arg(target.fileName()));
    // The file now belongs to the target name. On the earlier returns automatic removal is still
    // on and deletes the partial document.
    temporary.setAutoRemove(false);
    return true;
}

bool Exporter::exportEpub(const GameSource &games)
{
    EpubExport book;
    return book.saveFilter(games, m_fileName) || fail(book.errorString());
}

bool Exporter::exportCsv(const GameSource &games)
{
    CsvExport csv;
    return csv.saveFilter(games, m_fileName) || fail(csv.errorString());
}

// The game travels as PGN text in memory. The error text is written only on failure and may be
// left from an earlier call after a success, so the return value decides.
bool Exporter::emailGame(const Game &game)
{
    Email mail;
    mail.setSubject(game.tags().players(QStringLiteral(" - ")));
    mail.setBody(tr("Pasted from TORVEX Quillon Pro"));
    FormatPgn writer;
    mail.addAttachment(QStringLiteral("game.pgn"), writer.saveGame(game));
    const bool sent = mail.send();
    if (!sent)
        m_errorString = mail.errorString();
    return sent;
}
