#include "formatslog.h"

Q_LOGGING_CATEGORY(databaseLog, "Database")
Q_LOGGING_CATEGORY(pgnLog, "PGN")
