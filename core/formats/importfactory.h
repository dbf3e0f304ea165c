// Chooses and opens the importer for a file by its extension, or one importer for a
// list of files. Importers of kinds that live in other layers (the native database,
// ZerezBase) are registered by those layers.
#pragma once

#include "iostatus.h"

#include <QList>
#include <QString>

#include <functional>

class AbstractImport;

class ImportFactory
{
public:
    enum Kind { Unknown = 0, Native = 1, ZerezBase = 2, Epd = 3, Pgn = 4 };
    using Creator = std::function<AbstractImport *()>;

    // The caller owns the importer; null on failure, with lastError() telling why (an
    // empty list gives null with no failure).
    static AbstractImport *importer(const QString &file, const QString &description);
    static AbstractImport *importer(const QList<QString> &files, const QString &description);
    static IOStatus lastError();

    // The kind of a file by its last extension, lower-cased: "tqp", "cbh", "epd", "pgn",
    // and "cbv" or "cbz" while the archive tool is installed. The one classification of
    // file names: the database kinds use it too.
    static Kind kind(const QString &file);
    static void registerCreator(Kind kind, Creator creator);
};
