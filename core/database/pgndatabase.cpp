#include "pgndatabase.h"

#include "databasegamesource.h"
#include "pgnfiletexts.h"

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
    // The file's own ECO codes stay; the setting only fills missing ones.
    importer.setOverwriteEco(false);
    if (!importer.open(filename(), tr("Opening PGN database %1").arg(QFileInfo(filename()).fileName())))
        return IOStatus::error(IOStatus::CannotOpen, filename());
    return importFrom(&importer);
}

namespace {

// A file that holds games but no PlyCount tag: its games are written back without one.
bool lacksPlyCount(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const QByteArray tag("[PlyCount ");
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray block = carried + file.read(1 << 20);
        if (block.contains(tag))
            return false;
        // A tag cut at the block's end is found with the next block.
        carried = block.right(tag.size() - 1);
    }
    return true;
}

} // namespace

IOStatus PgnDatabase::save()
{
    FormatPgn writer;
    writer.setPlyCountWritten(!lacksPlyCount(filename()));
    // The games nobody changed are written back as the file holds them.
    PgnFileTexts texts;
    if (texts.read(filename(), &writer))
        writer.setTextReplacement([&texts](QString written) { return texts.replace(std::move(written)); });
    //: %1 is a filename
    const QString description = tr("Saving %1").arg(QFileInfo(filename()).fileName());
    if (!writer.saveDatabase(DatabaseGameSource(this), filename(), description))
        return IOStatus::error(IOStatus::CannotSave, filename());
    setModified(false);
    // The copy now matches the file it names, which is newer than the copy.
    setConfiguration(ConfigSourceFile, filename());
    return IOStatus::ok();
}
