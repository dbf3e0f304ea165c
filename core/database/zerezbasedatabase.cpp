/*
 * Shows a ZerezBase source through a native working copy. open() first tries a copy from an
 * earlier run; failing that, importDatabase() creates one and fills it from ZerezBaseImport. On
 * success both ways end under the read-only lock, which a fresh copy gets only after its games are
 * in.
 */
#include "zerezbasedatabase.h"

#include "zerezbaseimport.h"

#include <log.h>
#include <services.h>

#include <QFileInfo>

ZerezBaseDatabase::ZerezBaseDatabase(const QString &source, QObject *parent)
    : ConvertedDatabase(source, parent)
{ }

IOStatus ZerezBaseDatabase::open()
{
    const bool reopened = reopen();
    const IOStatus status = reopened ? IOStatus::ok() : importDatabase();
    checkWriteAccess();
    // A copy reopened from an earlier run is as read-only as a fresh one.
    if (reopened)
        lock(DatabaseProtection::ZerezBase);
    return status;
}

IOStatus ZerezBaseDatabase::importDatabase()
{
    if (!QFileInfo::exists(filename()))
        return IOStatus::error(IOStatus::DoesNotExist, filename());
    if (!createWorkingCopy())
        return IOStatus::error(IOStatus::CannotCreateTemporary, filename());
    ZerezBaseImport importer;
    const IOStatus opened
        = importer.open(filename(), tr("Opening ZerezBase database %1").arg(QFileInfo(filename()).fileName()));
    // A cancel is returned as such, so that callers do not show it as an error.
    if (!opened)
        return importer.isCancelled() ? IOStatus::cancelled() : opened;
    const IOStatus status = import(&importer);
    if (!status)
        return status;
    setModified(false);
    // Skipped games and importer errors do not fail an import that ended well; they are only
    // logged.
    if (importer.skippedGames() > 0)
        Services::log()->warning(LogArea::ZerezBase,
            QStringLiteral("importing '%1': %2 games skipped").arg(importer.filename()).arg(importer.skippedGames()));
    if (importer.hasErrors())
        Services::log()->warning(LogArea::ZerezBase,
            QStringLiteral("importing '%1': %2").arg(importer.filename(), importer.lastError()));
    setConfiguration(ConfigSourceFile, filename());
    lock(DatabaseProtection::ZerezBase);
    return status;
}
