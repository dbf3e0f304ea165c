/*
 * Both factories choose the class by what Extension::format returns; creating accepts fewer
 * formats than opening.
 */
#include "databasefactory.h"

#include "database.h"
#include "extension.h"
#include "pgndatabase.h"
#include "zerezbasedatabase.h"

Database *DatabaseFactory::database(const QString &fileName, QObject *parent)
{
    switch (Extension::format(fileName)) {
    case Extension::Native:
        return new Database(fileName, parent);
    case Extension::Pgn:
        return new PgnDatabase(fileName, parent);
    case Extension::ZerezBase:
        return new ZerezBaseDatabase(fileName, parent);
    // Listed instead of a default, so a compiler can warn when a new format is missing here.
    case Extension::Epd:
    case Extension::Unsupported:
        break;
    }
    return nullptr;
}

Database *CreateFactory::create(const QString &fileName)
{
    switch (Extension::format(fileName)) {
    case Extension::Native:
        return new Database(fileName);
    case Extension::Pgn:
        return new PgnDatabase(fileName);
    // ZerezBase ends here too: it can be opened but not created.
    default:
        return nullptr;
    }
}
