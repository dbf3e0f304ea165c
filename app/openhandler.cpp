#include "openhandler.h"

#include <database.h>
#include <databasefactory.h>
#include <databaselist.h>
#include <downloader.h>
#include <importer.h>
#include <livedatabase.h>
#include <liverelay.h>
#include <paths.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

QSet<QString> OpenHandler::m_loadingFiles;

namespace {

bool isAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

} // namespace

OpenHandler::OpenHandler(DatabaseList *databases, QObject *parent)
    : QObject(parent)
    , m_databases(databases)
{
    // The database crosses from the pool to the GUI thread in a queued signal.
    qRegisterMetaType<Database *>();
}

OpenHandler::~OpenHandler()
{
    // The task may be waiting for this thread (a password asked, a database's own-thread
    // step): keep serving events until it has ended.
    while (m_future.isStarted() && !m_future.isFinished()) {
        if (QThread::currentThread() == thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            m_future.waitForFinished();
    }
    for (const QString &path : std::as_const(m_loading))
        m_loadingFiles.remove(path);
    delete m_database;
}

bool OpenHandler::isOpen(const QString &path) const
{
    return m_databases->tab(path) || m_loadingFiles.contains(path);
}

void OpenHandler::open(const QString &path, const QString &convertTo)
{
    m_path = path;
    m_target = convertTo;
    if (isAddress(path)) {
        openRelay();
        return;
    }
    if (!m_target.isEmpty())
        m_work = Work::Convert;
    else if (Paths::isSpecialDatabase(Paths::WorkBase, path))
        m_work = Work::WorkBase;
    if (isOpen(path) || (m_work == Work::Convert && isOpen(m_target))) {
        emit alreadyOpen();
        return;
    }
    if (!QFileInfo::exists(path)) {
        emit failed(tr("Error: cannot find file\n%1.").arg(path));
        return;
    }
    Database *database = DatabaseFactory::database(m_work == Work::Convert ? m_target : path);
    if (!database) {
        emit failed(tr("Error: unsupported format"));
        return;
    }
    if (m_work == Work::Convert)
        startLoading({path, m_target});
    else
        startLoading({path});
    delete m_database;
    m_database = database;
    m_future = QtConcurrent::run(QThreadPool::globalInstance(), [this] { doOpen(); });
}

void OpenHandler::startLoading(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!m_loadingFiles.contains(path)) {
            m_loadingFiles.insert(path);
            m_loading.append(path);
        }
    }
}

void OpenHandler::doOpen()
{
    IOStatus status = IOStatus::cancelled();
    switch (m_work) {
    case Work::Open:
        status = openDatabase();
        break;
    case Work::WorkBase:
        status = openWorkBase();
        break;
    case Work::Convert:
        status = convertDatabase();
        break;
    }
    if (status) {
        Database *database = m_database;
        m_database = nullptr;
        emit opened(database);
    } else if (status.isCancelled()) {
        emit failed(QString());
    } else {
        emit failed(status.errorMessage());
    }
}

IOStatus OpenHandler::openDatabase()
{
    return m_database->open();
}

IOStatus OpenHandler::openWorkBase()
{
    // An existing work base that does not open is reported: making a new one would lose it.
    const IOStatus status = QFileInfo::exists(m_database->filename()) ? m_database->open() : m_database->create();
    if (status)
        m_database->setName(tr("[WorkBase]"));
    return status;
}

IOStatus OpenHandler::convertDatabase()
{
    const IOStatus created = m_database->create();
    if (!created)
        return created;
    Importer importer;
    const IOStatus status = importer.import(
        m_database, m_path, tr("Converting %1 to TQP format").arg(QFileInfo(m_path).fileName()));
    if (!status && !status.isCancelled())
        m_database->destroy();
    return status;
}

void OpenHandler::openRelay()
{
    // Entered in the loading set like a file, so a second request waits for this one.
    if (isOpen(m_path)) {
        emit alreadyOpen();
        return;
    }
    auto *database = new LiveDatabase(QUrl(m_path));
    delete m_database;
    m_database = database;
    // A working copy kept from the last run still has the user's own moves: it is reopened
    // and the latest download merged into it, so that games finished or begun meanwhile
    // arrive even when no stored game is still running. Without an answer the copy opens
    // as it stands.
    const bool reopened = bool(database->open());
    startLoading({m_path});
    auto *downloader = new Downloader(this);
    connect(downloader, &Downloader::finished, this, [this, downloader, reopened] {
        auto *live = static_cast<LiveDatabase *>(m_database);
        if (reopened && downloader->isSuccessful()) {
            mergeIntoCopy(downloader->content());
            return;
        }
        if (reopened) {
            finishRelay(true);
            return;
        }
        finishRelay(downloader->isSuccessful() && live->importContent(downloader->content()));
    });
    connect(downloader, &Downloader::failed, this, [this, reopened](const QString &message) {
        if (reopened) {
            finishRelay(true);
            return;
        }
        if (message.isEmpty()) {
            // Cancelled, or nothing new: no result to report, and nobody else deletes us.
            deleteLater();
            return;
        }
        emit failed(tr("Cannot download PGN file from:") + QLatin1Char('\n') + m_path);
    });
    downloader->download(QUrl(m_path));
}

void OpenHandler::mergeIntoCopy(const QString &pgnText)
{
    // The copy takes writes once its index worker has ended, which ends on this thread.
    if (m_database->isLockedBy(DatabaseProtection::Indexing)) {
        QTimer::singleShot(20, this, [this, pgnText] { mergeIntoCopy(pgnText); });
        return;
    }
    LiveRelay(m_database).update(pgnText);
    finishRelay(true);
}

void OpenHandler::finishRelay(bool imported)
{
    if (!imported) {
        emit failed(tr("Cannot import downloaded PGN file from:") + QLatin1Char('\n') + m_path);
        return;
    }
    Database *database = m_database;
    m_database = nullptr;
    emit opened(database);
}
