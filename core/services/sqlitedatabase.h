// A connection to one of the application's side SQLite files (the sessions file, the
// analysis cache), named after the file's base name in upper case and shared within the
// process by every object on the same file (another file of that base name gets a
// connection of its own).
//
// A file that exists but cannot be opened as a database is moved aside under a new
// name and kept, never deleted; a fresh file takes its place. When even that fails the
// connection stays closed and every statement on it fails and is logged.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class SqliteDatabase
{
public:
    SqliteDatabase(const QString &path, const QList<QString> &statements);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    QSqlQuery exec(const QString &statement);
    QSqlQuery prepare(const QString &statement);

    // Logs a failed query as "SQL error '%1' in query: %2 for %3".
    void logQuery(const QSqlQuery &query) const;

    QSqlDatabase database() const;
    bool isOpen() const;
    QString path() const { return m_path; }
    QString connectionName() const { return m_name; }

    // Where a broken file of this path is moved: the first free name of the form
    // "<path>.broken-<date>-<time>[-<n>]".
    static QString asideName(const QString &path);

private:
    static bool isValid(QSqlDatabase &database);
    void openShared(const QList<QString> &statements);

    QString m_path;
    QString m_name;
};
