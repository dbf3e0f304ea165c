// The statement that appends the rows of stored games during a write of many: prepared
// once on the connection's SQLite handle and bound through SQLite itself, since the SQL
// driver's binding of fifteen values costs more per row than SQLite's writing of it.
// Values are bound as the driver binds them (a null text or record as NULL, texts as
// UTF-16, numbers as integers), so a row reads back the same whichever way it was written.
// It belongs to the thread that writes and must not outlive the connection.
#pragma once

#include <QSqlError>
#include <QString>

#include <array>

class QSqlDatabase;
struct StoredGame;
struct sqlite3;
struct sqlite3_stmt;

class GameRowStatement
{
public:
    // The ids of the white player, black player, event and site, in that order.
    using NameIds = std::array<int, 4>;

    GameRowStatement(const QSqlDatabase &database, const QString &statement);
    ~GameRowStatement();
    GameRowStatement(const GameRowStatement &) = delete;
    GameRowStatement &operator=(const GameRowStatement &) = delete;

    // Binds the row's fifteen columns in table order and runs the statement; false with
    // lastError() when it could not be prepared or SQLite refused the row.
    bool exec(const StoredGame &game, const NameIds &names);
    QSqlError lastError() const { return m_error; }
    QString statement() const { return m_statement; }

private:
    void fail(int code, const QString &what);

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_prepared = nullptr;
    QString m_statement;
    QSqlError m_error;
};
