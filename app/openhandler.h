// Opens one requested database file and reports the outcome: the opened database, the
// message of a failure, or that it is open already.
#pragma once

#include <QObject>

class Database;
class DatabaseList;

class OpenHandler : public QObject
{
    Q_OBJECT

public:
    OpenHandler(DatabaseList *databases, QObject *parent);

    // A path, or an "http://" or "https://" address; the conversion target or empty.
    // The outcome arrives from the event loop.
    void open(const QString &path, const QString &target);

signals:
    void opened(Database *database);
    void failed(const QString &message);
    void alreadyOpen();

private:
    void openNow(const QString &path);

    DatabaseList *m_databases;
};
