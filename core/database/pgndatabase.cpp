#include "pgndatabase.h"

#include "databasegamesource.h"

#include <formatpgn.h>
#include <pgnimport.h>

#include <QFile>
#include <QFileInfo>

PgnDatabase::PgnDatabase(const QString &fileName, QObject *parent)
    : ConvertedDatabase(fileName, parent)
{ }

IOStatus PgnDatabase::create()
{
    const IOStatus created = Database::create();
    if (!created)
        return created;
    QFile file(filename());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return IOStatus::error(IOStatus::CannotCreate, filename());
    return IOStatus::ok();
}

IOStatus PgnDatabase::importDatabase()
{
    if (!QFileInfo::exists(filename()))
        return IOStatus::error(IOStatus::DoesNotExist, filename());
    if (!createWorkingCopy())
        return IOStatus::error(IOStatus::CannotCreateTemporary, filename());
    PgnImport importer;
    if (!importer.open(filename(), tr("Opening PGN database %1").arg(QFileInfo(filename()).fileName())))
        return IOStatus::error(IOStatus::CannotOpen, filename());
    return importFrom(&importer);
}

IOStatus PgnDatabase::save()
{
    FormatPgn writer;
    //: %1 is a filename
    const QString description = tr("Saving %1").arg(QFileInfo(filename()).fileName());
    if (!writer.saveDatabase(DatabaseGameSource(this), filename(), description))
        return IOStatus::error(IOStatus::CannotSave, filename());
    setModified(false);
    // The copy now matches the file it names, which is newer than the copy.
    setConfiguration(ConfigSourceFile, filename());
    return IOStatus::ok();
}
