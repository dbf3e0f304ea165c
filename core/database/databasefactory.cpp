#include "databasefactory.h"

#include "database.h"
#include "extension.h"

Database *DatabaseFactory::database(const QString &fileName, QObject *parent)
{
    switch (Extension::format(fileName)) {
    case Extension::Native:
        return new Database(fileName, parent);
    case Extension::Pgn:
    case Extension::ZerezBase:
    case Extension::Epd:
    case Extension::Unsupported:
        break;
    }
    return nullptr;
}

Database *CreateFactory::create(const QString &fileName)
{
    return Extension::format(fileName) == Extension::Native ? new Database(fileName) : nullptr;
}
