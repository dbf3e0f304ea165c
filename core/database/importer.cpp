/*
 * Has ImportFactory pick a reader for the files, lets the database import from it, and gives the
 * outcome both as signals and as the returned status.
 */
#include "importer.h"

#include "database.h"
#include "nativeimport.h"

#include <abstractimport.h>
#include <importfactory.h>

#include <memory>

Importer::Importer(QObject *parent)
    : QObject(parent)
{ }

IOStatus Importer::import(Database *database, const QStringList &files, const QString &description)
{
    NativeImport::registerImporter();
    // Taken before the import, since the number of added games is the growth in size.
    const qint64 before = database->size();
    const std::unique_ptr<AbstractImport> importer(ImportFactory::importer(files, description));
    const IOStatus result = importer ? database->import(importer.get()) : ImportFactory::lastError();
    // finished() comes first whatever the outcome; a status that is neither success nor error
    // sends no other signal.
    emit finished();
    if (result)
        emit imported(int(database->size() - before));
    else if (result.isError())
        emit error(result.errorMessage());
    return result;
}

IOStatus Importer::import(Database *database, const QString &file, const QString &description)
{
    return import(database, QStringList {file}, description);
}

QString Importer::fileMask()
{
    // Stays a pattern: arg() fills its %1 anew for each format name.
    const QString databases = tr("%1 databases", "%1 is PGN/TQP/ZerezBase");
    return QStringLiteral("%1 (*.pgn *.cbh *.cbv *.cbz *.tqp *.epd);;").arg(tr("All databases"))
        + QStringLiteral("%1 (*.pgn);;").arg(databases.arg(QStringLiteral("PGN")))
        + QStringLiteral("%1 (*.cbh *.cbv *.cbz);;").arg(databases.arg(QStringLiteral("ZerezBase")))
        + QStringLiteral("%1 (*.tqp);;").arg(databases.arg(QStringLiteral("TQP")))
        + QStringLiteral("%1 (*.epd)").arg(databases.arg(QStringLiteral("EPD")));
}
