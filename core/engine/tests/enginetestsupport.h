// Shared set-up of the engine client tests: one application object and one set of temporary
// roots (settings store, documents, cache, data root with its program folder) for the whole
// program, and a private home for our engine children, so that their files land in a temporary
// folder too.
#pragma once

#include "applicationenvironment.h"

#include <QList>
#include <QString>

#include <functional>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace enginetest {

// Processes events until the condition holds or the time runs out; returns the condition. Engines
// start slowly on a loaded machine: the wait is longer than elsewhere.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    return ::processEventsUntil(condition, timeoutMs);
}
// Processes events for a while.
void processEvents(int ms);

// The temporary root of this test program; the engine folder of the shipped engines is its "bin".
QString root();
QString engineFolder();
// Empties the engine list in the settings and resets the version stamp of the shipped engines.
void clearEngineList();

QString stockfishPath();
QString deepEnginePath();
QString singleEnginePath();
QString fakeEnginePath();
// Sets the fake engine's mode and best-move text for the children started from now on.
void setFakeMode(const QString &mode, const QString &bestMove = QStringLiteral("e2e4"));

// The lines of a text file.
QList<QString> readLines(const QString &path);

} // namespace enginetest
