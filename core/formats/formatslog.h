// Log areas of the readers. A warning goes to the application's log (areas PGN and
// Database) once start-up has installed one; before that, and in programs without one,
// it goes through Qt's logging under the category of the same name. No reader keeps a
// log pointer: the log is looked up for every line.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(databaseLog)
Q_DECLARE_LOGGING_CATEGORY(pgnLog)

namespace FormatsLog {

void pgnWarning(const QString &text);
void databaseWarning(const QString &text);

} // namespace FormatsLog
