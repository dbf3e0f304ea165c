// Shared set-up of the tests on the application services: one application object for
// the whole program, and fresh temporary roots for settings, configuration, cache and
// documents.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include "applicationenvironment.h"

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace servicestest {

// Processes events until the condition holds or the time runs out (tests/support).
using ::processEventsUntil;

// Sleeps until just after the start of a new second, so that a short burst of log
// lines falls within one second.
void waitForFreshSecond();

// Points the settings store and the Paths roots at a new temporary folder, and installs
// a fresh Configuration and Log in the registry. Undone when destroyed.
class TemporaryRoots
{
public:
    TemporaryRoots();
    ~TemporaryRoots();

    QString root() const { return m_dir.path(); }
    QString settingsFile() const;
    // Makes a new Configuration read the store again, as a new run would.
    void restart();

private:
    QTemporaryDir m_dir;
};

} // namespace servicestest
