/*
 * Turns a file name into an opened importer: kind() classifies the name, importer() builds the
 * object for that kind, opens it and hands it over only when opening worked. PGN and EPD importers
 * are built here, while Native and ZerezBase ones come from creators that must be registered
 * beforehand. Each importer() call also leaves its outcome in a per-thread status that lastError()
 * returns.
 */
#include "importfactory.h"

#include "epdimport.h"
#include "multipleimport.h"
#include "pgnimport.h"

#include <paths.h>

#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace {

QMutex factoryMutex;
QHash<int, ImportFactory::Creator> registeredCreators;
// Each thread that imports learns of its own failures.
thread_local IOStatus lastFailure;

} // namespace

ImportFactory::Kind ImportFactory::kind(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("tqp"))
        return Native;
    if (suffix == QLatin1String("cbh"))
        return ZerezBase;
    // Archives are read through the archive tool; without it they are not supported.
    if ((suffix == QLatin1String("cbv") || suffix == QLatin1String("cbz"))
        && !Paths::toolPath(Paths::ArchiveTool).isEmpty())
        return ZerezBase;
    if (suffix == QLatin1String("epd"))
        return Epd;
    if (suffix == QLatin1String("pgn"))
        return Pgn;
    return Unknown;
}

void ImportFactory::registerCreator(Kind kind, Creator creator)
{
    QMutexLocker lock(&factoryMutex);
    // A second registration for the same kind replaces the first.
    registeredCreators.insert(kind, std::move(creator));
}

IOStatus ImportFactory::lastError()
{
    return lastFailure;
}

AbstractImport *ImportFactory::importer(const QString &file, const QString &description)
{
    AbstractImport *created = nullptr;
    const Kind fileKind = kind(file);
    // An unknown kind, such as an archive without its tool, skips the existence check and ends as
    // IncorrectFormat whether or not the file is there.
    if (fileKind != Unknown && !QFileInfo::exists(file)) {
        lastFailure = IOStatus::error(IOStatus::DoesNotExist, file);
        return nullptr;
    }
    switch (fileKind) {
    case Pgn:
        created = new PgnImport;
        break;
    case Epd:
        created = new EpdImport;
        break;
    case Native:
    case ZerezBase: {
        QMutexLocker lock(&factoryMutex);
        const Creator creator = registeredCreators.value(fileKind);
        // The creator is a copy, so it can run unlocked; called under the lock, one that registers
        // another creator would deadlock on this non-recursive mutex.
        lock.unlock();
        if (creator)
            created = creator();
        break;
    }
    case Unknown:
        break;
    }
    if (!created) {
        lastFailure = IOStatus::error(IOStatus::IncorrectFormat, file);
        return nullptr;
    }
    const IOStatus status = created->open(file, description);
    if (!status) {
        delete created;
        lastFailure = status;
        return nullptr;
    }
    lastFailure = IOStatus::ok();
    return created;
}

AbstractImport *ImportFactory::importer(const QList<QString> &files, const QString &description)
{
    // Nothing to import is no failure.
    if (files.isEmpty()) {
        lastFailure = IOStatus::ok();
        return nullptr;
    }
    if (files.size() == 1)
        return importer(files.first(), description);
    auto *multiple = new MultipleImport;
    // No kind or existence check is made here; openMany() gets the names as they came.
    const IOStatus status = multiple->openMany(files, description);
    if (!status) {
        delete multiple;
        lastFailure = status;
        return nullptr;
    }
    lastFailure = IOStatus::ok();
    return multiple;
}
