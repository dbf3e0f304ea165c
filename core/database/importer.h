// The front end of imports for the shell and the database tab: imports one file or a
// list of files into an open database and reports the outcome by signals. It may run on
// a worker thread while the object and its receivers live on the GUI thread.
#pragma once

#include <iostatus.h>

#include <QObject>
#include <QString>
#include <QStringList>

class Database;

class Importer : public QObject
{
    Q_OBJECT

public:
    explicit Importer(QObject *parent = nullptr);

    IOStatus import(Database *database, const QStringList &files, const QString &description);
    IOStatus import(Database *database, const QString &file, const QString &description);
    // The filters of the import file chooser.
    static QString fileMask();

signals:
    void finished();
    // The number of games the import added.
    void imported(int games);
    void error(const QString &message);
};
