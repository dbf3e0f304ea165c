/*
 * Turns a source of games into one file of the chosen format. exportGames and exportGame store the
 * target name and lead to doExport, which calls the format's method, records the outcome and emits
 * the signals. Those methods share m_fileName and report through fail, which leaves its text in
 * m_errorString. Database and PDF exports prepare a temporary file here, while the other formats
 * hand the target name to their writer. A background run uses these same members, so its result is
 * to be read after finished.
 */
#include "exporter.h"

#include "csvexport.h"
#include "database.h"
#include "databasegamesource.h"
#include "email.h"
#include "epubexport.h"
#include "formathtmldiagrams.h"
#include "formatpgn.h"
#include "gamesource.h"
#include "indexfile.h"
#include "printout.h"
#include "writerlock.h"

#include <paths.h>

#include <taglist.h>

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>

Exporter::Exporter(QObject *parent)
    : QObject(parent)
{ }

Exporter::~Exporter()
{
    // A future that was never started returns at once.
    m_task.waitForFinished();
}

QString Exporter::message() const
{
    return tr("Exporting games to %1").arg(QFileInfo(m_fileName).fileName());
}

// Returns false in every case, so callers can join it to a writer's result with ||, where it runs
// only if the writing failed. An empty message becomes a general one naming the file.
bool Exporter::fail(const QString &message)
{
    m_errorString
        = message.isEmpty() ? tr("The export to %1 failed.").arg(QFileInfo(m_fileName).fileName()) : message;
    return false;
}

void Exporter::exportGames(
    ExportFormat format, std::shared_ptr<const GameSource> games, const QString &fileName)
{
    m_fileName = fileName;
    // A format that must stay in the calling thread is done, signals included, before this
    // returns.
    if (!canRunInBackground(format)) {
        doExport(format, *games);
        return;
    }
    // The lambda copies the shared pointer, which keeps the source alive until the task is done.
    m_task = QtConcurrent::run(
        QThreadPool::globalInstance(), [this, format, games] { doExport(format, *games); });
}

void Exporter::exportGame(ExportFormat format, const Game &game, const QString &fileName)
{
    m_fileName = fileName;
    // The source lives only as long as this call, so a single game is exported in the calling
    // thread whatever the format.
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
    // Set before the signals, so that slots can already ask succeeded and errorString.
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

bool Exporter::exportTqp(const GameSource &games)
{
    const QString blocked = games.readBlockReason();
    if (!blocked.isEmpty())
        return fail(blocked);
    // The games go to a new database beside the target, which replaces it (and its search
    // index) only when every game was copied.
    const QFileInfo target(m_fileName);
    // Created in the target's directory, so the later rename stays within one file system. For
    // games.tqp the template is .games-XXXXXX.tqp, whose X characters are replaced to make the
    // name unique.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName()
        + QStringLiteral("-XXXXXX.") + target.suffix());
    if (!temporary.open())
        return fail(tr("Cannot write %1: %2").arg(target.fileName(), temporary.errorString()));
    const QString work = temporary.fileName();
    temporary.close();
    // Taken while the file exists: the index is named after the file's canonical path.
    const QString workIndex = Paths::indexForDatabase(work);
    const auto discard = [&work, &workIndex] {
        QFile::remove(work);
        QFile::remove(workIndex);
    };
    {
        // The inner block destroys this object before the work file is moved over the target.
        Database database(work);
        const IOStatus created = database.create();
        if (!created) {
            discard();
            return fail(created.errorMessage());
        }
        database.setName(target.completeBaseName());
        // Games of a database are appended as one set; any other source is read game by game until
        // it ends or a copy fails.
        const auto *stored = dynamic_cast<const DatabaseGameSource *>(&games);
        bool copied;
        if (stored) {
            copied = database.appendGames(stored->gameSet());
        } else {
            copied = true;
            database.beginTransaction();
            const std::unique_ptr<GameSource::Reader> rows = games.reader();
            Game game;
            while (copied && rows->next(&game))
                copied = database.appendGame(game);
            database.endTransaction();
        }
        if (!copied) {
            database.destroy();
            discard();
            return fail(QString());
        }
    }
    // Never replace a file another program is writing.
    WriterLock targetLock;
    // A target that does not exist yet needs no lock. The lock object lives to the end of the
    // function, past the rename.
    if (target.exists() && !targetLock.acquire(m_fileName)) {
        discard();
        return fail(IOStatus::error(IOStatus::CannotCreate, m_fileName).errorMessage());
    }
    QFile::remove(Paths::indexForDatabase(m_fileName));
    // On POSIX systems std::rename replaces an existing file, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        discard();
        return fail(tr("Cannot write %1.").arg(target.fileName()));
    }
    // The index names its database: moved with it, it needs no rebuilding (a missing one
    // is rebuilt when the database is opened).
    IndexFile::renameIndex(workIndex, m_fileName);
    return true;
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
    QTemporaryFile temporary(
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-XXXXXX"));
    if (!temporary.open())
        return fail(tr("Cannot write %1: %2").arg(target.fileName(), temporary.errorString()));
    temporary.close();
    {
        // The printer is destroyed at the end of this block, before the size of its output is
        // checked.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        Printout printout;
        if (!printout.printFilter(&printer, games))
            return fail(printout.errorString());
    }
    if (QFileInfo(temporary.fileName()).size() == 0)
        return fail(QString());
    // Copied through a safe save rather than renamed: the temporary file is readable by its
    // owner alone, the document gets the permissions of a new file (or keeps the old file's).
    QSaveFile file(m_fileName);
    if (!temporary.open() || !file.open(QIODevice::WriteOnly))
        return fail(tr("Cannot write %1: %2").arg(target.fileName(), file.errorString()));
    // Copied in blocks of at most 1 << 20 bytes (1 MiB), so a document of 2.5 MiB takes three
    // rounds and is never held whole in memory.
    while (!temporary.atEnd()) {
        const QByteArray block = temporary.read(1 << 20);
        if (block.isEmpty() || file.write(block) != block.size()) {
            // After cancelWriting, commit returns false, so a broken copy ends in the error return
            // below and the old document stays.
            file.cancelWriting();
            break;
        }
    }
    if (!file.commit())
        return fail(tr("Cannot write %1: %2").arg(target.fileName(), file.errorString()));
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

// The PGN text is built in memory and attached, with no export file and no signals. The error text
// is set only when sending fails.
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
