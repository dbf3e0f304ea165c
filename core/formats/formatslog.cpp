#include "formatslog.h"

#include <log.h>
#include <services.h>

Q_LOGGING_CATEGORY(databaseLog, "Database")
Q_LOGGING_CATEGORY(pgnLog, "PGN")

namespace {

// The stand-in log that the services hand out before one is installed drops every
// line; those lines stay with Qt's logging instead.
AbstractLog *installedLog()
{
    if (!Services::isActive())
        return nullptr;
    AbstractLog *log = Services::log();
    return qobject_cast<NullLog *>(log) ? nullptr : log;
}

void warn(const QLoggingCategory &category, LogArea area, const QString &text)
{
    // A category switched off by the logging rules stays off for the application log too.
    if (!category.isWarningEnabled())
        return;
    if (AbstractLog *log = installedLog())
        log->warning(area, text);
    else
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << text;
}

} // namespace

void FormatsLog::pgnWarning(const QString &text)
{
    warn(pgnLog(), LogArea::PGN, text);
}

void FormatsLog::databaseWarning(const QString &text)
{
    warn(databaseLog(), LogArea::Database, text);
}
