// Log areas of the readers. They go through Qt's logging so that the application's log
// service can take them over with a message handler; no reader keeps a log pointer.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(databaseLog)
Q_DECLARE_LOGGING_CATEGORY(pgnLog)
