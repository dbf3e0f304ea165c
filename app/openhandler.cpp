#include "openhandler.h"

#include <databaselist.h>

#include <database.h>
#include <databasefactory.h>

#include <QFileInfo>
#include <QTimer>

OpenHandler::OpenHandler(DatabaseList *databases, QObject *parent)
    : QObject(parent)
    , m_databases(databases)
{ }

void OpenHandler::open(const QString &path, const QString &)
{
    // Conversions and live relays come with the foreign databases; a native file opens.
    QTimer::singleShot(0, this, [this, path] { openNow(path); });
}

void OpenHandler::openNow(const QString &path)
{
    if (m_databases->tab(path)) {
        emit alreadyOpen();
        return;
    }
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        emit failed(tr("Live relays cannot be opened yet: %1").arg(path));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        emit failed(tr("The file %1 does not exist.").arg(path));
        return;
    }
    Database *database = DatabaseFactory::database(path);
    if (!database) {
        emit failed(tr("The file %1 is not a database this version can open.").arg(path));
        return;
    }
    const IOStatus status = database->open();
    if (!status) {
        const QString message = status.errorMessage().isEmpty() ? tr("Cannot open database %1").arg(path)
                                                               : status.errorMessage();
        delete database;
        emit failed(message);
        return;
    }
    emit opened(database);
}
