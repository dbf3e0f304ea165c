// Opens one requested database and reports the outcome: the opened database, the message of
// a failure, or that it is open already. Files are opened, converted or the work base made on
// the global thread pool, so the window stays responsive; an "http://" or "https://" address
// is downloaded as a live relay.
#pragma once

#include <iostatus.h>

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>

class Database;
class DatabaseList;

class OpenHandler : public QObject
{
    Q_OBJECT

public:
    OpenHandler(DatabaseList *databases, QObject *parent);
    // Waits for the background task and drops this handler's entries from the loading set.
    ~OpenHandler() override;

    // A canonical path or an address; the native file to convert it into, or empty. A
    // handler serves one call. The outcomes known at once are signalled before it returns.
    void open(const QString &path, const QString &convertTo);
    // Open in a tab, or being loaded by some handler.
    bool isOpen(const QString &path) const;

    // The paths some handler is loading right now (GUI thread only).
    static QSet<QString> loadingFiles() { return m_loadingFiles; }

signals:
    void opened(Database *database);
    // An empty message: cancelled by the user, nothing to show.
    void failed(const QString &message);
    void alreadyOpen();

private:
    enum class Work { Open, WorkBase, Convert };

    void doOpen();
    IOStatus openDatabase();
    IOStatus openWorkBase();
    IOStatus convertDatabase();
    void openRelay();
    void startLoading(const QStringList &paths);
    // Merges a download into the working copy reopened from the last run, then hands it over.
    void mergeIntoCopy(const QString &pgnText);
    void finishRelay(bool imported);

    DatabaseList *m_databases;
    QString m_path;
    QString m_target;
    Work m_work = Work::Open;
    Database *m_database = nullptr;
    QFuture<void> m_future;
    QStringList m_loading;

    static QSet<QString> m_loadingFiles;
};
