/*
 * Opens a foreign file by reusing its working copy when that is still valid and importing the
 * source otherwise. The copy's own configuration table carries the state between runs: importFrom
 * stores the source's name there, which hasValidCache demands, and setModified stores the unsaved
 * flag, which reopen reads back.
 */
#include "converteddatabase.h"

#include <abstractimport.h>
#include <abstractconfiguration.h>
#include <configuration.h>
#include <paths.h>
#include <services.h>
#include <sqldatabase.h>

#include <QDateTime>
#include <QFileInfo>

ConvertedDatabase::ConvertedDatabase(const QString &source, QObject *parent)
    : Database(Paths::convertedFilename(source), parent)
    , m_source(source)
{ }

ConvertedDatabase::~ConvertedDatabase()
{
    // This has to happen here, while the connection, index and workers that destroy uses still
    // exist.
    if (m_autoDelete && !Services::configuration()->boolValue(Configuration::quitting))
        destroy();
}

IOStatus ConvertedDatabase::create()
{
    return IOStatus::error(IOStatus::NotSupported, QStringLiteral("create database"));
}

IOStatus ConvertedDatabase::open()
{
    const IOStatus status = reopen() ? IOStatus::ok() : importDatabase();
    // Database::create, which makes the copy for an import, does not look at the source's
    // permissions, so both routes settle the lock FilePermission here.
    checkWriteAccess();
    return status;
}

bool ConvertedDatabase::reopen()
{
    if (!hasValidCache())
        return false;
    if (!Database::open()) {
        // The opening took its lock before it failed; the import that follows must write.
        unlock(DatabaseProtection::Indexing);
        return false;
    }
    setModified(configuration(ConfigUnsaved).toBool());
    return true;
}

bool ConvertedDatabase::hasValidCache() const
{
    const QFileInfo copy(workingCopy());
    if (!copy.exists())
        return false;
    // A source that is no file (a web address) never makes its copy stale.
    const QFileInfo source(m_source);
    // Equal times count as valid; the copy is stale only when strictly older than its source.
    if (source.exists() && copy.lastModified() < source.lastModified())
        return false;
    SqlDatabase connection;
    if (!connection.openReadOnly(workingCopy()))
        return false;
    const QVariant named
        = connection.value(QStringLiteral("SELECT value FROM configuration WHERE key=%1").arg(ConfigSourceFile));
    connection.close();
    // The name is stored only after a successful import, so a copy left by a failed one is refused
    // here and filled again.
    return named.isValid() && named.toString() == m_source;
}

void ConvertedDatabase::setModified(bool modified)
{
    if (modified == isModified())
        return;
    Database::setModified(modified);
    setConfiguration(ConfigUnsaved, modified ? QStringLiteral("true") : QStringLiteral("false"));
}

bool ConvertedDatabase::setNewFilename(const QString &newName)
{
    if (!canBeMoved())
        return false;
    const QFileInfo target(newName);
    if (!QFileInfo(target.absolutePath()).isWritable() || (target.exists() && !target.isWritable()))
        return false;
    m_source = newName;
    setName(target.completeBaseName());
    setModified(true);
    unlock(DatabaseProtection::FilePermission);
    return true;
}

bool ConvertedDatabase::isFileWritable() const
{
    return QFileInfo(m_source).isWritable();
}

bool ConvertedDatabase::createWorkingCopy()
{
    // Called by its qualified name because the override of create in this class refuses.
    return static_cast<bool>(Database::create());
}

IOStatus ConvertedDatabase::importFrom(AbstractImport *importer)
{
    const IOStatus status = import(importer);
    // Games just read from the source are no unsaved changes.
    setModified(false);
    if (status)
        setConfiguration(ConfigSourceFile, m_source);
    return status;
}
