/*
 * Gives the engine tests one shared world per program run. Two gtest environments are registered
 * in order: the first creates the application, the second makes a temporary folder, points the
 * environment variables, settings, paths and services at it, and initializes the board code. The
 * folder helpers read the shared g_root, so they may be called only between the set-up and the
 * tear-down of that second environment. What is put into the process environment, there or by
 * setFakeMode, reaches only children started afterwards.
 */
#include "enginetestsupport.h"

#include "configuration.h"
#include "log.h"
#include "paths.h"
#include "services.h"
#include "test_paths.h"

#include "board.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace enginetest {

namespace {

std::unique_ptr<QTemporaryDir> g_root;

// The temporary roots, made once the application exists and removed before it goes.
class RootsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_root = std::make_unique<QTemporaryDir>();
        // Symbolic links are resolved here and in root() alike, so paths built from either have
        // the same text.
        const QString path = QDir(g_root->path()).canonicalPath();

        // The preloaded test library gives our engines this folder as their home, so their data
        // folder is a temporary one.
        const QString home = path + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/Documents/TORVEX Zerez"));
        qputenv("TORVEX_TEST_HOME", QFile::encodeName(home));
        // This process is loaded already, so the variable acts only on the programs it starts.
        qputenv("LD_PRELOAD", QByteArray::fromStdString(testpaths::binDir() + "/libtorvex-testhome.so"));
        QByteArray asan = qgetenv("ASAN_OPTIONS");
        // Options already set are kept: "a=1" becomes "a=1:verify_asan_link_order=0". Without this
        // option AddressSanitizer ends a program whose preloaded library comes before its own
        // runtime.
        asan += asan.isEmpty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
        qputenv("ASAN_OPTIONS", asan);

        QCoreApplication::setOrganizationName(QStringLiteral("QuillonProTests"));
        QCoreApplication::setApplicationName(QStringLiteral("QuillonPro"));
        // setPath does not affect QSettings objects that exist already, so both calls come before
        // the services are made.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path + QStringLiteral("/settings"));
        Paths::overrideDefaultRoots(path + QStringLiteral("/documents/TORVEX Zerez"),
            path + QStringLiteral("/cache"), path + QStringLiteral("/config"));
        QDir().mkpath(path + QStringLiteral("/bin"));
        QDir().mkpath(path + QStringLiteral("/share/quillonpro"));
        Paths::setDataRoot(path + QStringLiteral("/share/quillonpro"));
        Services::add(new Configuration);
        Services::add(new Log);
        Board::initialize();
    }

    void TearDown() override
    {
        // The services go while the folder their paths lead to still exists; resetting g_root then
        // deletes it with its contents.
        Services::destroy();
        g_root.reset();
    }
};

// Environments are set up in this order and torn down in the reverse one.
[[maybe_unused]] testing::Environment *const application
    = testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>("engine_tests"));
[[maybe_unused]] testing::Environment *const roots = testing::AddGlobalTestEnvironment(new RootsEnvironment);

} // namespace

void processEvents(int ms)
{
    // The condition never holds, so this runs for the full time, and the false result means
    // nothing.
    waitUntil([] { return false; }, ms);
}

QString root()
{
    return QDir(g_root->path()).canonicalPath();
}

QString engineFolder()
{
    return root() + QStringLiteral("/bin");
}

void clearEngineList()
{
    QSettings().remove(QStringLiteral("Engines"));
    Services::configuration()->setValue(Configuration::recentTorvexVersion, 14000);
}

QString stockfishPath()
{
    return QStringLiteral("/usr/games/stockfish");
}

QString deepEnginePath()
{
    return QString::fromStdString(testpaths::binDir()) + QStringLiteral("/DeepTorvex15.4-engine");
}

QString singleEnginePath()
{
    return QString::fromStdString(testpaths::binDir()) + QStringLiteral("/Torvex15.4-engine");
}

QString fakeEnginePath()
{
    return QStringLiteral(FAKE_ENGINE_PATH);
}

void setFakeMode(const QString &mode, const QString &bestMove)
{
    qputenv("FAKE_UCI_MODE", mode.toUtf8());
    // An empty text still sets the variable, and the fake engine then prints a bare "bestmove";
    // only an unset one gives "e2e4".
    qputenv("FAKE_UCI_BESTMOVE", bestMove.toUtf8());
}

QList<QString> readLines(const QString &path)
{
    QFile file(path);
    // A file that is not there yet reads as no lines, just like an empty one, so tests can poll
    // for a file that a child is about to write.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace enginetest
