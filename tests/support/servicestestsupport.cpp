/*
 * Gives the tests on the application services one Qt application and an environment of their own.
 * A global gtest environment, registered during static initialisation, supplies the application
 * and the two names from which QSettings derives its file. A TemporaryRoots object then redirects
 * settings and Paths into its folder and fills the registry, and its destructor takes this back.
 * The redirection is process-wide, so two live objects would overwrite each other's roots.
 */
#include "servicestestsupport.h"

#include "configuration.h"
#include "log.h"
#include "paths.h"
#include "services.h"
#include "sessions.h"

#include "applicationenvironment.h"

#include <QCoreApplication>
#ifdef TQP_TEST_WIDGET_APPLICATION
#include <QApplication>
#endif
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace servicestest {

namespace {

#ifdef TQP_TEST_WIDGET_APPLICATION
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(
    new ApplicationEnvironment<TestApplication>("tests", [] {
        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
    }));

} // namespace

void waitForFreshSecond()
{
    // Always sleeps between 6 and 1005 ms: at 250 ms into a second it waits 755 ms and wakes at
    // about 5 ms into the next.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QThread::msleep(1000 - now % 1000 + 5);
}

TemporaryRoots::TemporaryRoots()
{
    const QString path = m_dir.path();
    // The paths come before the Configuration and Log below, because QSettings objects made
    // earlier would keep the old location.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
    Paths::overrideDefaultRoots(path + QStringLiteral("/documents/TORVEX Zerez"),
        path + QStringLiteral("/cache"), path + QStringLiteral("/config"));
    Paths::setDataRoot(path + QStringLiteral("/share/quillonpro"));
    Sessions::discardCache();
    Services::add(new Configuration);
    Services::add(new Log);
}

TemporaryRoots::~TemporaryRoots()
{
    // The body runs before m_dir is destroyed, so the log is replaced while its folder still
    // exists.
    Services::add(static_cast<AbstractLog *>(new NullLog));
    Sessions::discardCache();
    Paths::overrideDefaultRoots({}, {}, {});
}

QString TemporaryRoots::settingsFile() const
{
    // A default QSettings builds the name from the organization and application names, so the
    // global environment must be set up first.
    return QSettings().fileName();
}

void TemporaryRoots::restart()
{
    Services::add(new Configuration);
}

} // namespace servicestest
