// Turn a file name into an unopened database object of the right class. Foreign files
// (PGN, ZerezBase) are shown through native working copies by classes of their own.
#pragma once

#include <QString>

class Database;
class QObject;

class DatabaseFactory
{
public:
    // For an existing file; the caller owns the object and opens it. Null for EPD and
    // unsupported files.
    static Database *database(const QString &fileName, QObject *parent = nullptr);
};

class CreateFactory
{
public:
    // For a file the user wants to create; the caller calls its create(). Null for kinds
    // that cannot be created.
    static Database *create(const QString &fileName);
};
