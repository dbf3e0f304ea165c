/*
 * Registers a googletest global environment that builds the Qt application and redirects its
 * settings, caches and documents into one temporary folder. The folder is created first, and the
 * paths handed to Qt and the application lie below it. The free functions at the end work on that
 * state, so they are usable only between SetUp and TearDown.
 */
#include "appenvironment.h"

#include "test_paths.h"

#include <configuration.h>
#include <paths.h>
#include <services.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace apptest {

namespace {

std::unique_ptr<QTemporaryDir> g_root;

class AppEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_root = std::make_unique<QTemporaryDir>();
        const QString runtime = g_root->path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        chmod(runtime.toLocal8Bit().constData(), 0700);
        // Set before the QApplication exists, so that Qt finds the private folder from its start.
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // QApplication keeps references to argc and argv, so both must outlive it.
        static int argc = 1;
        static char name[] = "gui_tests";
        static char *argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonProGui"));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        QApplication::setFont(font);
        const QString settings = g_root->path() + QStringLiteral("/settings");
        // Redirected before the Configuration is made, so that user-scope settings opened from
        // here on resolve below the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        Services::add(new Configuration);
        // Parallel test programs must not share the user's caches, documents or configuration.
        Paths::overrideDefaultRoots(g_root->path() + QStringLiteral("/documents/TORVEX Zerez"),
            g_root->path() + QStringLiteral("/cache"), g_root->path() + QStringLiteral("/config"));
        QDir().mkpath(dataRoot());
        Paths::setDataRoot(dataRoot());
    }

    void TearDown() override
    {
        // The application goes first, while its folders still exist.
        m_application.reset();
        g_root.reset();
    }

private:
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] testing::Environment *const environment = testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

QString dataRoot()
{
    return g_root->path() + QStringLiteral("/data");
}

QString shippedDataRoot()
{
    // A binDir of "/b/bin" gives "/b/share/quillonpro".
    return QDir::cleanPath(QString::fromStdString(testpaths::binDir()) + QStringLiteral("/../share/quillonpro"));
}

void setSetting(int key, const QVariant &value)
{
    Services::configuration()->setValue(key, value);
}

void resetSettings()
{
    Services::configuration()->resetDefaults();
}

} // namespace apptest
