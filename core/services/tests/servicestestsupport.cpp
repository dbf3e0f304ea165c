/*
 * Gives the service tests a Qt application and a private set of folders. The environment object
 * registers itself before main runs, creates the QCoreApplication once for the whole program and
 * removes it at the end. Each TemporaryRoots then redirects settings and paths into its own folder
 * and installs a new Configuration and Log, in that order, so that the new services start with the
 * redirected places.
 */
#include "servicestestsupport.h"

#include "configuration.h"
#include "log.h"
#include "paths.h"
#include "services.h"
#include "sessions.h"

#include "qtevents.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace servicestest {

namespace {

class ApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Qt's standard locations read XDG_RUNTIME_DIR; give it a private folder so that
        // it does not complain.
        m_runtime = std::make_unique<QTemporaryDir>();
        chmod(m_runtime->path().toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
        // QCoreApplication keeps references to argc and argv, so they must live as long as the
        // application and cannot be plain locals.
        static int argc = 1;
        static char name[] = "services_tests";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
    }

    void TearDown() override
    {
        // The application goes first, while its runtime folder still exists.
        m_application.reset();
        m_runtime.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QCoreApplication> m_application;
};

// The initialiser does the registration; the variable itself is not used. GoogleTest takes
// ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment *const environment
    = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return testsupport::processEventsUntil(condition, timeoutMs);
}

void waitForFreshSecond()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Sleeps to 5 ms past the next full second: at 250 ms into a second it waits 755 ms, and
    // exactly on a second 1005 ms.
    QThread::msleep(1000 - now % 1000 + 5);
}

TemporaryRoots::TemporaryRoots()
{
    const QString path = m_dir.path();
    // setPath affects only QSettings objects created afterwards, so it has to come before the new
    // Configuration.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    Paths::overrideDefaultRoots(path + QStringLiteral("/documents/TORVEX Zerez"),
        path + QStringLiteral("/cache"), path + QStringLiteral("/config"));
    Paths::setDataRoot(path + QStringLiteral("/share/quillonpro"));
    // The sessions are cached in memory across objects, so a copy from an earlier test would
    // otherwise show up under the new roots.
    Sessions::discardCache();
    Services::add(new Configuration);
    Services::add(new Log);
}

TemporaryRoots::~TemporaryRoots()
{
    // Runs before the members are destroyed, so the log and the session cache are let go while
    // m_dir is still there.
    Services::add(static_cast<AbstractLog *>(new NullLog));
    Sessions::discardCache();
    Paths::overrideDefaultRoots({}, {}, {});
}

QString TemporaryRoots::settingsFile() const
{
    return QSettings().fileName();
}

void TemporaryRoots::restart()
{
    // Replaces the Configuration but keeps the folders, so the new object meets the settings left
    // by the old one.
    Services::add(new Configuration);
}

} // namespace servicestest
