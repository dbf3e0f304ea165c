// The plain-text description of the running installation that problem reports attach and the
// log viewer shows: versions, system, hardware, network, folders and open databases with the
// state of their files, engine resources, tablebase folders and engines. A file or folder at
// fault carries a status suffix.
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <utility>

class Database;

class RuntimeInfo
{
public:
    // The tabs of the main window in order: title, and the database of a database tab.
    static QString information(const QList<std::pair<QString, Database *>> &tabs);

    static QString writableFileStatus(const QString &path);
    static QString fileStatus(const QString &path);
    static QString indexStatus(Database *database);
    // The folders of a path list, each with its number of files whose suffix matches.
    static QString dirSearch(const QString &paths, const QRegularExpression &suffixPattern);
    static QList<QString> engines();
    static QList<QString> torvexEngines();
};
