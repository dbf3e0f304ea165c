/*
 * Writes game rows through one SQLite statement that is prepared in the constructor and reused by
 * each exec(). A call binds the values, steps, resets and clears the bindings, so the statement is
 * ready for the next row whether or not this one succeeded. If preparing failed, the object still
 * exists, but exec() returns false and lastError() keeps the reason.
 */
#include "gamerowstatement.h"

#include "storedgame.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

int bindText(sqlite3_stmt *statement, int column, const QString &text)
{
    if (text.isNull())
        return sqlite3_bind_null(statement, column);
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must live until
    // the step is done. The length is in bytes, not characters.
    return sqlite3_bind_text16(statement, column, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
}

int bindRecord(sqlite3_stmt *statement, int column, const QByteArray &record)
{
    // Only a null record becomes NULL; an empty one is bound as a blob of length zero.
    if (record.isNull())
        return sqlite3_bind_null(statement, column);
    return sqlite3_bind_blob(statement, column, record.constData(), int(record.size()), SQLITE_STATIC);
}

} // namespace

GameRowStatement::GameRowStatement(const QSqlDatabase &database, const QString &statement)
    : m_statement(statement)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The driver hands out its handle as a QVariant, and the type name is checked before the cast
    // because another driver's handle would be a different pointer.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_handle) {
        fail(SQLITE_MISUSE, QStringLiteral("No SQLite connection"));
        return;
    }
    const int prepared = sqlite3_prepare16_v3(m_handle, statement.utf16(), int(statement.size() * sizeof(char16_t)),
        SQLITE_PREPARE_PERSISTENT, &m_prepared, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(m_prepared);
        m_prepared = nullptr;
        fail(prepared, QStringLiteral("Unable to execute statement"));
    }
}

GameRowStatement::~GameRowStatement()
{
    sqlite3_finalize(m_prepared);
}

bool GameRowStatement::exec(const StoredGame &game, const NameIds &names)
{
    if (!m_prepared)
        return false;
    // The fen column holds a text or nothing.
    const QString fen = game.fen.isNull() ? QString() : game.fen.toString();
    // SQLITE_OK is 0, so the combined value stays 0 only if every binding succeeded; otherwise the
    // step is skipped.
    int bound = SQLITE_OK;
    int column = 0;
    for (const int id : names)
        bound |= sqlite3_bind_int(m_prepared, ++column, id);
    bound |= sqlite3_bind_int(m_prepared, ++column, game.result);
    bound |= bindText(m_prepared, ++column, game.round);
    for (const int value : {game.date, game.eventDate, game.whiteElo, game.blackElo})
        bound |= sqlite3_bind_int(m_prepared, ++column, value);
    bound |= bindText(m_prepared, ++column, game.eco);
    bound |= sqlite3_bind_int(m_prepared, ++column, game.length);
    // Binds the local string, which outlives the step; a temporary would leave SQLite with a
    // dangling pointer.
    bound |= bindText(m_prepared, ++column, fen);
    bound |= bindRecord(m_prepared, ++column, game.mainline);
    bound |= bindRecord(m_prepared, ++column, game.annotations);
    const int stepped = bound == SQLITE_OK ? sqlite3_step(m_prepared) : bound;
    // The codes SQLite gives at the reset are the extended ones of the failed step.
    const int reset = sqlite3_reset(m_prepared);
    // Drops the pointers into the game's data, which the caller may free after this call.
    sqlite3_clear_bindings(m_prepared);
    if (stepped == SQLITE_DONE)
        return true;
    fail(reset != SQLITE_OK ? reset : stepped, QStringLiteral("Unable to fetch row"));
    return false;
}

// The message is the connection's latest one, so this must run before other work on the connection
// replaces it. A later success does not clear m_error.
void GameRowStatement::fail(int code, const QString &what)
{
    const QString reason = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
    m_error = QSqlError(what, reason, QSqlError::StatementError, QString::number(code));
}
