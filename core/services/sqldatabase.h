// One named connection of the SQLite driver to one file, with what the database code
// relies on: creating and opening with a validity test, statements whose failures are
// logged in one format, statement texts registered under small numbers, and an
// auto-commit switch that turns a run of writes into explicit transactions.
#pragma once

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>

class SqlDatabase : public QObject
{
public:
    enum Mode { ForwardOnly = 0, Scrollable = 1 };

    explicit SqlDatabase(QObject *parent = nullptr);
    ~SqlDatabase() override;

    bool create(const QString &fileName);
    bool open(const QString &fileName);
    bool openReadOnly(const QString &fileName);
    bool validateDatabase();
    void close();
    bool isOpenReadOnly() const { return m_openReadOnly; }
    QString filename() const { return m_filename; }
    QSqlDatabase database() const { return m_database; }
    QString connectionName() const { return m_database.connectionName(); }

    QSqlQuery exec(const QString &statement, Mode mode = ForwardOnly);
    QSqlQuery prepare(const QString &statement);
    void setQuery(int number, const QString &statement);
    QSqlQuery prepare(int number);
    QString statement(int number) const { return m_queries.value(number); }
    QVariant value(const QString &statement);
    int queryToCount(const QString &statement);
    QStringList queryToList(const QString &statement);
    void setReadOnly(bool readOnly);

    // False when the commit (switching on) or the begin (switching off) failed.
    bool setAutoCommitting(bool on);
    bool isAutoCommitting() const { return m_autoCommitting; }
    // Drops the open transaction and returns to auto-commit; false when none was open
    // or the rollback failed.
    bool rollback();
    bool commit();
    void execBatch(const QString &statement, const QVariantList &values);

    void logQuery(const QSqlQuery &query) const;
    // Logs a statement's failure in the same form.
    void logError(const QSqlError &error, const QString &statement) const;

    static bool m_showErrors;

private:
    bool openAndValidate(const QString &fileName);

    QSqlDatabase m_database;
    QString m_filename;
    QMap<int, QString> m_queries;
    bool m_autoCommitting = true;
    bool m_openReadOnly = false;

    static std::atomic<quint32> m_connectionId;
};
